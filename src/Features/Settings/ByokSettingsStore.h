#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;
struct ByokStatus;

/// The state and rules behind the own-model card of the settings page: the
/// saved configuration as the service reports it, the form, and when a
/// connection test, a save or a removal may run. Outcomes land as state or
/// as toasts. It keeps nothing on the machine and always asks the service,
/// in demo mode too; the API key never comes back from the service.
///
/// Operations run to their end even when the card goes; once the store
/// itself is gone a reply changes nothing.
class ByokSettingsStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its card")
    // Two enums share value names: QML reaches them as ByokSettingsStore.LoadState.Loading.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

public:
    enum class LoadState { Loading, Ready, LoginRequired, Error };
    Q_ENUM(LoadState)
    enum class TestState { Idle, Testing, Ok, Fail };
    Q_ENUM(TestState)
    enum class ModelsState { Idle, Loading, Loaded, Failed };
    Q_ENUM(ModelsState)

private:
    Q_PROPERTY(LoadState loadState READ loadState NOTIFY loadStateChanged)
    /// The message of the `Error` load state.
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadStateChanged)
    Q_PROPERTY(bool configured READ configured NOTIFY savedChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY savedChanged)
    /// Empty when absent.
    Q_PROPERTY(QString endpointMasked READ endpointMaskedText NOTIFY savedChanged)
    /// Empty when absent.
    Q_PROPERTY(QString savedModel READ savedModelText NOTIFY savedChanged)
    Q_PROPERTY(bool hasKey READ hasKey NOTIFY savedChanged)
    Q_PROPERTY(QString endpoint READ endpoint WRITE setEndpoint NOTIFY endpointChanged)
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool formEnabled READ formEnabled WRITE setFormEnabled NOTIFY formEnabledChanged)
    Q_PROPERTY(TestState testState READ testState NOTIFY testStateChanged)
    Q_PROPERTY(qint64 testLatencyMs READ testLatencyMs NOTIFY testStateChanged)
    Q_PROPERTY(QString testReason READ testReason NOTIFY testStateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)
    Q_PROPERTY(ModelsState modelsState READ modelsState NOTIFY modelsStateChanged)
    Q_PROPERTY(QStringList models READ models NOTIFY modelsStateChanged)
    Q_PROPERTY(QString modelsError READ modelsError NOTIFY modelsStateChanged)
    // Derived; recomputed whenever one of their inputs changes.
    Q_PROPERTY(bool formValid READ formValid NOTIFY rulesChanged)
    Q_PROPERTY(bool canTest READ canTest NOTIFY rulesChanged)
    Q_PROPERTY(bool disableOnly READ disableOnly NOTIFY rulesChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY rulesChanged)
    Q_PROPERTY(bool canFetchModels READ canFetchModels NOTIFY rulesChanged)

public:
    static const QString loadFailedText;
    static const QString noModelsText;
    static const QString testFailedText;
    static const QString savedText;
    static const QString savedDisabledText;
    static const QString disabledText;
    static const QString removedText;
    static const QString removeFailedText;
    /// How long a save's service error stays up, in seconds.
    static constexpr double saveErrorToastSec = 3.2;

    explicit ByokSettingsStore(QObject* parent = nullptr);

    [[nodiscard]] LoadState loadState() const { return m_loadState; }
    [[nodiscard]] QString loadError() const { return m_loadError; }
    [[nodiscard]] bool configured() const { return m_configured; }
    [[nodiscard]] bool enabled() const { return m_enabled; }
    [[nodiscard]] const std::optional<QString>& endpointMasked() const { return m_endpointMasked; }
    [[nodiscard]] QString endpointMaskedText() const { return m_endpointMasked.value_or(QString()); }
    [[nodiscard]] const std::optional<QString>& savedModel() const { return m_savedModel; }
    [[nodiscard]] QString savedModelText() const { return m_savedModel.value_or(QString()); }
    [[nodiscard]] bool hasKey() const { return m_hasKey; }
    [[nodiscard]] QString endpoint() const { return m_endpoint; }
    [[nodiscard]] QString apiKey() const { return m_apiKey; }
    [[nodiscard]] QString model() const { return m_model; }
    [[nodiscard]] bool formEnabled() const { return m_formEnabled; }
    [[nodiscard]] TestState testState() const { return m_testState; }
    [[nodiscard]] qint64 testLatencyMs() const { return m_testLatencyMs; }
    [[nodiscard]] QString testReason() const { return m_testReason; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] bool deleting() const { return m_deleting; }
    [[nodiscard]] ModelsState modelsState() const { return m_modelsState; }
    [[nodiscard]] QStringList models() const { return m_models; }
    [[nodiscard]] QString modelsError() const { return m_modelsError; }

    void setEndpoint(const QString& value);
    void setApiKey(const QString& value);
    void setModel(const QString& value);
    void setFormEnabled(bool value);
    /// The card sets this before every reload; `load` acts only from here.
    Q_INVOKABLE void setLoading();

    [[nodiscard]] bool formValid() const;
    [[nodiscard]] bool canTest() const;
    /// A save would only switch the saved configuration off.
    [[nodiscard]] bool disableOnly() const;
    [[nodiscard]] bool canSave() const;
    /// `canSave` as it would be once the configuration being saved is to be
    /// switched on (the save button sets that just before saving).
    [[nodiscard]] bool canSaveEnabled() const;
    [[nodiscard]] bool canFetchModels() const;

    // Operations. None throws: outcomes land in the state or as toasts.
    QCoro::Task<> load(AppState* appState);
    /// After every edit of a form field: a shown test result and any model
    /// list go back to idle (a running test still lands).
    Q_INVOKABLE void fieldEdited();
    QCoro::Task<> fetchModels();
    QCoro::Task<> test();
    QCoro::Task<> save();
    QCoro::Task<> disableFromSwitch();
    QCoro::Task<> remove();

    /// The endpoint as shown after a save whose reload failed: scheme, the
    /// host's first 3 and last 4 characters around "****", and the path.
    [[nodiscard]] static QString maskEndpoint(const QString& endpoint);

Q_SIGNALS:
    void loadStateChanged();
    void savedChanged();
    void endpointChanged();
    void apiKeyChanged();
    void modelChanged();
    void formEnabledChanged();
    void testStateChanged();
    void savingChanged();
    void deletingChanged();
    void modelsStateChanged();
    void rulesChanged();

private:
    QCoro::Task<bool> fetch();
    void apply(const ByokStatus& status);
    void resetLocal();
    void setLoadState(LoadState state, const QString& error = {});
    void setSaved(bool configured, bool enabled, std::optional<QString> endpointMasked,
        std::optional<QString> savedModel, bool hasKey);
    void setTestState(TestState state, qint64 latencyMs = 0, const QString& reason = {});
    void setModelsState(ModelsState state, const QStringList& models = {}, const QString& error = {});
    void setSaving(bool value);
    void setDeleting(bool value);

    LoadState m_loadState = LoadState::Loading;
    QString m_loadError;
    bool m_configured = false;
    bool m_enabled = false;
    std::optional<QString> m_endpointMasked;
    std::optional<QString> m_savedModel;
    bool m_hasKey = false;
    QString m_endpoint;
    QString m_apiKey;
    QString m_model;
    bool m_formEnabled = true;
    TestState m_testState = TestState::Idle;
    qint64 m_testLatencyMs = 0;
    QString m_testReason;
    bool m_saving = false;
    bool m_deleting = false;
    ModelsState m_modelsState = ModelsState::Idle;
    QStringList m_models;
    QString m_modelsError;
};
