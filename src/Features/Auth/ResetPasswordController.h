/*
 * Holds the form fields and progress of a password reset for QML to bind to. QML writes the four
 * text fields and calls sendCode or submit, while C++ can also await the matching tasks. Text
 * edits are announced through fieldsChanged; progress, the error and the two can-flags are
 * announced through stateChanged. Because canSend and canSubmit notify only through stateChanged,
 * a field edit that affects them has to raise that signal too, or bound buttons keep their old
 * state.
 */
#pragma once

#include "Core/State/AppState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

/// The password-reset sheet: asks for a code mailed to the account's e-mail
/// address, then sets the new password with it. Signs nobody in.
class ResetPasswordController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY fieldsChanged)
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY stateChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY stateChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(bool emailValid READ emailValid NOTIFY fieldsChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY stateChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY stateChanged)
    Q_PROPERTY(bool passwordsDiffer READ passwordsDiffer NOTIFY fieldsChanged)
    Q_PROPERTY(QString sendTitle READ sendTitle NOTIFY stateChanged)

public:
    explicit ResetPasswordController(QObject* parent = nullptr);

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString& v);
    [[nodiscard]] QString code() const { return m_code; }
    void setCode(const QString& v);
    [[nodiscard]] QString newPassword() const { return m_newPassword; }
    void setNewPassword(const QString& v);
    [[nodiscard]] QString confirmPassword() const { return m_confirmPassword; }
    void setConfirmPassword(const QString& v);
    [[nodiscard]] bool codeSent() const { return m_codeSent; }
    [[nodiscard]] bool isSending() const { return m_isSending; }
    [[nodiscard]] bool isSubmitting() const { return m_isSubmitting; }
    // Reads as an empty string when there is no error, so hasError is what tells "no error" from
    // an error with empty text.
    [[nodiscard]] QString errorText() const { return m_errorText.value_or(QString()); }
    [[nodiscard]] bool hasError() const { return m_errorText.has_value(); }
    /// Holds an "@" and a "."; nothing else is checked here.
    [[nodiscard]] bool emailValid() const;
    [[nodiscard]] bool canSend() const;
    [[nodiscard]] bool canSubmit() const;
    [[nodiscard]] bool passwordsDiffer() const;
    [[nodiscard]] QString sendTitle() const;

    /// Strips spaces and tabs at both ends (line breaks stay).
    [[nodiscard]] static QString trimmedOfWhitespace(const QString& text);

    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void submit();
    // Not invokable from QML, which is left with the two void methods above; C++ can co_await
    // these to learn when the work has ended.
    QCoro::Task<> sendCodeTask();
    QCoro::Task<> submitTask();

Q_SIGNALS:
    void appStateChanged();
    // Shared by the four texts, emailValid and passwordsDiffer, so one edit makes QML read all six
    // again.
    void fieldsChanged();
    void stateChanged();
    /// The reset succeeded: the sheet closes.
    void finished();

private:
    void setError(std::optional<QString> text);
    void setSending(bool on);
    void setSubmitting(bool on);

    // Turns null by itself when the AppState is destroyed, so appState() can return null later as
    // well as before one is set.
    QPointer<AppState> m_appState;
    QString m_email;
    QString m_code;
    QString m_newPassword;
    QString m_confirmPassword;
    bool m_codeSent = false;
    bool m_isSending = false;
    bool m_isSubmitting = false;
    std::optional<QString> m_errorText;
};
