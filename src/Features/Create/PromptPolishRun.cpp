#include "Features/Create/PromptPolishRun.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Shared/CallOutcome.h"
#include "Shared/ScopeGuard.h"

const QString PromptPolishRun::signInRequiredText = QStringLiteral("登录后可使用咒语优化");
const QString PromptPolishRun::replacedText = QStringLiteral("已替换为优化咒语");
const QString PromptPolishRun::appendedText = QStringLiteral("已插入到原文后");

PromptPolishRun::PromptPolishRun(QObject* parent)
    : QObject(parent)
{
}

PromptPolishRun::~PromptPolishRun()
{
    // The run's coroutine sees the cancellation at its next resume and returns.
    m_cancel.cancel();
}

void PromptPolishRun::setDraft(CreateDraft* draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    Q_EMIT draftChanged();
}

void PromptPolishRun::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    Q_EMIT appStateChanged();
}

void PromptPolishRun::setOptimizeLoading(bool on)
{
    if (m_optimizeLoading == on)
        return;
    m_optimizeLoading = on;
    Q_EMIT optimizeLoadingChanged();
}

void PromptPolishRun::setOptimizeFlow(PromptOptimizeFlow* flow)
{
    if (m_optimizeFlow == flow)
        return;
    PromptOptimizeFlow* previous = m_optimizeFlow;
    m_optimizeFlow = flow;
    // A flow nobody shows any more and no run still feeds is done with.
    if (previous && previous != m_runFlow && previous->parent() == this)
        previous->deleteLater();
    Q_EMIT optimizeFlowChanged();
}

void PromptPolishRun::endRun(PromptOptimizeFlow* flow)
{
    if (m_runFlow == flow)
        m_runFlow = nullptr;
    if (flow && flow != m_optimizeFlow)
        flow->deleteLater();
    setOptimizeLoading(false);
}

QString PromptPolishRun::currentPrompt() const
{
    return m_draft ? m_draft->prompt() : QString();
}

std::optional<QString> PromptPolishRun::firstReference() const
{
    if (!m_draft || m_draft->referenceImages().isEmpty())
        return std::nullopt;
    return referenceDataUrl(m_draft->referenceImages().constFirst().data);
}

bool PromptPolishRun::maySignedOutPolish() const
{
    return m_appState && (m_appState->signedIn() || m_appState->demoMode());
}

QString PromptPolishRun::referenceDataUrl(const QByteArray& bytes)
{
    const bool png = bytes.startsWith(QByteArrayLiteral("\x89\x50\x4E\x47"));
    return QStringLiteral("data:image/") + (png ? QStringLiteral("png") : QStringLiteral("jpeg"))
        + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

void PromptPolishRun::start()
{
    // runOptimize catches everything itself; the task runs on its own.
    runOptimize();
}

QCoro::Task<> PromptPolishRun::runOptimize()
{
    const QString prompt = currentPrompt().trimmed();
    if (prompt.isEmpty() || m_optimizeLoading)
        co_return;
    if (!maySignedOutPolish()) {
        ToastCenter::shared().show(signInRequiredText, true);
        co_return;
    }
    setOptimizeLoading(true);
    const std::optional<QString> reference = firstReference();
    const CancelToken cancel = m_cancel.token();
    QPointer<PromptPolishRun> self(this);

    auto* flow = new PromptOptimizeFlow(std::nullopt, this);
    m_runFlow = flow;
    // Whatever way the run ends, it clears the loading flag and lets go of
    // its flow unless the sheet still shows it. A page that is gone has
    // nothing left to clear.
    ScopeGuard done([self, flow = QPointer<PromptOptimizeFlow>(flow)] {
        if (self)
            self->endRun(flow);
    });

    bool sheetOpened = false;
    bool fallBack = false;
    try {
        std::unique_ptr<PromptOptimizeStream> stream = PromptOptimizeService::optimizeStream(prompt, reference, cancel);
        for (;;) {
            QCoro::Task<std::optional<PromptOptimizeStreamEvent>> pending = stream->next();
            std::optional<PromptOptimizeStreamEvent> event = co_await std::move(pending);
            if (!self || cancel.isCancelled())
                co_return;
            if (!event)
                break;
            // The user closed the sheet: stop here; dropping the stream ends the request.
            if (sheetOpened && m_optimizeFlow != flow)
                co_return;
            if (event->kind == PromptOptimizeStreamEvent::Kind::Failure) {
                fallBack = true;
                break;
            }
            if (!sheetOpened) {
                sheetOpened = true;
                setOptimizeFlow(flow);
            }
            switch (event->kind) {
            case PromptOptimizeStreamEvent::Kind::Snapshot:
                flow->setStreamedText(event->text);
                break;
            case PromptOptimizeStreamEvent::Kind::Delta:
                flow->setStreamedText(flow->streamedText() + event->text);
                break;
            case PromptOptimizeStreamEvent::Kind::Done:
                flow->setResult(event->result);
                break;
            case PromptOptimizeStreamEvent::Kind::Failure:
                break;
            }
        }
        // A stream that ended because its owner cancelled it is no reason to fall back.
        if (!fallBack && stream->wasCancelled())
            co_return;
        if (!fallBack && flow->hasResult())
            co_return;
        fallBack = true;
    } catch (...) {
        // A stream that could not be read; the plain call gets its turn.
        fallBack = true;
    }
    if (!self || cancel.isCancelled())
        co_return;

    // Fallback: the reason it was needed is not shown.
    if (sheetOpened && m_optimizeFlow == flow)
        setOptimizeFlow(nullptr);
    // A page that goes away meanwhile aborts the request.
    auto polished = co_await outcomeOf(PromptOptimizeService::optimize(prompt, reference, cancel));
    if (!self || cancel.isCancelled())
        co_return;
    if (polished.ok())
        setOptimizeFlow(new PromptOptimizeFlow(std::move(*polished.reply), this));
    else
        ToastCenter::shared().show(polished.failureText(PromptOptimizeService::failedText), true);
}

void PromptPolishRun::onReplace(const QString& text)
{
    if (!m_draft)
        return;
    m_draft->setPrompt(text);
    ToastCenter::shared().show(replacedText);
}

void PromptPolishRun::onAppend(const QString& text)
{
    if (!m_draft)
        return;
    const QString base = m_draft->prompt().trimmed();
    m_draft->setPrompt(base.isEmpty() ? text : base + QLatin1Char('\n') + text);
    ToastCenter::shared().show(appendedText);
}

#include "moc_PromptPolishRun.cpp"
