/*
 * Presents one fold project as page texts and drives three actions: saving its long image, copying
 * that image's link and getting its PDF. The PDF takes two steps: a download fetches, writes and
 * checks the file before recording its folder and path, and sharing then copies that recorded file
 * to a place the user picks. `hasLocalPdf` switches between the steps, closing the first and
 * opening the second. Busy flags make repeated taps harmless while a step runs.
 */
#include "Features/Fold/FoldResultController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Media/ExportFolder.h"
#include "Core/Media/MediaDownload.h"
#include "Core/Media/MediaShare.h"
#include "Core/Media/PhotoSaver.h"
#include "Core/Platform/FilePanels.h"
#include "Shared/CallOutcome.h"
#include "Shared/MediaLocation.h"
#include "Shared/ScopeGuard.h"

#include <QFileInfo>
#include <QPdfDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

const QString FoldResultController::defaultTitle = QStringLiteral("折页成品");
const QString FoldResultController::pdfFailedText = QStringLiteral("PDF 下载失败，请检查网络后重试");
const QString FoldResultController::pdfReadyText = QStringLiteral("PDF 已就绪，可分享导出");
const QString FoldResultController::pdfExportedText = QStringLiteral("PDF 已导出");
const QString FoldResultController::pdfExportFailedText = QStringLiteral("PDF 导出失败，请重试");

namespace {

// Counted in UTF-8 bytes, not characters: a Chinese character such as 折 takes three.
constexpr qsizetype kMaxNameBytes = 255;

/// Grapheme boundaries of `text`, the end included, the start left out.
QList<qsizetype> boundaries(const QString& text)
{
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder returns -1 past the end, which stops the loop; empty text gives an empty list. An
    // "e" followed by a combining accent is one grapheme, so the pair adds the single end 2.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends.append(at);
    return ends;
}

// Also serves for measuring: pdfFileName calls it with an empty title part to learn how many bytes
// the fixed parts take.
QString nameOf(const QString& namePart, const QString& idPart)
{
    return QStringLiteral("Sorvex折页-") + namePart + QLatin1Char('-') + idPart + QStringLiteral(".pdf");
}

} // namespace

FoldResultController::FoldResultController(QObject* parent)
    : QObject(parent)
{
}

FoldResultController::~FoldResultController() = default;

void FoldResultController::setProject(const std::optional<FoldProject>& project)
{
    // All three signals are needed: canSave and canDownloadPdf read the project too, but their
    // properties listen to the save and PDF signals.
    m_project = project;
    Q_EMIT projectChanged();
    Q_EMIT saveStateChanged();
    Q_EMIT pdfChanged();
}

QVariant FoldResultController::projectValue() const
{
    return m_project ? QVariant::fromValue(*m_project) : QVariant();
}

void FoldResultController::setProjectValue(const QVariant& value)
{
    // A null value, or one of another type, clears the project instead of keeping the previous
    // one.
    if (value.metaType() == QMetaType::fromType<FoldProject>())
        setProject(value.value<FoldProject>());
    else
        setProject(std::nullopt);
}

QString FoldResultController::navigationTitle() const
{
    return m_project && !m_project->title.isEmpty() ? m_project->title : defaultTitle;
}

QString FoldResultController::headerText() const
{
    if (!m_project)
        return {};
    return QStringLiteral("整册 %1 面 · %2").arg(m_project->panelCount()).arg(m_project->designModeLabel());
}

QString FoldResultController::creditsText() const
{
    // This tests whether a cost is present, not its size: a cost of 0 still reads "消耗 0 积分".
    if (!m_project || !m_project->creditsCost)
        return {};
    return QStringLiteral("消耗 %1 积分").arg(*m_project->creditsCost);
}

QUrl FoldResultController::imageUrl() const
{
    return m_project ? MediaLocation::urlOf(m_project->resultUrl) : QUrl();
}

QString FoldResultController::placeholderSeed() const
{
    return m_project ? m_project->title : QString();
}

QString FoldResultController::saveTitle() const
{
    return SaveToFile::title(m_saveState);
}

