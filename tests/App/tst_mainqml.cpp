#include "QmlHarness.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "App/SorvexApplication.h"
#include "Core/Design/Brand.h"
#include "Core/Design/ChargeNoticeCenter.h"
#include "Core/Design/RechargeCenter.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Platform/Preferences.h"
#include "Core/State/GuestSessionArchive.h"
#include "Features/Create/CreatePageController.h"

#include <QPointer>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

// Loads the main window offscreen and walks it through its screens, the
// shortcuts, the sheets and the notice; any QML warning fails the test.
class MainQmlTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture { ServiceFixture::WithPreferences };
    FakeService& service = fixture.service;

    template<typename T = QObject> static T* find(QQuickWindow* window, const char* name)
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }

    /// The shortcut text that the menu item titled `title` shows.
    // Makes the items of every menu of the bar, as opening each would.
    static void makeMenuItems(QQuickWindow* window)
    {
        // Making a menu's items can make another menu (a submenu): until none is left.
        for (bool madeOne = true; madeOne;) {
            madeOne = false;
            for (QObject* object : window->findChildren<QObject*>()) {
                const bool lazyMenu = object->property("entries").isValid() && object->property("made").isValid();
                if (lazyMenu && !object->property("made").toBool()) {
                    QMetaObject::invokeMethod(object, "make");
                    madeOne = true;
                }
            }
        }
    }

    static QString menuKeys(QQuickWindow* window, const QString& title)
    {
        for (QObject* object : window->findChildren<QObject*>()) {
            if (object->property("text").toString() == title && object->property("keys").isValid())
                return object->property("keys").toString();
        }
        return QStringLiteral("(no menu item)");
    }

    static void press(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(window, key, modifiers);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase() { fixture.begin(); }
    void cleanupTestCase() { fixture.end(); }

    void walkThrough_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void walkThrough()
    {
        QFETCH(QString, appearance);
        // No toast or notice left up by an earlier row.
        ToastCenter::shared().dismiss();
        QTRY_VERIFY(!ChargeNoticeCenter::shared().active());
        service.reset();
        service.route("GET", "/api/auth/me", FakeReply::fail(401, "未登录"));
        fixture.prefs().setValue(PreferenceKey::appearance, appearance);
        fixture.prefs().remove(GuestSessionArchive::migrationAskedKey);
        QmlHarness harness;
        {
            SorvexApplication& app = harness.makeApp();
            AppState* state = app.appState();
            QCOMPARE(Brand::shared().appearance(), appearance);

            harness.setInteractive(true); // it uses the shortcuts
            // What the sign-in screen shows as it is made, before any frame:
            // the frame drawn next must already show its form.
            qreal signInOpacityAtChange = -1;
            bool formShownAtChange = false;
            QObject watch; // goes before what it writes
            QObject::connect(app.root(), &RootController::screenChanged, &watch, [&] {
                QQuickWindow* shown = harness.window();
                if (!shown || app.root()->screen() != RootController::Screen::SignIn)
                    return;
                signInOpacityAtChange = find(shown, "signInSlot")->property("opacity").toReal();
                auto* field = find<QQuickItem>(shown, "usernameField");
                formShownAtChange = field && field->isVisible() && field->isEnabled();
            });
            QVERIFY2(harness.load(QUrl(QStringLiteral("qrc:/Sorvex/App/Main.qml"))), qPrintable(harness.error()));
            QQuickWindow* window = harness.window();
            QVERIFY(window);
            QCOMPARE(window->minimumWidth(), 1180);
            window->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(window, SORVEX_TEST_WAIT_MS));

            // Splash, then the sign-in screen. The menu bar waits until that
            // screen has come in whole (or the splash has lasted a second).
            QTRY_COMPARE(app.root()->screen(), RootController::Screen::SignIn);
            QObject* signInSlot = find(window, "signInSlot");
            QVERIFY(signInSlot);
            // It comes in a frame into its fade, its form already taking typing.
            QVERIFY2(signInOpacityAtChange > 0 && signInOpacityAtChange < 0.05,
                qPrintable(QStringLiteral("sign-in screen made at opacity %1").arg(signInOpacityAtChange)));
            QVERIFY(formShownAtChange);
            QVERIFY2(!find(window, "menuBar") || window->property("menuBarDue").toBool()
                    || signInSlot->property("opacity").toReal() == 1,
                qPrintable(QStringLiteral("menu bar made with the sign-in screen at opacity %1")
                               .arg(signInSlot->property("opacity").toReal())));
            QTRY_VERIFY(find(window, "submitButton"));
            QTRY_VERIFY(!find(window, "splashSlot")->property("visible").toBool());

            // What the first screen does not need comes once it is in: the menu
            // bar, whose items name their actions' shortcuts, and the overlays.
            // The sheets and the signed-in content wait until they are shown.
            QTRY_VERIFY(find(window, "menuBar"));
            // A menu's items come when it first opens.
            QCOMPARE(menuKeys(window, QStringLiteral("新建生成")), QStringLiteral("(no menu item)"));
            QObject* fileMenu = nullptr;
            for (QObject* object : window->findChildren<QObject*>()) {
                if (object->property("title").toString() == QStringLiteral("文件")
                    && object->property("made").isValid())
                    fileMenu = object;
            }
            QVERIFY(fileMenu);
            QMetaObject::invokeMethod(fileMenu, "open");
            QTRY_VERIFY(fileMenu->property("opened").toBool());
            QCOMPARE(menuKeys(window, QStringLiteral("新建生成")), QStringLiteral("Ctrl+N"));
            QVERIFY(fileMenu->property("height").toReal() > 20);
            QMetaObject::invokeMethod(fileMenu, "close");
            QTRY_VERIFY(!fileMenu->property("visible").toBool());
            makeMenuItems(window);
            // The appearance menu checks the current appearance.
            int appearanceItems = 0;
            for (QObject* object : window->findChildren<QObject*>()) {
                if (object->property("checkable").toBool() && object->property("keys").isValid()) {
                    const QString text = object->property("text").toString();
                    QCOMPARE(object->property("checked").toBool(), text == (appearance == "light" ? "浅色" : "深色"));
                    ++appearanceItems;
                }
            }
            QCOMPARE(appearanceItems, 3);
            QCOMPARE(menuKeys(window, QStringLiteral("新建生成")), QStringLiteral("Ctrl+N"));
            QCOMPARE(menuKeys(window, QStringLiteral("粘贴图片为参考图")), QStringLiteral("Ctrl+Alt+V"));
            QCOMPARE(menuKeys(window, QStringLiteral("刷新当前页")), QStringLiteral("Ctrl+R"));
            QCOMPARE(menuKeys(window, QStringLiteral("我的")), QStringLiteral("Ctrl+5"));
            QCOMPARE(menuKeys(window, QStringLiteral("设置…")), QStringLiteral("Ctrl+,"));
            QCOMPARE(menuKeys(window, QStringLiteral("退出 Sorvex")), QStringLiteral("Ctrl+Q"));
            // The overlays come with their first toast or notice, and show it.
            QVERIFY(!find(window, "toastHost"));
            QVERIFY(!find(window, "chargeNoticeHost"));
            ToastCenter::shared().show(QStringLiteral("第一条提示"));
            QTRY_VERIFY(find(window, "toastHost"));
            QTRY_VERIFY(find(window, "toastHost")->property("up").toBool());
            QCOMPARE(find(window, "toastHost")->property("shownText").toString(), QStringLiteral("第一条提示"));
            ToastCenter::shared().dismiss();
            QTRY_VERIFY(!find(window, "toastHost")->property("up").toBool());
            ChargeNoticeCenter::shared().show(
                QStringLiteral("已扣除"), QStringLiteral("10 积分"), QString(), false, 0.5);
            QTRY_VERIFY(find(window, "chargeNoticeHost"));
            QTRY_VERIFY(find(window, "chargeNoticeHost")->property("up").toBool());
            QCOMPARE(find(window, "chargeNoticeHost")->property("shownHeadline").toString(), QStringLiteral("10 积分"));
            QTRY_VERIFY(!find(window, "chargeNoticeHost")->property("up").toBool());
            QVERIFY(!find(window, "resetPasswordSheet"));
            QVERIFY(!find(window, "rechargeSheet"));
            QVERIFY(!find(window, "guestSessionNotice"));
            QVERIFY(!find(window, "pages"));

            // Signed out, the section shortcuts do nothing.
            press(window, Qt::Key_4);
            press(window, Qt::Key_N);
            QCOMPARE(state->section(), AppSection::Home);

            // The password-reset sheet opens and closes.
            QMetaObject::invokeMethod(find(window, "forgotPasswordButton"), "clicked");
            auto* sheet = find(window, "resetPasswordSheet");
            QVERIFY(sheet);
            QTRY_VERIFY(sheet->property("opened").toBool());
            QVERIFY(find(window, "sendResetCodeButton"));
            find(window, "emailField")->setProperty("text", QStringLiteral("a@b.example"));
            press(window, Qt::Key_Escape, Qt::NoModifier);
            QTRY_VERIFY(!sheet->property("visible").toBool());
            // Opened again, it shows a fresh form.
            QMetaObject::invokeMethod(find(window, "forgotPasswordButton"), "clicked");
            QTRY_VERIFY(sheet->property("opened").toBool());
            QTRY_COMPARE(find(window, "emailField")->property("text").toString(), QString());
            QMetaObject::invokeMethod(sheet, "close");
            QTRY_VERIFY(!sheet->property("visible").toBool());

            // The notice about local conversations, closed by its button.
            state->setGuestSessionNotice(2);
            auto* notice = find(window, "guestSessionNotice");
            QTRY_VERIFY(notice->property("opened").toBool());
            QMetaObject::invokeMethod(notice, "close");
            QTRY_COMPARE(state->guestSessionNotice(), 0);
            QVERIFY(GuestSessionArchive::migrationAsked());

            // Demo mode: the split view, and the shortcuts work.
            state->enterDemoMode();
            QTRY_VERIFY(find(window, "sectionList"));
            // The toolbar's help names the shortcuts too.
            QCOMPARE(
                find(window, "refreshButton")->property("help").toString(), QStringLiteral("刷新当前页（Ctrl+R）"));
            QCOMPARE(
                find(window, "newGenerationButton")->property("help").toString(), QStringLiteral("新建生成（Ctrl+N）"));
            press(window, Qt::Key_3);
            QCOMPARE(state->section(), AppSection::Copilot);
            press(window, Qt::Key_4);
            QCOMPARE(state->section(), AppSection::Gallery);
            press(window, Qt::Key_5);
            QCOMPARE(state->section(), AppSection::Profile);

            // The recharge sheet opens over any page; Escape closes it.
            RechargeCenter::shared().open();
            QTRY_VERIFY(find(window, "rechargeSheet")->property("opened").toBool());
            press(window, Qt::Key_Escape, Qt::NoModifier);
            QTRY_VERIFY(!RechargeCenter::shared().isOpen());
            // Kept once made: opened again, it is the same sheet.
            {
                const QPointer<QObject> recharge = find(window, "rechargeSheet");
                RechargeCenter::shared().open();
                QTRY_VERIFY(recharge && recharge->property("opened").toBool());
                QCOMPARE(find(window, "rechargeSheet"), recharge.data());
                RechargeCenter::shared().close();
                QTRY_VERIFY(!recharge->property("visible").toBool());
            }
            // No image page before the create section is first shown.
            QVERIFY(!window->findChild<CreatePageController*>());

            // New generation from another section ends in the prompt field.
            press(window, Qt::Key_N);
            QCOMPARE(state->section(), AppSection::Create);
            QTRY_VERIFY(find(window, "promptField"));
            QTRY_VERIFY(find<QQuickItem>(window, "promptField")->hasActiveFocus());
            QVERIFY(!app.commands()->promptFocusPending());

            // The film strip starts at its first tile, though the page was
            // made before its loader gave it a size.
            QObject* strip = find(window, "filmStripList");
            QVERIFY(strip);
            QTRY_VERIFY(strip->property("count").toInt() > 0);
            QCOMPARE(strip->property("contentX").toReal(), -strip->property("leftMargin").toReal());

            // The hub keeps the image page across tab switches.
            const QPointer<CreatePageController> imagePage = window->findChild<CreatePageController*>();
            QVERIFY(imagePage);
            state->setCreateTab(CreateTab::Works);
            QTRY_VERIFY(!find<QQuickItem>(window, "promptField")->isVisible());
            state->setCreateTab(CreateTab::Image);
            QTRY_VERIFY(find<QQuickItem>(window, "promptField")->isVisible());
            QCOMPARE(window->findChildren<CreatePageController*>().size(), 1);
            QCOMPARE(window->findChild<CreatePageController*>(), imagePage.data());

            press(window, Qt::Key_1);
            QCOMPARE(state->section(), AppSection::Home);
            press(window, Qt::Key_R);
            QTRY_COMPARE(ToastCenter::shared().text(), QStringLiteral("已刷新创作数据"));

            // The settings window is made when first opened (here by its
            // shortcut), with the application state alone.
            QVERIFY(!window->property("settingsWindow").value<QObject*>());
            press(window, Qt::Key_Comma);
            auto* settings = qvariant_cast<QQuickWindow*>(window->property("settingsWindow"));
            QVERIFY(settings && settings->isVisible());
            QCOMPARE(settings->minimumWidth(), 520);
            QCOMPARE(settings->property("appState").value<AppState*>(), state);
            // Made once: opened again, it is the same window.
            settings->hide();
            QMetaObject::invokeMethod(window, "openSettings");
            QCOMPARE(qvariant_cast<QQuickWindow*>(window->property("settingsWindow")), settings);
            QVERIFY(settings->isVisible());

            // The other appearance re-colours everything without complaint.
            QVERIFY(harness.switchAppearance());
            QCOMPARE(
                state->appearance(), appearance == QLatin1String("dark") ? AppAppearance::Light : AppAppearance::Dark);

            // Signing out returns to the sign-in screen.
            state->startLogout();
            QTRY_VERIFY(find(window, "submitButton"));
            QTRY_VERIFY(!find(window, "sectionList"));
            // Only the start-up's question went out, and the own-model card
            // of the settings window, which asks the service in demo mode too.
            QCOMPARE(service.requests().size() - service.count("GET", "/api/copilot/byok"), 1);
            delete settings;
            harness.unload();
        }
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // The sign-in screen makes its phone form, its register-only field and its
    // demo entry only when first shown, and keeps them, with what was typed,
    // when the user switches back and forth.
    void signInFormsMadeWhenShown()
    {
        service.reset();
        service.route("GET", "/api/auth/me", FakeReply::fail(401, "未登录"));
        QmlHarness harness;
        {
            SorvexApplication& app = harness.makeApp();
            harness.setInteractive(true); // it types
            QVERIFY2(harness.load(QUrl(QStringLiteral("qrc:/Sorvex/App/Main.qml"))), qPrintable(harness.error()));
            QQuickWindow* window = harness.window();
            QVERIFY(window);
            window->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(window, SORVEX_TEST_WAIT_MS));
            QTRY_COMPARE(app.root()->screen(), RootController::Screen::SignIn);
            QTRY_VERIFY(find(window, "submitButton"));
            // Once faded in, so that what is shown is visible.
            QTRY_COMPARE(find(window, "signInSlot")->property("opacity").toReal(), 1.0);
            QObject* submit = find(window, "submitButton");
            QCOMPARE(submit->property("text").toString(), QStringLiteral("登录"));
            for (const char* name : { "phoneField", "codeField", "sendCodeButton", "inviteField", "demoEntryButton" })
                QVERIFY2(!find(window, name), name);

            const auto pick = [window](const char* picker, int index) {
                QVERIFY(QMetaObject::invokeMethod(find(window, picker), "picked", Q_ARG(int, index)));
            };

            // The phone method: its form comes, and takes typing.
            pick("methodPicker", 1);
            const QPointer<QQuickItem> phone = find<QQuickItem>(window, "phoneField");
            QVERIFY(phone && phone->isVisible());
            QVERIFY(!find<QQuickItem>(window, "usernameField")->isVisible());
            QCOMPARE(submit->property("text").toString(), QStringLiteral("验证码登录"));
            // Laid out in the card like the other fields, above the submit button.
            QTRY_COMPARE(phone->width(), find<QQuickItem>(window, "usernameField")->width());
            auto* submitItem = qobject_cast<QQuickItem*>(submit);
            const auto bottomOf = [](QQuickItem* item) { return item->mapToScene(QPointF(0, item->height())).y(); };
            auto* codeField = find<QQuickItem>(window, "codeField");
            QVERIFY(codeField && codeField->height() > 0);
            QTRY_VERIFY(bottomOf(codeField) <= submitItem->mapToScene(QPointF(0, 0)).y());
            phone->forceActiveFocus();
            for (const char digit : QByteArrayLiteral("13800000000"))
                QTest::keyClick(window, digit);
            QCOMPARE(phone->property("text").toString(), QStringLiteral("13800000000"));
            QTRY_VERIFY(find(window, "sendCodeButton")->property("enabled").toBool());

            // Back to the password method: the phone form hides but stays, and
            // comes back as it was.
            pick("methodPicker", 0);
            QVERIFY(phone && !phone->isVisible());
            QVERIFY(find<QQuickItem>(window, "usernameField")->isVisible());
            pick("methodPicker", 1);
            QCOMPARE(find<QQuickItem>(window, "phoneField"), phone.data());
            QVERIFY(phone->isVisible());
            QCOMPARE(phone->property("text").toString(), QStringLiteral("13800000000"));
            pick("methodPicker", 0);

            // Register mode: the invite field comes, and goes with login mode.
            QVERIFY(!find(window, "inviteField"));
            pick("modePicker", 1);
            const QPointer<QQuickItem> invite = find<QQuickItem>(window, "inviteField");
            QVERIFY(invite && invite->isVisible());
            QCOMPARE(submit->property("text").toString(), QStringLiteral("注册并登录"));
            QVERIFY(!find<QQuickItem>(window, "forgotPasswordButton")->isVisible());
            pick("modePicker", 0);
            QVERIFY(invite && !invite->isVisible());
            QVERIFY(find<QQuickItem>(window, "forgotPasswordButton")->isVisible());

            // Five taps on the version text reveal the demo entry.
            auto* version = find<QQuickItem>(window, "versionText");
            QVERIFY(version);
            const QPoint at = version->mapToScene(QPointF(version->width() / 2, version->height() / 2)).toPoint();
            for (int tap = 0; tap < 5; ++tap)
                QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
            QTRY_VERIFY(find(window, "demoEntryButton"));
            QVERIFY(find<QQuickItem>(window, "demoEntryButton")->isVisible());
            harness.unload();
        }
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

SORVEX_TEST_MAIN(MainQmlTest)
#include "tst_mainqml.moc"
