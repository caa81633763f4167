#pragma once

#include "Shared/Cancellation.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;

/// The profile page without its pixels: avatar, nickname, password, e-mail
/// and phone, with their enabling rules, labels and the actions that go
/// through the account calls. An action outlives the page: its toast and the
/// session reload still happen, but the page's fields are not touched once
/// the page is gone. The phone cooldown itself lives with the application
/// state; the page only reads it, once a second while it is shown.
class EditProfileController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    /// Whether the page is on screen: the cooldown label ticks only then.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool demo READ demo NOTIFY appStateChanged)

    Q_PROPERTY(bool isUploadingAvatar READ isUploadingAvatar NOTIFY stateChanged)
    Q_PROPERTY(bool canPickAvatar READ canPickAvatar NOTIFY stateChanged)
    Q_PROPERTY(QString avatarHint READ avatarHint NOTIFY stateChanged)

    Q_PROPERTY(QString nickname READ nickname WRITE setNickname NOTIFY stateChanged)
    Q_PROPERTY(bool canSaveNickname READ canSaveNickname NOTIFY stateChanged)
    Q_PROPERTY(QString saveNicknameLabel READ saveNicknameLabel NOTIFY stateChanged)

    Q_PROPERTY(QString oldPassword READ oldPassword WRITE setOldPassword NOTIFY stateChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY stateChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY stateChanged)
    Q_PROPERTY(bool showsPasswordMismatch READ showsPasswordMismatch NOTIFY stateChanged)
    Q_PROPERTY(bool canChangePassword READ canChangePassword NOTIFY stateChanged)
    Q_PROPERTY(QString changePasswordLabel READ changePasswordLabel NOTIFY stateChanged)

    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY stateChanged)
    Q_PROPERTY(QString emailCode READ emailCode WRITE setEmailCode NOTIFY stateChanged)
    Q_PROPERTY(bool emailCodeSent READ emailCodeSent NOTIFY stateChanged)
    Q_PROPERTY(bool canSendEmailCode READ canSendEmailCode NOTIFY stateChanged)
    Q_PROPERTY(QString sendEmailLabel READ sendEmailLabel NOTIFY stateChanged)
    Q_PROPERTY(bool canBindEmail READ canBindEmail NOTIFY stateChanged)
    Q_PROPERTY(QString bindEmailLabel READ bindEmailLabel NOTIFY stateChanged)
    Q_PROPERTY(QString currentEmail READ currentEmail NOTIFY userChanged)

    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY stateChanged)
    Q_PROPERTY(QString phoneCode READ phoneCode WRITE setPhoneCode NOTIFY stateChanged)
    Q_PROPERTY(bool phoneCodeSent READ phoneCodeSent NOTIFY stateChanged)
    /// Whole seconds of the "bind" cooldown, as of the last tick.
    Q_PROPERTY(qint64 phoneRemaining READ phoneRemaining NOTIFY stateChanged)
    Q_PROPERTY(bool canSendPhoneCode READ canSendPhoneCode NOTIFY stateChanged)
    Q_PROPERTY(QString sendPhoneLabel READ sendPhoneLabel NOTIFY stateChanged)
    /// The grey look of the send button while cooling down or sending.
    Q_PROPERTY(bool sendPhoneMuted READ sendPhoneMuted NOTIFY stateChanged)
    Q_PROPERTY(bool canChangePhone READ canChangePhone NOTIFY stateChanged)
    Q_PROPERTY(QString changePhoneLabel READ changePhoneLabel NOTIFY stateChanged)
    Q_PROPERTY(QString currentPhone READ currentPhone NOTIFY userChanged)

