#include "QmlWarnings.h"

#include <QtGlobal>

namespace {
QtMessageHandler g_previous = nullptr;
int g_installed = 0;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        QmlWarnings::messages() << message;
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

namespace QmlWarnings {
QStringList& messages()
{
    static QStringList collected;
    return collected;
}

void install()
{
    // Nested installs (a harness inside a test that installed too) share one handler.
    if (g_installed++ == 0)
        g_previous = qInstallMessageHandler(collect);
}

void uninstall()
{
    if (g_installed > 0 && --g_installed == 0)
        qInstallMessageHandler(g_previous);
}
} // namespace QmlWarnings
