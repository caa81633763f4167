/*
 * Checks how long toasts and charge notices stay up, what replaces them and what they read, then
 * clicks a toast in a real QML scene. The timing tests each build their own center under a manual
 * clock, so lifetimes are stepped to the millisecond instead of waited for. toastClicks uses the
 * shared ToastCenter instead, because that is the one whose toast the scene's ToastHost puts up,
 * and it has to clear that center again before the next row.
 */
#include "ManualClock.h"
#include "QmlHarness.h"
#include "RoadRun.h"
#include "TestMain.h"

#include "Core/Design/ChargeNoticeCenter.h"
#include "Core/Design/ToastCenter.h"

#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using Toast = ToastCenter::Toast;
using Notice = ChargeNoticeCenter::Notice;

namespace {
// A window with a sheet that covers its top, the button that a click on
// the toast's place reaches without the sheet, and the toast's host.
const QByteArray overlayScene = R"(
import QtQuick
import QtQuick.Controls.Basic
import Sorvex

ApplicationWindow {
    width: 520
    height: 420
    visible: true
    color: Brand.windowBackground
    property int beneathClicks: 0
    Button {
        objectName: "beneath"
        width: parent.width
        height: 80
        onClicked: beneathClicks += 1
    }
    NRSheet {
        objectName: "sheet"
        title: "发布到广场"
        closeOnOutsideClick: true
        Item {}
    }
    ToastHost { objectName: "toastHost" }
}
)";

// The item `from` or below it of the QML type `typeName` whose `property` is `value`.
QQuickItem* itemWhere(QQuickItem* from, const char* typeName, const char* property, const QVariant& value)
{
    // Depth first, an item before its children, so the first match in that order wins. `inherits`
    // compares C++ class names and accepts subclasses, which is why callers pass "QQuickText"
    // rather than the QML name. `from` must not be null.
    if (from->inherits(typeName) && from->property(property) == value)
        return from;
    for (QQuickItem* child : from->childItems()) {
        if (QQuickItem* found = itemWhere(child, typeName, property, value))
            return found;
    }
    return nullptr;
}

// The card of the toast that reads `text`: the message's row's parent.
QQuickItem* toastCard(QQuickWindow* window, const QString& text)
{
    // Relies on ToastHost nesting the text exactly two levels below the card; another wrapper
    // there would make this return the wrong item. The text must also be unique in the window,
    // since the first match is taken. A missing text or row gives null.
    QQuickItem* message = itemWhere(window->contentItem(), "QQuickText", "text", text);
    return message && message->parentItem() ? message->parentItem()->parentItem() : nullptr;
}
} // namespace

class OverlayCentersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toastLifetime_data()
    {
        QTest::addColumn<bool>("isError");
        QTest::addColumn<QVariant>("duration");
        QTest::addColumn<qint64>("lifetimeMs");
        // An invalid QVariant stands for no duration given, and then the error flag picks 4500 or
        // 2200 ms. A given number is in seconds and wins over the flag: 3.5 becomes 3500 ms even
        // for an error.
        QTest::newRow("default") << false << QVariant() << qint64(2200);
        QTest::newRow("error default") << true << QVariant() << qint64(4500);
        QTest::newRow("error 3.5 s") << true << QVariant(3.5) << qint64(3500);
        QTest::newRow("non-error 6 s") << false << QVariant(6.0) << qint64(6000);
        QTest::newRow("not a number means default") << false << QVariant(QStringLiteral("x")) << qint64(2200);
    }
    void toastLifetime()
    {
        QFETCH(bool, isError);
        QFETCH(QVariant, duration);
        QFETCH(qint64, lifetimeMs);
        ScopedManualClock manual;
        ToastCenter center(nullptr);
        center.show(QStringLiteral("已保存"), isError, duration);
        QCOMPARE(center.current(), std::optional(Toast { QStringLiteral("已保存"), isError }));
        // Pins the exact end: a 3500 ms toast is still up at 3499 and gone at 3500.
        manual.clock.advance(lifetimeMs - 1);
        QVERIFY(center.active());
        manual.clock.advance(1);
        QVERIFY(!center.active());
    }

    void zeroDurationClearsOnTheTimerNotInsideShow()
    {
        ScopedManualClock manual;
        ToastCenter center(nullptr);
        center.show(QStringLiteral("a"), false, 0.0);
        QVERIFY(center.active());
        // Advancing by nothing still fires timers that are already due, so the toast outlives the
        // call to show but not the next turn of the clock.
        manual.clock.advance(0);
        QVERIFY(!center.active());
    }

    void newerToastReplacesAndOlderTimerIsVoid()
    {
        ScopedManualClock manual;
        ToastCenter center(nullptr);
        QSignalSpy changes(&center, &ToastCenter::currentChanged);
        center.show(QStringLiteral("A"));
        manual.clock.advance(1000);
        center.show(QStringLiteral("B"));
        QCOMPARE(center.text(), QStringLiteral("B"));
        QCOMPARE(changes.count(), 2);
        // B was shown at 1000 and ends at 3200. This step reaches 2200, where A would have ended;
        // the next two reach 3199 and 3200.
        manual.clock.advance(1200); // A's timer wakes at 2200
        QCOMPARE(center.text(), QStringLiteral("B"));
        manual.clock.advance(999);
        QVERIFY(center.active());
        manual.clock.advance(1); // 2.2 s after B
        QVERIFY(!center.active());
        // One change for A, one for B and one for the expiry; A's void timer adds none.
        QCOMPARE(changes.count(), 3);
    }

    void equalToastNotifiesNothingButRestartsLifetime()
    {
        ScopedManualClock manual;
        ToastCenter center(nullptr);
        QSignalSpy changes(&center, &ToastCenter::currentChanged);
        center.show(QStringLiteral("A"));
        manual.clock.advance(2000);
        center.show(QStringLiteral("A"));
        QCOMPARE(changes.count(), 1);
        // Shown again at 2000, the toast now ends at 4200. This step runs to 4199 and so passes
        // 2200, where the first lifetime would have ended.
        manual.clock.advance(2199);
        QVERIFY(center.active());
        manual.clock.advance(1);
        QVERIFY(!center.active());
    }

    void dismissVoidsTimers()
    {
        ScopedManualClock manual;
        ToastCenter center(nullptr);
        QSignalSpy changes(&center, &ToastCenter::currentChanged);
        center.dismiss(); // empty slot: nothing visible changes
        QCOMPARE(changes.count(), 0);

        // show, dismiss, show: the first timer (4.5 s) wakes while the second
        // toast is up and must leave it alone.
        center.show(QStringLiteral("first"), true);
        manual.clock.advance(100);
        center.dismiss();
        QVERIFY(!center.active());
        center.show(QStringLiteral("second"), false, 6.0);
        // Reaches 4500, the end of the first toast's lifetime. The second was shown at 100 for 6
        // s, so it ends at 6100, which the last two steps approach as 6099 and 6100.
        manual.clock.advance(4400);
        QCOMPARE(center.text(), QStringLiteral("second"));
        manual.clock.advance(1599);
        QVERIFY(center.active());
        manual.clock.advance(1);
        QVERIFY(!center.active());
    }

    void chargeNoticeSubline_data()
    {
        QTest::addColumn<QString>("subline");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QVariant>("balance");
        QTest::addColumn<QString>("expected");
        // The separator appears only when both parts are there. An invalid QVariant means no
        // balance is known, and a demo notice leaves the balance out even when one is set.
        QTest::newRow("subline and balance")
            << "消耗 20 积分" << false << QVariant(qint64(1200)) << QStringLiteral("消耗 20 积分 · 余额 1200");
        QTest::newRow("balance only") << "" << false << QVariant(qint64(1200)) << QStringLiteral("余额 1200");
        QTest::newRow("negative, no grouping")
            << "" << false << QVariant(qint64(-12000)) << QStringLiteral("余额 -12000");
        QTest::newRow("demo leaves out balance") << "演示" << true << QVariant(qint64(1200)) << QStringLiteral("演示");
        QTest::newRow("no credits") << "x" << false << QVariant() << QStringLiteral("x");
        QTest::newRow("nothing") << "" << false << QVariant() << QString();
    }
    void chargeNoticeSubline()
    {
        QFETCH(QString, subline);
        QFETCH(bool, demo);
        QFETCH(QVariant, balance);
        QFETCH(QString, expected);
        ScopedManualClock manual;
        ChargeNoticeCenter center(nullptr);
        center.setBalanceValue(balance);
        center.show(Notice { QStringLiteral("已扣费"), QStringLiteral("-20 积分"), subline, demo }, 2.2);
        QCOMPARE(center.sublineText(), expected);
        QCOMPARE(center.accessibleLabel(),
            QStringLiteral("已扣费，-20 积分，") + expected); // an empty third line still ends with "，"
    }

    void chargeNoticeBalanceLineIsLive()
    {
        ScopedManualClock manual;
        ChargeNoticeCenter center(nullptr);
        center.setBalance(1200);
        center.show(Notice { QStringLiteral("T"), QStringLiteral("H"), QStringLiteral("S"), false }, 2.2);
        // Attached after show, so that it counts just the change made by the new balance. The
        // notice is not shown again: its line follows the center's balance while it is up.
        QSignalSpy lines(&center, &ChargeNoticeCenter::sublineTextChanged);
        center.setBalance(1180);
        QCOMPARE(center.sublineText(), QStringLiteral("S · 余额 1180"));
        QCOMPARE(lines.count(), 1);
        center.setBalance(std::nullopt);
        QCOMPARE(center.sublineText(), QStringLiteral("S"));
    }

    void chargeNoticeTokenRule()
    {
        ScopedManualClock manual;
        ChargeNoticeCenter center(nullptr);
        QSignalSpy changes(&center, &ChargeNoticeCenter::currentChanged);
        const Notice a { QStringLiteral("A"), QStringLiteral("a"), {}, false };
        const Notice b { QStringLiteral("B"), QStringLiteral("b"), {}, true };
        center.show(a, 2.2);
        manual.clock.advance(1000);
        center.show(b, 2.2);
        QCOMPARE(center.current(), std::optional(b));
        // Reaches 2200, where a would have ended; b, shown at 1000, ends at 3200 with the next
        // step.
        manual.clock.advance(1200); // A's timer: void
        QCOMPARE(center.current(), std::optional(b));
        manual.clock.advance(1000);
        QVERIFY(!center.active());
        QCOMPARE(changes.count(), 3);

        // An equal notice changes nothing visible and restarts its lifetime.
        center.show(a, 2.2);
        manual.clock.advance(2000);
        center.show(a, 2.2);
        // The earlier three changes plus one for showing a again; the equal notice at 2000 adds
        // none. Its lifetime now ends 2200 ms after that second show, so the following step passes
        // the first one's end.
        QCOMPARE(changes.count(), 4);
        manual.clock.advance(2199);
        QVERIFY(center.active());
        manual.clock.advance(1);
        QVERIFY(!center.active());
    }

    // Only an error toast takes a click: it is dismissed, even over a sheet,
    // which stays open; a click on any other toast reaches what lies beneath.
    void toastClicks_data()
    {
        QTest::addColumn<bool>("isError");
        QTest::addColumn<bool>("sheetOpen");
        QTest::newRow("error toast over a sheet") << true << true;
        QTest::newRow("error toast") << true << false;
        QTest::newRow("other toast") << false << false;
    }
    void toastClicks()
    {
        QFETCH(bool, isError);
        QFETCH(bool, sheetOpen);
        ScopedManualClock manual;
        QmlHarness harness(QStringLiteral("light"));
        QVERIFY2(harness.loadData(overlayScene), qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        QObject* sheet = harness.find(QStringLiteral("sheet"));
        if (sheetOpen) {
            QMetaObject::invokeMethod(sheet, "open");
            QTRY_VERIFY(sheet->property("opened").toBool());
        }
        // Ten minutes on a manual clock that this test never advances, so only the click can take
        // the toast away before the checks.
        ToastCenter::shared().show(QStringLiteral("发布失败"), isError, 600);
        QObject* host = harness.find(QStringLiteral("toastHost"));
        QTRY_VERIFY(host->property("up").toBool());
        QVERIFY(RoadShots::settle(window));
        QQuickItem* card = toastCard(window, QStringLiteral("发布失败"));
        QVERIFY(card);
        // The middle of the card lies over the button, which spans the window's width and its top
        // 80 points, so a click that the toast lets through is counted there.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
            card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
        QCoreApplication::processEvents();
        QCOMPARE(ToastCenter::shared().active(), !isError);
        // Only the plain toast without a sheet passes the click on: an error toast takes it, and
        // an open sheet would cover the button.
        QCOMPARE(window->property("beneathClicks").toInt(), !isError && !sheetOpen ? 1 : 0);
        // The sheet closes on outside clicks, so this also shows that a click on the toast does
        // not count as one.
        QCOMPARE(sheet->property("visible").toBool(), sheetOpen);
        // The shared center outlives this row, and a toast that is not an error is still up here.
        ToastCenter::shared().dismiss();
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

SORVEX_TEST_MAIN(OverlayCentersTest)
#include "tst_overlaycenters.moc"
