#pragma once

#include <QAccessible>
#include <QAccessibleObject>

class QQuickItem;

/// How assistive technology reads a row of the kit's menus (`NRMenuItem` and
/// the components made of it): its title; the shortcut it shows, as its
/// description and as the key of its action; whether it can be chosen now;
/// whether it can be checked and is; whether it opens a menu of its own.
/// Qt 6.4 reads a Qt Quick item without a disabled state, and QML has no way
/// to give one. A title of a menu bar reads as a menu that opens its menu
/// (Qt 6.4 reads it as a menu bar of its own).
class NRMenuRowAccessible : public QAccessibleObject, public QAccessibleActionInterface
{
public:
    explicit NRMenuRowAccessible(QQuickItem* row);

    /// Makes every `NRMenuItem` read this way (once per process; again is harmless).
    static void install();

    [[nodiscard]] QWindow* window() const override;
    [[nodiscard]] QAccessibleInterface* parent() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int childCount() const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;
    [[nodiscard]] QRect rect() const override;
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    [[nodiscard]] QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    [[nodiscard]] QQuickItem* row() const;
    [[nodiscard]] bool isTitle() const;
    [[nodiscard]] QString keys() const;
};
