#include "Core/Design/NRMenuRowAccessible.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {
// Asked for each class of an object, the most derived first: the kit's row
// answers before Qt Quick's reading of any item does.
QAccessibleInterface* menuRowFactory(const QString& className, QObject* object)
{
    if (!className.startsWith(QLatin1String("NRMenuItem_QML")))
        return nullptr;
    auto* row = qobject_cast<QQuickItem*>(object);
    return row ? new NRMenuRowAccessible(row) : nullptr;
}
} // namespace

NRMenuRowAccessible::NRMenuRowAccessible(QQuickItem* row)
    : QAccessibleObject(row)
{
}

void NRMenuRowAccessible::install()
{
    QAccessible::installFactory(menuRowFactory);
}

QQuickItem* NRMenuRowAccessible::row() const
{
    return static_cast<QQuickItem*>(object());
}

QString NRMenuRowAccessible::keys() const
{
    return isValid() ? row()->property("keys").toString() : QString();
}

QWindow* NRMenuRowAccessible::window() const
{
    return isValid() ? row()->window() : nullptr;
}

QAccessibleInterface* NRMenuRowAccessible::parent() const
{
    // The nearest item around it that is read, as for any other item; the
    // window above the window's content.
    if (!isValid())
        return nullptr;
    QQuickWindow* shownIn = row()->window();
    for (QQuickItem* p = row()->parentItem(); p; p = p->parentItem()) {
        if (shownIn && p == shownIn->contentItem())
            break;
        if (QAccessibleInterface* read = QAccessible::queryAccessibleInterface(p))
            return read;
    }
    return shownIn ? QAccessible::queryAccessibleInterface(shownIn) : nullptr;
}

QAccessibleInterface* NRMenuRowAccessible::child(int) const
{
    return nullptr;
}

int NRMenuRowAccessible::childCount() const
{
    return 0;
}

int NRMenuRowAccessible::indexOfChild(const QAccessibleInterface*) const
{
    return -1;
}

QAccessibleInterface* NRMenuRowAccessible::childAt(int, int) const
{
    return nullptr;
}

QRect NRMenuRowAccessible::rect() const
{
    QQuickItem* item = row();
    if (!item || !item->window() || !item->isVisible())
        return {};
    return QRect(item->mapToGlobal(QPointF(0, 0)).toPoint(), QSize(int(item->width()), int(item->height())));
}

QString NRMenuRowAccessible::text(QAccessible::Text t) const
{
    if (!isValid())
        return {};
    switch (t) {
    case QAccessible::Name:
        return row()->property("text").toString();
    case QAccessible::Description:
    case QAccessible::Accelerator:
        return keys();
    default:
        return {};
    }
}

QAccessible::Role NRMenuRowAccessible::role() const
{
    return QAccessible::MenuItem;
}

QAccessible::State NRMenuRowAccessible::state() const
{
    QQuickItem* item = row();
    QAccessible::State state;
    if (!item) {
        state.invisible = true;
        return state;
    }
    const QQuickWindow* shownIn = item->window();
    if (!shownIn || !shownIn->isVisible() || !item->isVisible() || qFuzzyIsNull(item->opacity()))
        state.invisible = true;
    if (item->isEnabled())
        state.focusable = true;
    else
        state.disabled = true;
    state.focused = item->hasActiveFocus();
    if (item->property("checkable").toBool()) {
        state.checkable = true;
        state.checked = item->property("checked").toBool();
    }
    state.hasPopup = item->property("subMenu").value<QObject*>() != nullptr;
    return state;
}

void* NRMenuRowAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return QAccessibleObject::interface_cast(type);
}

QStringList NRMenuRowAccessible::actionNames() const
{
    if (!isValid() || !row()->isEnabled())
        return {};
    return { pressAction() };
}

void NRMenuRowAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction() && isValid() && row()->isEnabled())
        QMetaObject::invokeMethod(row(), "click");
}

QStringList NRMenuRowAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (actionName != pressAction() || keys().isEmpty())
        return {};
    return { keys() };
}
