#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

/// The window's one recharge sheet. Any page opens it with
/// `RechargeCenter::shared().open()` (QML: `RechargeCenter.open()`); the host
/// in the root view shows it over whatever page is on screen. It closes
/// itself when the session ends.
class RechargeCenter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)

public:
    // No default argument: QML must take the shared instance through create().
    explicit RechargeCenter(QObject* parent);

    static RechargeCenter& shared();
    static RechargeCenter* create(QQmlEngine*, QJSEngine*);

    [[nodiscard]] bool isOpen() const { return m_open; }
    Q_INVOKABLE void open();
    /// Also what the sheet reports when it was closed by any other means.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void isOpenChanged();

private:
    void setOpen(bool open);

    bool m_open = false;
};
