#pragma once

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class APIError;
class AppState;

/// What a submit of the create section's pages (image and video) shows the
/// user: the console's inline error, the insufficient-credits alert with the
/// recharge sheet it leads to, and, once a job is taken, the charge notice
/// and the refreshed balance. Each page's submit flow builds on it.
class CreateSubmitFeedback : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The base of a page's submit flow")
    /// The console's inline error line; empty when none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    /// The insufficient-credits alert's message; empty while it is closed.
    Q_PROPERTY(QString insufficientCreditsText READ insufficientCreditsText NOTIFY insufficientCreditsTextChanged)
    Q_PROPERTY(bool insufficientCreditsOpen READ insufficientCreditsOpen NOTIFY insufficientCreditsTextChanged)

public:
    explicit CreateSubmitFeedback(QObject* parent);
    ~CreateSubmitFeedback() override;

    [[nodiscard]] QString errorText() const { return m_errorText; }
    [[nodiscard]] QString insufficientCreditsText() const { return m_insufficientCreditsText.value_or(QString()); }
    [[nodiscard]] bool insufficientCreditsOpen() const { return m_insufficientCreditsText.has_value(); }
    /// Opens the alert with `text`, or closes it.
    void setInsufficientCreditsText(const std::optional<QString>& text);

    /// "去充值" of the insufficient-credits alert: closes it and opens the window's recharge sheet.
    Q_INVOKABLE void goRecharge();
    /// Any other way the alert closes.
    Q_INVOKABLE void dismissInsufficientCredits();

Q_SIGNALS:
    void errorTextChanged();
    void insufficientCreditsTextChanged();

protected:
    void setErrorText(const QString& text);
    /// A prompt over the limit: the error line and a toast; nothing is sent.
    void refuseLocally(const QString& text);
    /// A submit the service did not take: a credit shortage opens the alert,
    /// anything else shows on the error line and as a toast (`fallbackText`
    /// when there is no service error); a cancelled one shows nothing.
    void reportRefusal(const std::optional<APIError>& error, const QString& fallbackText);
    /// A job was taken: the charge notice (`subline` with what was asked;
    /// demo mode charges nothing), then the balance is read again.
    static QCoro::Task<> announceCharge(QStringList subline, qint64 credits, bool demo, QPointer<AppState> appState);

private:
    QString m_errorText;
    std::optional<QString> m_insufficientCreditsText;
};
