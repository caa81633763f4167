#include "Features/Copilot/CopilotComposerController.h"

#include "Core/Design/ImageEncoding.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Platform/FilePanels.h"
#include "Core/State/AppState.h"
#include "Core/State/GenerationStore.h"
#include "Features/Copilot/CopilotRounds.h"
#include "Features/Copilot/CopilotStore.h"
#include "Shared/CallOutcome.h"
#include "Shared/Clock.h"
#include "Shared/OffMainThread.h"
#include "Shared/ScopeGuard.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QMimeDatabase>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <chrono>

const QString CopilotComposerController::placeholderText = QStringLiteral("说点什么，比如「帮我写个咖啡店海报咒语」");
const QString CopilotComposerController::wordDocumentType
    = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");

namespace {

void toastError(const QString& text)
{
    ToastCenter::shared().show(text, true);
}

} // namespace

void CopilotPageContext::sendText(const QString& text) const
{
    if (store)
        store->startSend(text, genStore);
}

CopilotComposerController::CopilotComposerController(const CopilotPageContext* context, QObject* parent)
    : EditorText(QStringLiteral("发送时一并发出"), parent)
    , m_context(context)
{
    // A text too long to send is refused as it is pasted, with a word why.
    refusePastes(&CopilotRounds::refusedAsTooLong);
    connect(this, &CopilotComposerController::inputChanged, this, &CopilotComposerController::composerChanged);
}

void CopilotComposerController::setEditorFocused(bool focused)
{
    if (m_editorFocused == focused)
        return;
    m_editorFocused = focused;
    Q_EMIT editorFocusedChanged();
}

bool CopilotComposerController::canSend() const
{
    const CopilotStore* store = m_context->store;
    if (store && (store->sending() || store->uploadingAttachments()))
        return false;
    return hasWords();
}

bool CopilotComposerController::showNewlineButton() const
{
    return m_context->appState ? m_context->appState->enterToSend() : true;
}

void CopilotComposerController::setShowAttachSheet(bool show)
{
    if (m_showAttachSheet == show)
        return;
    m_showAttachSheet = show;
    Q_EMIT showAttachSheetChanged();
}

void CopilotComposerController::setAttachProcessing(int count)
{
    count = std::max(count, 0);
    if (m_attachProcessing == count)
        return;
    m_attachProcessing = count;
    Q_EMIT attachProcessingChanged();
}

void CopilotComposerController::send()
{
    // A message too long to send is refused before it goes: its words stay
    // in the editor.
    if (!canSend() || CopilotRounds::refusedAsTooLong(input()))
        return;
    const QString text = takeInput();
    sendText(text);
}

void CopilotComposerController::sendText(const QString& text)
{
    m_context->sendText(text);
}

bool CopilotComposerController::returnPressed(bool shift, bool composing, bool autoRepeat)
{
    // An input method commits its composition with Return: that is no send.
    if (composing)
        return false;
    const bool enterToSend = showNewlineButton();
    if (!enterToSend || shift)
        return false;
    // A held key's repeats neither send nor break the line.
    if (!autoRepeat)
        send();
    return true;
}

void CopilotComposerController::stop()
{
    if (m_context->store)
        m_context->store->stopStreaming();
}

void CopilotComposerController::removeAttachment(const QString& id)
{
    if (m_context->store)
        m_context->store->removePendingAttachment(id);
}

QString CopilotComposerController::attachmentImageUrl(const QString& id) const
{
    if (!m_context->store)
        return {};
    const QUuid key = QUuid::fromString(id);
    for (const PendingAttachment& a : m_context->store->pendingAttachments()) {
        if (a.id == key && a.kind == PendingAttachment::Kind::Image)
            return QStringLiteral("data:") + a.mimeType + QStringLiteral(";base64,")
                + QString::fromLatin1(a.data.toBase64());
    }
    return {};
}

void CopilotComposerController::pickPictures()
{
    setShowAttachSheet(false);
    quietly(runPicturePanel());
}

QCoro::Task<> CopilotComposerController::runPicturePanel()
{
    QPointer<CopilotComposerController> self(this);
    const QStringList filters { QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp *.gif *.bmp *.heic *.tif *.tiff)") };
    QStringList paths = co_await FilePanels::shared().openFiles(QStringLiteral("选择图片"), filters, true);
    if (!self)
        co_return;
    // One pick takes at most three; the store keeps the total at three.
    if (paths.size() > maxPicturesPerPick)
        paths = paths.mid(0, maxPicturesPerPick);
    QList<QByteArray> pictures;
    for (const QString& path : std::as_const(paths)) {
        QFile file(path);
        // A file that cannot be read is passed over, as a picker item that yields nothing.
        if (file.open(QIODevice::ReadOnly))
            pictures << file.readAll();
    }
    co_await self->processPhotoData(std::move(pictures));
}

