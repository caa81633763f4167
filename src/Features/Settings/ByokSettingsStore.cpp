/*
 * Holds the form of a self-configured model service, the last known saved state, and the load,
 * test, model-list, save, disable and delete calls around them. Setters notify only on real
 * change, and each input of the derived rules raises rulesChanged so that the can… getters are
 * read again. A full save needs a filled form and a passed test; fieldEdited() discards a finished
 * result. Each operation is a coroutine that guards itself with a QPointer, because the store may
 * be destroyed while a reply is awaited. Failures end up as a state, a toast or both.
 */
#include "Features/Settings/ByokSettingsStore.h"

#include "Core/Assistant/CopilotService.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Shared/APIError.h"
#include "Shared/CallOutcome.h"
#include "Shared/ScopeGuard.h"

#include <QPointer>
#include <QUrl>

const QString ByokSettingsStore::loadFailedText = QStringLiteral("加载失败，请检查网络后重试");
const QString ByokSettingsStore::noModelsText = QStringLiteral("该服务未返回可用模型");
const QString ByokSettingsStore::testFailedText = QStringLiteral("连接测试失败");
const QString ByokSettingsStore::savedText = QStringLiteral("已保存，阿澜将使用你的自配模型");
const QString ByokSettingsStore::savedDisabledText = QStringLiteral("已保存（停用中）");
const QString ByokSettingsStore::disabledText = QStringLiteral("已停用，阿澜使用平台默认引擎");
const QString ByokSettingsStore::removedText = QStringLiteral("已清除自配配置，阿澜使用平台默认引擎");
const QString ByokSettingsStore::removeFailedText = QStringLiteral("操作失败，请重试");

namespace {
void showError(const QString& text, const QVariant& durationSec = {})
{
    ToastCenter::shared().show(text, true, durationSec);
}

/// A reply of 401, readable or not: the service no longer knows the session.
bool signedOut(const APIError& error)
{
    // Only these two kinds count as a reply; for others the status is not consulted.
    const bool replied = error.kind == APIError::Kind::Service || error.kind == APIError::Kind::Unrecognised;
    return replied && error.status == 401;
}
} // namespace

// The braced list works because all these signals have the same pointer type; one with arguments
// would need its own connect. One operation may raise rulesChanged several times, once for each
// input it changes.
ByokSettingsStore::ByokSettingsStore(QObject* parent)
    : QObject(parent)
{
    // Every input of the derived rules.
    for (auto signal :
        { &ByokSettingsStore::savedChanged, &ByokSettingsStore::endpointChanged, &ByokSettingsStore::apiKeyChanged,
            &ByokSettingsStore::modelChanged, &ByokSettingsStore::formEnabledChanged,
            &ByokSettingsStore::testStateChanged, &ByokSettingsStore::savingChanged,
            &ByokSettingsStore::deletingChanged, &ByokSettingsStore::modelsStateChanged })
        connect(this, signal, this, &ByokSettingsStore::rulesChanged);
}

// Fields ---------------------------------------------------------------------

void ByokSettingsStore::setEndpoint(const QString& value)
{
    // Ignoring an equal value also keeps a two-way bound field from bouncing the same text back
    // and forth.
    if (m_endpoint == value)
        return;
    m_endpoint = value;
    Q_EMIT endpointChanged();
}

void ByokSettingsStore::setApiKey(const QString& value)
{
    if (m_apiKey == value)
        return;
    m_apiKey = value;
    Q_EMIT apiKeyChanged();
}

void ByokSettingsStore::setModel(const QString& value)
{
    if (m_model == value)
        return;
    m_model = value;
    Q_EMIT modelChanged();
}

void ByokSettingsStore::setFormEnabled(bool value)
{
    if (m_formEnabled == value)
        return;
    m_formEnabled = value;
    Q_EMIT formEnabledChanged();
}

void ByokSettingsStore::setLoading()
{
    setLoadState(LoadState::Loading);
}

void ByokSettingsStore::setLoadState(LoadState state, const QString& error)
{
    // The text is compared too, so a second failure with another reason still notifies.
    if (m_loadState == state && m_loadError == error)
        return;
    m_loadState = state;
    m_loadError = error;
    Q_EMIT loadStateChanged();
}

