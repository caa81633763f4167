#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// The assistant's conversations. Minimal form: the shell refreshes the list.
class CopilotStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The assistant store is created by the application")

public:
    explicit CopilotStore(QObject *parent = nullptr);

    /// Rebuilds the conversation list without waiting; the outcome comes as
    /// sessionsRefreshed.
    Q_INVOKABLE void refreshSessions();

Q_SIGNALS:
    void sessionsRefreshed(bool ok, QString errorMessage);
};
