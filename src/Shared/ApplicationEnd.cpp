/*
 * Runs the registered routines once, in the order they were added, when Qt calls its post routines
 * as the application object goes away.
 */
#include "Shared/ApplicationEnd.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
const QCoreApplication* g_endedApp = nullptr;
std::vector<void (*)()> g_routines;

void endApplication()
{
    // Set first, so a routine that registers another one during the loop is ignored.
    g_endedApp = QCoreApplication::instance();
    const std::vector<void (*)()> routines = std::exchange(g_routines, {});
    for (auto* routine : routines)
        routine();
}
} // namespace

bool applicationRunning()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app != g_endedApp;
}

void atApplicationEnd(void (*routine)())
{
    if (!applicationRunning() || std::ranges::find(g_routines, routine) != g_routines.end())
        return;
    // An empty list means endApplication() is not yet registered with Qt.
    if (g_routines.empty())
        qAddPostRoutine(endApplication);
    g_routines.push_back(routine);
}
