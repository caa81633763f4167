#pragma once

#include "Core/State/AppState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

/// The sign-in screen's state and actions: user name and password (sign in or
/// register with an invite code), phone and SMS code, the code cooldown and
/// the hidden demo entry behind five taps on the version text.
class LoginController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    /// 0: user name and password; 1: phone and SMS code.
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool isRegister READ isRegister WRITE setIsRegister NOTIFY isRegisterChanged)
    Q_PROPERTY(QString username MEMBER m_username NOTIFY usernameChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY passwordChanged)
    Q_PROPERTY(QString inviteRef MEMBER m_inviteRef NOTIFY inviteRefChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY phoneChanged)
    Q_PROPERTY(QString code MEMBER m_code NOTIFY codeChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    /// The error row's text; empty when there is no row.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorTextChanged)
    Q_PROPERTY(bool showDemoEntry READ showDemoEntry NOTIFY showDemoEntryChanged)
    Q_PROPERTY(QString submitTitle READ submitTitle NOTIFY submitTitleChanged)
    /// Seconds of the "login" code cooldown left now.
    Q_PROPERTY(int cooldownRemaining READ cooldownRemaining NOTIFY sendCodeStateChanged)
    Q_PROPERTY(QString sendCodeTitle READ sendCodeTitle NOTIFY sendCodeStateChanged)
    /// Sending or cooling down: the button greys out.
    Q_PROPERTY(bool sendCodeBlocked READ sendCodeBlocked NOTIFY sendCodeStateChanged)
    Q_PROPERTY(bool sendCodeEnabled READ sendCodeEnabled NOTIFY sendCodeStateChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    /// The -resetPasswordSheet development switch: open the sheet at once.
    Q_PROPERTY(bool resetSheetAtStart READ resetSheetAtStart CONSTANT)

public:
    static const QString smsPurpose;
    /// Taps further apart than this start a new series.
    static constexpr qint64 versionTapGapMs = 3000;
    static constexpr int versionTapsToUnlock = 5;

    explicit LoginController(QObject* parent = nullptr);

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] int tab() const { return m_tab; }
    void setTab(int tab);
    [[nodiscard]] bool isRegister() const { return m_isRegister; }
    void setIsRegister(bool on);
    [[nodiscard]] QString phone() const { return m_phone; }
    void setPhone(const QString& phone);
    void setUsername(const QString& v)
    {
        m_username = v;
        Q_EMIT usernameChanged();
    }
    void setPassword(const QString& v)
    {
        m_password = v;
        Q_EMIT passwordChanged();
    }
    void setInviteRef(const QString& v)
    {
        m_inviteRef = v;
        Q_EMIT inviteRefChanged();
    }
    void setCode(const QString& v)
    {
        m_code = v;
        Q_EMIT codeChanged();
    }
    [[nodiscard]] bool isSending() const { return m_isSending; }
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] QString errorText() const { return m_errorText.value_or(QString()); }
    [[nodiscard]] bool hasError() const { return m_errorText.has_value(); }
    [[nodiscard]] bool showDemoEntry() const { return m_showDemoEntry; }
    [[nodiscard]] QString submitTitle() const;
    [[nodiscard]] int cooldownRemaining() const;
    [[nodiscard]] QString sendCodeTitle() const;
    [[nodiscard]] bool sendCodeBlocked() const;
    [[nodiscard]] bool sendCodeEnabled() const;
    [[nodiscard]] QString versionText() const;
    [[nodiscard]] bool resetSheetAtStart() const;

    /// The submit button and Return in any field. While a submission runs,
    /// nothing further is sent.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void registerVersionTap();
    Q_INVOKABLE void enterDemoMode();

    /// The awaitable forms of submit and sendCode.
    QCoro::Task<> submitTask();
    QCoro::Task<> sendCodeTask();

Q_SIGNALS:
    void appStateChanged();
    void tabChanged();
    void isRegisterChanged();
    void usernameChanged();
    void passwordChanged();
    void inviteRefChanged();
    void phoneChanged();
    void codeChanged();
    void isSendingChanged();
    void isBusyChanged();
    void errorTextChanged();
    void showDemoEntryChanged();
    void submitTitleChanged();
    void sendCodeStateChanged();

private:
    void setBusy(bool on);
    void setSending(bool on);
    void setError(std::optional<QString> text);

    QPointer<AppState> m_appState;
    int m_tab = 0;
    bool m_isRegister = false;
    QString m_username;
    QString m_password;
    QString m_inviteRef;
    QString m_phone;
    QString m_code;
    bool m_isSending = false;
    bool m_isBusy = false;
    std::optional<QString> m_errorText;
    bool m_showDemoEntry = false;
    int m_versionTapCount = 0;
    std::optional<qint64> m_lastVersionTapMs;
};
