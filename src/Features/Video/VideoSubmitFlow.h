#pragma once

#include "Core/Design/DraftEditorText.h"
#include "Core/Design/FieldRule.h"
#include "Features/Create/CreateSubmitFeedback.h" // the error line, credits alert and charge notice the image page shows too

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class PromptOptimizeFlow;
class VideoPageController;

/// The video page's prompt console: the capsule and button titles, the
/// submit with its feedback, and the prompt polish with the sheet showing
/// its result.
class VideoSubmitFlow : public CreateSubmitFeedback
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the video page's controller")
    Q_PROPERTY(bool promptEmpty READ promptEmpty NOTIFY consoleChanged)
    Q_PROPERTY(QString modeTitle READ modeTitle NOTIFY consoleChanged)
    Q_PROPERTY(QString engineTitle READ engineTitle NOTIFY consoleChanged)
    Q_PROPERTY(QString paramsTitle READ paramsTitle NOTIFY consoleChanged)
    Q_PROPERTY(QString generateTitle READ generateTitle NOTIFY consoleChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY consoleChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY consoleChanged)
    Q_PROPERTY(bool optimizeLoading READ optimizeLoading NOTIFY optimizeChanged)
    /// How the prompt takes a paste: up to twice what a submit takes.
    Q_PROPERTY(FieldRule promptRule READ promptRule CONSTANT)
    /// The draft's prompt as its editor holds it: the end of a long one.
    Q_PROPERTY(DraftEditorText* promptText READ promptText CONSTANT)
    /// The polish result on show in the polish sheet; null when none.
    Q_PROPERTY(PromptOptimizeFlow* optimizeFlow READ optimizeFlow NOTIFY optimizeChanged)

public:
    explicit VideoSubmitFlow(VideoPageController& page);
    ~VideoSubmitFlow() override;

    [[nodiscard]] bool promptEmpty() const;
    [[nodiscard]] QString modeTitle() const;
    [[nodiscard]] QString engineTitle() const;
    [[nodiscard]] QString paramsTitle() const;
    [[nodiscard]] QString generateTitle() const;
    [[nodiscard]] bool canSubmit() const;
    [[nodiscard]] bool submitting() const;
    [[nodiscard]] bool optimizeLoading() const { return m_optimizeLoading; }
    [[nodiscard]] static FieldRule promptRule();
    [[nodiscard]] DraftEditorText* promptText() const { return m_promptText; }
    [[nodiscard]] PromptOptimizeFlow* optimizeFlow() const { return m_optimizeFlow; }

    /// The submit; never throws.
    QCoro::Task<> submit();
    Q_INVOKABLE void startSubmit();
    /// Ctrl+Return: submits only while the draft can be submitted.
    Q_INVOKABLE void commandReturn();

    /// The polish of the prompt ("咒语优化"); never throws.
    QCoro::Task<> runOptimize();
    Q_INVOKABLE void startOptimize();
    Q_INVOKABLE void replaceWithPolished(const QString& text);
    Q_INVOKABLE void appendPolished(const QString& text);
    Q_INVOKABLE void closePolish();
    /// Shows a finished polish result in the sheet (the polish call's success; tests).
    void showPolishResult(const QVariant& result);

    /// The page's draft changed.
    void wireDraft();

Q_SIGNALS:
    void consoleChanged();
    void optimizeChanged();
    /// A submit ended, whichever way (tests and drivers).
    void submitFinished();
    void optimizeFinished();

private:
    void setOptimizeLoading(bool on);

    VideoPageController& m_page;
    DraftEditorText* m_promptText;
    QList<QMetaObject::Connection> m_draftConnections;
    bool m_optimizeLoading = false;
    PromptOptimizeFlow* m_optimizeFlow = nullptr;
};
