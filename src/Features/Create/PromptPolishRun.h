#pragma once

#include "Features/Create/PromptOptimize.h"
#include "Shared/Cancellation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;
class CreateDraft;

/// The image page's prompt polish: sends the draft's prompt (and its first
/// reference image) to the streamed polish, feeds the events into a flow that
/// the polishing sheet shows while it grows, and falls back to the plain call
/// when the stream fails or ends without a result. The page owns one and
/// presents the polishing sheet while `optimizeFlow` is set.
class PromptPolishRun : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CreateDraft* draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    /// A run is in progress; a new one returns at once while it is.
    Q_PROPERTY(bool optimizeLoading READ optimizeLoading NOTIFY optimizeLoadingChanged)
    /// The polish whose sheet is open; the page sets it to null when the sheet closes.
    Q_PROPERTY(PromptOptimizeFlow* optimizeFlow READ optimizeFlow WRITE setOptimizeFlow NOTIFY optimizeFlowChanged)

public:
    static const QString signInRequiredText;
    static const QString replacedText;
    static const QString appendedText;

    explicit PromptPolishRun(QObject* parent = nullptr);
    ~PromptPolishRun() override;

    [[nodiscard]] CreateDraft* draft() const { return m_draft; }
    void setDraft(CreateDraft* draft);
    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] bool optimizeLoading() const { return m_optimizeLoading; }
    [[nodiscard]] PromptOptimizeFlow* optimizeFlow() const { return m_optimizeFlow; }
    void setOptimizeFlow(PromptOptimizeFlow* flow);

    /// The polish run. Never throws; returns at once when the prompt is blank
    /// or a run is in progress.
    QCoro::Task<> runOptimize();
    /// Starts `runOptimize` from the view.
    Q_INVOKABLE void start();

    /// The sheet's "替换原文": the text becomes the prompt.
    Q_INVOKABLE void onReplace(const QString& text);
    /// The sheet's "插入到原文后": the text goes on a new line after the trimmed prompt.
    Q_INVOKABLE void onAppend(const QString& text);

    /// The first reference image as the polish sends it ("data:image/png;base64,..." or jpeg).
    [[nodiscard]] static QString referenceDataUrl(const QByteArray& bytes);

Q_SIGNALS:
    void draftChanged();
    void appStateChanged();
    void optimizeLoadingChanged();
    void optimizeFlowChanged();

private:
    void setOptimizeLoading(bool on);
    void endRun(PromptOptimizeFlow* flow);
    [[nodiscard]] QString currentPrompt() const;
    [[nodiscard]] std::optional<QString> firstReference() const;
    [[nodiscard]] bool maySignedOutPolish() const;

    QPointer<CreateDraft> m_draft;
    QPointer<AppState> m_appState;
    bool m_optimizeLoading = false;
    QPointer<PromptOptimizeFlow> m_optimizeFlow;
    /// The flow of the run in progress, kept alive while the run may still feed it.
    QPointer<PromptOptimizeFlow> m_runFlow;
    /// Cancels the run in progress when the page goes away.
    CancelSource m_cancel;
};
