/*
 * Drives the stage's QML through QmlHarness, with StageFixtures supplying both the state names and
 * the expected selections. A run loads the scene, checks its model, draws each selection, changes
 * state and appearance and unloads, and the collected warnings are judged last.
 */
#include "QmlHarness.h"
#include "TestMain.h"

#include "Core/Design/Brand.h"
#include "Core/Design/DesignSystem.h"
#include "Features/Stage/StageFixtures.h"
#include "Features/Stage/StageModel.h"

#include <QQmlExtensionPlugin>
#include <QQuickWindow>

// A statically linked QML module is lost at link time unless its plugin is named in the program.
Q_IMPORT_QML_PLUGIN(SorvexPlugin)

// Loads the stage harness in every state and fails on any QML warning; then
// walks the selection over every frame and switches states and appearance.
class StageHarnessTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsWithoutWarnings_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<bool>("reduceMotion");
        for (const QString& state : StageFixtures::states()) {
            QTest::addRow("%s, dark", qPrintable(state)) << state << "dark" << false;
            QTest::addRow("%s, light, reduce motion", qPrintable(state)) << state << "light" << true;
        }
    }
    void loadsWithoutWarnings()
    {
        QFETCH(QString, state);
        QFETCH(QString, appearance);
        QFETCH(bool, reduceMotion);
        // The design object is shared by all rows, so each one sets the value anew, and before the
        // scene is built.
        NRDesign::shared().setReduceMotion(reduceMotion);
        QmlHarness harness(appearance);
        QVERIFY2(harness.load(QUrl(QStringLiteral("qrc:/Sorvex/Features/Stage/StageHarness.qml")),
                     { { QStringLiteral("harnessState"), state } }),
            qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        auto* model = window->findChild<StageModel*>();
        QVERIFY(model);
        QCOMPARE(model->count() == 0, state == QLatin1String("empty"));
        // Has to come straight after loading, before the harness moves on to its later selection.
        QCOMPARE(model->selectedId(), StageFixtures::initialSelection(state));
        // The harness picks its second frame after showing.
        if (state != QLatin1String("empty"))
            QTRY_COMPARE(model->selectedId(), StageFixtures::laterSelection(state));
        QVERIFY(harness.frame());
        // Every frame on the stage in turn, then none, each drawn.
        for (int row = 0; row < model->count(); ++row) {
            model->setSelectedId(model->frameAt(row).id);
            QVERIFY(harness.frame());
        }
        model->setSelectedId(QString());
        QVERIFY(harness.frame());
        // The target always differs from the current state: "developed" goes to "failed", the
        // others go to "developed".
        window->setProperty("harnessState", state == QLatin1String("developed") ? "failed" : "developed");
        QVERIFY(harness.switchAppearance());
        harness.unload();
        // Judged after unloading, so warnings raised while the scene is torn down count too.
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

SORVEX_TEST_MAIN(StageHarnessTest)
#include "tst_stageharness.moc"
