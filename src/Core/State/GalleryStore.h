#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AppState;

/// The public gallery's feeds. Minimal form: the shell reloads it.
class GalleryStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The gallery store is created by the application")

public:
    explicit GalleryStore(AppState* appState, QObject* parent = nullptr);

    /// Drops the feed and loads its first page again; the outcome is reported
    /// as reloadFinished before the task ends (nothing when it was dropped).
    QCoro::Task<> reload(bool demo);

Q_SIGNALS:
    void reloadFinished(bool ok, QString errorMessage);

private:
    AppState* m_appState;
};
