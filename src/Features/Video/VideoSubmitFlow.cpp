/*
 * Takes the prompt console from draft to job: it sends the draft to the store, clears what was
 * sent, puts the new job on the stage and announces the charge. Beside that it has a prompt
 * polished and writes the chosen text back into the draft. Both requests are coroutines, and the
 * page or draft can disappear while they wait, so guarded pointers are checked after the wait. The
 * busy state of a submission lives in the draft, that of polishing in this object. The console's
 * texts are read from the draft each time, and consoleChanged announces that they may differ.
 */
#include "Features/Video/VideoSubmitFlow.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/VideoDraft.h"
#include "Core/State/VideoStore.h"
#include "Features/Create/PromptOptimize.h" // the polish service and sheet the image page uses too
#include "Features/Video/VideoPageController.h"
#include "Features/Video/VideoPageRules.h"
#include "Features/Video/VideoStageSelection.h"
#include "Shared/APIError.h"
#include "Shared/CallOutcome.h"
#include "Shared/Connections.h"
#include "Shared/ScopeGuard.h"

#include <QPointer>

VideoSubmitFlow::VideoSubmitFlow(VideoPageController& page)
    : CreateSubmitFeedback(&page)
    , m_page(page)
    , m_promptText(new DraftEditorText(promptRule(), DraftEditorText::submittedWithTheRest, this))
{
}

VideoSubmitFlow::~VideoSubmitFlow() = default;

void VideoSubmitFlow::wireDraft()
{
    Connections::disconnectAll(m_draftConnections);
    // Called even when the page has no draft, so the editor text does not go on following the
    // previous one.
    m_promptText->follow(m_page.draft(), &VideoDraft::prompt, &VideoDraft::setPrompt, &VideoDraft::promptChanged);
    if (VideoDraft* draft = m_page.draft()) {
        for (auto signal : { &VideoDraft::promptChanged, &VideoDraft::modeChanged, &VideoDraft::modelChanged,
                 &VideoDraft::durationChanged, &VideoDraft::ratioChanged, &VideoDraft::resolutionChanged,
                 &VideoDraft::firstFrameChanged, &VideoDraft::isSubmittingChanged, &VideoDraft::canSubmitChanged,
                 &VideoDraft::estimatedCreditsChanged })
            m_draftConnections << connect(draft, signal, this, &VideoSubmitFlow::consoleChanged);
    }
    Q_EMIT consoleChanged();
}

// Console ------------------------------------------------------------------------------

FieldRule VideoSubmitFlow::promptRule()
{
    // The limit does not stop typing; submit() refuses a prompt that is too long, using the same
    // promptLimit rule.
    return FieldRule::checkedAtSubmit(VideoPage::promptLimit, QStringLiteral(" prompt "));
}

// A prompt of spaces or line breaks alone counts as empty, as does a missing draft.
bool VideoSubmitFlow::promptEmpty() const
{
    const VideoDraft* draft = m_page.draft();
    return !draft || draft->prompt().trimmed().isEmpty();
}

QString VideoSubmitFlow::modeTitle() const
{
    const VideoDraft* draft = m_page.draft();
    return VideoPage::modeTitle(draft ? draft->mode() : QString());
}

QString VideoSubmitFlow::engineTitle() const
{
    const VideoDraft* draft = m_page.draft();
    return draft ? draft->engine().displayName() : QString();
}

QString VideoSubmitFlow::paramsTitle() const
{
    const VideoDraft* draft = m_page.draft();
    return draft ? VideoPage::paramsTitle(draft->duration(), draft->ratio(), draft->resolution()) : QString();
}

QString VideoSubmitFlow::generateTitle() const
{
    const VideoDraft* draft = m_page.draft();
    return VideoPage::generateTitle(draft ? draft->estimatedCredits() : 0);
}

bool VideoSubmitFlow::canSubmit() const
{
    const VideoDraft* draft = m_page.draft();
    return draft && draft->canSubmit();
}

bool VideoSubmitFlow::submitting() const
{
    const VideoDraft* draft = m_page.draft();
    return draft && draft->isSubmitting();
}

// Submit -------------------------------------------------------------------------------

void VideoSubmitFlow::commandReturn()
{
    if (canSubmit())
        startSubmit();
}

void VideoSubmitFlow::startSubmit()
{
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on
    // without an owner.
    submit();
}

