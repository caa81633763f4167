#pragma once

#include <QStringList>

/// Collects every warning and error the process logs (QML warnings among
/// them) so that a test can fail on any; messages still reach the usual output.
/// Installs nest: the collector stays until the last uninstall.
namespace QmlWarnings {
void install();
void uninstall();
QStringList& messages();
} // namespace QmlWarnings