void ByokSettingsStore::setSaved(bool configured, bool enabled, std::optional<QString> endpointMasked,
    std::optional<QString> savedModel, bool hasKey)
{
    // The five values describe one saved configuration, so they change together under a single
    // signal and no listener sees a half-updated mix. The optional texts keep "not given" apart
    // from an empty string.
    if (m_configured == configured && m_enabled == enabled && m_endpointMasked == endpointMasked
        && m_savedModel == savedModel && m_hasKey == hasKey)
        return;
    m_configured = configured;
    m_enabled = enabled;
    m_endpointMasked = std::move(endpointMasked);
    m_savedModel = std::move(savedModel);
    m_hasKey = hasKey;
    Q_EMIT savedChanged();
}

void ByokSettingsStore::setTestState(TestState state, qint64 latencyMs, const QString& reason)
{
    if (m_testState == state && m_testLatencyMs == latencyMs && m_testReason == reason)
        return;
    // State, latency and reason are stored before the signal, so whoever reads the reason gets the
    // one that belongs to the state.
    m_testState = state;
    m_testLatencyMs = latencyMs;
    m_testReason = reason;
    Q_EMIT testStateChanged();
}

void ByokSettingsStore::setModelsState(ModelsState state, const QStringList& models, const QString& error)
{
    if (m_modelsState == state && m_models == models && m_modelsError == error)
        return;
    m_modelsState = state;
    m_models = models;
    m_modelsError = error;
    Q_EMIT modelsStateChanged();
}

void ByokSettingsStore::setSaving(bool value)
{
    if (m_saving == value)
        return;
    m_saving = value;
    Q_EMIT savingChanged();
}

void ByokSettingsStore::setDeleting(bool value)
{
    if (m_deleting == value)
        return;
    m_deleting = value;
    Q_EMIT deletingChanged();
}

// Rules ----------------------------------------------------------------------

bool ByokSettingsStore::formValid() const
{
    // The key is sent as typed: a key of spaces counts.
    return !m_endpoint.trimmed().isEmpty() && !m_model.trimmed().isEmpty() && !m_apiKey.isEmpty();
}

bool ByokSettingsStore::canTest() const
{
    // A running model-list fetch does not block a test; a save, a delete or another test does.
    return formValid() && !m_saving && !m_deleting && m_testState != TestState::Testing;
}

bool ByokSettingsStore::disableOnly() const
{
    // True when all the user wants is to switch a saved configuration off: the flag is off,
    // address and key are blank, and the model is still the saved one. With "m1" saved and "m1" in
    // the field it holds; typing "m2" or a key makes it a full save, which needs a test. Without a
    // saved model the field must be blank.
    return m_configured && !m_formEnabled && m_endpoint.trimmed().isEmpty() && m_apiKey.isEmpty()
        && m_model.trimmed() == m_savedModel.value_or(QString());
}

bool ByokSettingsStore::canSave() const
{
    // Switching off needs no test; sending new values needs a complete form and a passed one.
    return !m_saving && !m_deleting && (disableOnly() || (formValid() && m_testState == TestState::Ok));
}

bool ByokSettingsStore::canSaveEnabled() const
{
    // With the configuration to be switched on, a save is never disable-only.
    return !m_saving && !m_deleting && formValid() && m_testState == TestState::Ok;
}

bool ByokSettingsStore::canFetchModels() const
{
    return !m_endpoint.trimmed().isEmpty() && !m_apiKey.isEmpty() && m_modelsState != ModelsState::Loading;
}

// Operations -----------------------------------------------------------------

QCoro::Task<> ByokSettingsStore::load(AppState* appState)
{
    // Loading acts as the permission to start, so a call in any other state does nothing. Callers
    // that want a fresh load call setLoading() first.
    if (m_loadState != LoadState::Loading)
        co_return;
    if (!appState || !appState->signedIn()) {
        // Nothing of the last account stays on a card asking to sign in.
        resetLocal();
        setLoadState(LoadState::LoginRequired);
        co_return;
    }
    co_await fetch();
}

QCoro::Task<bool> ByokSettingsStore::fetch()
{
    QPointer<ByokSettingsStore> self(this);
    const auto fetched = co_await outcomeOf(CopilotService::fetchByok());
    if (!self)
        co_return false;
    // The data is applied before the state turns Ready, so a view that reacts to Ready finds the
    // saved values in place.
    if (fetched.ok()) {
        apply(*fetched.reply);
        setLoadState(LoadState::Ready);
        co_return true;
    }
    // An expired session is treated like being signed out and clears everything. Other failures
    // keep the form and the last saved values and only report the error.
    if (fetched.error && signedOut(*fetched.error)) {
        resetLocal();
        setLoadState(LoadState::LoginRequired);
    } else {
        setLoadState(LoadState::Error, fetched.failureText(loadFailedText));
    }
    co_return false;
}

