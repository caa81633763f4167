/*
 * Derives the console's texts and button states from the page's current draft, and runs the submit
 * from prompt check to charge notice. The getters keep no copy: they read the draft on each call
 * and fall back to defaults without one, while a single consoleChanged signal tells the bindings
 * to read again. The wire methods tie that signal to the draft and the application state, so they
 * have to run again whenever the page swaps either object. A submit is a coroutine, and after its
 * wait it checks that the flow and the draft still exist before touching them.
 */
#include "Features/Create/CreateSubmitFlow.h"

#include "Core/Brand/ModelBranding.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Models/IndustryCatalog.h"
#include "Core/Models/ModelCatalog.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Features/Create/CreateConsole.h"
#include "Features/Create/CreateIndustryMode.h"
#include "Features/Create/CreatePageController.h"
#include "Features/Create/CreateStageSelection.h"
#include "Shared/CallOutcome.h"
#include "Shared/Connections.h"
#include "Shared/ScopeGuard.h"

#include <QPointer>

const QString CreateSubmitFlow::clearedPromptToast = QStringLiteral("已清空咒语");
const QString CreateSubmitFlow::rechargeTitle = QStringLiteral("积分不足");

// The page is both the QObject parent and the target of m_page, so it owns this flow and has to
// outlive it. The prompt editor text is in turn a child of the flow.
CreateSubmitFlow::CreateSubmitFlow(CreatePageController& page)
    : CreateSubmitFeedback(&page)
    , m_page(page)
    , m_promptText(new DraftEditorText(promptRule(), DraftEditorText::submittedWithTheRest, this))
{
}

CreateSubmitFlow::~CreateSubmitFlow() = default;

void CreateSubmitFlow::wireDraft()
{
    // Dropping the old connections first keeps a replaced draft from still driving this console,
    // and keeps a second call with the same draft from doubling every signal.
    Connections::disconnectAll(m_draftConnections);
    m_promptText->follow(m_page.draft(), &CreateDraft::prompt, &CreateDraft::setPrompt, &CreateDraft::promptChanged);
    if (CreateDraft* draft = m_page.draft()) {
        // Each draft field that a console getter reads needs its signal in this list, or the bound
        // text goes stale when that field changes.
        for (auto signal : { &CreateDraft::promptChanged, &CreateDraft::modelChanged,
                 &CreateDraft::selectedRatioChanged, &CreateDraft::selectedClarityChanged, &CreateDraft::sizeIdChanged,
                 &CreateDraft::nChanged, &CreateDraft::referenceImagesChanged, &CreateDraft::isSubmittingChanged,
                 &CreateDraft::lastIdentityAnchorChanged, &CreateDraft::promptPlaceholderOverrideChanged,
                 &CreateDraft::estimatedCreditsChanged, &CreateDraft::watermarkOffChanged })
            m_draftConnections << connect(draft, signal, this, &CreateSubmitFlow::consoleChanged);
    }
    // Emitted without a draft too, so that the bindings fall back to their defaults, such as a
    // count of 1 and a cost of 0.
    Q_EMIT consoleChanged();
}

void CreateSubmitFlow::wireAppState()
{
    Connections::disconnectAll(m_appStateConnections);
    if (AppState* appState = m_page.appState()) {
        // The placeholder follows the industry preset.
        m_appStateConnections << connect(
            appState, &AppState::industryContextChanged, this, &CreateSubmitFlow::consoleChanged);
    }
    Q_EMIT consoleChanged();
}

// Console ---------------------------------------------------------------------------

bool CreateSubmitFlow::promptEmpty() const
{
    const CreateDraft* draft = m_page.draft();
    // Blank space counts as empty here but not in showPlaceholder: a prompt of two spaces hides
    // the placeholder and still keeps the generate button off.
    return !draft || draft->prompt().trimmed().isEmpty();
}

bool CreateSubmitFlow::showPlaceholder() const
{
    const CreateDraft* draft = m_page.draft();
    return !draft || draft->prompt().isEmpty();
}

QString CreateSubmitFlow::placeholderText() const
{
    // Stays unset when no industry is chosen; the draft's own override is passed separately, and
    // the console helper settles on one text.
    std::optional<QString> industryPlaceholder;
    if (const std::optional<NRIndustry> current = m_page.industryMode()->industry())
        industryPlaceholder = IndustryCatalog::promptPlaceholder(*current);
    const CreateDraft* draft = m_page.draft();
    return CreateConsole::placeholder(draft ? draft->promptPlaceholderOverride() : std::nullopt, industryPlaceholder);
}

QString CreateSubmitFlow::engineLabel() const
{
    const CreateDraft* draft = m_page.draft();
    return brandedModelName(draft ? draft->model() : QString());
}

