#include "QmlHarness.h"
#include "TestMain.h"

#include "Core/Design/Brand.h"
#include "Core/Design/ChargeNoticeCenter.h"
#include "Core/Design/DesignSystem.h"
#include "Core/Design/ToastCenter.h"

#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

// Loads the design gallery (every component) and fails on any QML warning,
// in both appearances, with overlays up and with reduce motion on.
class DesignGalleryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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
        NRDesign::shared().setReduceMotion(reduceMotion);
        QmlHarness harness(appearance);
        QVERIFY2(harness.load(QUrl(QStringLiteral("qrc:/Sorvex/Core/Design/DesignGallery.qml"))),
            qPrintable(harness.error()));
        QVERIFY(harness.frame());
        // The overlays come up, change, and go, each drawn at least once.
        ToastCenter::shared().show(QStringLiteral("已保存"));
        ChargeNoticeCenter::shared().show(QStringLiteral("Charged"), QStringLiteral("消耗 20 积分"), {}, false, 5);
        QVERIFY(harness.frame());
        ToastCenter::shared().show(QStringLiteral("失败"), true);
        QVERIFY(harness.switchAppearance());
        ToastCenter::shared().dismiss();
        QVERIFY(harness.frame());
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

SORVEX_TEST_MAIN(DesignGalleryTest)
#include "tst_designgallery.moc"
