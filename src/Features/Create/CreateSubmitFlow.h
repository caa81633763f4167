#pragma once

#include "Core/Design/DraftEditorText.h"
#include "Core/Design/FieldRule.h"
#include "Features/Create/CreateSubmitFeedback.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class CreatePageController;

/// The image page's prompt console and its submit flow: the texts of the
/// console (placeholder, capsule titles, generate button) and the submit
/// itself; the error line, the credits alert and the charge notice are the
/// feedback it shares with the video page.
class CreateSubmitFlow : public CreateSubmitFeedback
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
    /// How the prompt takes a paste: up to twice what a submit takes.
    Q_PROPERTY(FieldRule promptRule READ promptRule CONSTANT)
    /// The draft's prompt as its editor holds it: the end of a long one.
    Q_PROPERTY(DraftEditorText* promptText READ promptText CONSTANT)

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
    [[nodiscard]] static FieldRule promptRule();
    [[nodiscard]] DraftEditorText* promptText() const { return m_promptText; }

    /// The submit flow; never throws.
    QCoro::Task<> submit();
    /// The generate button.
    Q_INVOKABLE void startSubmit();
    /// Ctrl+Return: submits unless the prompt is blank or a submit runs.
    Q_INVOKABLE void commandReturn();
    Q_INVOKABLE void clearPrompt();

    /// The page's draft or application state changed.
    void wireDraft();
    void wireAppState();

Q_SIGNALS:
    void consoleChanged();

private:
    CreatePageController& m_page;
    DraftEditorText* m_promptText;
    QList<QMetaObject::Connection> m_draftConnections;
    QList<QMetaObject::Connection> m_appStateConnections;
};