bool FoldResultController::canSave() const
{
    // False while a save runs, which is how saveTask ignores a second tap.
    return m_project && m_project->resultUrl && m_saveState != SaveState::Saving;
}

bool FoldResultController::canShareImage() const
{
    // What gets shared is a link, so an image that resolves to anything but a web location cannot
    // be shared, even where canSave lets it be saved.
    return m_project && MediaLocation::resolve(m_project->resultUrl).kind() == MediaLocation::Kind::Web;
}

QString FoldResultController::pdfTitle() const
{
    // Tested before the busy flag: the download announces its file while that flag is still up,
    // and the title must already offer sharing then.
    if (hasLocalPdf())
        return QStringLiteral("分享 PDF");
    return m_pdfDownloading ? QStringLiteral("下载中") : QStringLiteral("PDF");
}

bool FoldResultController::canDownloadPdf() const
{
    return m_project && m_project->pdfUrl && !m_pdfDownloading;
}

void FoldResultController::setSaveState(SaveState state, const QString& failure)
{
    // The failure text is compared as well, so a new reason for the same state still reaches the
    // views.
    if (m_saveState == state && m_saveFailure == failure)
        return;
    m_saveState = state;
    m_saveFailure = failure;
    Q_EMIT saveStateChanged();
}

void FoldResultController::setExporting(bool on)
{
    // No signal here: no property exposes this flag, and sharePdfTask reads it directly.
    m_exporting = on;
}

void FoldResultController::setPdfDownloading(bool on)
{
    if (m_pdfDownloading == on)
        return;
    m_pdfDownloading = on;
    Q_EMIT pdfChanged();
}

QString FoldResultController::pdfFileName(const QString& title, const QString& id)
{
    // The characters file systems refuse or treat specially in a name become "-".
    static const QRegularExpression unsafe(QStringLiteral("[/\\:?%*|<>\"\\x{0000}]"));
    QString namePart = title.isEmpty() ? QStringLiteral("fold") : QString(title).replace(unsafe, QStringLiteral("-"));

    const QList<qsizetype> idEnds = boundaries(id);
    // The sixth boundary sits at index 5, so "demo-fold-1" gives "demo-f". An id of six graphemes
    // or fewer is used whole.
    QString idPart = id.left(idEnds.size() > 6 ? idEnds.at(5) : id.size());
    idPart.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QChar(u'\0'), QLatin1Char('-'));

    QString name = nameOf(namePart, idPart);
    if (name.toUtf8().size() <= kMaxNameBytes)
        return name;
    // Too long for one file name: keep whole characters of the title part while they fit.
    const qsizetype fixedBytes = nameOf(QString(), idPart).toUtf8().size();
    qsizetype keep = 0;
    // With a six-letter ASCII id the fixed parts take 24 bytes: 13 for the prefix, 1 for the
    // hyphen, 6 for the id and 4 for ".pdf". That leaves 231 for the title, so of 100 Chinese
    // characters at three bytes each 77 stay, making exactly 255; the 78th would make 258.
    for (const qsizetype end : boundaries(namePart)) {
        if (fixedBytes + namePart.left(end).toUtf8().size() > kMaxNameBytes)
            break;
        keep = end;
    }
    return nameOf(namePart.left(keep), idPart);
}

bool FoldResultController::opensAsPdf(const QString& path)
{
    QPdfDocument document;
    const QPdfDocument::Error error = document.load(path);
    // A file that loads but has no pages does not count as a PDF.
    const bool ok = error == QPdfDocument::Error::None && document.pageCount() > 0;
    document.close();
    return ok;
}

// Save ------------------------------------------------------------------------------------

void FoldResultController::save()
{
    saveTask();
}

QCoro::Task<> FoldResultController::saveTask()
{
    if (!canSave())
        co_return;
    // Progress and failure come back through the callback, and setSaveState passes them on to the
    // views.
    co_await SaveToFile::savePicture(
        this, imageUrl(), [this](SaveState state, const QString& failure) { setSaveState(state, failure); });
}

