#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class CreatePageController;

/// The image page's prompt console and its submit flow: the texts of the
/// console (placeholder, capsule titles, generate button), the inline error,
/// the submit itself with its charge notice, and the insufficient-credits
/// alert with the recharge sheet it leads to.
class CreateSubmitFlow : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the image page's controller")
    Q_PROPERTY(bool promptEmpty READ promptEmpty NOTIFY consoleChanged)
    Q_PROPERTY(bool showPlaceholder READ showPlaceholder NOTIFY consoleChanged)
    Q_PROPERTY(QString placeholderText READ placeholderText NOTIFY consoleChanged)
    Q_PROPERTY(QString engineLabel READ engineLabel NOTIFY consoleChanged)
    Q_PROPERTY(QString sizeSummary READ sizeSummary NOTIFY consoleChanged)
    Q_PROPERTY(QString countTitle READ countTitle NOTIFY consoleChanged)
    Q_PROPERTY(QString referenceTitle READ referenceTitle NOTIFY consoleChanged)
    Q_PROPERTY(QString generateTitle READ generateTitle NOTIFY consoleChanged)
    Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY consoleChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY consoleChanged)
    Q_PROPERTY(QString identityAnchor READ identityAnchor NOTIFY consoleChanged)
    /// The console's inline error line; empty when none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    /// The insufficient-credits alert's message; empty while it is closed.
    Q_PROPERTY(QString insufficientCreditsText READ insufficientCreditsText NOTIFY insufficientCreditsTextChanged)
    Q_PROPERTY(bool insufficientCreditsOpen READ insufficientCreditsOpen NOTIFY insufficientCreditsTextChanged)

public:
    static const QString clearedPromptToast;
    static const QString rechargeTitle;

    explicit CreateSubmitFlow(CreatePageController& page);
    ~CreateSubmitFlow() override;

    [[nodiscard]] bool promptEmpty() const;
    [[nodiscard]] bool showPlaceholder() const;
    [[nodiscard]] QString placeholderText() const;
    [[nodiscard]] QString engineLabel() const;
    [[nodiscard]] QString sizeSummary() const;
    [[nodiscard]] QString countTitle() const;
    [[nodiscard]] QString referenceTitle() const;
    [[nodiscard]] QString generateTitle() const;
    [[nodiscard]] bool canGenerate() const;
    [[nodiscard]] bool submitting() const;
    [[nodiscard]] QString identityAnchor() const;
    [[nodiscard]] QString errorText() const { return m_errorText; }
    [[nodiscard]] QString insufficientCreditsText() const { return m_insufficientCreditsText.value_or(QString()); }
    [[nodiscard]] bool insufficientCreditsOpen() const { return m_insufficientCreditsText.has_value(); }
    void setShowRechargeSheet(bool on);

    /// The submit flow; never throws.
    QCoro::Task<> submit();
    /// The generate button.
    Q_INVOKABLE void startSubmit();
    /// Ctrl+Return: submits unless the prompt is blank or a submit runs.
    Q_INVOKABLE void commandReturn();
    Q_INVOKABLE void clearPrompt();
    /// "去充值" of the insufficient-credits alert: closes it and opens the window's recharge sheet.
    Q_INVOKABLE void goRecharge();
    /// Any other way the alert closes.
    Q_INVOKABLE void dismissInsufficientCredits();

    /// The page's draft or application state changed.
    void wireDraft();
    void wireAppState();

Q_SIGNALS:
    void consoleChanged();
    void errorTextChanged();
    void insufficientCreditsTextChanged();

private:
    void setErrorText(const QString& text);
    void setInsufficientCreditsText(const std::optional<QString>& text);

    CreatePageController& m_page;
    QList<QMetaObject::Connection> m_draftConnections;
    QList<QMetaObject::Connection> m_appStateConnections;
    QString m_errorText;
    std::optional<QString> m_insufficientCreditsText;
};
