#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppState;

/// The public gallery's feeds. Minimal form: the shell reloads it.
class GalleryStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The gallery store is created by the application")

public:
    explicit GalleryStore(AppState *appState, QObject *parent = nullptr);

    /// Drops the feed and loads its first page again, without waiting; the
    /// outcome comes as reloadFinished.
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void reloadFinished(bool ok, QString errorMessage);

private:
    AppState *m_appState;
};
