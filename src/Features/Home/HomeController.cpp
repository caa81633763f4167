/*
 * Feeds the home page from stores that it only points at. The setters relay the stores' signals as
 * this object's own change signals, and the getters work out their values again on each read. A
 * full reload runs jobs, then industries, then prompt cards, in that order because the card fetch
 * is handed the job list as it stands then; the refresh command joins the same chain one step
 * later. The open methods steer the app by writing a tab or section into the app state. The two
 * sheets are optionals: holding a value means open.
 */
#include "Features/Home/HomeController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppSection.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/IndustryStore.h"
#include "Core/State/PromptLibrary.h"
#include "Shared/Clock.h"

HomeController::HomeController(QObject* parent)
    : QObject(parent)
{
}

void HomeController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    // Drops the old state's connections first; otherwise a replaced state that still lives would
    // go on firing headerChanged here.
    if (m_appState)
        disconnect(m_appState, nullptr, this, nullptr);
    m_appState = appState;
    if (m_appState) {
        connect(m_appState, &AppState::userChanged, this, &HomeController::headerChanged);
        connect(m_appState, &AppState::creditsChanged, this, &HomeController::headerChanged);
    }
    // Emitted for a null state as well, so the header falls back to the placeholder name and a
    // balance of 0.
    Q_EMIT environmentChanged();
    Q_EMIT headerChanged();
}

void HomeController::setGenStore(GenerationStore* store)
{
    if (m_genStore == store)
        return;
    if (m_genStore)
        disconnect(m_genStore, nullptr, this, nullptr);
    m_genStore = store;
    if (m_genStore) {
        connect(m_genStore, &QAbstractItemModel::rowsInserted, this, &HomeController::recentWorksChanged);
        connect(m_genStore, &QAbstractItemModel::rowsRemoved, this, &HomeController::recentWorksChanged);
        connect(m_genStore, &QAbstractItemModel::rowsMoved, this, &HomeController::recentWorksChanged);
        connect(m_genStore, &QAbstractItemModel::modelReset, this, &HomeController::recentWorksChanged);
        // The top row of a changed range is its smallest, so testing it alone is enough: a change
        // starting at row 11 touches the last tile, one starting at row 12 touches none.
        connect(m_genStore, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft) {
            if (topLeft.row() < recentLimit)
                Q_EMIT recentWorksChanged();
        });
    }
    Q_EMIT environmentChanged();
    Q_EMIT recentWorksChanged();
}

void HomeController::setIndustryStore(IndustryStore* store)
{
    if (m_industryStore == store)
        return;
    // Nothing is connected here: the store is read only when an industry is entered or a reload
    // runs.
    m_industryStore = store;
    Q_EMIT environmentChanged();
}

void HomeController::setDraft(CreateDraft* draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    Q_EMIT environmentChanged();
}

bool HomeController::demo() const
{
    return m_appState && m_appState->demoMode();
}

QString HomeController::greetingFor(int hour)
{
    // Both ends are inclusive: 5 to 11 is morning, 12 to 17 afternoon. The rest, 18 to 23 and 0 to
    // 4, falls through to evening.
    if (hour >= 5 && hour <= 11)
        return QStringLiteral("上午好");
    if (hour >= 12 && hour <= 17)
        return QStringLiteral("下午好");
    return QStringLiteral("晚上好");
}

QString HomeController::greeting() const
{
    // The hour must be taken after the change to local time, or the greeting would follow the
    // clock's own zone.
    return greetingFor(Clock::shared().now().toLocalTime().time().hour());
}

QString HomeController::greetingLine() const
{
    QString name = QStringLiteral("创作者");
    if (m_appState && m_appState->user()) {
        const NRUser& user = *m_appState->user();
        // The nickname wins over the username; with no user, or neither name set, the placeholder
        // stays.
        if (user.nickname)
            name = *user.nickname;
        else if (user.username)
            name = *user.username;
    }
    return greeting() + QStringLiteral("，") + name;
}

qint64 HomeController::balance() const
{
    // Credits not yet known also read as 0, so a caller cannot tell them from an empty balance.
    return m_appState && m_appState->credits() ? m_appState->credits()->balance : 0;
}

QVariantList HomeController::recentWorks() const
{
    QVariantList out;
    if (!m_genStore)
        return out;
    const QList<Generation>& all = m_genStore->generations();
    // Stops at whichever comes first: 30 jobs give 12 entries, 5 jobs give 5.
    for (int i = 0; i < all.size() && i < recentLimit; ++i)
        out.append(QVariant::fromValue(all.at(i)));
    return out;
}

QVariantList HomeController::promptCardsValue() const
{
    QVariantList out;
    for (const PromptCard& card : m_promptCards)
        out.append(QVariant::fromValue(card));
    return out;
}

QVariant HomeController::detailGenValue() const
{
    // A null pointer variant reaches QML as null; an invalid QVariant would arrive as undefined.
    return m_detailGen ? QVariant::fromValue(*m_detailGen) : QVariant::fromValue(nullptr);
}

QVariant HomeController::previewCardValue() const
{
    return m_previewCard ? QVariant::fromValue(*m_previewCard) : QVariant::fromValue(nullptr);
}

