#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppState;

/// The industry presets. Minimal form: no industries are loaded yet.
class IndustryStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The industry store is created by the application")

public:
    explicit IndustryStore(AppState *appState, QObject *parent = nullptr);

    /// Reloads the presets without waiting; the outcome comes as refreshFinished.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void refreshFinished(bool ok, QString errorMessage);

private:
    AppState *m_appState;
};