QString CreateSubmitFlow::sizeSummary() const
{
    const CreateDraft* draft = m_page.draft();
    if (!draft)
        return {};
    return CreateConsole::sizeSummary(
        draft->model(), draft->sizeId(), draft->selectedRatio(), draft->selectedClarity());
}

QString CreateSubmitFlow::countTitle() const
{
    const CreateDraft* draft = m_page.draft();
    return CreateConsole::countTitle(draft ? draft->n() : 1);
}

QString CreateSubmitFlow::referenceTitle() const
{
    const CreateDraft* draft = m_page.draft();
    return CreateConsole::referenceTitle(draft ? draft->referenceCount() : 0);
}

QString CreateSubmitFlow::generateTitle() const
{
    const CreateDraft* draft = m_page.draft();
    return QStringLiteral("成像 · %1 积分").arg(draft ? draft->estimatedCredits() : 0);
}

bool CreateSubmitFlow::submitting() const
{
    const CreateDraft* draft = m_page.draft();
    return draft && draft->isSubmitting();
}

bool CreateSubmitFlow::canGenerate() const
{
    return m_page.draft() && !promptEmpty() && !submitting();
}

QString CreateSubmitFlow::identityAnchor() const
{
    const CreateDraft* draft = m_page.draft();
    return draft ? draft->lastIdentityAnchor().value_or(QString()) : QString();
}

FieldRule CreateSubmitFlow::promptRule()
{
    return FieldRule::checkedAtSubmit(CreateConsole::promptLimit, QStringLiteral(" prompt "));
}

void CreateSubmitFlow::clearPrompt()
{
    CreateDraft* draft = m_page.draft();
    if (!draft)
        return;
    draft->setPrompt(QString());
    ToastCenter::shared().show(clearedPromptToast);
}

// Submit ------------------------------------------------------------------------------

void CreateSubmitFlow::commandReturn()
{
    // The shortcut does not go through the button, so it repeats the button's conditions itself.
    if (promptEmpty() || submitting())
        return;
    startSubmit();
}

void CreateSubmitFlow::startSubmit()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    submit();
}

QCoro::Task<> CreateSubmitFlow::submit()
{
    // Guarded pointers turn null when their object is destroyed, which is how the code after the
    // wait learns that the page or the draft has gone.
    QPointer<CreateSubmitFlow> self(this);
    QPointer<CreateDraft> draft = m_page.draft();
    QPointer<GenerationStore> store = m_page.genStore();
    if (!draft || !store || draft->isSubmitting())
        co_return;

    // Length is counted in graphemes after trimming, so outer spaces do not use up the limit. A
    // prompt of exactly promptLimit passes, and one more is refused before anything is sent.
    if (CreateConsole::graphemeCount(draft->prompt().trimmed()) > CreateConsole::promptLimit) {
        refuseLocally(CreateConsole::promptTooLongText);
        co_return;
    }
    setErrorText({});

    // Estimate, label and notes are taken before the wait, because the user can change the model,
    // size or count while the request runs and the notice has to describe what was sent.
    const qint64 estimate = draft->estimatedCredits();
    const QString label = brandedModelName(draft->model());
    const QStringList notes
        = NRPricing::surchargeNotes(draft->engine(), draft->sizeId(), draft->n(), draft->referenceCount() > 0);
    const bool demo = m_page.appState() && m_page.appState()->demoMode();
    // Every way out frees the button again, even when the page is gone by then.
    const BusyFlag busy(draft.data(), &CreateDraft::setIsSubmitting);

    const auto submitted = co_await outcomeOf(store->submit(draft, demo));
    // The page is this flow's parent, so a live self also covers the use of m_page below.
    if (!self || !draft)
        co_return;
    if (!submitted.ok()) {
        reportRefusal(submitted.error, CreateConsole::submitFailedText);
        co_return;
    }
    const Generation& job = *submitted.reply;

    m_page.requestPromptFocus(false);
    // The store has already emptied the prompt and the references when they
    // still held what was sent; text typed during the wait is kept.
    draft->setPromptPlaceholderOverride(std::nullopt);
    m_page.selection()->showSubmitted(job);

    QPointer<AppState> appState = m_page.appState();
    // Read again after the wait, since the mode may have changed since the request began; the
    // notice follows the present mode.
    const bool demoNow = appState && appState->demoMode();
    QStringList subline { label };
    subline << notes;
    // The job's own cost wins over the estimate: with an estimate of 12 and a creditsCost of 10
    // the notice says 10, and without a creditsCost it says 12. The busy flag lives until this
    // call ends, so the button stays off during the balance refresh as well.
    co_await announceCharge(subline, job.creditsCost.value_or(estimate), demoNow, appState);
}

#include "moc_CreateSubmitFlow.cpp"
