/*
 * Serves the create hub's tabs to QML from one constant table and maps between a tab's index and
 * the value kept in AppState. Selecting a tab only writes to AppState; the hub's own change signal
 * follows from AppState's, so changes made elsewhere reach the view by the same path. The works
 * filter and the ledger flag are held here instead and announce their own changes.
 */
#include "Features/Create/CreateHubController.h"

#include "Core/State/AppState.h"
#include "Core/State/PageRoutes.h"

namespace {

struct TabInfo {
    CreateTab tab;
    const char16_t* label;
    const char16_t* icon;
    PageRoutes::Page page;
};
// A row's position is the index that currentIndex() returns and selectTab() takes, and tabs()
// lists the rows in the same order. Reordering the rows therefore reorders the tabs consistently,
// whatever the enum's values are.
constexpr TabInfo tabInfos[] = {
    { CreateTab::Image, u"图片", u"photo", PageRoutes::ImagePage },
    { CreateTab::Video, u"视频", u"film", PageRoutes::VideoPage },
    { CreateTab::Drama, u"漫剧", u"film.stack", PageRoutes::DramaHome },
    { CreateTab::Fold, u"折页", u"rectangle.split.3x1", PageRoutes::FoldHome },
    { CreateTab::Works, u"作品库", u"square.stack.3d.up.fill", PageRoutes::Works },
};

} // namespace

CreateHubController::CreateHubController(QObject* parent)
    : QObject(parent)
{
}

void CreateHubController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    // Without this the former AppState, if still alive, would go on announcing tab changes for a
    // hub that no longer shows it.
    disconnect(m_tabConnection);
    m_appState = appState;
    if (m_appState)
        m_tabConnection
            = connect(m_appState, &AppState::createTabChanged, this, &CreateHubController::currentIndexChanged);
    Q_EMIT appStateChanged();
    // The new state may stand on another tab without ever emitting a change, so bindings on
    // currentIndex and worksShown are told to read again.
    Q_EMIT currentIndexChanged();
}

QVariantList CreateHubController::tabs()
{
    QVariantList list;
    for (const TabInfo& info : tabInfos) {
        list << QVariantMap { { QStringLiteral("tab"), int(info.tab) },
            { QStringLiteral("label"), QString::fromUtf16(info.label) },
            { QStringLiteral("icon"), QString::fromUtf16(info.icon) },
            { QStringLiteral("page"), PageRoutes::url(info.page).toString() } };
    }
    return list;
}

QVariantList CreateHubController::worksTabs()
{
    return { QVariantMap { { QStringLiteral("key"), QStringLiteral("image") },
                 { QStringLiteral("label"), QStringLiteral("图片") },
                 { QStringLiteral("icon"), QStringLiteral("photo") } },
        QVariantMap { { QStringLiteral("key"), QStringLiteral("video") },
            { QStringLiteral("label"), QStringLiteral("视频") }, { QStringLiteral("icon"), QStringLiteral("film") } } };
}

int CreateHubController::currentIndex() const
{
    // Without an AppState the hub counts as being on the image tab; a tab absent from the table
    // also ends at index 0 below.
    const CreateTab tab = m_appState ? m_appState->createTab() : CreateTab::Image;
    for (int i = 0; i < int(std::size(tabInfos)); ++i) {
        if (tabInfos[i].tab == tab)
            return i;
    }
    return 0;
}

bool CreateHubController::worksShown() const
{
    return m_appState && m_appState->createTab() == CreateTab::Works;
}

void CreateHubController::setWorksTab(const QString& tab)
{
    // Other keys are dropped without a signal, so m_worksTab holds one of the two keys that
    // worksTabs() offers.
    if (tab != QLatin1String("image") && tab != QLatin1String("video"))
        return;
    if (m_worksTab == tab)
        return;
    m_worksTab = tab;
    Q_EMIT worksTabChanged();
}

void CreateHubController::setShowLedger(bool on)
{
    if (m_showLedger == on)
        return;
    m_showLedger = on;
    Q_EMIT showLedgerChanged();
}

void CreateHubController::selectTab(int index)
{
    if (!m_appState || index < 0 || index >= int(std::size(tabInfos)))
        return;
    // No signal is emitted here: currentIndexChanged comes back through the connection made in
    // setAppState().
    m_appState->setCreateTab(tabInfos[index].tab);
}

#include "moc_CreateHubController.cpp"
