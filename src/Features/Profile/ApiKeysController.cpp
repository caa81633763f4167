/*
 * Lists the account's API keys and holds a newly created key in full until it is dismissed or
 * found revoked. Create and revoke send their request and then load the list again, so what is
 * shown comes from the service and not from local edits. Only the key's text is taken from the
 * create reply; its id is worked out after a load by comparing prefixes and earlier ids, and with
 * that id a later load or revoke can withdraw the key. Tickets settle overlapping loads, and weak
 * pointers guard the steps after other waits. In demo mode the list is a fixture and nothing is
 * sent.
 */
#include "Features/Profile/ApiKeysController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Shared/APIClient.h"
#include "Shared/APIError.h"
#include "Shared/CallOutcome.h"
#include "Shared/Clock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>

#include <algorithm>
#include <chrono>

const QString ApiKeysController::loadFailedText = QStringLiteral("加载失败");
const QString ApiKeysController::createFailedText = QStringLiteral("创建失败");
const QString ApiKeysController::revokeFailedText = QStringLiteral("操作失败");
const QString ApiKeysController::revokedText = QStringLiteral("已吊销");
const QString ApiKeysController::revealWarningText = QStringLiteral("密钥已创建，仅此一次展示，请立即保存");

namespace {
const QString keysPath = QStringLiteral("/api/keys");
const QString activeStatus = QStringLiteral("active");

// Sets only the fields the rows need; the others keep their defaults.
ApiKeyItem demoKey(const QString& id, const QString& name, const QString& prefix, const QString& status)
{
    ApiKeyItem key;
    key.id = id;
    key.name = name;
    key.prefix = prefix;
    key.status = status;
    return key;
}
} // namespace

ApiKeysController::ApiKeysController(QObject* parent)
    : QObject(parent)
{
}

ApiKeysController::~ApiKeysController() = default;

void ApiKeysController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    if (m_appState)
        disconnect(m_appState, nullptr, this, nullptr);
    m_appState = appState;
    // A switch of demo mode is passed on through the same signal as a new app state, since demo()
    // depends on both.
    if (appState)
        connect(appState, &AppState::demoModeChanged, this, &ApiKeysController::appStateChanged);
    Q_EMIT appStateChanged();
}

bool ApiKeysController::demo() const
{
    return m_appState && m_appState->demoMode();
}

QList<ApiKeyItem> ApiKeysController::demoKeys()
{
    return { demoKey(QStringLiteral("demo-k1"), QStringLiteral("默认密钥"), QStringLiteral("nrk_demo"), activeStatus),
        demoKey(QStringLiteral("demo-k2"), QStringLiteral("CI 出图"), QStringLiteral("nrk_ci88"),
            QStringLiteral("revoked")) };
}

QVariantMap ApiKeysController::rowOf(const ApiKeyItem& key)
{
    // Only this exact status counts as in use; any other is shown as revoked. The prefix gets an
    // ellipsis to mark it as partial: nrk_demo becomes nrk_demo….
    const bool active = key.status == activeStatus;
    return QVariantMap { { QStringLiteral("id"), key.id }, { QStringLiteral("name"), key.name },
        { QStringLiteral("prefixText"), key.prefix + QStringLiteral("…") },
        { QStringLiteral("statusText"), active ? QStringLiteral("使用中") : QStringLiteral("已吊销") },
        { QStringLiteral("active"), active } };
}

QVariantList ApiKeysController::rows() const
{
    QVariantList list;
    list.reserve(m_keys.size());
    for (const ApiKeyItem& key : m_keys)
        list.append(rowOf(key));
    return list;
}

ApiKeysController::Content ApiKeysController::content() const
{
    // The order sets what hides what: a running load covers an old error and old rows, and an
    // error covers rows kept from an earlier load. Empty is reported only when neither applies.
    if (m_isLoading)
        return Content::Loading;
    if (!m_error.isEmpty())
        return Content::Error;
    return m_keys.isEmpty() ? Content::Empty : Content::List;
}

void ApiKeysController::setShowCreate(bool on)
{
    // Only opening asks for permission; closing must work in whatever state the page is.
    if (on && !canCreate())
        return;
    if (m_showCreate == on)
        return;
    m_showCreate = on;
    Q_EMIT showCreateChanged();
}

void ApiKeysController::setNewName(const QString& name)
{
    if (m_newName == name)
        return;
    m_newName = name;
    Q_EMIT newNameChanged();
}