void ByokSettingsStore::apply(const ByokStatus& status)
{
    setSaved(status.configured, status.enabled, status.endpoint, status.model, status.hasKey);
    // The form starts switched on when nothing is configured, so a first save enables it;
    // otherwise it follows the saved flag. Configured but disabled gives false.
    setFormEnabled(!status.configured || status.enabled);
    // Only an empty field is filled, so a reload never overwrites a model name the user has typed.
    // The endpoint is not put in the form, since the status carries it as the masked text.
    if (m_model.isEmpty() && status.model)
        setModel(*status.model);
}

void ByokSettingsStore::resetLocal()
{
    // Clears both the saved state and whatever was typed, and leaves the load state to the caller.
    // The form flag returns to on, as apply() sets it for an unconfigured account.
    setSaved(false, false, std::nullopt, std::nullopt, false);
    setEndpoint({});
    setApiKey({});
    setModel({});
    setFormEnabled(true);
    setTestState(TestState::Idle);
}

void ByokSettingsStore::fieldEdited()
{
    // After a finished test, an edit means the result no longer speaks for the form, so a full
    // save needs a new test.
    if (m_testState == TestState::Ok || m_testState == TestState::Fail)
        setTestState(TestState::Idle);
    if (m_modelsState != ModelsState::Idle)
        setModelsState(ModelsState::Idle);
}

QCoro::Task<> ByokSettingsStore::fetchModels()
{
    if (m_endpoint.trimmed().isEmpty() || m_apiKey.isEmpty() || m_modelsState == ModelsState::Loading)
        co_return;
    QPointer<ByokSettingsStore> self(this);
    // Set before the wait, so that a second call meanwhile is turned away by the check above.
    setModelsState(ModelsState::Loading);
    // Copied before the wait because the user can go on typing during it. The address is trimmed,
    // while the key is sent exactly as typed.
    const QString endpoint = m_endpoint.trimmed();
    const QString apiKey = m_apiKey;
    const auto fetched = co_await outcomeOf(CopilotService::fetchByokModels(endpoint, apiKey));
    if (!self)
        co_return;
    // An empty list counts as a failure: a reply of [] reports noModelsText, while a failed call
    // reports its own reason.
    if (fetched.ok() && !fetched.reply->isEmpty()) {
        setModelsState(ModelsState::Loaded, *fetched.reply);
        co_return;
    }
    const QString failure = fetched.ok() ? noModelsText : fetched.failureText(APIError::networkFailureText);
    setModelsState(ModelsState::Failed, {}, failure);
    showError(failure);
}

QCoro::Task<> ByokSettingsStore::test()
{
    if (!canTest())
        co_return;
    QPointer<ByokSettingsStore> self(this);
    setTestState(TestState::Testing);
    // The request works on copies of the form as it was when the test began.
    const QString endpoint = m_endpoint.trimmed();
    const QString apiKey = m_apiKey;
    const QString model = m_model.trimmed();
    const auto tested = co_await outcomeOf(CopilotService::testByok(endpoint, apiKey, model));
    if (!self)
        co_return;
    // Two different failures: the call itself did not succeed, or the service answered that the
    // connection does not work, with its own reason if it gave one. A success without a latency is
    // recorded as 0 ms.
    if (!tested.ok())
        setTestState(TestState::Fail, 0, tested.failureText(APIError::networkFailureText));
    else if (tested.reply->ok)
        setTestState(TestState::Ok, tested.reply->latencyMs.value_or(0));
    else
        setTestState(TestState::Fail, 0, tested.reply->error.value_or(testFailedText));
}

