/*
 * Runs the drama project list page: the list content shown, the board that is open and the project
 * a delete question is about. The app state's user decides whether the list state counts as signed
 * out, and the store supplies the list it reads. Setting a store does not load it; loads come from
 * start, reload, reloadSection and the sign-in callback. An id announced by the store's list is
 * taken, cleared there and turned into the open target.
 */
#include "Features/Drama/DramaHomeController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/PricingStore.h"
#include "Features/Drama/DramaStore.h"

DramaHomeController::DramaHomeController(QObject* parent)
    : QObject(parent)
{
    connect(&m_listState, &DramaListState::changed, this, &DramaHomeController::contentChanged);
    // Signed out until an app state with a user arrives; without this the page would first show
    // Empty, as no list is set yet.
    m_listState.setSignedOut(true);
}

DramaHomeController::~DramaHomeController() = default;

void DramaHomeController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    m_signIn.follow(
        this, appState, [this] { followSignIn(); },
        [this](bool now) {
            if (now && m_store)
                m_listState.load();
        });
    followSignIn();
    Q_EMIT appStateChanged();
}

void DramaHomeController::setStore(DramaStore* store)
{
    if (m_store == store)
        return;
    // A project created in the old store must no longer open a board here.
    if (m_store)
        disconnect(m_store->list(), nullptr, this, nullptr);
    m_store = store;
    if (store) {
        connect(
            store->list(), &DramaProjectList::createdProjectIDChanged, this, &DramaHomeController::takeCreatedProject);
    }
    m_listState.setList(store ? store->list() : nullptr);
    Q_EMIT storeChanged();
}

bool DramaHomeController::signedIn() const
{
    return m_appState && m_appState->user().has_value();
}

void DramaHomeController::followSignIn()
{
    m_listState.setSignedOut(!signedIn());
}

void DramaHomeController::setShowCreate(bool show)
{
    if (m_showCreate == show)
        return;
    m_showCreate = show;
    Q_EMIT showCreateChanged();
}

QVariant DramaHomeController::deleteTargetValue() const
{
    // A variant holding nullptr reaches QML as null, where an empty QVariant would read as
    // undefined.
    return m_deleteTarget ? QVariant::fromValue(*m_deleteTarget) : QVariant::fromValue(nullptr);
}

void DramaHomeController::start()
{
    QPointer<DramaHomeController> self(this);
    // The values are passed as parameters because a coroutine keeps those in its own frame, while
    // captures would die with this temporary lambda.
    [](QPointer<DramaHomeController> self, bool demo) -> QCoro::Task<> {
        co_await PricingStore::shared().fetch(demo, false);
        // The page, the store or the sign-in may have gone while the prices were fetched.
        if (!self || !self->m_store || !self->signedIn())
            co_return;
        co_await self->m_listState.load();
    }(self, m_appState && m_appState->demoMode());
}

void DramaHomeController::newProject()
{
    if (signedIn())
        setShowCreate(true);
    else
        ToastCenter::shared().show(QStringLiteral("请先登录后再创建漫剧项目"), true);
}

void DramaHomeController::reload()
{
    if (m_store)
        m_listState.load();
}

void DramaHomeController::open(const QString& projectID)
{
    setOpenTarget(DramaOpenTarget { projectID });
}

void DramaHomeController::boardClosed()
{
    setOpenTarget(std::nullopt);
}

void DramaHomeController::setOpenTarget(const std::optional<DramaOpenTarget>& target)
{
    if (m_openTarget == target)
        return;
    m_openTarget = target;
    Q_EMIT openTargetChanged();
}

void DramaHomeController::takeCreatedProject()
{
    if (!m_store || !m_store->list()->createdProjectID())
        return;
    const QString id = *m_store->list()->createdProjectID();
    // Cleared first, so that each created project opens once.
    m_store->list()->clearCreatedProjectID();
    // A board already open for another project is replaced by the new one.
    setOpenTarget(std::nullopt);
    // With "a" open, the target goes "a", none, "b" and signals twice. The step through none also
    // lets an id equal to the open one signal again, which setOpenTarget would otherwise ignore.
    setOpenTarget(DramaOpenTarget { id });
}

void DramaHomeController::askDelete(const DramaProject& project)
{
    m_deleteTarget = project;
    Q_EMIT deleteTargetChanged();
}

void DramaHomeController::confirmDelete()
{
    // The target stays set here; dismissDelete clears it, so it has to run after this call or
    // nothing is deleted.
    if (m_deleteTarget && m_store)
        m_store->list()->deleteProject(m_deleteTarget->id);
}

void DramaHomeController::dismissDelete()
{
    if (!m_deleteTarget)
        return;
    m_deleteTarget.reset();
    Q_EMIT deleteTargetChanged();
}

QCoro::Task<RefreshOutcome> DramaHomeController::reloadSection()
{
    QPointer<DramaHomeController> self(this);
    QPointer<DramaStore> store = m_store;
    if (!store || !signedIn())
        co_return RefreshOutcome::done();
    co_await m_listState.load();
    if (!self || !store)
        co_return RefreshOutcome::cancelled();
    // The load hands back no result, so its failure is read from the list.
    if (const auto& error = store->list()->listError())
        co_return RefreshOutcome::failed(*error);
    co_return RefreshOutcome::done();
}

#include "moc_DramaHomeController.cpp"