QString ApiKeysController::copyLabel() const
{
    return m_copied ? QStringLiteral("已复制") : QStringLiteral("复制");
}

void ApiKeysController::load()
{
    runLoad();
}

QCoro::Task<> ApiKeysController::runLoad()
{
    // The fixture replaces the list at once, with no ticket and no loading phase.
    if (demo()) {
        m_keys = demoKeys();
        Q_EMIT keysChanged();
        co_return;
    }
    // Of overlapping loads (a create and a revoke each reload) the newest wins.
    const LatestReply::Ticket mine = m_loads.take();
    setLoading(true);
    const auto lowered = lowerIfNewest(mine, [this] { setLoading(false); });
    const QueryItems noQuery;
    const auto loaded = co_await outcomeOf(
        APIClient::shared().get<ApiKeysResponse>(keysPath, noQuery, std::nullopt, false, m_life.token()));
    if (!mine.current())
        co_return;
    if (loaded.ok()) {
        m_keys = loaded.reply->keys;
        m_error.clear();
        // The order matters: the id is sought in the list just stored, and the check for
        // revocation needs that id. Both can happen within one load.
        identifyRevealed();
        withdrawRevealedIfRevoked();
    } else {
        // A failed load says nothing about the revealed key, so the key and the old list are left
        // as they are.
        m_error = loaded.failureText(loadFailedText);
    }
    Q_EMIT keysChanged();
}

void ApiKeysController::setLoading(bool on)
{
    if (m_isLoading == on)
        return;
    m_isLoading = on;
    Q_EMIT keysChanged();
}

void ApiKeysController::create()
{
    runCreate();
}

QCoro::Task<> ApiKeysController::runCreate()
{
    if (demo()) {
        setShowCreate(false);
        co_return;
    }
    // One create at a time: a second "创建" would make a second key.
    if (m_creating)
        co_return;
    const QPointer<ApiKeysController> self(this);
    setCreating(true);
    // Gathered before the request goes out, because a load finishing during the wait could already
    // list the new key and make it look old.
    QSet<QString> before;
    for (const ApiKeyItem& key : std::as_const(m_keys))
        before.insert(key.id);
    // Only the sent copy is trimmed; the field keeps what was typed in case the request fails.
    const QJsonObject body { { QStringLiteral("name"), m_newName.trimmed() } };
    const std::optional<double> defaultTimeout;
    const auto created
        = co_await outcomeOf(APIClient::shared().post<CreateApiKeyResponse>(keysPath, body, defaultTimeout));
    if (!self)
        co_return; // the page is gone, and the key with it
    // Lowered before the outcome is looked at, so another try is possible after a failure too.
    setCreating(false);
    if (!created.ok()) {
        // The dialog stays open with the name as typed, as every form keeps
        // its input when sending fails.
        ToastCenter::shared().show(created.failureText(createFailedText), true);
        co_return;
    }
    setShowCreate(false);
    m_revealedKey = created.reply->key;
    // An id left from an earlier reveal would make identifyRevealed() return at once and tie the
    // new key to the old entry.
    m_revealedId.clear();
    m_idsBeforeReveal = before;
    // Emitted before the reload, so the key appears without waiting for the list and stays even if
    // that load fails.
    Q_EMIT revealedKeyChanged();
    // Must follow the assignments above, as the load uses them to find the new key's id.
    co_await runLoad();
    if (self)
        setNewName(QString());
}

void ApiKeysController::setCreating(bool on)
{
    if (m_creating == on)
        return;
    m_creating = on;
    Q_EMIT creatingChanged();
}

QString ApiKeysController::createLabel() const
{
    return m_creating ? QStringLiteral("创建中…") : QStringLiteral("创建");
}

void ApiKeysController::identifyRevealed()
{
    // Once found, the id is kept and not worked out again on later loads.
    if (m_revealedKey.isEmpty() || !m_revealedId.isEmpty())
        return;
    // The service names a key by its leading characters only. The new key is
    // the one listed now, and not before, whose prefix the full key starts
    // with; failing that, the only listed key it matches. Two that could be
    // it leave it unknown rather than tie the shown key to the wrong one.
    QStringList fresh;
    // Say the new key and an older one are both listed as nrk_ab: any holds two ids but fresh only
    // the new one, so the new one is chosen. With two fresh matches the id stays empty.
    QStringList any;
    for (const ApiKeyItem& key : std::as_const(m_keys)) {
        // Every string starts with an empty one, so an entry without a prefix would match any key.
        if (key.prefix.isEmpty() || !m_revealedKey.startsWith(key.prefix))
            continue;
        any << key.id;
        if (!m_idsBeforeReveal.contains(key.id))
            fresh << key.id;
    }
    if (fresh.size() == 1)
        m_revealedId = fresh.first();
    else if (fresh.isEmpty() && any.size() == 1)
        m_revealedId = any.first();
}

