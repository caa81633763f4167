/*
 * Loads one QML window holding three sheets and drives them through opening, focus, Escape and
 * resizing. The engine and window are made once in initTestCase and shared by the tests, so each
 * test leaves its sheet closed and the window back at 900 by 700. QML warnings are collected from
 * before the scene is created until after it is destroyed, and a single one fails cleanupTestCase.
 */
#include "QmlWarnings.h"
#include "TestMain.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {
// Each Form adds one to `made` when it completes, so building the content again is visible as a
// higher count. The read-only area and the hidden field stand before firstField on purpose: a
// sheet that merely focused its first input would land on one of them.
const QByteArray scene = R"(
import QtQuick
import QtQuick.Controls.Basic
import Sorvex

ApplicationWindow {
    id: window
    width: 900
    height: 700
    visible: true
    property int made: 0

    component Form: Column {
        Component.onCompleted: window.made += 1
        Text { text: "说明" }
        TextArea { objectName: "readOnlyNote"; text: "只读"; readOnly: true }
        TextField { objectName: "hiddenField"; visible: false }
        TextField { objectName: "firstField" }
        TextField { objectName: "secondField" }
    }

    NRSheet { objectName: "kept"; title: "保留"; buttonTitle: "完成"; Form {} }
    NRSheet { objectName: "fresh"; title: "每次新建"; closeButton: true; freshEachOpen: true; Form {} }
    NRSheet { objectName: "quiet"; title: "不取焦点"; focusFirstField: false; Form {} }
}
)";
} // namespace

// The one sheet frame: content made on first open (or on every open), the
// focus handed to the first field, Escape closing it, the size rule.
class NRSheetTest : public QObject
{
    Q_OBJECT
    QQmlEngine engine;
    // Declared after the engine, so it is destroyed before the engine its QML objects depend on.
    std::unique_ptr<QQuickWindow> window;

    QObject* sheet(const QString& name) const { return window->findChild<QObject*>(name); }
    int made() const { return window->property("made").toInt(); }
    QQuickItem* focused() const { return window->activeFocusItem(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The style has to be set before the first Controls import is loaded.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QmlWarnings::install();
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(scene, QUrl(QStringLiteral("qrc:/tests/SheetScene.qml")));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), SORVEX_TEST_WAIT_MS));
        // The tests judge by active focus and send keys, so the window has to be active first.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get(), SORVEX_TEST_WAIT_MS));
    }
    void cleanupTestCase()
    {
        // Destroyed before the messages are read, so that warnings raised during teardown count
        // too.
        window.reset();
        QVERIFY2(QmlWarnings::messages().isEmpty(), qPrintable(QmlWarnings::messages().join('\n')));
        QmlWarnings::uninstall();
    }

    void sheets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<QString>("focus"); // the field that gets the focus; empty: none
        QTest::newRow("kept") << "kept" << false << "firstField";
        QTest::newRow("fresh each open") << "fresh" << true << "firstField";
        QTest::newRow("no field focused") << "quiet" << false << "";
    }
    void sheets()
    {
        QFETCH(QString, name);
        QFETCH(bool, fresh);
        QFETCH(QString, focus);
        QObject* popup = sheet(name);
        QVERIFY(popup);
        QSignalSpy dismissed(popup, SIGNAL(dismissed()));

        // Nothing is made before the first opening.
        QVERIFY(popup->property("contentLoaded").value<QObject*>() == nullptr);
        // The counter is shared by the three sheets and keeps growing from row to row, so the
        // checks are relative to its value here.
        const int before = made();

        for (int opening = 1; opening <= 2; ++opening) {
            QMetaObject::invokeMethod(popup, "open");
            QTRY_VERIFY(popup->property("opened").toBool());
            // A kept sheet stays at before + 1 on both openings; a fresh one reaches before + 1,
            // then before + 2.
            QCOMPARE(made(), before + (fresh ? opening : 1));
            QVERIFY(popup->property("contentLoaded").value<QObject*>() != nullptr);
            if (focus.isEmpty()) {
                QVERIFY(focused());
                QVERIFY(focused()->objectName().isEmpty() || !focused()->objectName().endsWith("Field"));
            } else {
                QVERIFY(focused());
                QCOMPARE(focused()->objectName(), focus);
            }

            // Escape closes it, wherever the focus is.
            QTest::keyClick(window.get(), Qt::Key_Escape);
            QTRY_VERIFY(!popup->property("visible").toBool());
            QCOMPARE(dismissed.size(), opening);
            // After closing, a fresh sheet has dropped its content while a kept one still holds
            // it.
            QCOMPARE(popup->property("contentLoaded").value<QObject*>() == nullptr, fresh);
        }
    }

    // Between its minimum and ideal size, 40 points clear of the window's edges.
    void sizeRule_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::addColumn<QSize>("sheetSize");
        // The limits are 560 by 560 ideal and 480 by 380 minimum. A 580 by 590 window leaves 540
        // by 550, which lies between them; 500 by 400 leaves 460 by 360, which is raised to the
        // minimum; at 420 by 300 the window itself is the cap.
        QTest::newRow("room for the ideal size") << QSize(900, 700) << QSize(560, 560);
        QTest::newRow("between") << QSize(580, 590) << QSize(540, 550);
        QTest::newRow("down to the minimum") << QSize(500, 400) << QSize(480, 380);
        QTest::newRow("never wider than the window") << QSize(420, 300) << QSize(420, 300);
    }
    void sizeRule()
    {
        QFETCH(QSize, windowSize);
        QFETCH(QSize, sheetSize);
        window->resize(windowSize);
        QObject* popup = sheet(QStringLiteral("kept"));
        QTRY_COMPARE(QSizeF(popup->property("width").toReal(), popup->property("height").toReal()), QSizeF(sheetSize));
        window->resize(900, 700);
    }
};

SORVEX_TEST_MAIN(NRSheetTest)
#include "tst_nrsheet.moc"
