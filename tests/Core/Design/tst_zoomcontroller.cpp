/*
 * Checks the arithmetic and state of the zoom controller without any user interface, by calling
 * its pinch, drag, double-click and wheel handlers directly. A gesture works from the values
 * stored when the last one finished, so updates move the current scale or offset and the finishing
 * call commits them. The scale stays between 0.5 and 4, and an offset exists only above 1. The
 * motion value read after a step tells whether the change is to be immediate or animated.
 */
#include "TestMain.h"

#include "Core/Design/ZoomController.h"

#include <QSignalSpy>

namespace {
// Brings a controller to `scale` (and an offset) through its own handlers.
void zoomTo(ZoomController& zoom, qreal scale, qreal dx = 0, qreal dy = 0)
{
    // The magnification multiplies the last committed scale. That is 1 on a new controller, so
    // here it equals the wanted scale; on one already zoomed it would not.
    zoom.pinchUpdated(scale);
    zoom.pinchFinished();
    if (dx != 0 || dy != 0) {
        zoom.dragUpdated(dx, dy);
        zoom.dragFinished();
    }
}
} // namespace

class ZoomControllerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pinch_data()
    {
        QTest::addColumn<qreal>("magnification");
        QTest::addColumn<qreal>("during");
        QTest::addColumn<qreal>("after");
        QTest::addColumn<int>("endMotion");
        QTest::newRow("ends below 1 springs back") << 0.8 << 0.8 << 1.0 << int(ZoomController::Spring);
        QTest::newRow("ends at exactly 1") << 1.0 << 1.0 << 1.0 << int(ZoomController::Spring);
        QTest::newRow("ends at 3 stays") << 3.0 << 3.0 << 3.0 << int(ZoomController::Immediate);
        QTest::newRow("spread too far clamps at 4") << 50.0 << 4.0 << 4.0 << int(ZoomController::Immediate);
        // The two limits act at different times: during the pinch the scale stops at 0.5, and
        // letting go below 1 brings it back to 1.
        QTest::newRow("closed too far clamps at 0.5") << 0.01 << 0.5 << 1.0 << int(ZoomController::Spring);
    }
    void pinch()
    {
        QFETCH(qreal, magnification);
        QFETCH(qreal, during);
        QFETCH(qreal, after);
        QFETCH(int, endMotion);
        ZoomController zoom;
        zoomTo(zoom, 2, 30, -20); // an earlier zoom with an offset
        // In the first row 0.4 × 2 gives 0.8; in the row for 50 the product is cut to 4.
        zoom.pinchUpdated(magnification / 2); // relative to the last scale, 2
        QCOMPARE(zoom.scale(), during);
        QCOMPARE(zoom.motion(), ZoomController::Immediate);
        zoom.pinchFinished();
        QCOMPARE(zoom.scale(), after);
        QCOMPARE(zoom.lastScale(), after);
        QCOMPARE(int(zoom.motion()), endMotion);
        // The offset of 30, -20 from the earlier zoom survives only if the pinch ends above 1; a
        // fitted picture is centred again.
        const bool keepsOffset = after > 1;
        QCOMPARE(zoom.offsetX(), keepsOffset ? 30.0 : 0.0);
        QCOMPARE(zoom.lastOffsetY(), keepsOffset ? -20.0 : 0.0);
    }

    void dragOnlyWhileEnlarged()
    {
        ZoomController zoom;
        QVERIFY(!zoom.dragEnabled());
        zoom.dragUpdated(40, 40);
        zoom.dragFinished();
        QCOMPARE(zoom.offsetX(), 0.0);

        zoomTo(zoom, 2);
        QVERIFY(zoom.dragEnabled());
        zoom.dragUpdated(500, -300); // no bound
        zoom.dragFinished();
        // Drag values count from the start of their own drag and are added to the committed
        // offset: 500 + 10 = 510 and -300 + 10 = -290.
        zoom.dragUpdated(10, 10); // continues from where the last drag ended
        QCOMPARE(zoom.offsetX(), 510.0);
        QCOMPARE(zoom.offsetY(), -290.0);
        zoom.dragFinished();
        QCOMPARE(zoom.lastOffsetX(), 510.0);
    }

    void doubleClickToggles_data()
    {
        QTest::addColumn<qreal>("from");
        QTest::addColumn<qreal>("to");
        QTest::newRow("fitted → 2×") << 1.0 << 2.0;
        QTest::newRow("zoomed out → 2×") << 0.7 << 2.0;
        QTest::newRow("zoomed → fitted") << 3.0 << 1.0;
    }
    void doubleClickToggles()
    {
        QFETCH(qreal, from);
        QFETCH(qreal, to);
        ZoomController zoom;
        // A pinch could not set up 0.7, as it springs back to 1 when it ends. The wheel can: 240 ×
        // (0.7 - 1) = -72, and 1 - 72 / 240 = 0.7.
        zoom.applyWheelZoom(240 * (from - 1)); // from 1, one step lands on `from`
        QCOMPARE(zoom.scale(), from);
        if (from > 1) {
            zoom.dragUpdated(12, 34);
            zoom.dragFinished();
        }
        zoom.toggleDoubleTapZoom();
        QCOMPARE(zoom.scale(), to);
        QCOMPARE(zoom.lastScale(), to);
        QCOMPARE(zoom.motion(), ZoomController::Spring);
        QCOMPARE(zoom.offsetX(), 0.0);
        QCOMPARE(zoom.lastOffsetY(), 0.0);
    }

    void wheelStep_data()
    {
        QTest::addColumn<qreal>("start");
        QTest::addColumn<qreal>("delta");
        QTest::addColumn<qreal>("expected");
        QTest::addColumn<bool>("changes");
        QTest::newRow("one mouse notch up") << 1.0 << 10.0 << 1 + 10.0 / 240 << true;
        QTest::newRow("trackpad 24 points") << 1.0 << 24.0 << 1.1 << true;
        QTest::newRow("at 4, further up") << 4.0 << 24.0 << 4.0 << false;
        QTest::newRow("at 0.5, further down") << 0.5 << -24.0 << 0.5 << false;
        QTest::newRow("240 down clamps at 0.5") << 1.0 << -240.0 << 0.5 << true;
        QTest::newRow("far up clamps at 4") << 3.0 << 2400.0 << 4.0 << true;
        // The scale would change by only about 0.0004, which is too little to apply, so the call
        // reports no change and the signal stays silent.
        QTest::newRow("tiny step dropped") << 1.0 << 0.1 << 1.0 << false;
        // The step multiplies the scale and is not added to it: 1.2 × (1 - 60 / 240) = 0.9, where
        // adding would give 0.95. Unlike a pinch, the wheel does not spring back to 1.
        QTest::newRow("1.2 down to 0.9 stays below 1") << 1.2 << -60.0 << 0.9 << true;
    }
    void wheelStep()
    {
        QFETCH(qreal, start);
        QFETCH(qreal, delta);
        QFETCH(qreal, expected);
        QFETCH(bool, changes);
        ZoomController zoom;
        if (start > 1) {
            zoomTo(zoom, start, 5, 5); // a pinch keeps its scale and the offset above 1
        } else if (start < 1) {
            zoom.applyWheelZoom(240 * (start - 1)); // the wheel stays below 1
        }
        QCOMPARE(zoom.scale(), start);
        QSignalSpy changed(&zoom, &ZoomController::changed);
        QCOMPARE(zoom.applyWheelZoom(delta), changes);
        QVERIFY2(qAbs(zoom.scale() - expected) < 1e-9, qPrintable(QString::number(zoom.scale())));
        QCOMPARE(changed.size(), changes ? 1 : 0);
        if (changes) {
            QCOMPARE(zoom.lastScale(), zoom.scale());
            QCOMPARE(zoom.motion(), ZoomController::WheelSpring);
        }
        // In the row from 1.2 to 0.9 an offset of 5 was set before, so this shows the wheel
        // clearing it on the way down.
        if (zoom.scale() <= 1) {
            QCOMPARE(zoom.offsetX(), 0.0);
            QCOMPARE(zoom.lastOffsetX(), 0.0);
        }
    }

    void wheelEvents_data()
    {
        QTest::addColumn<qreal>("pixelDelta");
        QTest::addColumn<qreal>("angleDelta");
        QTest::addColumn<qreal>("delta");
        QTest::addColumn<bool>("used");
        QTest::newRow("mouse notch up") << 0.0 << 120.0 << 10.0 << true;
        QTest::newRow("mouse notch down") << 0.0 << -120.0 << -10.0 << true;
        // With both deltas present the pixel value is taken as it is; the angle counts only
        // without pixels, at 120 units for 10 points.
        QTest::newRow("trackpad pixels win") << 24.0 << 120.0 << 24.0 << true;
        QTest::newRow("tiny trackpad delta passes on") << 0.1 << 0.0 << 0.1 << false;
        QTest::newRow("horizontal only passes on") << 0.0 << 0.0 << 0.0 << false;
        QTest::newRow("fine wheel, 1/120 notch, passes on") << 0.0 << 1.0 << 10.0 / 120 << false;
    }
    void wheelEvents()
    {
        QFETCH(qreal, pixelDelta);
        QFETCH(qreal, angleDelta);
        QFETCH(qreal, delta);
        QFETCH(bool, used);
        // Both sides are raised by 1 because qFuzzyCompare is of no use when a value is 0, as in
        // the horizontal row.
        QVERIFY(qFuzzyCompare(1 + ZoomController::wheelDelta(pixelDelta, angleDelta), 1 + delta));
        ZoomController zoom;
        QCOMPARE(zoom.wheel(pixelDelta, angleDelta), used);
        QCOMPARE(zoom.scale() != 1.0, used);
    }

    void wheelAtBoundStillConsumesTheEvent()
    {
        ZoomController zoom;
        zoomTo(zoom, 4);
        QSignalSpy changed(&zoom, &ZoomController::changed);
        // The wheel answers true although nothing changes, while applyWheelZoom answers false at
        // the same bound. Its result tells whether the event is used up, not whether the scale
        // moved.
        QVERIFY(zoom.wheel(0, 120));
        QCOMPARE(changed.size(), 0);
    }
};

SORVEX_TEST_MAIN(ZoomControllerTest)
#include "tst_zoomcontroller.moc"
