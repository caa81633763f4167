/*
 * Backs the detail page of one shared asset, which is looked up by id in the store's list on each
 * read and not kept as a pointer. The display getters go through `shown()`, which falls back from
 * the live entry to the copy taken by `pageShown()`, while permission to delete is read from the
 * live entry alone. Signals of the store are passed on as `assetChanged` and `busyChanged`, so
 * bound properties are read again. Replicating and removing run as coroutines that hold the
 * controller weakly, because the page may be destroyed before they finish.
 */
#include "Features/Enterprise/EnterpriseAssetDetailController.h"

#include "Core/Brand/ModelBranding.h"
#include "Core/Media/MediaShare.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/VideoDraft.h"
#include "Features/Enterprise/EnterpriseReplicate.h"
#include "Features/Enterprise/EnterpriseStore.h"
#include "Shared/Connections.h"
#include "Shared/MediaLocation.h"
#include "Shared/NRFormat.h"
#include "Shared/ScopeGuard.h"

EnterpriseAssetDetailController::EnterpriseAssetDetailController(QObject* parent)
    : QObject(parent)
{
}

EnterpriseAssetDetailController::~EnterpriseAssetDetailController() = default;

void EnterpriseAssetDetailController::setStore(EnterpriseStore* store)
{
    if (m_store == store)
        return;
    // The old store must be let go first, or its changes would keep refreshing a page that now
    // reads another store.
    Connections::disconnectAll(m_storeConnections);
    m_store = store;
    if (store) {
        // A change in the list can make `live()` start or stop finding the asset, so everything
        // read from it is announced anew.
        m_storeConnections << connect(store->itemsModel(), &EnterpriseAssetsModel::assetsChanged, this,
            &EnterpriseAssetDetailController::assetChanged);
        m_storeConnections << connect(
            store, &EnterpriseStore::usingIDChanged, this, &EnterpriseAssetDetailController::busyChanged);
        m_storeConnections << connect(
            store, &EnterpriseStore::removingIDChanged, this, &EnterpriseAssetDetailController::busyChanged);
    }
    // The asset and busy getters all read the store, so its replacement, also by null, changes
    // their answers without any signal from the store.
    Q_EMIT storeChanged();
    Q_EMIT assetChanged();
    Q_EMIT busyChanged();
}

void EnterpriseAssetDetailController::setDependencies(AppState* appState, CreateDraft* draft, VideoDraft* videoDraft)
{
    m_appState = appState;
    m_draft = draft;
    m_videoDraft = videoDraft;
    Q_EMIT dependenciesChanged();
}

void EnterpriseAssetDetailController::setAssetID(const QString& id)
{
    if (m_assetID == id)
        return;
    m_assetID = id;
    Q_EMIT assetChanged();
}

// The pointer leads into the model's own list and holds only until that list next changes. Callers
// use it at once and fetch it again next time.
const OrgAsset* EnterpriseAssetDetailController::live() const
{
    return m_store ? m_store->itemsModel()->find(m_assetID) : nullptr;
}

const OrgAsset* EnterpriseAssetDetailController::shown() const
{
    if (const OrgAsset* asset = live())
        return asset;
    return m_snapshot ? &*m_snapshot : nullptr;
}

// Follows the same order as `shown()`: in the list gives Live, gone from it but copied earlier
// gives Snapshot, neither gives Gone.
EnterpriseAssetDetailController::State EnterpriseAssetDetailController::state() const
{
    if (live())
        return Live;
    return m_snapshot ? Snapshot : Gone;
}

QString EnterpriseAssetDetailController::title() const
{
    // The live asset's title, else the snapshot's.
    const OrgAsset* asset = shown();
    return asset ? asset->displayTitle() : QStringLiteral("素材详情");
}

bool EnterpriseAssetDetailController::isVideo() const
{
    const OrgAsset* asset = shown();
    return asset && asset->isVideo();
}

QString EnterpriseAssetDetailController::kindLabel() const
{
    return isVideo() ? QStringLiteral("视频") : QStringLiteral("图片");
}

QString EnterpriseAssetDetailController::kindIcon() const
{
    return isVideo() ? QStringLiteral("film") : QStringLiteral("photo");
}

QString EnterpriseAssetDetailController::ownerText() const
{
    const OrgAsset* asset = shown();
    return QStringLiteral("分享人：") + (asset ? asset->ownerName() : QStringLiteral("已退出成员"));
}

QString EnterpriseAssetDetailController::timeText() const
{
    const OrgAsset* asset = shown();
    return asset && asset->createdAt ? NRFormat::formatTime(*asset->createdAt) : QString();
}

QVariant EnterpriseAssetDetailController::prompt() const
{
    const OrgAsset* asset = shown();
    // A missing and an empty prompt are treated alike. The wrapped nullptr reaches QML as null,
    // which differs from an empty string.
    if (!asset || !asset->prompt || asset->prompt->isEmpty())
        return QVariant::fromValue(nullptr);
    return *asset->prompt;
}

QString EnterpriseAssetDetailController::engineText() const
{
    const OrgAsset* asset = shown();
    if (!asset || !asset->model)
        return {};
    return QStringLiteral("引擎：") + brandedModelName(*asset->model);
}

