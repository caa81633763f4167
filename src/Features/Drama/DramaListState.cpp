/*
 * Reduces a project list and a signed-out flag to the one content state a page shows. Changes of
 * the list's projects, loading flag or error are passed on as a single signal, and pages then read
 * content again.
 */
#include "Features/Drama/DramaListState.h"

#include "Features/Drama/DramaProjectList.h"

DramaListState::DramaListState(QObject* parent)
    : QObject(parent)
{
}

DramaListState::~DramaListState() = default;

void DramaListState::setList(DramaProjectList* list)
{
    if (m_list == list)
        return;
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    if (list) {
        connect(list, &DramaProjectList::projectsChanged, this, &DramaListState::changed);
        connect(list, &DramaProjectList::listLoadingChanged, this, &DramaListState::changed);
        connect(list, &DramaProjectList::listErrorChanged, this, &DramaListState::changed);
    }
    Q_EMIT changed();
}

void DramaListState::setSignedOut(bool signedOut)
{
    if (m_signedOut == signedOut)
        return;
    m_signedOut = signedOut;
    Q_EMIT changed();
}

DramaListState::Content DramaListState::content() const
{
    if (m_signedOut)
        return Content::SignedOut;
    if (!m_list)
        return Content::Empty;
    // Projects are checked before loading and error, so three projects plus a failed reload still
    // give Loaded.
    if (!m_list->projectList().isEmpty())
        return Content::Loaded;
    if (m_list->listLoading())
        return Content::Loading;
    if (m_list->listError())
        return Content::Failed;
    return Content::Empty;
}

QString DramaListState::errorText() const
{
    return m_list ? m_list->listError().value_or(QString()) : QString();
}

QCoro::Task<> DramaListState::load()
{
    // The token comes from this object's own cancel source, which ties the load to its lifetime.
    if (m_list)
        return m_list->loadProjects(m_life.token());
    // Without a list, a task that finishes at once lets callers await either way.
    return []() -> QCoro::Task<> { co_return; }();
}

#include "moc_DramaListState.cpp"
