#include "QmlHarness.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

// Every page loads offscreen in demo mode, in both appearances, is drawn,
// switches to the other appearance and is drawn again, all without a QML
// warning. A new page is one more row: the QML that places it in the window
// (`App` and its stores are at hand).
class PagesTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;

private Q_SLOTS:
    void init() { fixture.begin(); }
    void cleanup() { fixture.end(); }

    void pageLoadsWithoutWarnings_data()
    {
        QmlHarness::addPageColumns();
        // With the overlays it makes after the window's first frame.
        QmlHarness::addPageRows("root view",
            "RootView { anchors.fill: parent; "
            "Component.onCompleted: App.root.watchFirstFrame(Window.window) }");
        QmlHarness::addPageRows("splash", "SplashView { anchors.fill: parent }");
        QmlHarness::addPageRows("sign-in", "LoginView { anchors.fill: parent }");
        QmlHarness::addPageRows("password reset", "ResetPasswordView { Component.onCompleted: open() }");
        QmlHarness::addPageRows("create hub",
            "CreateHub { anchors.fill: parent; appState: App.appState; "
            "draft: App.createDraft; genStore: App.genStore; "
            "industryStore: App.industryStore; commands: App.commands }");
        QmlHarness::addPageRows("image page",
            "CreatePage { anchors.fill: parent; appState: App.appState; "
            "draft: App.createDraft; genStore: App.genStore; "
            "industryStore: App.industryStore }");
        QmlHarness::addPageRows("settings page", "StackView { anchors.fill: parent; initialItem: SettingsView {} }");
        QmlHarness::addPageRows("settings page, own-model card open",
            "StackView { anchors.fill: parent; initialItem: SettingsView { "
            "Component.onCompleted: modelCard.card.setEnableSwitch(true) } }");
        QmlHarness::addPageRows(
            "service status page", "StackView { anchors.fill: parent; initialItem: ServiceStatusView {} }");
        QmlHarness::addPageRows(
            "section placeholder", "SectionPlaceholder { anchors.fill: parent; title: \"阿澜\"; icon: \"sparkles\" }");
    }
    void pageLoadsWithoutWarnings()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, appearance);
        const QString problems = QmlHarness::smokePage(item, appearance);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
};

SORVEX_TEST_MAIN(PagesTest)
#include "tst_pages.moc"
