#include "QmlWarnings.h"
#include "TestMain.h"

#include "Core/Design/Brand.h"
#include "Core/Design/DesignSystem.h"
#include "Features/Stage/StageFixtures.h"
#include "Features/Stage/StageModel.h"

#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

// Loads the stage harness in every state and fails on any QML warning; then
// walks the selection over every frame and switches states and appearance.
class StageHarnessTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QmlWarnings::install();
    }
    void cleanupTestCase() { QmlWarnings::uninstall(); }

    void loadsWithoutWarnings_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<bool>("reduceMotion");
        for (const QString &state : StageFixtures::states()) {
            QTest::addRow("%s, dark", qPrintable(state)) << state << "dark" << false;
            QTest::addRow("%s, light, reduce motion", qPrintable(state)) << state << "light" << true;
        }
    }
    void loadsWithoutWarnings()
    {
        QFETCH(QString, state);
        QFETCH(QString, appearance);
        QFETCH(bool, reduceMotion);
        QmlWarnings::messages().clear();
        Brand::shared().setAppearance(appearance);
        NRDesign::shared().setReduceMotion(reduceMotion);
        {
            QQmlApplicationEngine engine;
            engine.addImportPath(QStringLiteral("qrc:/"));
            engine.setInitialProperties({{QStringLiteral("harnessState"), state}});
            engine.load(QUrl(QStringLiteral("qrc:/Sorvex/Features/Stage/StageHarness.qml")));
            QCOMPARE(engine.rootObjects().size(), 1);
            auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
            QVERIFY(window);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            auto *model = window->findChild<StageModel *>();
            QVERIFY(model);
            QCOMPARE(model->count() == 0, state == QLatin1String("empty"));
            QCOMPARE(model->selectedId(), StageFixtures::initialSelection(state));
            // The harness picks its second frame after showing.
            if (state != QLatin1String("empty"))
                QTRY_COMPARE(model->selectedId(), StageFixtures::laterSelection(state));
            QTest::qWait(200);
            // Every frame on the stage in turn, then none.
            for (int row = 0; row < model->count(); ++row) {
                model->setSelectedId(model->frameAt(row).id);
                QTest::qWait(30);
            }
            model->setSelectedId(QString());
            QTest::qWait(50);
            Brand::shared().setAppearance(appearance == QLatin1String("dark") ? "light" : "dark");
            window->setProperty("harnessState", state == QLatin1String("developed") ? "failed" : "developed");
            QTest::qWait(300);
        }
        QVERIFY2(QmlWarnings::messages().isEmpty(), qPrintable(QmlWarnings::messages().join(QLatin1Char('\n'))));
    }
};

SORVEX_TEST_MAIN(StageHarnessTest)
#include "tst_stageharness.moc"
