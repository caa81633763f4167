/*
 * Turns a shared asset into a filled creation draft: it asks the store for the asset's recipe,
 * then routes it by kind to the video or the image draft and brings the create section forward.
 * The video path first fetches and re-encodes the opening frame, and goes on without one if that
 * fails. Drafts, store or sign-in may go away during a wait, so the targets are held weakly and
 * checked, along with the session ticket, before a draft is written.
 */
#include "Features/Enterprise/EnterpriseReplicate.h"

#include "Core/Design/ImageEncoding.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Media/MediaDownload.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/VideoDraft.h"
#include "Features/Enterprise/EnterpriseStore.h"
#include "Shared/CallOutcome.h"
#include "Shared/MediaLocation.h"
#include "Shared/OffMainThread.h"

#include <QFuture>
#include <QPointer>

#include <QCoro/QCoroFuture>

#include <memory>

namespace EnterpriseReplicate {

namespace {

// Decoding and re-encoding a full-size frame is kept off the main thread.
QFuture<std::optional<EncodedImage>> encodeOffMainThread(QByteArray bytes)
{
    return offMainThread<std::optional<EncodedImage>>([bytes = std::move(bytes)] {
        std::optional<EncodedImage> encoded;
        const QImage image = NRImageEncoding::decodeForUpload(bytes, 2048);
        // A picture that cannot be decoded and one that cannot be encoded both leave the result
        // empty, so the caller has one failure to test.
        if (!image.isNull()) {
            if (auto jpeg = NRImageEncoding::nrJPEGData(image, 2048, 0.85))
                encoded = EncodedImage { *jpeg, QStringLiteral("image/jpeg") };
        }
        return encoded;
    });
}

} // namespace

QCoro::Task<std::optional<QByteArray>> firstFrame(QUrl url)
{
    if (!url.isValid() || url.isEmpty())
        co_return std::nullopt;
    auto fetched = co_await outcomeOf(MediaDownload::fetch(url));
    if (!fetched.ok())
        co_return std::nullopt; // no frame; the recipe still goes through
    // `fetched` is non-const so that this move hands over the downloaded bytes; from a const
    // object it would copy them.
    const std::optional<EncodedImage> encoded = co_await encodeOffMainThread(std::move(*fetched.reply));
    if (!encoded)
        co_return std::nullopt;
    co_return encoded->data;
}

QCoro::Task<bool> run(
    EnterpriseStore* storePtr, AppState* appStatePtr, CreateDraft* draftPtr, VideoDraft* videoDraftPtr, QString assetID)
{
    QPointer<EnterpriseStore> store(storePtr);
    QPointer<AppState> appState(appStatePtr);
    QPointer<CreateDraft> draft(draftPtr);
    QPointer<VideoDraft> videoDraft(videoDraftPtr);
    if (!store)
        co_return false;
    // Taken before the call goes out, so that a `stopAll` during a later wait makes it lapse.
    const LatestReply::Ticket session = store->sessionTicket();

    const CallOutcome<OrgAssetUseResponse> used = co_await store->useAsset(assetID);
    // Silent only when all three hold: an error came back, the store still exists and the ticket
    // has lapsed.
    if (!used.ok()) {
        // A failure of an ended sign-in is not told to the next one.
        if (!used.error || !store || session.current())
            ToastCenter::shared().show(used.failureText(failedText), true);
        co_return false;
    }
    // The sign-in this was asked under has ended: its recipe fills nothing.
    if (!session.current())
        co_return false;
    const OrgAssetUseResponse& recipe = *used.reply;

    const std::optional<OrgAssetParams>& params = recipe.params;
    if (recipe.kind == QLatin1String("video")) {
        const QUrl frameUrl = MediaLocation::urlOf(params ? params->firstFrameUrl : std::nullopt);
        const std::optional<QByteArray> frame = co_await firstFrame(frameUrl);
        // The download was another wait, so session and targets are checked anew; the image branch
        // has had no wait since the check above and tests its pointers only.
        if (!session.current() || !videoDraft || !appState)
            co_return false;
        // A recipe without a duration keeps the one the draft already has.
        const qint64 duration = params && params->duration ? *params->duration : videoDraft->duration();
        videoDraft->prefillEdit(recipe.prompt.value_or(QString()), recipe.model, duration,
            params ? params->ratio : std::nullopt, params ? params->resolution : std::nullopt, frame);
        appState->setCreateTab(CreateTab::Video);
    } else {
        if (!draft || !appState)
            co_return false;
        draft->replicate(recipe.prompt.value_or(QString()), recipe.model.value_or(QString()),
            params && params->size ? *params->size : QString());
        appState->setCreateTab(CreateTab::Image);
    }
    appState->setSection(AppSection::Create);
    ToastCenter::shared().show(doneText);
    co_return true;
}

} // namespace EnterpriseReplicate