QCoro::Task<> ByokSettingsStore::save()
{
    if (!canSave())
        co_return;
    QPointer<ByokSettingsStore> self(this);
    // Has to come after canSave(), which refuses while m_saving is set.
    const BusyFlag saving(this, &ByokSettingsStore::setSaving);
    // Decided once, before any wait, because the form can change while the request runs and the
    // handling of the reply must match what was sent.
    const bool onlyDisable = disableOnly();
    ByokPutBody body;
    // A disable-only request carries just this flag; address, key and model stay unset.
    body.enabled = false;
    if (!onlyDisable) {
        body.endpoint = m_endpoint.trimmed();
        body.apiKey = m_apiKey;
        body.model = m_model.trimmed();
        body.enabled = m_formEnabled;
    }
    const auto put = co_await outcomeOf(CopilotService::putByok(body));
    if (!self)
        co_return;
    if (!put.ok()) {
        // Without an error object there is no message to show, so the general network text stands
        // in. The form stays as it was and can be sent again.
        if (put.error)
            showError(put.error->message, saveErrorToastSec);
        else
            showError(APIError::networkFailureText);
        co_return;
    }
    if (onlyDisable) {
        // Only the enabled flag changes; the other saved values are passed through as they are,
        // without asking the service again.
        setSaved(m_configured, false, m_endpointMasked, m_savedModel, m_hasKey);
        ToastCenter::shared().show(disabledText);
        co_return;
    }
    // The saved state comes from the service; when it cannot be read back,
    // from what was just sent.
    const auto reloaded = co_await outcomeOf(CopilotService::fetchByok());
    if (!self)
        co_return;
    // In the fallback the address is masked here, so the saved state does not keep the full one.
    // Dereferencing body.endpoint is valid because the disable-only case, which leaves it unset,
    // has already returned.
    if (reloaded.ok())
        apply(*reloaded.reply);
    else
        setSaved(true, body.enabled, maskEndpoint(*body.endpoint), body.model, true);
    // Address and key leave the form once saved, so another full save means entering and testing
    // them again. The model name stays, which lets disableOnly() match it against the saved one
    // later.
    setEndpoint({});
    setApiKey({});
    setTestState(TestState::Idle);
    // After a successful read-back, apply() has set m_formEnabled from the service's answer, which
    // may differ from what was sent: a configuration reported as disabled gives savedDisabledText.
    const bool nowEnabled = reloaded.ok() ? m_formEnabled : body.enabled;
    ToastCenter::shared().show(nowEnabled ? savedText : savedDisabledText);
}

QCoro::Task<> ByokSettingsStore::disableFromSwitch()
{
    if (!m_configured || !m_enabled)
        co_return;
    QPointer<ByokSettingsStore> self(this);
    ByokPutBody body;
    body.enabled = false;
    // Nothing changes locally until the service agrees, so after a failure the configuration still
    // counts as enabled.
    const auto put = co_await outcomeOf(CopilotService::putByok(body));
    if (!self)
        co_return;
    if (!put.ok()) {
        showError(put.failureText(APIError::networkFailureText));
        co_return;
    }
    setSaved(m_configured, false, m_endpointMasked, m_savedModel, m_hasKey);
    // Brings the form flag in line with the saved state, as apply() would for a disabled
    // configuration.
    setFormEnabled(false);
    ToastCenter::shared().show(disabledText);
}

QCoro::Task<> ByokSettingsStore::remove()
{
    // Deleting and saving exclude each other, so their replies cannot overwrite one another's
    // result.
    if (m_saving || m_deleting)
        co_return;
    QPointer<ByokSettingsStore> self(this);
    const BusyFlag deleting(this, &ByokSettingsStore::setDeleting);
    const auto removed = co_await outcomeOf(CopilotService::deleteByok());
    if (!self)
        co_return;
    if (removed.ok()) {
        // Typed but unsaved input goes as well. The load state is not touched, so the card keeps
        // showing its form, now empty.
        resetLocal();
        ToastCenter::shared().show(removedText);
    } else {
        showError(removed.failureText(removeFailedText));
    }
}

QString ByokSettingsStore::maskEndpoint(const QString& endpoint)
{
    // Text that does not parse strictly, or has no host, is returned unchanged; an address typed
    // without a scheme has its host read as part of the path and ends up here.
    const QUrl url(endpoint, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return endpoint;
    // The encoded host is ASCII, so its characters are user-perceived ones.
    const QString host = url.host(QUrl::FullyEncoded);
    // Short hosts are not masked. For longer ones the first three and last four characters remain:
    // host "abcdefghij" with path "/v1" becomes "abc****ghij/v1" after the scheme. Port, user info
    // and query are left out of the result.
    if (host.size() <= 6)
        return endpoint;
    const QString scheme = url.scheme().isEmpty() ? QStringLiteral("https") : url.scheme();
    return scheme + QStringLiteral("://") + host.left(3) + QStringLiteral("****") + host.right(4)
        + url.path(QUrl::FullyDecoded);
}

#include "moc_ByokSettingsStore.cpp"
