#include "Core/Design/NRMenuRowAccessible.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {
// A row of the kit's menus, or of a component made of one (the window menu's
// rows are): its class or one it derives from is the kit's row.
bool isKitMenuRow(const QObject* object)
{
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
        if (qstrncmp(meta->className(), "NRMenuItem_QML", 14) == 0)
            return true;
    }
    return false;
}

// Asked for each class of an object, the most derived first: the kit's
// answer comes before Qt Quick's reading of any item, which would take a
// component made of a row for a plain item.
QAccessibleInterface* menuRowFactory(const QString&, QObject* object)
{
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || !(isKitMenuRow(item) || item->inherits("QQuickMenuBarItem")))
        return nullptr;
    return new NRMenuRowAccessible(item);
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

bool NRMenuRowAccessible::isTitle() const
{
    return isValid() && row()->inherits("QQuickMenuBarItem");
}

QAccessible::Role NRMenuRowAccessible::role() const
{
    // A menu bar's title is a menu of the bar (Qt reads it as a second menu bar).
    return isTitle() ? QAccessible::PopupMenu : QAccessible::MenuItem;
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
    // A row that opens a menu of its own, and a title of the bar.
    state.hasPopup = item->property(isTitle() ? "menu" : "subMenu").value<QObject*>() != nullptr;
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
    if (actionName != pressAction() || !isValid() || !row()->isEnabled())
        return;
    // As a click does (Qt 6.4's buttons have no click() to call): a row of
    // an action triggers it, which clicks the row; any other row is clicked.
    if (auto* action = row()->property("action").value<QObject*>())
        QMetaObject::invokeMethod(action, "trigger", Q_ARG(QObject*, row()));
    else
        QMetaObject::invokeMethod(row(), "clicked");
}

QStringList NRMenuRowAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (actionName != pressAction() || keys().isEmpty())
        return {};
    return { keys() };
}
