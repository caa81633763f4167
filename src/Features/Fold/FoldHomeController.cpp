/*
 * Turns the store's project list into what the fold page shows. The kind of content is worked out
 * on each read from the sign-in state and the list, while the cards are kept as a copy that is
 * rebuilt whole when the projects change. Loads and deletions are handed to the store's list, and
 * their results come back through its signals. The open project and the one awaiting a delete
 * confirmation are held by id, so they do not depend on the list's current entries.
 */
#include "Features/Fold/FoldHomeController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Features/Fold/FoldStore.h"
#include "Shared/Connections.h"
#include "Shared/MediaLocation.h"
#include "Shared/NRFormat.h"

const QString FoldHomeController::signedOutText = QStringLiteral("登录后即可创建你的折页 📖");
const QString FoldHomeController::signInFirstText = QStringLiteral("请先登录后再创建折页");
const QString FoldHomeController::emptyText = QStringLiteral("还没有折页");
const QString FoldHomeController::emptyHint = QStringLiteral("点右上角「新建折页」，一句话主题生成整册宣传折页");
// Shared by card() and titleOf(), so a card and its page name an untitled project alike.
const QString FoldHomeController::untitledText = QStringLiteral("未命名折页");

FoldHomeController::FoldHomeController(QObject* parent)
    : QObject(parent)
{
}

void FoldHomeController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    // A sign-in loads the list only if a store is set by then. setStore() starts no load itself,
    // so otherwise the list waits for another trigger such as pageShown().
    m_signIn.follow(
        this, appState, [this] { Q_EMIT contentChanged(); },
        [this](bool now) {
            if (now && m_store)
                m_store->list()->startLoadProjects(demo());
        });
    Q_EMIT appStateChanged();
    Q_EMIT contentChanged();
}

void FoldHomeController::setStore(FoldStore* store)
{
    if (m_store == store)
        return;
    // Without this the former store would go on rebuilding the cards and opening its new projects
    // here.
    Connections::disconnectAll(m_storeConnections);
    m_store = store;
    if (m_store) {
        const FoldProjectList* list = m_store->list();
        // The cards are rebuilt before contentChanged, so a view that switches to the list finds
        // them ready.
        m_storeConnections << connect(list, &FoldProjectList::projectsChanged, this, [this] {
            rebuildCards();
            Q_EMIT contentChanged();
        });
        m_storeConnections << connect(
            list, &FoldProjectList::listLoadingChanged, this, &FoldHomeController::contentChanged);
        m_storeConnections << connect(
            list, &FoldProjectList::listErrorChanged, this, &FoldHomeController::contentChanged);
        m_storeConnections << connect(
            list, &FoldProjectList::createdProjectIDChanged, this, &FoldHomeController::onCreatedProjectID);
    }
    // Done for a null store too, which empties the cards.
    rebuildCards();
    Q_EMIT storeChanged();
    Q_EMIT contentChanged();
}

bool FoldHomeController::signedIn() const
{
    return m_appState && m_appState->signedIn();
}

bool FoldHomeController::demo() const
{
    return m_appState && m_appState->demoMode();
}

FoldHomeController::Content FoldHomeController::content() const
{
    // The order matters. Signed out hides whatever the list holds; loading and errors count only
    // while the list is empty, so a failed reload over 3 projects still shows the 3. Loading comes
    // before the error, so a retry shows as loading even if the old error is still set.
    if (!signedIn())
        return Content::SignedOut;
    if (!m_store)
        return Content::Empty;
    const bool empty = m_store->list()->projects().isEmpty();
    if (m_store->list()->listLoading() && empty)
        return Content::FirstLoad;
    if (m_store->list()->listError() && empty)
        return Content::LoadFailed;
    if (!empty)
        return Content::List;
    return Content::Empty;
}

QString FoldHomeController::errorText() const
{
    return m_store && m_store->list()->listError() ? *m_store->list()->listError() : QString();
}

QVariantMap FoldHomeController::card(const FoldProject& project)
{
    const qint64 panels = project.panelCount();
    const QString statusLabel = FoldCatalog::statusLabel(project.status);
    // Composing counts as rendering even when no panel is. With 2 of 6 panels done the card reads
    // "渲染中 2/6".
    const bool rendering = project.anyRendering() || project.status == QLatin1String("composing");
    const QUrl cover = MediaLocation::urlOf(project.coverUrl());
    // `done` compares the raw status, not its label, so rewording a label does not affect it.
    return {
        { QStringLiteral("id"), project.id },
        { QStringLiteral("title"), project.title.isEmpty() ? untitledText : project.title },
        { QStringLiteral("panelsText"), QStringLiteral("%1 面").arg(panels) },
        { QStringLiteral("modeLabel"), project.designModeLabel() },
        { QStringLiteral("statusLabel"), statusLabel },
        { QStringLiteral("done"), project.status == QLatin1String("done") },
        { QStringLiteral("renderingText"),
            rendering ? QStringLiteral("渲染中 %1/%2").arg(project.doneCount()).arg(panels) : QString() },
        { QStringLiteral("timeText"), project.createdAt ? NRFormat::formatTime(*project.createdAt) : QString() },
        { QStringLiteral("coverUrl"), cover },
        { QStringLiteral("placeholderSeed"), project.title + project.theme.value_or(QString()) },
        // The stored title: an untitled card reads from its "，".
        { QStringLiteral("accessibleLabel"),
            QStringLiteral("%1，%2 面，%3").arg(project.title).arg(panels).arg(statusLabel) },
    };
}

