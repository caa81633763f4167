#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The fold store. Minimal form: it has nothing to run yet, and the shell stops it
/// when the session ends.
class FoldStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The fold store is created by the application")

public:
    explicit FoldStore(QObject* parent = nullptr);

    /// Stops its work and returns to its initial state; sends nothing.
    Q_INVOKABLE void stopAll();

Q_SIGNALS:
    void stopped();
};