QCoro::Task<> CopilotComposerController::processPhotoData(QList<QByteArray> pictures)
{
    return prepareAndAdd(QPointer<CopilotComposerController>(this), m_context->store, std::move(pictures));
}

QCoro::Task<> CopilotComposerController::prepareAndAdd(
    QPointer<CopilotComposerController> self, QPointer<CopilotStore> store, QList<QByteArray> pictures)
{
    const int n = int(pictures.size());
    if (n == 0)
        co_return;
    // Counted down one picture at a time; whatever ends the preparation
    // early takes the rest off the count.
    int waiting = n;
    if (self)
        self->setAttachProcessing(self->m_attachProcessing + n);
    const ScopeGuard settle([&self, &waiting] {
        if (self)
            self->setAttachProcessing(self->m_attachProcessing - waiting);
    });
    QList<QByteArray> kept;
    int failures = 0;
    for (QByteArray& bytes : pictures) {
        auto work = [bytes = std::move(bytes)]() -> std::optional<QByteArray> {
            const std::optional<EncodedImage> encoded = NRImageEncoding::nrUploadImageData(bytes, 2048, 0.85);
            if (!encoded)
                return std::nullopt;
            return encoded->data;
        };
        const std::optional<QByteArray> prepared = co_await offMainThread<std::optional<QByteArray>>(std::move(work));
        if (prepared)
            kept << *prepared;
        else
            ++failures;
        --waiting;
        if (self)
            self->setAttachProcessing(self->m_attachProcessing - 1);
    }
    if (store)
        store->addImageAttachments(kept);
    if (failures == n)
        toastError(QStringLiteral("图片处理失败，请换一张试试"));
    else if (failures > 0)
        toastError(QString::number(failures) + QStringLiteral(" 张图片处理失败，已跳过"));
}

void CopilotComposerController::chooseDocument()
{
    setShowAttachSheet(false);
    quietly(openDocumentPanelLater(QPointer<CopilotComposerController>(this)));
}

QCoro::Task<> CopilotComposerController::openDocumentPanelLater(QPointer<CopilotComposerController> self)
{
    // The popover is on its way out; a panel over it would be covered.
    co_await Clock::shared().sleep(std::chrono::milliseconds(documentPanelDelayMs));
    if (!self)
        co_return;
    const QStringList paths
        = co_await FilePanels::shared().openFiles(QStringLiteral("选择文档"), documentNameFilters(), false);
    // A cancelled panel is no failure.
    if (!self || paths.isEmpty())
        co_return;
    co_await self->importDocument(paths.first());
}

QCoro::Task<> CopilotComposerController::importDocument(QString path)
{
    QPointer<CopilotStore> store = m_context->store;
    const QFileInfo info(path);
    // Told before reading: a huge file is not worth loading to refuse it.
    if (info.exists() && info.size() > CopilotAttachments::maxDocumentBytes) {
        toastError(QStringLiteral("文档超过 10MB 上限，请先压缩"));
        co_return;
    }
    auto read = [path]() -> std::optional<QByteArray> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Still bounded: the file may have grown since it was looked at.
        QByteArray bytes = file.read(CopilotAttachments::maxDocumentBytes + 1);
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        return bytes;
    };
    const std::optional<QByteArray> data = co_await offMainThread<std::optional<QByteArray>>(std::move(read));
    if (!data) {
        toastError(QStringLiteral("文档读取失败"));
        co_return;
    }
    if (!store)
        co_return;
    store->addDocumentAttachment(info.fileName(), *data, documentMimeType(info.fileName(), *data));
}

QStringList CopilotComposerController::documentNameFilters()
{
    // The three kinds the assistant reads: PDF, Word and plain text (with
    // the plain-text formats that are commonly saved under their own names).
    return { QStringLiteral("文档 (*.pdf *.docx *.txt *.md *.markdown *.csv)") };
}

QString CopilotComposerController::documentMimeType(const QString& fileName, const QByteArray& data)
{
    static const QString pdf = QStringLiteral("application/pdf");
    static const QString text = QStringLiteral("text/plain");
    const QMimeDatabase db;
    if (db.mimeTypeForData(data).inherits(pdf))
        return pdf;
    const QMimeType type = db.mimeTypeForFileNameAndData(fileName, data);
    if (type.inherits(pdf))
        return pdf;
    if (type.inherits(wordDocumentType))
        return wordDocumentType;
    if (type.inherits(text))
        return text;
    // Whatever else came through the panel goes as the Word type, the one
    // binary document the assistant reads besides PDF.
    return wordDocumentType;
}

#include "moc_CopilotComposerController.cpp"
