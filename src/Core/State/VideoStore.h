#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AppState;

/// The user's video jobs. Minimal form: it holds no jobs yet; the shell reads
/// the active count, refreshes it and stops it at session end.
class VideoStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The video job store is created by the application")
    Q_PROPERTY(int activeCount READ activeCount NOTIFY activeCountChanged)

public:
    explicit VideoStore(AppState* appState, QObject* parent = nullptr);

    [[nodiscard]] int activeCount() const;
    /// Stops every poller; the job list stays.
    Q_INVOKABLE void cancelAllPolling();
    /// Stops every poller and clears the job list (session end).
    Q_INVOKABLE void resetForSessionEnd();
    /// Reloads the job list; the outcome is reported as refreshFinished before
    /// the task ends (a load that was overtaken or dropped reports nothing).
    QCoro::Task<> refresh(bool demo);
    /// The same without waiting, with the application's demo flag.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void activeCountChanged();
    void refreshFinished(bool ok, QString errorMessage);

private:
    AppState* m_appState;
};