QCoro::Task<> VideoSubmitFlow::submit()
{
    QPointer<VideoSubmitFlow> self(this);
    QPointer<VideoDraft> draft = m_page.draft();
    QPointer<VideoStore> store = m_page.store();
    // Runs on every way out, early refusals included, so a listener gets submitFinished for each
    // call as long as this object still exists.
    ScopeGuard finished([self] {
        if (self)
            Q_EMIT self->submitFinished();
    });
    // The draft's own flag blocks a second submission while the first is under way.
    if (!draft || !store || draft->isSubmitting())
        co_return;
    if (VideoPage::promptTooLong(draft->prompt())) {
        refuseLocally(VideoPage::promptTooLongText);
        co_return;
    }
    setErrorText({});

    // Estimate and notes are fixed before the wait, because the user can change the parameters
    // while the request runs and the notice has to describe what was sent.
    const qint64 estimate = draft->estimatedCredits();
    const QStringList notes = VideoPage::chargeNotes(
        draft->engine().displayName(), draft->duration(), draft->ratio(), draft->resolution(), draft->mode());
    // What is sent; only that is cleared afterwards, so text typed or a frame
    // added while the request ran is kept.
    const QString sentPrompt = draft->prompt();
    const std::optional<QByteArray> sentFrame = draft->firstFrame();
    // Read once, so that the request and the charge notice agree even if the page's demo state
    // changes in between.
    const bool demoNow = m_page.demo();
    // Every way out frees the button again, even when the page is gone by then.
    const BusyFlag busy(draft.data(), &VideoDraft::setIsSubmitting);

    const auto submitted = co_await outcomeOf(store->submit(draft, demoNow));
    // Nothing is left to update if either object is gone. The store needs no check, since the
    // outcome is held in this coroutine and the store is not used again.
    if (!self || !draft)
        co_return;
    if (!submitted.ok()) {
        reportRefusal(submitted.error, VideoPage::submitFailedText);
        co_return;
    }
    // Refers into submitted, which lives in the coroutine's frame and so outlasts the wait for the
    // charge notice below.
    const VideoTask& job = *submitted.reply;

    m_page.releasePromptFocus();
    if (draft->prompt() == sentPrompt)
        draft->setPrompt(QString());
    if (draft->firstFrame() == sentFrame)
        draft->setFirstFrame(std::nullopt);
    m_page.selection()->select(job.id);

    // The job's own cost wins over the estimate: with an estimate of 200, a job that reports 225
    // is announced with 225, one that reports nothing with 200. The busy flag is still in scope
    // here, so the draft counts as submitting until the notice is done.
    co_await announceCharge(notes, job.creditsCost.value_or(estimate), demoNow, m_page.appState());
}

// Polish -------------------------------------------------------------------------------

void VideoSubmitFlow::setOptimizeLoading(bool on)
{
    if (m_optimizeLoading == on)
        return;
    m_optimizeLoading = on;
    Q_EMIT optimizeChanged();
}

void VideoSubmitFlow::startOptimize()
{
    runOptimize();
}

QCoro::Task<> VideoSubmitFlow::runOptimize()
{
    QPointer<VideoSubmitFlow> self(this);
    const VideoDraft* draft = m_page.draft();
    if (!draft)
        co_return;
    const QString prompt = draft->prompt().trimmed();
    // A blank prompt or a polish already running ends the call without a message.
    if (prompt.isEmpty() || m_optimizeLoading)
        co_return;
    const AppState* appState = m_page.appState();
    // Demo mode may polish without signing in; otherwise a missing application state counts as
    // signed out.
    if (!(appState && appState->signedIn()) && !m_page.demo()) {
        ToastCenter::shared().show(VideoPage::polishSignInText, true);
        co_return;
    }
    std::optional<QString> reference;
    if (const std::optional<QByteArray>& frame = draft->firstFrame())
        reference = VideoPage::imageDataUrl(*frame);
    CallOutcome<PromptOptimizeResult> polished;
    {
        // The inner block ends the loading state as soon as the reply is there, before the sheet
        // or a toast appears. The outcome is declared outside so that it survives the block.
        const BusyFlag loading(this, &VideoSubmitFlow::setOptimizeLoading);
        polished = co_await outcomeOf(PromptOptimizeService::optimize(prompt, reference));
    }
    if (!self)
        co_return;
    // A cancelled request shows no toast but still reaches optimizeFinished. The refusals further
    // up return without that signal.
    if (polished.ok())
        showPolishResult(QVariant::fromValue(*polished.reply));
    else if (!(polished.error && polished.error->cancelled))
        ToastCenter::shared().show(polished.failureText(VideoPage::polishFailedText), true);
    Q_EMIT optimizeFinished();
}

void VideoSubmitFlow::showPolishResult(const QVariant& result)
{
    if (result.metaType() != QMetaType::fromType<PromptOptimizeResult>())
        return;
    // deleteLater() leaves the old flow alive until control returns to the event loop, as QML may
    // still be bound to it. The pointer already holds the new flow when optimizeChanged goes out.
    if (m_optimizeFlow)
        m_optimizeFlow->deleteLater();
    m_optimizeFlow = new PromptOptimizeFlow(result.value<PromptOptimizeResult>(), this);
    Q_EMIT optimizeChanged();
}

void VideoSubmitFlow::closePolish()
{
    if (!m_optimizeFlow)
        return;
    m_optimizeFlow->deleteLater();
    // Cleared before the signal, so that whoever reads the property in response does not get the
    // object that is about to be deleted.
    m_optimizeFlow = nullptr;
    Q_EMIT optimizeChanged();
}

void VideoSubmitFlow::replaceWithPolished(const QString& text)
{
    VideoDraft* draft = m_page.draft();
    if (!draft || text.trimmed().isEmpty())
        return;
    // Writes to the draft the page has now, which need not be the one the polish was started from.
    // A blank text was refused above, so this cannot wipe the prompt.
    draft->setPrompt(text.trimmed());
    ToastCenter::shared().show(QStringLiteral("已替换为优化咒语"));
}

void VideoSubmitFlow::appendPolished(const QString& text)
{
    VideoDraft* draft = m_page.draft();
    if (!draft || text.trimmed().isEmpty())
        return;
    // A prompt "海" with the text "云" becomes "海", a line break and "云"; with a blank prompt the
    // text stands alone.
    draft->setPrompt(VideoPage::appendPolished(draft->prompt(), text.trimmed()));
    ToastCenter::shared().show(QStringLiteral("已插入到原文后"));
}

#include "moc_VideoSubmitFlow.cpp"
