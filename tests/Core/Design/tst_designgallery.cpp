#include "QmlWarnings.h"
#include "TestMain.h"

#include "Core/Design/Brand.h"
#include "Core/Design/ChargeNoticeCenter.h"
#include "Core/Design/DesignSystem.h"
#include "Core/Design/ToastCenter.h"

#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

// Loads the design gallery (every component) and fails on any QML warning,
// in both appearances, with overlays up and with reduce motion on.
class DesignGalleryTest : public QObject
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
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("dark") << "dark" << false;
        QTest::newRow("light") << "light" << false;
        QTest::newRow("light, reduce motion") << "light" << true;
    }
    void loadsWithoutWarnings()
    {
        QFETCH(QString, appearance);
        QFETCH(bool, reduceMotion);
        QmlWarnings::messages().clear();
        Brand::shared().setAppearance(appearance);
        NRDesign::shared().setReduceMotion(reduceMotion);
        {
            QQmlApplicationEngine engine;
            engine.addImportPath(QStringLiteral("qrc:/"));
            engine.load(QUrl(QStringLiteral("qrc:/Sorvex/Core/Design/DesignGallery.qml")));
            QCOMPARE(engine.rootObjects().size(), 1);
            auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
            QVERIFY(window);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            ToastCenter::shared().show(QStringLiteral("已保存"));
            ChargeNoticeCenter::shared().show(QStringLiteral("Charged"), QStringLiteral("消耗 20 积分"), {}, false, 5);
            QTest::qWait(300);
            ToastCenter::shared().show(QStringLiteral("失败"), true);
            Brand::shared().setAppearance(appearance == QLatin1String("dark") ? "light" : "dark");
            QTest::qWait(300);
            ToastCenter::shared().dismiss();
            QTest::qWait(100);
        }
        QVERIFY2(QmlWarnings::messages().isEmpty(), qPrintable(QmlWarnings::messages().join(QLatin1Char('\n'))));
    }
};

SORVEX_TEST_MAIN(DesignGalleryTest)
#include "tst_designgallery.moc"
