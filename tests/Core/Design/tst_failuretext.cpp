/*
 * Loads a small page with an empty failure text above a retry button, then sets the page's
 * `failure` property from C++ and polls the window's accessible names until they follow. The
 * bindings carry each value into the text's content and visibility.
 */
#include "AccessibleNames.h"
#include "QmlHarness.h"
#include "TestMain.h"

#include "Shared/APIError.h"

#include <QAccessible>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>

// A statically linked QML plugin has to be imported by name, or the page's NR types would not
// resolve.
Q_IMPORT_QML_PLUGIN(SorvexPlugin)

// A list page's load failure reaches screen readers, not only its
// "重新加载": the text arrives after the page is shown, and can change.
class FailureTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QAccessible::setActive(true); }

    void failureIsRead()
    {
        QmlHarness harness(QStringLiteral("light"));
        QObject* window = harness.loadPage("property string failure: \"\"\n"
                                           "Column {\n"
                                           "    width: 400\n"
                                           "    NRFailureText { width: parent.width; visible: text !== \"\"; "
                                           "text: failure }\n"
                                           "    NRRetryButton { title: \"重新加载\" }\n"
                                           "}");
        QVERIFY2(window, qPrintable(harness.error()));
        QVERIFY(harness.frame());
        // Seeing the button first proves the page is already exposed while `failure` is still
        // empty, so the texts below arrive late.
        QTRY_VERIFY(accessibleNames(harness.window()).contains(QStringLiteral("重新加载")));
        const QString unrecognised = QStringLiteral("服务返回了无法识别的数据（HTTP 200），请稍后重试");
        for (const QString& text : { APIError::networkFailureText, unrecognised }) {
            window->setProperty("failure", text);
            QTRY_VERIFY2(accessibleNames(harness.window()).contains(text),
                qPrintable(accessibleNames(harness.window()).join(u'\n')));
        }
        // The loop ended on the second text, so the first must be replaced, not kept beside it.
        QVERIFY(!accessibleNames(harness.window()).contains(APIError::networkFailureText));
        // Empty text also turns `visible` false.
        window->setProperty("failure", QString());
        QTRY_VERIFY(!accessibleNames(harness.window()).contains(unrecognised));
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

SORVEX_TEST_MAIN(FailureTextTest)
#include "tst_failuretext.moc"
