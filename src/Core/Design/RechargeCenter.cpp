/*
 * Holds the open state of the recharge sheet; open(), close() and the end of a session all go
 * through setOpen(), so isOpenChanged() is emitted only when the state really changes.
 */
#include "Core/Design/RechargeCenter.h"

#include "Shared/NotificationCenter.h"

#include <QGuiApplication>
#include <QQmlEngine>

RechargeCenter::RechargeCenter(QObject* parent)
    : QObject(parent)
{
    // The price list of an account that is gone is no use to the next one.
    NotificationCenter::shared().observe(NRNotification::sessionTerminated, this, [this] { close(); });
}

RechargeCenter& RechargeCenter::shared()
{
    static RechargeCenter* instance = new RechargeCenter(qApp);
    return *instance;
}

RechargeCenter* RechargeCenter::create(QQmlEngine*, QJSEngine*)
{
    RechargeCenter* center = &shared();
    // Otherwise the QML engine could take ownership and delete the instance C++ callers share.
    QQmlEngine::setObjectOwnership(center, QQmlEngine::CppOwnership);
    return center;
}

void RechargeCenter::open()
{
    setOpen(true);
}

void RechargeCenter::close()
{
    setOpen(false);
}

void RechargeCenter::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    Q_EMIT isOpenChanged();
}

#include "moc_RechargeCenter.cpp"