void ApiKeysController::withdrawRevealedIfRevoked()
{
    // With the id unknown, no entry can be judged to be this key, so it stays on show.
    if (m_revealedKey.isEmpty() || m_revealedId.isEmpty())
        return;
    const auto listed = std::find_if(
        m_keys.cbegin(), m_keys.cend(), [this](const ApiKeyItem& key) { return key.id == m_revealedId; });
    // A key missing from the list counts as revoked, just like one listed with another status.
    if (listed == m_keys.cend() || listed->status != activeStatus)
        withdrawRevealed();
}

void ApiKeysController::withdrawRevealed()
{
    // A revoked key is worth nothing and must not be copied as if it worked.
    m_revealedKey.clear();
    m_revealedId.clear();
    m_idsBeforeReveal.clear();
    m_copiedTimer = CancelSource();
    // Done by hand, because the timer that would have reset the label has just been cancelled.
    setCopied(false);
    Q_EMIT revealedKeyChanged();
}

void ApiKeysController::cancelCreate()
{
    // Cancelling forgets the typed name, unlike a failed create, which keeps it.
    setNewName(QString());
    setShowCreate(false);
}

void ApiKeysController::revoke(const QString& id)
{
    runRevoke(id);
}

// The id is taken by value: a reference could dangle once the coroutine is suspended and the
// caller has returned.
QCoro::Task<> ApiKeysController::runRevoke(QString id)
{
    // Demo mode sends nothing from this page: the fixture keys are not the service's.
    if (demo() || id.isEmpty())
        co_return;
    const QPointer<ApiKeysController> self(this);
    const QueryItems query { { QStringLiteral("id"), id } };
    const auto revoked = co_await outcomeOf(APIClient::shared().deleteRequest(keysPath, query));
    if (!revoked.ok()) {
        ToastCenter::shared().show(revoked.failureText(revokeFailedText), true);
        co_return;
    }
    // Shown before the check on the page, since the key has been revoked even if the page has
    // closed meanwhile.
    ToastCenter::shared().show(revokedText);
    if (!self)
        co_return;
    // Withdrawn at once rather than by the reload below, which may fail and leave a dead key on
    // show.
    if (!m_revealedKey.isEmpty() && id == m_revealedId)
        withdrawRevealed();
    co_await self->runLoad();
}

void ApiKeysController::copy()
{
    if (m_revealedKey.isEmpty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(m_revealedKey);
    }
    // A second copy restarts the 1.5 s.
    m_copiedTimer = CancelSource();
    setCopied(true);
    runCopiedTimer(m_copiedTimer.token());
}

QCoro::Task<> ApiKeysController::runCopiedTimer(CancelToken token)
{
    const QPointer<ApiKeysController> self(this);
    co_await Clock::shared().sleep(std::chrono::milliseconds(copiedMs), token);
    // A cancelled token belongs to an earlier copy. Copy at 0 s and again at 1 s: the first timer
    // must not reset the label at 1.5 s, and the second does so at 2.5 s.
    if (!self || token.isCancelled())
        co_return;
    setCopied(false);
}

void ApiKeysController::setCopied(bool on)
{
    if (m_copied == on)
        return;
    m_copied = on;
    Q_EMIT copiedChanged();
}

void ApiKeysController::dismissRevealed()
{
    if (m_revealedKey.isEmpty())
        return;
    m_revealedKey.clear();
    // The id and the earlier ids describe this key only, so they go with it; the next create sets
    // them afresh.
    m_revealedId.clear();
    m_idsBeforeReveal.clear();
    Q_EMIT revealedKeyChanged();
}

QCoro::Task<RefreshOutcome> ApiKeysController::reloadSection()
{
    if (demo())
        co_return RefreshOutcome::done();
    const QPointer<ApiKeysController> self(this);
    co_await runLoad();
    if (!self)
        co_return RefreshOutcome::cancelled();
    // The load's guard has run by now, so a loading flag still up belongs to a newer load.
    co_return RefreshOutcome::ofPage(m_isLoading, m_error);
}

AppState* ApiKeysController::appState() const
{
    return m_appState;
}

#include "moc_ApiKeysController.cpp"
