/*
 * Checks the capsule hit area at two levels. A data table feeds sizes, radii and points straight
 * to the static geometry function, with no scene needed. A second test loads a small QML window
 * and asks an item whose containment mask is the same type, so the QML binding and Qt's use of the
 * mask are covered too.
 */
#include "QmlHarness.h"
#include "TestMain.h"

#include "Core/Design/NRCapsuleMask.h"

#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

// Links the static QML plugin into the test binary; the import of Sorvex in the inline scene
// relies on it.
Q_IMPORT_QML_PLUGIN(SorvexPlugin)

// Which points a rounded hit area takes: everything inside the rounded
// rectangle, nothing in the corners beyond their circles or outside the frame.
class CapsuleMaskTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void containsPoint_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("radius"); // negative: a capsule
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("inside");
        const QSizeF pill(100, 40); // corner circles of radius 20
        QTest::newRow("centre") << pill << -1.0 << QPointF(50, 20) << true;
        QTest::newRow("straight top edge") << pill << -1.0 << QPointF(50, 0) << true;
        QTest::newRow("end cap's middle") << pill << -1.0 << QPointF(0, 20) << true;
        // The cap's circle is centred at (20, 20); this point is 18 off on both axes, and 18² +
        // 18² = 648 exceeds 20² = 400.
        QTest::newRow("frame corner, outside the cap") << pill << -1.0 << QPointF(2, 2) << false;
        QTest::newRow("far corner, outside the cap") << pill << -1.0 << QPointF(98, 38) << false;
        // 13² + 13² = 338, under 400.
        QTest::newRow("just inside the cap") << pill << -1.0 << QPointF(7, 7) << true;
        QTest::newRow("left of the frame") << pill << -1.0 << QPointF(-1, 20) << false;
        QTest::newRow("below the frame") << pill << -1.0 << QPointF(50, 41) << false;
        QTest::newRow("small radius keeps the corner") << pill << 4.0 << QPointF(2, 2) << true;
        QTest::newRow("zero radius is the frame") << pill << 0.0 << QPointF(0, 0) << true;
        // 60 is limited to 20, half the height, so the point falls outside as in the capsule row.
        QTest::newRow("radius past half the height is a capsule") << pill << 60.0 << QPointF(2, 2) << false;
        QTest::newRow("tall frame rounds by half its width") << QSizeF(20, 80) << -1.0 << QPointF(1, 40) << true;
        QTest::newRow("tall frame's corner") << QSizeF(20, 80) << -1.0 << QPointF(1, 1) << false;
        // An empty frame takes no point, not even its own origin, unlike the zero radius row,
        // where the origin counts.
        QTest::newRow("empty frame") << QSizeF(0, 0) << -1.0 << QPointF(0, 0) << false;
    }
    void containsPoint()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, radius);
        QFETCH(QPointF, point);
        QFETCH(bool, inside);
        QCOMPARE(NRCapsuleMask::roundedRectContains(size, radius, point), inside);
    }

    // As a control's containment mask, declared inside it as the design's
    // controls do: the control's own points are tested in its coordinates.
    void masksAControl()
    {
        QmlHarness harness;
        QVERIFY2(harness.loadData(R"(
import QtQuick
import Sorvex
Window {
    width: 300; height: 200
    Item {
        objectName: "button"
        x: 120; y: 80; width: 100; height: 40
        containmentMask: NRCapsuleMask { width: 100; height: 40 }
    }
}
)"),
            qPrintable(harness.error()));
        auto* button = harness.window()->findChild<QQuickItem*>(QStringLiteral("button"));
        // A failed check returns from the test, so the null pointer is never used below.
        QVERIFY(button);
        QVERIFY(button->contains(QPointF(50, 20)));
        // Inside the item's plain rectangle, so only the mask can turn it down.
        QVERIFY(!button->contains(QPointF(2, 2)));
        QVERIFY(!button->contains(QPointF(150, 20)));
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

SORVEX_TEST_MAIN(CapsuleMaskTest)
#include "tst_capsulemask.moc"
