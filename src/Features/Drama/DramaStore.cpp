/*
 * Joins the project list and the board into one store: it relays their change signals, creates the
 * demo simulation that both share, and stops all of them when the sign-in ends. Starting a
 * creation or a batch of frames sets the demo mode first, because the parts choose who answers
 * when the work begins.
 */
#include "Features/Drama/DramaStore.h"

#include "Core/State/AppState.h"
#include "Features/Drama/DramaDemo.h"

DramaStore::DramaStore(QObject* parent)
    : QObject(parent)
{
    connect(&m_list, &DramaProjectList::projectsChanged, this, &DramaStore::projectsChanged);
    connect(&m_board, &DramaBoard::detailChanged, this, &DramaStore::detailChanged);
    // Deleting the open project closes it before the toast.
    connect(&m_list, &DramaProjectList::projectDeleted, this, [this](const QString& id) {
        if (m_board.openedID() == id)
            m_board.closeDetail();
    });
}

DramaStore::~DramaStore()
{
    // The parts must not call into a simulation that is going.
    m_list.setDemo(nullptr);
    m_board.setDemo(nullptr);
}

void DramaStore::setDemoMode(bool on)
{
    // Asking for the mode already in force ends here, so a running simulation is not replaced.
    if (on == demoMode())
        return;
    if (on) {
        m_demo = std::make_unique<DramaDemo>(&m_list, &m_board);
        // Launch arguments may arrive before there is a simulation; the kept copy is given to each
        // new one.
        if (m_launchArguments)
            m_demo->setLaunchArguments(*m_launchArguments);
    }
    m_list.setDemo(m_demo.get());
    m_board.setDemo(m_demo.get());
    if (!on)
        m_demo.reset();
    Q_EMIT demoModeChanged();
}

void DramaStore::followDemoMode(AppState* appState)
{
    if (!appState || appState == m_followed)
        return;
    // Otherwise the app state followed before could still switch the mode.
    if (m_followed)
        disconnect(m_followed, nullptr, this, nullptr);
    m_followed = appState;
    connect(appState, &AppState::demoModeChanged, this, [this, appState] { setDemoMode(appState->demoMode()); });
    // The signal reports only later changes, so the current mode is taken over at once.
    setDemoMode(appState->demoMode());
}

void DramaStore::setLaunchArguments(const QStringList& arguments)
{
    m_launchArguments = arguments;
    if (m_demo)
        m_demo->setLaunchArguments(arguments);
}

void DramaStore::stopAll()
{
    // Everything the ended sign-in started stops here and applies nothing later.
    if (m_demo)
        m_demo->stop();
    m_board.stop();
    m_list.stop();
    // Sent last, so listeners find the board and the list already stopped.
    Q_EMIT stopped();
}

void DramaStore::startCreateProject(const QString& title, const QString& synopsis, const QString& style,
    qint64 episodeSec, const QString& voicePreset, bool demo)
{
    setDemoMode(demo);
    // Not awaited: the outcome shows in the list's properties and toasts.
    m_list.createProject(title, synopsis, style, episodeSec, voicePreset);
}

void DramaStore::batchFrames(bool demo)
{
    setDemoMode(demo);
    m_board.batchFrames();
}

QVariantList DramaStore::voicePresets()
{
    QVariantList list;
    for (const auto& [id, label] : DramaCatalog::voicePresets())
        list.append(QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("label"), label } });
    return list;
}

QVariantList DramaStore::episodeSecOptions()
{
    QVariantList list;
    for (const qint64 seconds : DramaCatalog::episodeSecOptions())
        list.append(seconds);
    return list;
}

#include "moc_DramaStore.cpp"