// Without an asset the address is an empty, invalid QUrl; `play()` and `shareLink()` rely on that
// to do nothing.
QUrl EnterpriseAssetDetailController::resultUrl() const
{
    const OrgAsset* asset = shown();
    return asset ? MediaLocation::urlOf(asset->resultUrl) : QUrl();
}

QUrl EnterpriseAssetDetailController::posterUrl() const
{
    const OrgAsset* asset = shown();
    return asset ? MediaLocation::urlOf(asset->thumbUrl) : QUrl();
}

bool EnterpriseAssetDetailController::canDelete() const
{
    // Asks `live()` and not `shown()`, so a snapshot never offers deletion even if its copied flag
    // allowed it. An absent flag counts as no.
    const OrgAsset* asset = live();
    return asset && asset->canDelete.value_or(false);
}

QString EnterpriseAssetDetailController::replicateTitle() const
{
    return m_replicating ? QStringLiteral("复刻中") : QStringLiteral("复刻");
}

bool EnterpriseAssetDetailController::replicateEnabled() const
{
    // Blocked by this page's own run and also while the store is using any asset. Without a store
    // this is still true, so `replicate()` checks the store itself.
    return !m_replicating && !(m_store && m_store->usingID());
}

QString EnterpriseAssetDetailController::removeTitle() const
{
    // The title changes only for the asset being removed, whereas `removeEnabled()` blocks during
    // any removal. While the store removes "b", the page of "a" keeps "移出" but its button is
    // disabled.
    return m_store && m_store->removingID() == m_assetID ? QStringLiteral("移出中") : QStringLiteral("移出");
}

bool EnterpriseAssetDetailController::removeEnabled() const
{
    return !(m_store && m_store->removingID());
}

void EnterpriseAssetDetailController::setReplicating(bool on)
{
    if (m_replicating == on)
        return;
    m_replicating = on;
    Q_EMIT busyChanged();
}

void EnterpriseAssetDetailController::setPlayerActive(bool on)
{
    if (m_playerActive == on)
        return;
    m_playerActive = on;
    Q_EMIT playerActiveChanged();
}

void EnterpriseAssetDetailController::pageShown()
{
    // Later showings keep the first copy. If the asset was not in the list the first time, no
    // snapshot is taken afterwards either.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Copies the whole asset, since a pointer into the list would not survive its removal.
    if (const OrgAsset* asset = live())
        m_snapshot = *asset;
    Q_EMIT assetChanged();
}

void EnterpriseAssetDetailController::pageHidden()
{
    setPlayerActive(false);
}

void EnterpriseAssetDetailController::play()
{
    // A second tap does nothing until `pageHidden()` has dropped the player.
    if (m_playerActive || !resultUrl().isValid())
        return;
    setPlayerActive(true);
}

void EnterpriseAssetDetailController::replicate()
{
    if (!replicateEnabled() || !m_store)
        return;
    QPointer<EnterpriseAssetDetailController> self(this);
    // The weak pointer is a parameter and not a capture: parameters are copied into the
    // coroutine's frame, but captures would die with the temporary lambda at the end of this
    // statement.
    [](QPointer<EnterpriseAssetDetailController> self) -> QCoro::Task<> {
        bool filled = false;
        {
            // The work goes on when the page goes first; the flag is the page's.
            const BusyFlag replicating(self.data(), &EnterpriseAssetDetailController::setReplicating);
            // The arguments are read before the first suspension, while the controller surely
            // exists. After the wait `self` may be null and is tested before use. The inner block
            // ends the busy flag before the page is asked to close.
            filled = co_await EnterpriseReplicate::run(
                self->m_store, self->m_appState, self->m_draft, self->m_videoDraft, self->m_assetID);
        }
        if (self && filled)
            Q_EMIT self->closeRequested();
    }(self);
}

void EnterpriseAssetDetailController::shareLink()
{
    const QUrl url = resultUrl();
    if (!url.isValid())
        return;
    MediaShare share;
    share.setUrl(url);
    share.setKind(isVideo() ? MediaShare::Kind::Video : MediaShare::Kind::Image);
    share.copyLink();
}

// Only opens the confirmation; nothing is removed until `confirmRemove()`. Repeated calls while it
// is open emit no further signal.
void EnterpriseAssetDetailController::requestRemove()
{
    if (!removeEnabled() || !canDelete() || m_confirmingRemove)
        return;
    m_confirmingRemove = true;
    Q_EMIT confirmingRemoveChanged();
}

void EnterpriseAssetDetailController::cancelRemove()
{
    if (!m_confirmingRemove)
        return;
    m_confirmingRemove = false;
    Q_EMIT confirmingRemoveChanged();
}

void EnterpriseAssetDetailController::confirmRemove()
{
    // Closes the confirmation before the removal starts, so it does not stay open during the wait.
    cancelRemove();
    if (!m_store)
        return;
    QPointer<EnterpriseAssetDetailController> self(this);
    // The removal's task is moved into the coroutine's frame, which keeps it alive across the
    // wait. Its outcome is not looked at here.
    [](QPointer<EnterpriseAssetDetailController> self, QCoro::Task<> work) -> QCoro::Task<> {
        co_await std::move(work);
        if (self)
            Q_EMIT self->closeRequested();
    }(self, m_store->remove(m_assetID));
}

#include "moc_EnterpriseAssetDetailController.cpp"
