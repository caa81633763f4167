/*
 * Turns a picture from the file panel, a drop or the clipboard into the draft's first frame. Every
 * road ends in one of two coroutines, one for picture data and one for files, which take a ticket,
 * raise the processing flag, wait for the preparation and hand the result to frameReady(). The
 * ticket is taken before the first wait, so the order of asking decides and not the order of
 * finishing. The draft is looked up through the page only when a result arrives.
 */
#include "Features/Video/VideoFrameIntake.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Platform/FilePanels.h"
#include "Core/State/VideoDraft.h"
#include "Features/Video/VideoPageController.h"
#include "Features/Video/VideoPageRules.h"

#include <QFileInfo>
#include <QMimeData>
#include <QPointer>

VideoFrameIntake::VideoFrameIntake(VideoPageController& page)
    : QObject(&page)
    , m_page(page)
{
}

VideoFrameIntake::~VideoFrameIntake() = default;

void VideoFrameIntake::setFramesProcessing(bool on)
{
    if (m_framesProcessing == on)
        return;
    m_framesProcessing = on;
    Q_EMIT framesProcessingChanged();
}

// If picture A is asked for and then B, a late A is dropped here, its failure text included. A
// failed preparation leaves the draft's present frame as it was.
void VideoFrameIntake::frameReady(
    const LatestReply::Ticket& ticket, const std::optional<EncodedImage>& prepared, const QString& failureText)
{
    // A frame asked for after this one is the one the user wants now.
    VideoDraft* draft = m_page.draft();
    if (!ticket.current() || !draft)
        return;
    if (!prepared) {
        ToastCenter::shared().show(failureText, true);
        return;
    }
    // The frame is stored in either mode; the mode only picks the wording of the toast.
    draft->setFirstFrame(prepared->data);
    ToastCenter::shared().show(
        draft->videoMode() == VideoMode::Image2Video ? VideoPage::frameAddedText : VideoPage::frameReferenceAddedText);
}

void VideoFrameIntake::appendFirstFrame(const std::variant<QByteArray, QImage>& image)
{
    runAppendFrame(image);
}

// The picture is taken by value because the caller's reference may be gone once the coroutine
// resumes.
QCoro::Task<> VideoFrameIntake::runAppendFrame(std::variant<QByteArray, QImage> image)
{
    QPointer<VideoFrameIntake> self(this);
    const LatestReply::Ticket mine = m_frames.take();
    setFramesProcessing(true);
    // Only the newest preparation lowers the flag, whichever way it ends.
    const auto lowered = lowerIfNewest(mine, [this] { setFramesProcessing(false); });
    std::optional<EncodedImage> prepared = co_await m_prepare(std::move(image));
    if (self)
        frameReady(mine, prepared, VideoPage::frameFailedText);
}

void VideoFrameIntake::appendFirstFrameFile(const QString& path)
{
    runAppendFrameFile(path);
}

// Files go straight to ReferenceIntake::prepareFile(), so a function given to setPrepare() has no
// effect on this road.
QCoro::Task<> VideoFrameIntake::runAppendFrameFile(QString path)
{
    QPointer<VideoFrameIntake> self(this);
    const LatestReply::Ticket mine = m_frames.take();
    setFramesProcessing(true);
    const auto lowered = lowerIfNewest(mine, [this] { setFramesProcessing(false); });
    const QFileInfo info(path);
    // Checked after the ticket is taken, so even an unreadable file replaces an earlier request:
    // the older picture no longer arrives. It has a failure text of its own, apart from a picture
    // that cannot be prepared.
    if (!info.isFile() || !info.isReadable()) {
        frameReady(mine, std::nullopt, VideoPage::frameReadFailedText);
        co_return;
    }
    std::optional<EncodedImage> prepared = co_await ReferenceIntake::prepareFile(std::move(path));
    if (self)
        frameReady(mine, prepared, VideoPage::frameFailedText);
}

QCoro::Task<> VideoFrameIntake::openFirstFramePanel()
{
    QPointer<VideoFrameIntake> self(this);
    const QStringList chosen = co_await FilePanels::shared().openFiles(
        QStringLiteral("选择首帧图"), ReferenceIntake::imageNameFilters(), false);
    // No ticket is taken until a file is chosen, so closing the panel empty-handed leaves a
    // running preparation alone.
    if (self && !chosen.isEmpty())
        appendFirstFrameFile(chosen.first());
}

void VideoFrameIntake::startFirstFramePanel()
{
    openFirstFramePanel();
}

// True means that the item was taken on, not that it became a frame; the preparation may still be
// running and reports by toast.
bool VideoFrameIntake::takeProvider(const ReferenceIntake::Provider& provider)
{
    switch (provider.kind) {
    case ReferenceIntake::Provider::Kind::FileUrl:
        appendFirstFrameFile(provider.path);
        return true;
    case ReferenceIntake::Provider::Kind::ImageData:
        appendFirstFrame(provider.image);
        return true;
    case ReferenceIntake::Provider::Kind::Other:
        break;
    }
    return false;
}

bool VideoFrameIntake::handleDrop(const QList<QUrl>& urls, const QByteArray& imageData)
{
    const QList<ReferenceIntake::Provider> providers = ReferenceIntake::providersFromDrop(urls, imageData);
    return !providers.isEmpty() && takeProvider(providers.first());
}

bool VideoFrameIntake::pasteCommandFrom(const QMimeData* mime)
{
    const QList<ReferenceIntake::Provider> providers = ReferenceIntake::providersFrom(mime);
    return !providers.isEmpty() && takeProvider(providers.first());
}

// Files are tried before image data, so a clipboard holding both gives the file. Unlike
// pasteCommandFrom(), which returns false, this tells the user when there is nothing to take.
void VideoFrameIntake::pasteFirstFrameFrom(const QMimeData* mime)
{
    const QStringList files = ReferenceIntake::imageFilesFrom(mime);
    if (!files.isEmpty()) {
        appendFirstFrameFile(files.first());
        return;
    }
    if (const std::optional<std::variant<QByteArray, QImage>> image = ReferenceIntake::clipboardImage(mime)) {
        appendFirstFrame(*image);
        return;
    }
    ToastCenter::shared().show(ReferenceIntake::clipboardEmptyText, false);
}

#include "moc_VideoFrameIntake.cpp"
