#pragma once

#include "Shared/APIModels/Jobs.h"

#include <QObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "Features/Stage/StageModel.h"
class QQmlEngine;
class QJSEngine;

/// Jobs for looking at the stage without a service (the -stageHarness page):
/// running, developed (local pictures drawn on first use into a temporary
/// folder), demonstration, failed and cancelled jobs.
class StageFixtures : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit StageFixtures(QObject* parent = nullptr);
    ~StageFixtures() override;

    /// The harness states, in the order the harness offers them.
    Q_INVOKABLE [[nodiscard]] static QStringList states();
    /// The state named after "-stageHarness" on the command line; "developed" by default.
    Q_INVOKABLE [[nodiscard]] static QString stateFromArguments();

    /// The jobs shown in `state` (none for "empty").
    [[nodiscard]] QList<Generation> jobs(const QString& state);
    /// The frame the stage shows first in `state`, and the one the harness
    /// selects a moment later (so the strip's scroll to the middle shows).
    Q_INVOKABLE [[nodiscard]] static QString initialSelection(const QString& state);
    Q_INVOKABLE [[nodiscard]] static QString laterSelection(const QString& state);
    /// Fills `model` with the jobs of `state` and selects its initial frame.
    Q_INVOKABLE void populate(StageModel* model, const QString& state);

    /// A local picture (a PNG drawn on first use), by number.
    [[nodiscard]] QUrl picture(int number);

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};
