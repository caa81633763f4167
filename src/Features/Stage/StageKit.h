#pragma once

#include "Features/Stage/StageFrame.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

/// The stage helpers that QML calls: captions and sample prompts.
class StageKit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit StageKit(QObject* parent = nullptr);

    Q_INVOKABLE [[nodiscard]] static QString monoStatus(const QString& status);
    /// A sample image prompt other than `excluding` (a string, or null/undefined for none).
    Q_INVOKABLE [[nodiscard]] static QString randomSpell(const QVariant& excluding = {});
    Q_INVOKABLE [[nodiscard]] static QString randomVideoSpell(const QVariant& excluding = {});
    /// The null frame: what a stage shows when nothing is selected.
    Q_INVOKABLE [[nodiscard]] static StageFrame nullFrame() { return {}; }
};
