#include "QmlWarnings.h"

#include <QtGlobal>

namespace {
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        QmlWarnings::messages() << message;
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

namespace QmlWarnings {
QStringList &messages()
{
    static QStringList collected;
    return collected;
}

void install()
{
    g_previous = qInstallMessageHandler(collect);
}

void uninstall()
{
    qInstallMessageHandler(g_previous);
}
} // namespace QmlWarnings
