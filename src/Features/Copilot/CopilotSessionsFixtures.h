#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "Features/Copilot/CopilotStore.h"

/// Rows for looking at the conversation list without a service (the
/// -sessionsHarness page): a guest with conversations on the machine, a
/// signed-in user with guest history, or every conversation archived.
class CopilotSessionsFixtures : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// "sheet" when the switch names the sheet, else "embedded".
    Q_INVOKABLE [[nodiscard]] static QString presentationFromArguments();
    /// "guest", "signedin" or "archived", from the switch's suffix.
    Q_INVOKABLE [[nodiscard]] static QString stateFromArguments();
    /// Shows the rows of `state` in `store`.
    Q_INVOKABLE static void populate(CopilotStore* store, const QString& state);
    /// A store of the harness's own, apart from the application's.
    Q_INVOKABLE CopilotStore* harnessStore();

private:
    CopilotStore* m_store = nullptr;
};