void FoldResultController::shareImage()
{
    if (!canShareImage())
        return;
    MediaShare share;
    share.setKind(MediaShare::Kind::Image);
    share.setUrl(imageUrl());
    share.copyLink();
}

// PDF -------------------------------------------------------------------------------------

void FoldResultController::downloadPdf()
{
    downloadPdfTask();
}

QCoro::Task<> FoldResultController::downloadPdfTask()
{
    // A PDF that is already local is not fetched again; from then on sharePdfTask works from that
    // file.
    if (!m_project || m_pdfDownloading || hasLocalPdf())
        co_return;
    const QUrl url = MediaLocation::urlOf(m_project->pdfUrl);
    if (!url.isValid() || url.isEmpty())
        co_return;
    QPointer<FoldResultController> self(this);
    // Built before the await, since the project may be replaced or cleared while the fetch runs.
    const QString name = pdfFileName(m_project->title, m_project->id);
    // Raised only after the checks above, so a call that has nothing to fetch does not make the
    // title flicker.
    const BusyFlag downloading(this, &FoldResultController::setPdfDownloading);

    const auto fetched = co_await outcomeOf(MediaDownload::fetch(url));
    if (!self)
        co_return;
    if (!fetched.ok()) {
        ToastCenter::shared().show(pdfFailedText, true);
        co_return;
    }
    // Into a private folder of this page's own, where no other local user
    // can read the file or plant a link under its name; it goes with the page.
    // A write that fails there is no fault of the network: it says why.
    auto folder = std::make_shared<ExportFolder>();
    if (!folder->isValid()) {
        const QString reason = folder->failureText();
        ToastCenter::shared().show(reason.isEmpty() ? pdfFailedText : reason, true);
        co_return;
    }
    const QString path = folder->filePath(name);
    try {
        PhotoSaver::writeFile(path, *fetched.reply, WholeFileWriter::Place::Own);
    } catch (const PhotoSaver::SaveError& error) {
        ToastCenter::shared().show(error.description(), true);
        co_return;
    }
    // An error page is no PDF: it goes with its folder.
    if (!opensAsPdf(path)) {
        ToastCenter::shared().show(pdfFailedText, true);
        co_return;
    }
    // Recorded together and only after the check. The failing exits above leave both members
    // untouched, so the user can try again, and the path stays usable because the folder is held
    // beside it.
    m_pdfFolder = std::move(folder);
    m_localPdfPath = path;
    ToastCenter::shared().show(pdfReadyText);
    Q_EMIT pdfChanged();
}

void FoldResultController::sharePdf()
{
    sharePdfTask();
}

QCoro::Task<> FoldResultController::sharePdfTask()
{
    if (!hasLocalPdf() || m_exporting)
        co_return;
    // Stays up through the copy as well, not just while the panel is open.
    const BusyFlag exporting(this, &FoldResultController::setExporting);
    // The path is copied because the page may be gone when the panel closes; the code after the
    // await works from locals.
    const QString source = m_localPdfPath;
    // The save holds the folder of its source: a page that goes while the
    // panel is open takes the PDF with it only once the copy has ended.
    const std::shared_ptr<const ExportFolder> sourceFolder = m_pdfFolder;
    const QStringList filters { QStringLiteral("PDF 文档 (*.pdf)") };
    // Without a known download location, value(0) gives an empty string instead of failing.
    const QString start = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation).value(0);
    const std::optional<QString> chosen = co_await FilePanels::shared().saveFile(
        QStringLiteral("导出折页 PDF"), QFileInfo(source).fileName(), filters, start);
    // No choice means the user cancelled, so no toast appears and the local PDF stays available
    // for another try.
    if (!chosen || chosen->isEmpty())
        co_return;
    // The copy replaces what is there only once it is whole.
    try {
        PhotoSaver::copyFile(source, *chosen);
    } catch (const PhotoSaver::SaveError& error) {
        const QString reason = error.description();
        ToastCenter::shared().show(reason.isEmpty() ? pdfExportFailedText : reason, true);
        co_return;
    }
    ToastCenter::shared().show(pdfExportedText);
}

#include "moc_FoldResultController.cpp"
