#pragma once

#include "Core/State/SectionRefresh.h"
#include "Shared/APIModels/Boards.h"
#include "Shared/Cancellation.h"
#include "Shared/LatestReply.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AppState;

/// The API-key page without its pixels: the key list, the create dialog's
/// name, the card that shows a new key once, copying it and revoking keys.
/// The full key of a new key is held only here, in memory, until "我已保存"
/// or the page goes, or until that key is revoked; nothing of the page is
/// written anywhere. The window's refresh command loads the list again.
class ApiKeysController : public QObject, public SectionReloader
{
    Q_OBJECT
    Q_INTERFACES(SectionReloader)
    QML_ELEMENT

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    /// [{ id, name, prefixText, statusText, active }] in the service's order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY keysChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY keysChanged)
    Q_PROPERTY(QString error READ error NOTIFY keysChanged)
    /// What the block under the create bar shows.
    Q_PROPERTY(Content content READ content NOTIFY keysChanged)
    Q_PROPERTY(bool showCreate READ showCreate WRITE setShowCreate NOTIFY showCreateChanged)
    Q_PROPERTY(QString newName READ newName WRITE setNewName NOTIFY newNameChanged)
    /// A create is on its way: the dialog stays, its "创建" reads "创建中…" and waits.
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)
    Q_PROPERTY(QString createLabel READ createLabel NOTIFY creatingChanged)
    Q_PROPERTY(QString revealedKey READ revealedKey NOTIFY revealedKeyChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(QString copyLabel READ copyLabel NOTIFY copiedChanged)
    /// Demo mode sends nothing from this page: neither creating nor revoking.
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY appStateChanged)
    Q_PROPERTY(bool canRevoke READ canRevoke NOTIFY appStateChanged)

public:
    enum class Content { Loading, Error, Empty, List };
    Q_ENUM(Content)

    static const QString loadFailedText;
    static const QString createFailedText;
    static const QString revokeFailedText;
    static const QString revokedText;
    static const QString revealWarningText;
    static constexpr int copiedMs = 1500;

    explicit ApiKeysController(QObject* parent = nullptr);
    ~ApiKeysController() override;

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* appState);
    [[nodiscard]] const QList<ApiKeyItem>& keys() const { return m_keys; }
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] Content content() const;
    [[nodiscard]] bool showCreate() const { return m_showCreate; }
    void setShowCreate(bool on);
    [[nodiscard]] QString newName() const { return m_newName; }
    void setNewName(const QString& name);
    [[nodiscard]] bool creating() const { return m_creating; }
    [[nodiscard]] QString createLabel() const;
    [[nodiscard]] QString revealedKey() const { return m_revealedKey; }
    [[nodiscard]] bool copied() const { return m_copied; }
    [[nodiscard]] QString copyLabel() const;
    [[nodiscard]] bool canCreate() const { return !demo(); }
    [[nodiscard]] bool canRevoke() const { return !demo(); }

    /// The two built-in keys of demo mode.
    [[nodiscard]] static QList<ApiKeyItem> demoKeys();
    /// The row the page draws for a key.
    [[nodiscard]] static QVariantMap rowOf(const ApiKeyItem& key);

    /// Loads the list (each time the page is shown, and after each change).
    Q_INVOKABLE void load();
    /// "创建": sends the trimmed name.
    Q_INVOKABLE void create();
    /// "取消": forgets the typed name.
    Q_INVOKABLE void cancelCreate();
    Q_INVOKABLE void revoke(const QString& id);
    /// Puts the new key on the clipboard; "已复制" for 1.5 s.
    Q_INVOKABLE void copy();
    /// "我已保存": the key is gone from the page.
    Q_INVOKABLE void dismissRevealed();

    QCoro::Task<> runLoad();
    QCoro::Task<> runCreate();
    QCoro::Task<> runRevoke(QString id);

    /// The refresh command: the list again.
    QCoro::Task<RefreshOutcome> reloadSection() override;

Q_SIGNALS:
    void appStateChanged();
    void keysChanged();
    void showCreateChanged();
    void newNameChanged();
    void creatingChanged();
    void revealedKeyChanged();
    void copiedChanged();

private:
    [[nodiscard]] bool demo() const;
    void setLoading(bool on);
    void setCopied(bool on);
    void setCreating(bool on);
    /// Which listed key the shown key is, once a list after its creation tells.
    void identifyRevealed();
    /// Takes the shown key off the page when the list says it no longer works.
    void withdrawRevealedIfRevoked();
    void withdrawRevealed();
    QCoro::Task<> runCopiedTimer(CancelToken token);

    QPointer<AppState> m_appState;
    QList<ApiKeyItem> m_keys;
    bool m_isLoading = false;
    QString m_error;
    bool m_showCreate = false;
    QString m_newName;
    QString m_revealedKey;
    /// The id of the shown key in the list; empty while it is not known.
    QString m_revealedId;
    /// The keys listed before the shown key was created: it is not one of them.
    QSet<QString> m_idsBeforeReveal;
    bool m_creating = false;
    bool m_copied = false;
    CancelSource m_copiedTimer;
    // Declared before the tickets, so destroyed after them: the page's end
    // outdates its loads before it cancels them, and a cancelled load
    // touches nothing.
    CancelSource m_life;
    LatestReply m_loads;
};