public:
    static const QString smsPurpose;
    static const QString demoNotSavedText;
    static const QString imageUnreadableText;
    static constexpr int nicknameMaxLength = 20;
    static constexpr int codeLength = 6;
    static constexpr int phoneLength = 11;
    /// The long side of the uploaded avatar, in pixels.
    static constexpr int avatarMaxSide = 512;
    static constexpr double avatarQuality = 0.85;
    static constexpr int devCodeToastSeconds = 6;

    explicit EditProfileController(QObject* parent = nullptr);
    ~EditProfileController() override;

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* appState);
    [[nodiscard]] bool shown() const { return m_shown; }
    void setShown(bool shown);
    [[nodiscard]] bool demo() const;

    [[nodiscard]] bool isUploadingAvatar() const { return m_isUploadingAvatar; }
    [[nodiscard]] bool canPickAvatar() const { return !m_isUploadingAvatar && !demo(); }
    [[nodiscard]] QString avatarHint() const;

    [[nodiscard]] QString nickname() const { return m_nickname; }
    void setNickname(const QString& text);
    [[nodiscard]] bool canSaveNickname() const;
    [[nodiscard]] QString saveNicknameLabel() const;

    [[nodiscard]] QString oldPassword() const { return m_oldPassword; }
    void setOldPassword(const QString& text);
    [[nodiscard]] QString newPassword() const { return m_newPassword; }
    void setNewPassword(const QString& text);
    [[nodiscard]] QString confirmPassword() const { return m_confirmPassword; }
    void setConfirmPassword(const QString& text);
    [[nodiscard]] bool showsPasswordMismatch() const;
    [[nodiscard]] bool canChangePassword() const;
    [[nodiscard]] QString changePasswordLabel() const;

    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString& text);
    [[nodiscard]] QString emailCode() const { return m_emailCode; }
    void setEmailCode(const QString& text);
    [[nodiscard]] bool emailCodeSent() const { return m_emailCodeSent; }
    [[nodiscard]] bool canSendEmailCode() const;
    [[nodiscard]] QString sendEmailLabel() const;
    [[nodiscard]] bool canBindEmail() const;
    [[nodiscard]] QString bindEmailLabel() const;
    [[nodiscard]] QString currentEmail() const;

    [[nodiscard]] QString phone() const { return m_phone; }
    void setPhone(const QString& text);
    [[nodiscard]] QString phoneCode() const { return m_phoneCode; }
    void setPhoneCode(const QString& text);
    [[nodiscard]] bool phoneCodeSent() const { return m_phoneCodeSent; }
    [[nodiscard]] qint64 phoneRemaining() const { return m_phoneRemaining; }
    [[nodiscard]] bool canSendPhoneCode() const;
    [[nodiscard]] QString sendPhoneLabel() const;
    [[nodiscard]] bool sendPhoneMuted() const { return m_phoneRemaining >= 1 || m_isSendingPhoneCode; }
    [[nodiscard]] bool canChangePhone() const;
    [[nodiscard]] QString changePhoneLabel() const;
    [[nodiscard]] QString currentPhone() const;

    /// User-perceived characters of `text`.
    [[nodiscard]] static int characterCount(const QString& text);
    /// `text` without leading and trailing spaces and tabs (line breaks stay).
    [[nodiscard]] static QString stripSpacesAndTabs(const QString& text);

    /// Each time the page comes on screen: the nickname and e-mail fields
    /// take the account's values.
    Q_INVOKABLE void appear();
    /// Opens the picture panel and uploads the chosen file.
    Q_INVOKABLE void pickAvatar();
    Q_INVOKABLE void saveNickname();
    Q_INVOKABLE void changePassword();
    Q_INVOKABLE void sendEmailCode();
    Q_INVOKABLE void bindEmail();
    Q_INVOKABLE void sendPhoneCode();
    Q_INVOKABLE void changePhone();

    QCoro::Task<> runPickAvatar();
    QCoro::Task<> uploadPickedAvatar(QString path);
    QCoro::Task<> runSaveNickname();
    QCoro::Task<> runChangePassword();
    QCoro::Task<> runSendEmailCode();
    QCoro::Task<> runBindEmail();
    QCoro::Task<> runSendPhoneCode();
    QCoro::Task<> runChangePhone();

    /// The avatar upload's preparation, off the main thread: the picture
    /// decoded upright with its long side at most 512 pixels, as JPEG.
    struct PreparedAvatar {
        enum class Outcome { Ready, NotAPicture, NoData } outcome = Outcome::NotAPicture;
        QByteArray jpeg;
    };
    static QCoro::Task<PreparedAvatar> prepareAvatar(QString path);

Q_SIGNALS:
    void appStateChanged();
    void shownChanged();
    void stateChanged();
    void userChanged();

private:
    void updateRemaining();
    QCoro::Task<> runTicker(CancelToken token);
    // The busy flags, each raised and lowered around its call by a BusyFlag.
    void setUploadingAvatar(bool on);
    void setSavingNickname(bool on);
    void setChangingPassword(bool on);
    void setSendingEmailCode(bool on);
    void setBindingEmail(bool on);
    void setSendingPhoneCode(bool on);
    void setChangingPhone(bool on);

    QPointer<AppState> m_appState;
    bool m_shown = false;
    CancelSource m_ticker;

    bool m_isUploadingAvatar = false;
    QString m_nickname;
    bool m_isSavingNickname = false;
    QString m_oldPassword;
    QString m_newPassword;
    QString m_confirmPassword;
    bool m_isChangingPassword = false;
    QString m_email;
    QString m_emailCode;
    bool m_isSendingEmailCode = false;
    bool m_isBindingEmail = false;
    bool m_emailCodeSent = false;
    QString m_phone;
    QString m_phoneCode;
    bool m_isSendingPhoneCode = false;
    bool m_isChangingPhone = false;
    bool m_phoneCodeSent = false;
    qint64 m_phoneRemaining = 0;
};
