/*
 * Keeps a process-wide list of the pages that currently take part in a refresh. Changes to the
 * reloader or the active flag, and the reloader's destruction, lead to one update step that adds
 * or removes the registration. Membership in the list is itself the registered state, so no
 * separate flag can disagree with it.
 */
#include "Core/State/SectionRefresh.h"

namespace {
// Registrations in the order they were made.
QList<SectionRefresh*>& registrations()
{
    static QList<SectionRefresh*> list;
    return list;
}
} // namespace

SectionRefresh::SectionRefresh(QObject* parent)
    : QObject(parent)
{
}

SectionRefresh::SectionRefresh(QObject* reloader, QObject* parent)
    : QObject(parent)
{
    setReloader(reloader);
}

SectionRefresh::~SectionRefresh()
{
    // The list holds plain pointers, so an entry left behind would dangle.
    registrations().removeAll(this);
}

void SectionRefresh::setReloader(QObject* reloader)
{
    if (m_reloader == reloader)
        return;
    if (m_reloader)
        disconnect(m_reloader, &QObject::destroyed, this, nullptr);
    m_reloader = reloader;
    // A page that goes away takes its registration with it.
    if (reloader)
        connect(reloader, &QObject::destroyed, this, [this] { update(); });
    Q_EMIT reloaderChanged();
    update();
}

void SectionRefresh::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    update();
}

bool SectionRefresh::registered() const
{
    return registrations().contains(const_cast<SectionRefresh*>(this));
}

void SectionRefresh::update()
{
    const bool wanted = m_active && m_reloader && qobject_cast<SectionReloader*>(m_reloader.data());
    const bool was = registered();
    // Swapping one valid reloader for another stops here, so the registration keeps its place in
    // the order.
    if (wanted == was)
        return;
    if (wanted)
        registrations().append(this);
    else
        registrations().removeAll(this);
    Q_EMIT registeredChanged();
}

QList<QPointer<QObject>> SectionRefresh::registeredReloaders()
{
    // The result is a copy of guarded pointers: a page destroyed while the caller awaits an
    // earlier reload turns null in it.
    QList<QPointer<QObject>> list;
    for (SectionRefresh* registration : std::as_const(registrations())) {
        if (registration->m_reloader)
            list.append(registration->m_reloader);
    }
    return list;
}

#include "moc_SectionRefresh.cpp"
