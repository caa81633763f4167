#include "Features/Fold/FoldStore.h"

FoldStore::FoldStore(QObject* parent)
    : QObject(parent)
{
    // A deleted project that is open closes before the list lets it go.
    connect(&m_list, &FoldProjectList::projectDeleted, this, [this](const QString& id) {
        if (m_project.openedID() == id)
            m_project.closeDetail();
    });
}

FoldStore::~FoldStore() = default;

void FoldStore::stopAll()
{
    m_project.stop();
    m_panelWork.stop();
    m_list.stop();
    Q_EMIT stopped();
}

#include "moc_FoldStore.cpp"
