#pragma once

#include "Shared/Cancellation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AppState;

/// The account hub without its pixels: the chosen route and the page it
/// opens, the start task, the cards' texts drawn from the session and the
/// copying of the referral code.
class ProfileController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    /// The title of the chosen route; empty until one is chosen.
    Q_PROPERTY(QString route READ route NOTIFY routeChanged)
    /// The page of `route` ({ title, file, properties }), or null
    /// while no route is chosen.
    Q_PROPERTY(QVariant destination READ destination NOTIFY routeChanged)
    /// The titled groups of rows: [{ title, rows: [{ icon, title, subtitle }] }].
    Q_PROPERTY(QVariantList groups READ groups CONSTANT)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    /// The start task has ended (or was never needed).
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)

    Q_PROPERTY(QString nameLine READ nameLine NOTIFY sessionChanged)
    /// "@" and the username; empty without one.
    Q_PROPERTY(QString handleLine READ handleLine NOTIFY sessionChanged)
    Q_PROPERTY(QString avatarInitial READ avatarInitial NOTIFY sessionChanged)
    /// Where the avatar loads from; empty for the letter avatar.
    Q_PROPERTY(QUrl avatarUrl READ avatarUrl NOTIFY sessionChanged)
    Q_PROPERTY(bool demoMode READ demoMode NOTIFY sessionChanged)
    Q_PROPERTY(qint64 balance READ balance NOTIFY sessionChanged)
    /// "· 冻结 <n>", or empty when nothing is frozen.
    Q_PROPERTY(QString frozenNote READ frozenNote NOTIFY sessionChanged)
    /// The code to copy; empty while the referral figures are missing.
    Q_PROPERTY(QString referralCode READ referralCode NOTIFY sessionChanged)
    Q_PROPERTY(QString referralLine READ referralLine NOTIFY sessionChanged)
    /// No code to show because loading it failed (not because it is on its way).
    Q_PROPERTY(bool referralFailed READ referralFailed NOTIFY sessionChanged)

public:
    static const QString overviewRoute;
    static const QString profileRoute;
    static const QString ledgerRoute;
    static const QString settingsRoute;
    static const QString notificationsRoute;
    static const QString referralLoadingText;
    static const QString referralFailedText;
    static constexpr int copiedMs = 1500;

    explicit ProfileController(QObject* parent = nullptr);
    ~ProfileController() override;

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] QString route() const { return m_route; }
    [[nodiscard]] QVariant destination() const;
    [[nodiscard]] static QVariantList groups();
    [[nodiscard]] bool copied() const { return m_copied; }
    [[nodiscard]] bool started() const { return m_started; }

    [[nodiscard]] QString nameLine() const;
    [[nodiscard]] QString handleLine() const;
    [[nodiscard]] QString avatarInitial() const;
    [[nodiscard]] QUrl avatarUrl() const;
    [[nodiscard]] bool demoMode() const;
    [[nodiscard]] qint64 balance() const;
    [[nodiscard]] QString frozenNote() const;
    [[nodiscard]] QString referralCode() const;
    [[nodiscard]] QString referralLine() const;
    [[nodiscard]] bool referralFailed() const;

    /// The page a route opens: the two card routes, then the rows in table
    /// order; anything else opens the overview. `file` is the page's address,
    /// empty for a page the program does not have yet.
    [[nodiscard]] static QVariantMap destinationFor(const QString& route);
    /// The route a launch switch names ("overview", "ledger", "settings",
    /// "status" …), or empty for a name it does not know.
    Q_INVOKABLE [[nodiscard]] static QString routeForPage(const QString& page);

    /// Chooses a route (a card or a row); the same route again changes nothing.
    Q_INVOKABLE void select(const QString& route);
    /// Refreshes the session and the referral figures (not in demo mode),
    /// then opens the overview unless a route was chosen meanwhile.
    Q_INVOKABLE void start();
    /// Puts the referral code on the clipboard and says "已复制" for a while.
    Q_INVOKABLE void copyCode();
    /// The referral card's "重试": loads the figures again.
    Q_INVOKABLE void retryReferral();

Q_SIGNALS:
    void appStateChanged();
    void routeChanged();
    void copiedChanged();
    void startedChanged();
    void sessionChanged();

private:
    QCoro::Task<> runStart();
    QCoro::Task<> resetCopied(CancelToken cancel);
    void setCopied(bool on);

    QPointer<AppState> m_appState;
    QString m_route;
    bool m_copied = false;
    bool m_started = false;
    CancelSource m_life;
    CancelSource m_copyReset;
};
