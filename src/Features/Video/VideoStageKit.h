#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

/// The rules of the video stage and tile for QML, each taking the job shown
/// (a videoTask, or null for none).
class VideoStageKit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// A `VideoStageState` (as an int: QML compares it with the enumerators).
    Q_INVOKABLE [[nodiscard]] static int stageState(const QVariant& task);
    Q_INVOKABLE [[nodiscard]] static QString failureText(const QVariant& task);
    Q_INVOKABLE [[nodiscard]] static bool showsStatusHint(const QVariant& task);
    Q_INVOKABLE [[nodiscard]] static QUrl videoUrl(const QVariant& task);
    Q_INVOKABLE [[nodiscard]] static QUrl posterUrl(const QVariant& task);
    /// A job to show in the design harness and the smoke tests: `status`, a
    /// video at `videoUrl` (none when empty), `error` (null for none), a demo flag.
    Q_INVOKABLE [[nodiscard]] static QVariant sample(
        const QString& status, const QString& videoUrl = {}, const QVariant& error = {}, bool demo = false);
};
