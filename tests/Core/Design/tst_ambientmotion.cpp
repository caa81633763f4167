#include "ManualClock.h"
#include "TestMain.h"

#include "Core/Design/AmbientMotion.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWindow>

#include <memory>

namespace {
constexpr int kIdleMs = 1000;

/// An event of `type` as a window would receive it.
std::unique_ptr<QEvent> eventOf(QEvent::Type type)
{
    const QPointF at(10, 10);
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
        return std::make_unique<QMouseEvent>(type, at, at, at,
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    case QEvent::Wheel:
        return std::make_unique<QWheelEvent>(
            at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    case QEvent::KeyPress:
        return std::make_unique<QKeyEvent>(type, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    default:
        return std::make_unique<QEvent>(type);
    }
}
} // namespace

// The decorative motion of the window comes to rest when nobody uses it and
// wakes on input, on a clock the test moves by hand.
class AmbientMotionTest : public QObject
{
    Q_OBJECT

    ManualClock clock;
    std::unique_ptr<AmbientMotion> motion;

    /// Motion running in an active application, with an idle period of kIdleMs.
    void start()
    {
        motion = std::make_unique<AmbientMotion>(nullptr, clock);
        motion->setIdleMs(kIdleMs);
        motion->setApplicationActive(true);
    }

private Q_SLOTS:
    void cleanup() { motion.reset(); }

    void restsAfterIdleAndWakesOnInput_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("wakes");
        QTest::newRow("mouse move") << int(QEvent::MouseMove) << true;
        QTest::newRow("mouse press") << int(QEvent::MouseButtonPress) << true;
        QTest::newRow("wheel") << int(QEvent::Wheel) << true;
        QTest::newRow("key press") << int(QEvent::KeyPress) << true;
        QTest::newRow("a repaint is no input") << int(QEvent::UpdateRequest) << false;
        QTest::newRow("an exposure is no input") << int(QEvent::Expose) << false;
    }
    void restsAfterIdleAndWakesOnInput()
    {
        QFETCH(int, type);
        QFETCH(bool, wakes);
        start();
        QVERIFY(motion->running());
        QSignalSpy changes(motion.get(), &AmbientMotion::runningChanged);
        clock.advance(kIdleMs - 1);
        QVERIFY(motion->running());
        clock.advance(1);
        QVERIFY(!motion->running());
        QCOMPARE(changes.size(), 1);
        // Nothing is left waiting while at rest.
        QCOMPARE(clock.pendingSleeps(), 0);

        QWindow window;
        const std::unique_ptr<QEvent> event = eventOf(QEvent::Type(type));
        QCoreApplication::sendEvent(&window, event.get());
        QCOMPARE(motion->running(), wakes);
        QCOMPARE(changes.size(), wakes ? 2 : 1);
        if (wakes) {
            // And it rests again a whole idle period later.
            clock.advance(kIdleMs);
            QVERIFY(!motion->running());
        }
    }

    void inputPostponesRest()
    {
        start();
        QWindow window;
        clock.advance(600);
        QMouseEvent move(
            QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &move);
        clock.advance(kIdleMs - 1);
        QVERIFY(motion->running());
        clock.advance(1);
        QVERIFY(!motion->running());
        // The same event sent to an object that is no window is not counted:
        // an input counts once, at its window.
        QObject other;
        QCoreApplication::sendEvent(&other, &move);
        QVERIFY(!motion->running());
    }

    void shorterIdlePeriodAppliesAtOnce()
    {
        start();
        clock.advance(600);
        motion->setIdleMs(500);
        QVERIFY(!motion->running());
        QCOMPARE(clock.pendingSleeps(), 0);
    }

    void timeBaseStandsStillWhileResting()
    {
        start();
        const double t0 = motion->seconds();
        clock.advance(500);
        QCOMPARE(motion->seconds(), t0 + 0.5);
        clock.advance(kIdleMs - 500);
        QVERIFY(!motion->running());
        QCOMPARE(motion->seconds(), t0 + 1.0);
        clock.advance(60000);
        QCOMPARE(motion->seconds(), t0 + 1.0);
        motion->wake();
        QVERIFY(motion->running());
        QCOMPARE(motion->seconds(), t0 + 1.0); // resumes where it stopped
        clock.advance(250);
        QCOMPARE(motion->seconds(), t0 + 1.25);
    }

    void restsWhileAnotherApplicationIsActive()
    {
        start();
        QSignalSpy changes(motion.get(), &AmbientMotion::runningChanged);
        motion->setApplicationActive(false);
        QVERIFY(!motion->running());
        QCOMPARE(clock.pendingSleeps(), 0);
        QWindow window;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&window, &key);
        QVERIFY(!motion->running());
        // Coming back wakes it, for a whole idle period.
        motion->setApplicationActive(true);
        QVERIFY(motion->running());
        QCOMPARE(changes.size(), 2);
        clock.advance(kIdleMs - 1);
        QVERIFY(motion->running());
        clock.advance(1);
        QVERIFY(!motion->running());
    }
};

SORVEX_TEST_MAIN(AmbientMotionTest)
#include "tst_ambientmotion.moc"