void FoldHomeController::rebuildCards()
{
    QVariantList cards;
    if (m_store) {
        cards.reserve(m_store->list()->projects().size());
        for (const FoldProject& project : m_store->list()->projects())
            cards.append(card(project));
    }
    // Replaced in one step after the loop, so readers never see a half-built list.
    m_cards = cards;
    Q_EMIT cardsChanged();
}

void FoldHomeController::pageShown()
{
    if (m_store && signedIn())
        m_store->list()->startLoadProjects(demo());
}

bool FoldHomeController::requestCreate()
{
    if (!signedIn()) {
        ToastCenter::shared().show(signInFirstText, true);
        return false;
    }
    return true;
}

void FoldHomeController::reload()
{
    // Unlike pageShown(), this does not ask whether someone is signed in.
    if (m_store)
        m_store->list()->startLoadProjects(demo());
}

void FoldHomeController::onCreatedProjectID()
{
    // Clearing the id below can raise the same signal again; that nested call finds no id and ends
    // here.
    if (!m_store || !m_store->list()->createdProjectID())
        return;
    // Cleared first, so that the new project opens once only.
    const QString id = *m_store->list()->createdProjectID();
    // The id was copied first, because this empties the optional it came from.
    m_store->list()->setCreatedProjectID(std::nullopt);
    openProject(id);
}

void FoldHomeController::setOpenTarget(const QString& id)
{
    if (m_openTarget == id)
        return;
    m_openTarget = id;
    Q_EMIT openTargetChanged();
}

void FoldHomeController::openProject(const QString& id)
{
    // An empty id stands for "no project open" in m_openTarget, so it cannot be opened.
    if (id.isEmpty())
        return;
    // Set before the signal, so its receivers already read the new openTarget. projectOpened is
    // sent even when the target was the same.
    setOpenTarget(id);
    Q_EMIT projectOpened(id);
}

QString FoldHomeController::titleOf(const QString& id) const
{
    if (m_store) {
        // An id that is not in the list and a project with an empty title both end in the untitled
        // text.
        for (const FoldProject& project : m_store->list()->projects()) {
            if (project.id == id && !project.title.isEmpty())
                return project.title;
        }
    }
    return untitledText;
}

void FoldHomeController::projectClosed()
{
    setOpenTarget(QString());
}

void FoldHomeController::requestDelete(const QString& id)
{
    // A request for another id replaces the pending one, and the confirmation stays up.
    if (m_deleteTarget == id)
        return;
    m_deleteTarget = id;
    Q_EMIT deleteTargetChanged();
}

void FoldHomeController::confirmDelete()
{
    // The id is taken when the button is pressed.
    const std::optional<QString> target = std::exchange(m_deleteTarget, std::nullopt);
    // The exchange has already emptied the target, so a second press finds nothing and deletes
    // nothing.
    if (!target)
        return;
    // Sent before the deletion starts, so the confirmation closes without waiting for it.
    Q_EMIT deleteTargetChanged();
    if (m_store)
        m_store->list()->startDelete(*target);
}

void FoldHomeController::cancelDelete()
{
    // After confirmDelete() the target is already empty, so a cancel caused by the closing
    // confirmation does nothing.
    if (!m_deleteTarget)
        return;
    m_deleteTarget.reset();
    Q_EMIT deleteTargetChanged();
}

QCoro::Task<RefreshOutcome> FoldHomeController::reloadSection()
{
    // The controller and the store can each be destroyed during the load, so both are watched.
    QPointer<FoldHomeController> self(this);
    QPointer<FoldStore> store = m_store;
    // With no store there is nothing to load, which counts as a finished refresh.
    if (!store)
        co_return RefreshOutcome::done();
    // Awaited, unlike the startLoadProjects() calls elsewhere, because the caller needs the
    // outcome.
    co_await store->list()->loadProjects(demo());
    if (!self || !store)
        co_return RefreshOutcome::cancelled();
    // The load's failure is read from the list's error, the same one content() and errorText()
    // use.
    if (store->list()->listError())
        co_return RefreshOutcome::failed(*store->list()->listError());
    co_return RefreshOutcome::done();
}

#include "moc_FoldHomeController.cpp"
