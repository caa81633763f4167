#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The drama store. Minimal form: it has nothing to run yet, and the shell stops it
/// when the session ends.
class DramaStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The drama store is created by the application")

public:
    explicit DramaStore(QObject* parent = nullptr);

    /// Stops its work and returns to its initial state; sends nothing.
    Q_INVOKABLE void stopAll();

Q_SIGNALS:
    void stopped();
};