QCoro::Task<> HomeController::reload()
{
    // The controller may be destroyed while a wait is pending, so this weak pointer is checked
    // before members are touched again.
    QPointer<HomeController> self(this);
    const bool isDemo = demo();
    // Without a store the job step is skipped and the later steps still run.
    if (QPointer<GenerationStore> store = m_genStore) {
        QCoro::Task<> refreshing = store->refresh(isDemo);
        co_await std::move(refreshing);
    }
    if (!self)
        co_return;
    QCoro::Task<> rest = self->reloadAfterJobs();
    co_await std::move(rest);
}

QCoro::Task<> HomeController::reloadAfterJobs()
{
    QPointer<HomeController> self(this);
    if (QPointer<IndustryStore> industries = m_industryStore) {
        QCoro::Task<> fetching = industries->fetch(demo(), false);
        co_await std::move(fetching);
    }
    if (!self)
        co_return;
    QCoro::Task<> cards = self->loadPromptCards();
    co_await std::move(cards);
}

void HomeController::setPromptsLoading(bool on)
{
    if (m_promptsLoading == on)
        return;
    m_promptsLoading = on;
    Q_EMIT promptsLoadingChanged();
}

QCoro::Task<> HomeController::loadPromptCards()
{
    // The page's reload and the refresh command may load the cards at once:
    // the newest load's cards show, and only its end lowers the spinner.
    const LatestReply::Ticket mine = m_promptLoads.take();
    setPromptsLoading(true);
    // Held in a local so that the early return below passes through it too.
    const auto lowered = lowerIfNewest(mine, [this] { setPromptsLoading(false); });
    // A copy kept in the coroutine's frame, so the list stays valid and unchanged across the wait
    // even if the store is refreshed or destroyed.
    const QList<Generation> generations = m_genStore ? m_genStore->generations() : QList<Generation> {};
    QCoro::Task<QList<PromptCard>> fetching = PromptLibrary::fetch(demo(), generations);
    const QList<PromptCard> cards = co_await std::move(fetching);
    // Checked before any member is written. If load A starts, then B, and A's reply comes last, A
    // is dropped here and B's cards stay.
    if (!mine.current())
        co_return;
    m_promptCards = cards;
    Q_EMIT promptCardsChanged();
}

QCoro::Task<RefreshOutcome> HomeController::reloadSection()
{
    QPointer<HomeController> self(this);
    QCoro::Task<> reloading = reloadAfterJobs();
    co_await std::move(reloading);
    // Cancelled means only that the controller was destroyed during the wait.
    co_return self ? RefreshOutcome::done() : RefreshOutcome::cancelled();
}

void HomeController::startReload()
{
    // A QCoro task starts at once and runs on after its handle is dropped, so QML gets control
    // back at the first real wait.
    reload();
}

void HomeController::openCreate(int tab)
{
    if (!m_appState)
        return;
    // The tab is set before the section, so the create page is entered with the right tab already
    // chosen. Any value other than 1 means image.
    m_appState->setCreateTab(tab == 1 ? CreateTab::Video : CreateTab::Image);
    m_appState->setSection(AppSection::Create);
}

void HomeController::openAllWorks()
{
    if (!m_appState)
        return;
    m_appState->setCreateTab(CreateTab::Works);
    m_appState->setSection(AppSection::Create);
}

void HomeController::openCopilot()
{
    if (m_appState)
        m_appState->setSection(AppSection::Copilot);
}

void HomeController::openCredits()
{
    if (m_appState)
        m_appState->setSection(AppSection::Profile);
}

void HomeController::enterIndustry(int index)
{
    // The index comes from QML and may be stale: with 5 industries only 0 to 4 pass.
    if (!m_appState || !m_draft || !m_industryStore || index < 0 || index >= m_industryStore->industries().size())
        return;
    // Taken by value, so the name in the toast does not depend on the store's list after the call
    // below.
    const NRIndustry industry = m_industryStore->industries().at(index);
    m_appState->enterIndustry(industry, *m_draft);
    ToastCenter::shared().show(QStringLiteral("已进入") + industry.name + QStringLiteral("行业模式"));
}

void HomeController::openRecent(const QVariant& value)
{
    if (!value.canConvert<Generation>() || value.isNull())
        return;
    const Generation gen = value.value<Generation>();
    // These three statuses mean the job is still under way; a job in any other status opens the
    // sheet.
    if (gen.status == QLatin1String("queued") || gen.status == QLatin1String("rendering")
        || gen.status == QLatin1String("processing"))
        return;
    // The sheet holds its own copy, so later changes in the store do not alter it.
    m_detailGen = gen;
    Q_EMIT detailGenChanged();
}

void HomeController::closeDetail()
{
    if (!m_detailGen)
        return;
    m_detailGen.reset();
    Q_EMIT detailGenChanged();
}

void HomeController::openPreview(const QVariant& value)
{
    if (!value.canConvert<PromptCard>() || value.isNull())
        return;
    m_previewCard = value.value<PromptCard>();
    Q_EMIT previewCardChanged();
}

void HomeController::cancelPreview()
{
    // Closing a closed sheet emits nothing, which lets usePreview call this whether or not a
    // preview is open.
    if (!m_previewCard)
        return;
    m_previewCard.reset();
    Q_EMIT previewCardChanged();
}

void HomeController::usePreview(const QVariant& value)
{
    if (!value.canConvert<PromptCard>() || value.isNull())
        return;
    // Taken out of the argument before the sheet is closed, so clearing m_previewCard cannot
    // affect the card being used.
    const PromptCard card = value.value<PromptCard>();
    cancelPreview();
    PromptCardActions::use(card, m_draft, m_appState);
}

#include "moc_HomeController.cpp"
