#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

/// The assistant's conversations. Minimal form: the shell refreshes the list.
class CopilotStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The assistant store is created by the application")

public:
    explicit CopilotStore(QObject* parent = nullptr);

    /// Rebuilds the conversation list; the outcome is reported as
    /// sessionsRefreshed before the task ends (nothing when it was dropped).
    QCoro::Task<> refreshSessions();

Q_SIGNALS:
    void sessionsRefreshed(bool ok, QString errorMessage);
};
