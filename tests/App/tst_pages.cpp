/*
 * Smoke-tests the application's QML pages through four data-driven tests that share one fake
 * service. The first test hands a QML snippet per row to the harness and checks the problem text
 * that comes back. The other three script the service's replies, start the application, load a
 * page, bring it to a named state, and draw it in both appearances. Routes are set before the
 * application starts, so that its first requests already get the row's answers. Problems found
 * after the page has settled are collected and checked at the end, once the page is unloaded and
 * held replies are released.
 */
#include "ImageFixtures.h"
#include "QmlHarness.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "App/SorvexApplication.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlExtensionPlugin>

// A statically linked QML plugin is not registered by linking alone. This import references its
// plugin class, so that the types named in the snippets below can be resolved at run time.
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
    // Qt Test runs this before every data row, so the picture's route is in place for each row and
    // does not depend on which rows ran earlier or were selected on the command line.
    void init()
    {
        fixture.begin();
        // The picture the media preview rows open: served, so the row does
        // not depend on whether a failed load is reported before it ends.
        QImage picture(8, 8, QImage::Format_RGB32);
        // A QImage built from a size and a format starts with undefined pixels, so it is filled
        // before it is encoded.
        picture.fill(Qt::darkCyan);
        // The path must stay the same as the one in the "image" media preview row further down,
        // which passes it to openMedia.
        fixture.service.route(
            "GET", "/r/1.png", FakeReply::text(200, ImageFixtures::encode(picture, "png"), "image/png"));
    }
    // Qt Test also calls this after a row that failed or returned early on a QVERIFY, so every
    // begin() is matched by an end().
    void cleanup() { fixture.end(); }

    // Builds the table for the plain smoke test. Each entry is a readable name and a QML snippet,
    // and nothing here is loaded yet: the snippet is text until the test function receives it. A
    // mistake in a snippet therefore shows up as a failure of its own row and not at build time.
    void pageLoadsWithoutWarnings_data()
    {
        // Columns have to exist before the first row is added. The test function fetches them as
        // "item" (QByteArray) and "appearance" (QString), and QFETCH needs both name and type to
        // match.
        QmlHarness::addPageColumns();
        // With the overlays it makes after the window's first frame.
        QmlHarness::addPageRows("root view",
            "RootView { anchors.fill: parent; "
            "Component.onCompleted: App.root.watchFirstFrame(Window.window) }");
        QmlHarness::addPageRows("splash", "SplashView { anchors.fill: parent }");
        QmlHarness::addPageRows("sign-in", "LoginView { anchors.fill: parent }");
        QmlHarness::addPageRows("password reset", "ResetPasswordView { Component.onCompleted: open() }");
        // On every tab, so that a tab whose page file is missing fails here.
        for (const char* tab : { "Image", "Video", "Drama", "Fold", "Works" }) {
            // The name is held in a variable because constData() points into it and has to stay
            // valid through the call below.
            const QByteArray name = QByteArray("create hub on the tab ") + tab;
            // The tab name is spliced in twice: into the row name and as the enum key after
            // "CreateTab.". For "Fold" the snippet ends in "createTab = CreateTab.Fold }", so the
            // strings in the loop must be spelled exactly like the enum's keys.
            QmlHarness::addPageRows(name.constData(),
                QByteArray("CreateHub { anchors.fill: parent; appState: App.appState; "
                           "draft: App.createDraft; genStore: App.genStore; "
                           "industryStore: App.industryStore; commands: App.commands; "
                           "videoStore: App.videoStore; videoDraft: App.videoDraft; "
                           "Component.onCompleted: App.appState.createTab = CreateTab.")
                    + tab + " }");
        }
        QmlHarness::addPageRows("image page",
            "CreatePage { anchors.fill: parent; appState: App.appState; "
            "draft: App.createDraft; genStore: App.genStore; "
            "industryStore: App.industryStore }");
        // The sheets with a field, open: a field there takes a paste by its rule too.
        QmlHarness::addPageRows("image page, negative prompt sheet and a polish result",
            "Item { anchors.fill: parent; CreatePage { id: p; anchors.fill: parent; appState: App.appState; "
            "draft: App.createDraft; genStore: App.genStore; industryStore: App.industryStore; "
            "Component.onCompleted: { for (let i = 0; i < p.data.length; ++i) { "
            "if (p.data[i] instanceof CreatePageController) p.data[i].industryMode.editingNegative = true } } } "
            "PolishResultView { width: 480; height: 560; edited: \"雨夜\"; result: ({ source: \"llm\", "
            "hadRefImage: false, remainingToday: 3, dimensions: [], negative: \"\", optimizedEn: \"\" }) } }");
        QmlHarness::addPageRows("settings page", "StackView { anchors.fill: parent; initialItem: SettingsView {} }");
        QmlHarness::addPageRows("settings page, own-model card open",
            "StackView { anchors.fill: parent; initialItem: SettingsView { "
            "Component.onCompleted: modelCard.card.setEnableSwitch(true) } }");
        QmlHarness::addPageRows(
            "service status page", "StackView { anchors.fill: parent; initialItem: ServiceStatusView {} }");
        QmlHarness::addPageRows("fold list, demo", "FoldHomeView { anchors.fill: parent }");
        // The project id is the one the signed-in fold list test uses for its first card, but this
        // row sets up no route for it. The answered states of this page have their own test
        // further down.
        QmlHarness::addPageRows("fold project page, unreachable project",
            "StackView { anchors.fill: parent; initialItem: FoldProgressView { projectID: \"f1\" } }");
        QmlHarness::addPageRows("empty state",
            "Column { width: 400; NREmptyState { width: 400; icon: \"key\"; "
            "text: \"还没有 API 密钥\" } NREmptyState { width: 400; icon: \"bell\"; "
            "text: \"暂无消息\"; hint: \"提示\" } }");
        QmlHarness::addPageRows("gallery, for you", "GalleryView { anchors.fill: parent }");
        QmlHarness::addPageRows("gallery, latest",
            "GalleryView { anchors.fill: parent; Component.onCompleted: store.tab = GalleryStore.Latest }");
        // start() has to come before openDetail(), because the work to open is read from the store
        // by position. Index 1 is the second work, so the store must hold at least two by then.
        QmlHarness::addPageRows("gallery, detail open",
            "GalleryView { anchors.fill: parent; Component.onCompleted: { controller.start(); "
            "controller.openDetail(App.galleryStore.works.get(1)) } }");
        QmlHarness::addPageRows("home page", "HomeView { anchors.fill: parent }");
        // Qt.callLater puts the loop off until the event loop runs again, after the page has been
        // completed. The loop opens the recent works in turn and stops at the first that sets
        // detailGen, since opening a work need not lead to the image detail.
        QmlHarness::addPageRows("home page, image detail",
            "HomeView { id: home; anchors.fill: parent; Component.onCompleted: Qt.callLater(() => { "
            "for (const gen of home.controller.recentWorks) { home.controller.openRecent(gen); "
            "if (home.controller.detailGen !== null) break } }) }");
        // The cards may arrive after the page is complete, so the preview is opened from the
        // change signal. The check for a null previewCard keeps a later change of the list from
        // opening a second preview over the first.
        QmlHarness::addPageRows("home page, prompt preview",
            "HomeView { id: home; anchors.fill: parent; Connections { target: home.controller; "
            "function onPromptCardsChanged() { if (home.controller.promptCards.length > 0 "
            "&& home.controller.previewCard === null) "
            "home.controller.openPreview(home.controller.promptCards[0]) } } }");
        QmlHarness::addPageRows(
            "conversation list, embedded", "CopilotSessionsView { anchors.fill: parent; embedded: true }");
        QmlHarness::addPageRows("conversation list, sheet", "CopilotSessionsSheet { Component.onCompleted: open() }");
        // Three states times two embedded values give six pages. The view gets a null appState and
        // a store of its own, which the fixture fills on completion, so the named state comes from
        // the fixture and not from App's stores.
        for (const char* state : { "guest", "signedin", "archived" }) {
            for (const char* embedded : { "true", "false" }) {
                const QByteArray name = QByteArray("conversation list, fixture ") + state + ", embedded " + embedded;
                // The two values are spliced in differently. The embedded value goes in bare, so
                // that QML reads true or false as a boolean, while the state goes between quotes
                // as a string argument.
                QmlHarness::addPageRows(name.constData(),
                    QByteArray("CopilotSessionsView { anchors.fill: parent; appState: null; embedded: ") + embedded
                        + "; store: CopilotSessionsFixtures.harnessStore(); "
                          "Component.onCompleted: CopilotSessionsFixtures.populate(store, \""
                        + state + "\") }");
            }
        }
        QmlHarness::addPageRows("assistant page", "CopilotPageView { anchors.fill: parent }");
        QmlHarness::addPageRows("assistant page, guest", "CopilotPageView { anchors.fill: parent; appState: null }");
        // These strings are passed unchanged as the page's fixture property, so they have to match
        // the names the page understands. They also end up in the row names, as in "assistant
        // page, typing".
        for (const char* state : { "rows", "typing", "archive", "strip", "rename", "delete", "share" }) {
            const QByteArray name = QByteArray("assistant page, ") + state;
            QmlHarness::addPageRows(
                name.constData(), QByteArray("CopilotPageView { anchors.fill: parent; fixture: \"") + state + "\" }");
        }
        QmlHarness::addPageRows("assistant page, prompt preview",
            "CopilotPageView { id: chat; anchors.fill: parent; fixture: \"rows\"; Component.onCompleted: "
            "chat.controller.openPreview(CopilotPageFixtures.sampleCard()) }");
        // The address points at the local machine, so the row asks nothing of an outside server.
        QmlHarness::addPageRows("assistant page, media preview",
            "CopilotPageView { id: chat; anchors.fill: parent; fixture: \"rows\"; Component.onCompleted: "
            "chat.controller.openMedia(\"video\", \"http://127.0.0.1:9/v.mp4\") }");
        QmlHarness::addPageRows(
            "assistant page, empty state", "CopilotPageView { anchors.fill: parent; fixture: \"empty\" }");
        QmlHarness::addPageRows(
            "assistant page, every card", "CopilotPageView { anchors.fill: parent; fixture: \"cards\" }");
        // Scrolling is put off with Qt.callLater so that the list has been handed its messages
        // before it is asked for its end. Called directly on completion, it could move to the end
        // of a list that is still being filled.
        QmlHarness::addPageRows("assistant page, every card, scrolled to the end",
            "CopilotPageView { id: chat; anchors.fill: parent; fixture: \"cards\"; "
            "Component.onCompleted: Qt.callLater(chat.messageList.positionViewAtEnd) }");
        // Each entry is a complete argument list with its own quotes, pasted between the
        // parentheses of openMedia(). The three cover a picture the fake service really serves, a
        // placeholder with text in place of a path, and a video address whose bracket is never
        // closed, so that it does not parse as a URL.
        for (const char* request : { "\"image\", \"/r/1.png\", \"\"", "\"placeholder\", \"灯塔\", \"灯塔\"",
                 "\"video\", \"http://[::1\", \"\"" }) {
            const QByteArray name = QByteArray("assistant page, media preview of ") + request;
            QmlHarness::addPageRows(name.constData(),
                QByteArray("CopilotPageView { id: chat; anchors.fill: parent; fixture: \"cards\"; "
                           "Component.onCompleted: chat.controller.openMedia(")
                    + request + ") }");
        }
        QmlHarness::addPageRows("account hub", "ProfileView { anchors.fill: parent }");
        // Every page of the hub, so that a page whose file is missing fails here.
        for (const char* page : { "profile", "ledger", "boards", "drama", "enterprise", "recharge", "notifications",
                 "orders", "keys", "settings", "status", "pricing" }) {
            const QByteArray name = QByteArray("account hub on ") + page;
            QmlHarness::addPageRows(
                name.constData(), QByteArray("ProfileView { anchors.fill: parent; startPage: \"") + page + "\" }");
        }
        // The sheet is opened through the shared RechargeCenter and not by a call on the sheet
        // itself, so the row also covers the link between the two.
        QmlHarness::addPageRows(
            "recharge sheet", "RechargeSheet { appState: App.appState; Component.onCompleted: RechargeCenter.open() }");
        QmlHarness::addPageRows("account overview", "StackView { anchors.fill: parent; initialItem: OverviewView {} }");
        QmlHarness::addPageRows(
            "credits ledger", "StackView { anchors.fill: parent; initialItem: LedgerView { pageSize: 20 } }");
        QmlHarness::addPageRows(
            "price list", "StackView { anchors.fill: parent; initialItem: RechargeView { appState: App.appState } }");
        QmlHarness::addPageRows("boards list", "StackView { anchors.fill: parent; initialItem: BoardsView {} }");
        QmlHarness::addPageRows("orders list", "StackView { anchors.fill: parent; initialItem: OrdersView {} }");
        QmlHarness::addPageRows(
            "drama project list", "StackView { anchors.fill: parent; initialItem: DramaProjectsView {} }");
        QmlHarness::addPageRows("video page", "VideoView { anchors.fill: parent }");
        // The fixed width of 600 makes the view narrower than its parent, which is what brings up
        // the stacked layout. The surrounding Item fills the window and supplies the height.
        QmlHarness::addPageRows(
            "video page, stacked", "Item { anchors.fill: parent; VideoView { width: 600; height: parent.height } }");
        // The mode is set before the panel is opened, so the panel is first built with the
        // image2video content and does not have to switch to it.
        QmlHarness::addPageRows("video page, mode panel with first frame",
            "VideoView { anchors.fill: parent; Component.onCompleted: { "
            "App.videoDraft.mode = \"image2video\"; page.activePanel = \"mode\" } }");
        QmlHarness::addPageRows("video page, engine panel",
            "VideoView { anchors.fill: parent; Component.onCompleted: page.activePanel = \"model\" }");
        QmlHarness::addPageRows("video page, parameter panel",
            "VideoView { anchors.fill: parent; Component.onCompleted: page.activePanel = \"params\" }");
        QmlHarness::addPageRows("video page, credits alert",
            "VideoView { anchors.fill: parent; Component.onCompleted: page.insufficientCreditsText = \"积分不足\" }");
        QmlHarness::addPageRows("video detail, done",
            "VideoView { anchors.fill: parent; Component.onCompleted: page.detailTask = "
            "VideoStageKit.sample(\"succeeded\", \"http://127.0.0.1:9/v.mp4\") }");
        QmlHarness::addPageRows("video detail, failed",
            "VideoView { anchors.fill: parent; Component.onCompleted: page.detailTask = "
            "VideoStageKit.sample(\"failed\", \"\", \"\") }");
        QmlHarness::addPageRows("video detail, demo",
            "VideoView { anchors.fill: parent; Component.onCompleted: page.detailTask = "
            "VideoStageKit.sample(\"succeeded\", \"\", null, true) }");
        // The first stage has a null task, so the bindings of the stage must cope with having
        // nothing to show. The others take sample tasks in different states, and the action bar is
        // drawn with a finished one.
        QmlHarness::addPageRows("video stage states",
            "Column { VideoStageView { width: 320; height: 180; task: null } "
            "VideoStageView { width: 320; height: 180; task: VideoStageKit.sample(\"processing\") } "
            "VideoStageView { width: 320; height: 180; task: VideoStageKit.sample(\"rendering\") } "
            "VideoStageView { width: 320; height: 180; task: VideoStageKit.sample(\"succeeded\", "
            "\"http://127.0.0.1:9/v.mp4\") } "
            "StageActionBar { width: 320; task: VideoStageKit.sample(\"succeeded\", \"http://127.0.0.1:9/v.mp4\") } }");
        QmlHarness::addPageRows("drama home", "DramaHomeView { anchors.fill: parent }");
        QmlHarness::addPageRows("drama create sheet, story", "DramaCreateSheet { Component.onCompleted: open() }");
        QmlHarness::addPageRows("drama create sheet, manual",
            "DramaCreateSheet { initialMode: \"manual\"; Component.onCompleted: open() }");
        // The sheet is opened first and the creation started right after it, so the sheet is on
        // show while the store is busy creating.
        QmlHarness::addPageRows("drama create sheet, creating",
            "DramaCreateSheet { Component.onCompleted: { open(); "
            "App.dramaStore.startCreateProject(\"\", \"雨夜\", \"日系动画\", 5, \"narrator\", true) } }");
        // The projects come in through a signal, so the question is asked from the handler once
        // there is a first project. The null check on deleteTarget stops further changes of the
        // list from asking again while the question is open.
        QmlHarness::addPageRows("drama home, delete alert",
            "DramaHomeView { id: h; anchors.fill: parent; Connections { target: App.dramaStore; "
            "function onProjectsChanged() { if (App.dramaStore.projects.length > 0 && h.controller.deleteTarget === "
            "null) "
            "h.controller.askDelete(App.dramaStore.projects[0]) } } }");
        // The demo board, and each of its sheets and alerts once the board shows.
        const std::pair<const char*, const char*> boardRows[] = {
            { "drama board", "" },
            { "drama board, frame question", "b.controller.askRenderFrame(App.dramaStore.detail.shots[4])" },
            { "drama board, compose question", "b.controller.askCompose()" },
            { "drama board, new shot", "b.controller.openNewShot()" },
            { "drama board, edit shot", "b.controller.editShot(App.dramaStore.detail.shots[2])" },
            { "drama board, delete shot", "b.controller.askDeleteShot(App.dramaStore.detail.shots[2])" },
            { "drama board, delete project", "b.controller.askDeleteProject()" },
            { "drama board, frame preview", "b.controller.tapFrame(App.dramaStore.detail.shots[0])" },
            { "drama board, episode placeholder", "b.controller.playEpisode()" },
            { "drama board, frame batch", "App.dramaStore.batchFrames(true)" },
        };
        // The action is pasted into a handler that waits for the content to become "board",
        // because the shots it indexes do not exist earlier. The done flag is set before the
        // action runs: an action that changes the board would otherwise enter the handler again
        // and repeat itself. For the plain "drama board" row the action is empty, and the handler
        // just sets the flag.
        for (const auto& [name, action] : boardRows) {
            QmlHarness::addPageRows(name,
                QByteArray("StackView { anchors.fill: parent; initialItem: DramaProjectDetailView { id: b; "
                           "projectID: \"demo-drama-1\"; property bool done: false; "
                           "Connections { target: b.controller; function onBoardChanged() { "
                           "if (b.controller.content === \"board\" && !b.done) { b.done = true; ")
                    + action + " } } } } }");
        }
        // The last chip has the status "x", which stands for a value the chip has no case for, so
        // that unexpected input is drawn too.
        QmlHarness::addPageRows("drama status chips",
            "Row { DramaStatusChip { label: \"静帧\"; status: \"done\" } DramaStatusChip { label: \"视频\"; "
            "status: \"rendering\" } DramaStatusChip { label: \"静帧\"; status: \"failed\" } "
            "DramaStatusChip { label: \"视频\"; status: \"x\" } }");
        // Profile editing, notifications, API keys and the works tab.
        QmlHarness::addPageRows(
            "profile editing", "StackView { anchors.fill: parent; initialItem: EditProfileView {} }");
        QmlHarness::addPageRows("notification centre",
            "StackView { anchors.fill: parent; initialItem: NotificationsView { pageSize: 20 } }");
        QmlHarness::addPageRows("notification centre, all read",
            "StackView { anchors.fill: parent; initialItem: NotificationsView { pageSize: 20; "
            "Component.onCompleted: controller.markAllRead() } }");
        QmlHarness::addPageRows("api keys", "StackView { anchors.fill: parent; initialItem: ApiKeysView {} }");
        QmlHarness::addPageRows("api keys, create dialog",
            "StackView { anchors.fill: parent; initialItem: ApiKeysView { "
            "Component.onCompleted: controller.showCreate = true } }");
        QmlHarness::addPageRows("works tab, images", "MyWorksContent { anchors.fill: parent }");
        QmlHarness::addPageRows("works tab, videos",
            "MyWorksContent { anchors.fill: parent; Component.onCompleted: selectTab(\"video\") }");
        // The open call waits for the next pass of the event loop, and the count is checked first,
        // so that index 0 is never asked of an empty list.
        QmlHarness::addPageRows("works tab, image detail",
            "MyWorksContent { anchors.fill: parent; Component.onCompleted: Qt.callLater(() => { "
            "if (controller.images.count > 0) controller.openImage(0) }) }");
        // The tab is selected at once and the video opened in a later pass, which gives the newly
        // selected tab time to fill its list.
        QmlHarness::addPageRows("works tab, video detail",
            "MyWorksContent { anchors.fill: parent; Component.onCompleted: { selectTab(\"video\"); "
            "Qt.callLater(() => { if (controller.videos.count > 0) controller.openVideo(0) }) } }");
        // The voice views: the hold bar, both forms of the recording overlay,
        // voice bubbles with the read-aloud button, the record button and the
        // confirm card, and the gallery's voice panel.
        QmlHarness::addPageRows("voice hold bar and bubbles",
            "Column { width: 600; spacing: 8; NRVoiceFlow { id: f } NRVoiceHoldBar { width: 600; flow: f } "
            "NRVoiceHoldBar { width: 600; flow: f; available: false } "
            "NRVoiceBubble { fileName: \"abc\"; duration: 5; transcript: \"你好\" } "
            "NRVoiceBubble { fileName: \"abc\"; duration: 0.4 } "
            "Row { NRSpeakButton { messageID: \"m\"; replyText: \"回复\" } "
            "NRSpeakButton { messageID: \"n\"; replyText: \"\"; streaming: true } "
            "NRVoiceToggleButton {} NRVoiceRecordButton { flow: f } } "
            "NRVoiceConfirmCard { result: ({ fileName: \"a\", duration: 2.5, transcript: \" \" }) } }");
        QmlHarness::addPageRows("voice overlay, full screen",
            "Item { anchors.fill: parent; NRVoiceFlow { id: f; twoZoneMode: true } "
            "NRVoiceRecordingOverlay { anchors.fill: parent; flow: f } }");
        QmlHarness::addPageRows("voice overlay, card",
            "Item { anchors.fill: parent; NRVoiceFlow { id: f } "
            "NRVoiceRecordingOverlay { anchors.fill: parent; flow: f } }");
    }
    // Runs once per row. The loading, drawing and switching happen inside smokePage, which returns
    // its findings as text. An empty string means the page passed, and anything else becomes the
    // failure message.
    void pageLoadsWithoutWarnings()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, appearance);
        const QString problems = QmlHarness::smokePage(item, appearance);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // The fold tab's list and sheet in each of their states, signed in
    // against the fake service (the demo rows above show the demo list).
    void foldStatesLoadWithoutWarnings_data()
    {
        // The order of these columns is the order in which values are streamed into a row below,
        // and Qt Test checks the type of each. A new column needs a value in every row and a
        // QFETCH in the test.
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("projects"); // held, failed, empty, some
        QTest::addColumn<QString>("generate"); // none, held, shortage, failed
        const QByteArray list = "FoldHomeView { anchors.fill: parent }";
        const QByteArray sheet = "FoldCreateSheet { Component.onCompleted: open() }";
        struct Row {
            const char* name;
            QByteArray item;
            bool signedIn;
            const char* projects;
            const char* generate;
        };
        // Each row changes as little as possible. The list rows vary the sign-in and the answer
        // for the projects and submit nothing ("none"). The sheet rows keep an empty project list
        // and vary the answer to the generate request.
        const Row rows[] = {
            { "fold list, signed out", list, false, "empty", "none" },
            { "fold list, first load", list, true, "held", "none" },
            { "fold list, load failed", list, true, "failed", "none" },
            { "fold list, empty", list, true, "empty", "none" },
            { "fold list, cards", list, true, "some", "none" },
            { "fold sheet, editing", sheet, true, "empty", "none" },
            { "fold sheet, planning", sheet, true, "empty", "held" },
            { "fold sheet, credits short", sheet, true, "empty", "shortage" },
            { "fold sheet, failed", sheet, true, "empty", "failed" },
        };
        for (const Row& row : rows) {
            // Asked once per page and outside the appearance loop, so that the light and dark rows
            // of a page stay in the same shard. Asking inside the loop could split them.
            if (!QmlHarness::nextPageInShard())
                continue;
            // The appearance is added to the row name to keep names distinct: "fold list, empty"
            // becomes "fold list, empty, light" and "fold list, empty, dark".
            for (const char* appearance : { "light", "dark" })
                QTest::addRow("%s, %s", row.name, appearance)
                    << row.item << QString::fromLatin1(appearance) << row.signedIn << QString::fromLatin1(row.projects)
                    << QString::fromLatin1(row.generate);
        }
    }
    // Sets up the replies, starts the application, loads the item and brings it to the row's
    // state, then draws it in both appearances. Up to that point a failed check ends the row at
    // once. From there on findings are collected, so that one run reports them together.
    void foldStatesLoadWithoutWarnings()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, appearance);
        QFETCH(bool, signedIn);
        QFETCH(QString, projects);
        QFETCH(QString, generate);
        FakeService& service = fixture.service;
        const QJsonObject me { { "user", QJsonObject { { "id", "u1" }, { "nickname", "u" } } },
            { "credits", QJsonObject { { "balance", 12345 }, { "frozen", 0 } } }, { "demoMode", false } };
        // Being signed out is expressed as a 401 from the sign-in check and not as a flag on the
        // application, so the row goes through the normal start-up path.
        service.route("GET", "/api/auth/me", signedIn ? FakeReply::ok(me) : FakeReply::fail(401, "未登录"));
        const QString projectsPath = QStringLiteral("/api/fold/projects");
        // The same card serves as the first project of the "some" list and as the answer to a
        // successful generate request. Its title contains tags and one panel is still rendering.
        const QJsonObject card { { "id", "f1" }, { "title", "<b>社区</b>咖啡" }, { "folds", 4 },
            { "status", "composing" }, { "createdAt", "2026-01-05T06:30:00Z" },
            { "panels",
                QJsonArray { QJsonObject { { "index", 0 }, { "label", "封面" }, { "imageStatus", "rendering" } } } } };
        // A held reply is kept back until the test releases it, which freezes the page in its
        // loading state for as long as the drawing takes. In the "some" case the second project
        // has an empty title and leaves out the date and the panels, so the card is also drawn
        // with fields missing.
        if (projects == QLatin1String("held"))
            service.route("GET", projectsPath, FakeReply::ok(QJsonObject { { "projects", QJsonArray {} } }).heldBack());
        else if (projects == QLatin1String("failed"))
            service.route("GET", projectsPath, FakeReply::fail(500, "服务繁忙，请稍后重试"));
        else if (projects == QLatin1String("some"))
            service.route("GET", projectsPath,
                FakeReply::ok(QJsonObject { { "projects",
                    QJsonArray { card,
                        QJsonObject { { "id", "f2" }, { "title", "" }, { "folds", 3 }, { "status", "done" } } } } }));
        else
            service.route("GET", projectsPath, FakeReply::ok(QJsonObject { { "projects", QJsonArray {} } }));
        const QString generatePath = QStringLiteral("/api/fold/generate");
        const FakeReply created = FakeReply::ok(QJsonObject { { "project", card } });
        // With "none" no route is set, since the sheet is then never submitted. The 402 is the
        // answer for too few credits, and the 500 is the general failure.
        if (generate == QLatin1String("held"))
            service.route("POST", generatePath, created.heldBack());
        else if (generate == QLatin1String("shortage"))
            service.route("POST", generatePath, FakeReply::fail(402, "积分不足，还差 400 积分"));
        else if (generate == QLatin1String("failed"))
            service.route("POST", generatePath, FakeReply::fail(500, "规划失败，请重试"));

        // Declared outside the block below, because the findings must outlive the harness. The
        // harness is destroyed at the end of that block, before held replies are released and the
        // findings are checked.
        QStringList problems;
        {
            QmlHarness harness(appearance);
            SorvexApplication& app = harness.makeApp();
            app.windowContentShown();
            // Start-up needs the reply from the fake service, so the check is repeated while the
            // event loop runs. The comparison after it stops the row early if the application did
            // not reach the sign-in state the row is about.
            QTRY_VERIFY(app.appState()->bootstrapped());
            QCOMPARE(app.appState()->signedIn(), signedIn);
            QVERIFY2(harness.loadPage(item), qPrintable(harness.error()));
            QVERIFY(harness.frame());
            // Waiting until the request is held proves that it was sent and is still unanswered,
            // so the loading flag can then be checked directly without a race. In the other
            // signed-in list rows the test waits for loading to end, so that the frame drawn below
            // shows the settled state.
            if (projects == QLatin1String("held") && signedIn) {
                QVERIFY(service.waitForHeld("GET", projectsPath));
                QVERIFY(app.foldStore()->list()->listLoading());
            } else if (signedIn && item.startsWith("FoldHomeView")) {
                QTRY_VERIFY(!app.foldStore()->list()->listLoading());
            }
            if (generate != QLatin1String("none")) {
                // The sheet's controller is found by its type name, as the sheet creates it and
                // the snippet exposes no handle to it. Exactly one is expected; two would leave it
                // unclear which form is on show.
                const QList<QObject*> forms = harness.objectsOfType(QStringLiteral("FoldCreateController"));
                QCOMPARE(forms.size(), 1);
                forms.first()->setProperty("theme", QStringLiteral("社区咖啡店开业"));
                // The call is made by name at run time, so a renamed submit() would still compile.
                // invokeMethod returns false when it finds no such method, and QVERIFY turns that
                // into a failure.
                QVERIFY(QMetaObject::invokeMethod(forms.first(), "submit"));
                // A held request keeps the sheet in its planning state. For "shortage" and
                // "failed" the test waits until the store has stopped creating, so that the error
                // is what gets drawn.
                if (generate == QLatin1String("held"))
                    QVERIFY(service.waitForHeld("POST", generatePath));
                else
                    QTRY_VERIFY(!app.foldStore()->list()->creating());
            }
            // A missing frame is noted and not asserted, because a QVERIFY would return here and
            // skip the unloading and the release of held replies below.
            if (!harness.frame())
                problems << QStringLiteral("no frame drawn");
            if (!harness.switchAppearance())
                problems << QStringLiteral("no frame drawn in the other appearance");
            // This has to run before unload(), while the fields of the page still exist in the
            // window.
            problems << QmlHarness::unguardedFields(harness.window());
            // Unloading comes before the warnings are read, so that warnings raised while the page
            // is torn down are counted as well.
            harness.unload();
            problems << harness.warnings();
        }
        // Held replies go out, so that no connection of the client stays taken.
        while (service.release("GET", projectsPath) || service.release("POST", generatePath)) { }
        QVERIFY(fixture.sync());
        // The findings are joined with line breaks, so a failing row shows its whole list and not
        // just the first entry.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // A fold project's page in each state, its panel editor in both modes and
    // the result page it opens, signed in against the fake service.
    void foldProjectStatesLoadWithoutWarnings_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("appearance");
        // The state string drives everything in the test: the reply, the project's status and the
        // steps taken after loading. The test compares against these exact words, so renaming one
        // here means changing it there too.
        for (const char* state : { "loading", "unreachable", "draft", "composing", "failed", "done", "editor ai",
                 "editor compose", "editor failed panel" }) {
            if (!QmlHarness::nextPageInShard())
                continue;
            for (const char* appearance : { "light", "dark" })
                QTest::addRow("fold project, %s, %s", state, appearance)
                    << QString::fromLatin1(state) << QString::fromLatin1(appearance);
        }
    }
    // Follows the same course as the fold list test, but always signed in. The state decides how
    // the project request is answered and whether the test then waits for the result page or opens
    // the panel editor.
    void foldProjectStatesLoadWithoutWarnings()
    {
        QFETCH(QString, state);
        QFETCH(QString, appearance);
        FakeService& service = fixture.service;
        const QJsonObject me { { "user", QJsonObject { { "id", "u1" }, { "nickname", "u" } } },
            { "credits", QJsonObject { { "balance", 10 }, { "frozen", 0 } } }, { "demoMode", false } };
        service.route("GET", "/api/auth/me", FakeReply::ok(me));
        service.route("GET", "/api/fold/projects", FakeReply::ok(QJsonObject { { "projects", QJsonArray {} } }));
        const QString path = QStringLiteral("/api/fold/p1");
        // The four panels cover the image states done, rendering, failed and empty. Their order
        // matters, because the editor step below opens panels by index: 0 is the finished one and
        // 2 the failed one. The finished panel's picture has no route here.
        const QJsonArray panels {
            QJsonObject { { "index", 0 }, { "label", "<b>封面</b>" }, { "imageStatus", "done" },
                { "imageUrl", "/missing.png" }, { "title", "<i>开业</i>" },
                { "stats", QJsonArray { QJsonObject { { "num", "100" }, { "label", "亩" } } } } },
            QJsonObject { { "index", 1 }, { "label", "封底" }, { "imageStatus", "rendering" } },
            QJsonObject {
                { "index", 2 }, { "label", "内页1" }, { "imageStatus", "failed" }, { "error", "<b>超时</b>" } },
            QJsonObject { { "index", 3 }, { "label", "内页2" }, { "imageStatus", "" } },
        };
        // The states from "draft" to "done" double as the project's status. The three editor
        // states need a project that is open for editing, so "editor ai" for example is served
        // with the status "composing".
        QString status = state.startsWith(QLatin1String("editor")) ? QStringLiteral("composing") : state;
        // The error text is sent in every state, not just in "failed". The design mode is "ai" for
        // "editor ai" alone, so "editor failed panel" opens in compose mode.
        QJsonObject project { { "id", "p1" }, { "title", "<b>社区</b>咖啡" }, { "folds", 3 }, { "status", status },
            { "panels", panels }, { "errorMsg", "<b>渲染超时</b>" }, { "creditsCost", 600 },
            { "designMode", state == QLatin1String("editor ai") ? "ai" : "compose" } };
        // The result address is added for the finished state alone, which leaves the other states
        // with a project that lacks the field altogether.
        if (state == QLatin1String("done"))
            project.insert("resultUrl", "/missing-result.png");
        const FakeReply loaded = FakeReply::ok(QJsonObject { { "project", project } });
        // "loading" keeps the answer back and "unreachable" gets a 500. The remaining states get
        // the project at once and differ by what is in it.
        if (state == QLatin1String("loading"))
            service.route("GET", path, loaded.heldBack());
        else if (state == QLatin1String("unreachable"))
            service.route("GET", path, FakeReply::fail(500, "服务繁忙"));
        else
            service.route("GET", path, loaded);

        QStringList problems;
        {
            QmlHarness harness(appearance);
            SorvexApplication& app = harness.makeApp();
            app.windowContentShown();
            QTRY_VERIFY(app.appState()->signedIn());
            QVERIFY2(harness.loadPage("StackView { anchors.fill: parent; initialItem: FoldProgressView { "
                                      "projectID: \"p1\" } }"),
                qPrintable(harness.error()));
            QVERIFY(harness.frame());
            if (state == QLatin1String("loading")) {
                QVERIFY(service.waitForHeld("GET", path));
            } else {
                // The detail must have stopped loading before hasDetail() means anything: it is
                // then false for "unreachable", where the request failed, and true for the states
                // that were given a project.
                QTRY_VERIFY(!app.foldStore()->project()->detailLoading());
                // A finished project goes on to its result page, which covers and closes it.
                if (state != QLatin1String("done"))
                    QCOMPARE(app.foldStore()->project()->hasDetail(), state != QLatin1String("unreachable"));
            }
            // The result page opens by itself some time after the project has loaded, so the count
            // is polled until its controller appears.
            if (state == QLatin1String("done"))
                QTRY_COMPARE(harness.objectsOfType(QStringLiteral("FoldResultController")).size(), 1);
            if (state.startsWith(QLatin1String("editor"))) {
                const QList<QObject*> pages = harness.objectsOfType(QStringLiteral("FoldProgressController"));
                QCOMPARE(pages.size(), 1);
                // These indexes refer to the panels array above. Moving the failed panel there
                // without changing the 2 here would open the editor on a panel in another state.
                const qint64 index = state == QLatin1String("editor failed panel") ? 2 : 0;
                // The argument is passed as qint64 because a call by name is matched against the
                // argument types too. With a plain int the method might not be found.
                QVERIFY(QMetaObject::invokeMethod(pages.first(), "editPanel", Q_ARG(qint64, index)));
                QTRY_COMPARE(harness.objectsOfType(QStringLiteral("FoldPanelEditor")).size(), 1);
            }
            if (!harness.frame())
                problems << QStringLiteral("no frame drawn");
            if (!harness.switchAppearance())
                problems << QStringLiteral("no frame drawn in the other appearance");
            problems << QmlHarness::unguardedFields(harness.window());
            harness.unload();
            problems << harness.warnings();
        }
        // Runs after the harness is gone. It matters for "loading", whose reply is still held; in
        // the other states there is nothing to release and the loop ends at its first check.
        while (service.release("GET", path)) { }
        QVERIFY(fixture.sync());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The enterprise library in each of its states, the share picker and the
    // asset detail, signed in against the fake service (the store has no demo path).
    void enterpriseStatesLoadWithoutWarnings_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QString>("state");
        // Five snippets serve the twelve rows. The same view is reused with different states, so
        // the view comes from the item and the data from the state string.
        const QByteArray library = "StackView { anchors.fill: parent; initialItem: EnterpriseLibraryView {} }";
        const QByteArray picker = "Item { anchors.fill: parent; EnterpriseSharePicker { width: 560; height: 560 } }";
        const QByteArray detail = "StackView { anchors.fill: parent; initialItem: EnterpriseAssetDetailView { "
                                  "id: d; assetID: \"a1\" } }";
        const QByteArray video = "StackView { anchors.fill: parent; initialItem: EnterpriseAssetDetailView { "
                                 "assetID: \"v1\" } }";
        // The id "zz" is in neither of the two assets the test serves ("a1" and "v1"), so the
        // detail page is asked for something the store does not hold.
        const QByteArray gone = "StackView { anchors.fill: parent; initialItem: EnterpriseAssetDetailView { "
                                "assetID: \"zz\" } }";
        const std::tuple<const char*, QByteArray, const char*> rows[] = {
            { "enterprise library, signed out", library, "signedOut" },
            { "enterprise library, first load", library, "held" },
            { "enterprise library, no organisation", library, "noOrg" },
            { "enterprise library, load failed", library, "failed" },
            { "enterprise library, empty", library, "empty" },
            { "enterprise library, grid", library, "some" },
            { "enterprise share picker", picker, "some" },
            { "enterprise share picker, empty", picker, "empty" },
            { "enterprise detail, image", detail, "some" },
            { "enterprise detail, video poster", video, "some" },
            { "enterprise detail, snapshot", detail, "snapshot" },
            { "enterprise detail, gone", gone, "some" },
        };
        for (const auto& [name, item, state] : rows) {
            if (!QmlHarness::nextPageInShard())
                continue;
            for (const char* appearance : { "light", "dark" })
                QTest::addRow("%s, %s", name, appearance)
                    << item << QString::fromLatin1(appearance) << QString::fromLatin1(state);
        }
    }
    // Sets replies for the asset list, the user's pictures and the user's videos, then loads the
    // item. What it waits for after that depends on both the item and the state.
    void enterpriseStatesLoadWithoutWarnings()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, appearance);
        QFETCH(QString, state);
        FakeService& service = fixture.service;
        const bool signedIn = state != QLatin1String("signedOut");
        const QJsonObject me { { "user", QJsonObject { { "id", "u1" }, { "nickname", "u" } } },
            { "credits", QJsonObject { { "balance", 12345 }, { "frozen", 0 } } }, { "demoMode", false } };
        service.route("GET", "/api/auth/me", signedIn ? FakeReply::ok(me) : FakeReply::fail(401, "未登录"));
        const QString assets = QStringLiteral("/api/enterprise/assets");
        QJsonObject image = FakeService::enterpriseAssetJson("a1", "image", "<b>海报</b>", "2026-01-05T06:30:00Z");
        image.insert("resultUrl", "/media/a1.png");
        // The video has a poster besides its file, and its owner is removed, so its detail page is
        // drawn without one. The picture keeps the owner field as the helper made it.
        QJsonObject clip = FakeService::enterpriseAssetJson("v1", "video");
        clip.insert("thumbUrl", "/media/v1.jpg");
        clip.insert("resultUrl", "/media/v1.mp4");
        clip.remove("owner");
        const QJsonObject page = FakeService::enterprisePageJson({ image, clip }, 37);
        // "signedOut", "some" and "snapshot" have no case of their own and end in the last branch
        // with the page of two assets. "noOrg" differs from "failed" by its status, 403 against
        // 500.
        if (state == QLatin1String("held"))
            service.route("GET", assets, FakeReply::ok(page).heldBack());
        else if (state == QLatin1String("noOrg"))
            service.route("GET", assets, FakeReply::fail(403, "你还未加入企业组织"));
        else if (state == QLatin1String("failed"))
            service.route("GET", assets, FakeReply::fail(500, "服务繁忙，请稍后重试"));
        else if (state == QLatin1String("empty"))
            service.route("GET", assets, FakeReply::ok(FakeService::enterprisePageJson({}, 0)));
        else
            service.route("GET", assets, FakeReply::ok(page));
        // False for "empty" alone. The picker then gets no pictures, and as the video list is
        // empty in all states it has nothing to offer. In the "some" state it has one picture.
        const bool works = state != QLatin1String("empty");
        service.route("GET", "/api/generate",
            FakeReply::ok(QJsonObject { { "total", 1 },
                { "generations",
                    works ? QJsonArray { QJsonObject { { "id", "g1" }, { "status", "succeeded" }, { "prompt", "雨夜" },
                        { "model", "seedream-lite" }, { "size", "1024x1024" }, { "n", 1 },
                        { "images", QJsonArray { "/media/g1.png" } } } }
                          : QJsonArray {} } }));
        service.route(
            "GET", "/api/video", FakeReply::ok(QJsonObject { { "total", 1 }, { "videoTasks", QJsonArray {} } }));

        QStringList problems;
        {
            QmlHarness harness(appearance);
            SorvexApplication& app = harness.makeApp();
            app.windowContentShown();
            QTRY_VERIFY(app.appState()->bootstrapped());
            QCOMPARE(app.appState()->signedIn(), signedIn);
            // A detail page is given just an id, so the list is loaded first and the test waits
            // for both assets before it loads the page. Without the wait, an existing asset could
            // look like one that is gone.
            if (item.contains("EnterpriseAssetDetailView")) {
                service.route("GET", assets, FakeReply::ok(page));
                app.enterpriseStore()->startLoadInitial();
                QTRY_COMPARE(app.enterpriseStore()->items().size(), 2);
            }
            QVERIFY2(harness.loadPage(item), qPrintable(harness.error()));
            QVERIFY(harness.frame());
            if (state == QLatin1String("held")) {
                QVERIFY(service.waitForHeld("GET", assets));
            } else if (state == QLatin1String("snapshot")) {
                // The store is stopped after the page has drawn its first frame with the asset, so
                // the frames that follow show what the page displays once the store is no longer
                // active.
                app.enterpriseStore()->stopAll();
            } else if (signedIn && item.contains("EnterpriseLibraryView")) {
                QTRY_VERIFY(!app.enterpriseStore()->loading());
            } else if (item.contains("EnterpriseSharePicker")) {
                // The picker draws on two stores that load independently, so both have to be
                // finished before the frame that counts is drawn.
                QTRY_VERIFY(!app.genStore()->isLoading() && !app.videoStore()->isLoading());
            }
            if (!harness.frame())
                problems << QStringLiteral("no frame drawn");
            if (!harness.switchAppearance())
                problems << QStringLiteral("no frame drawn in the other appearance");
            problems << QmlHarness::unguardedFields(harness.window());
            harness.unload();
            problems << harness.warnings();
        }
        // The store is not the only holder of a connection: a reply kept back in the "held" row
        // also occupies one. It is let go after the harness has been destroyed, so it can no
        // longer change a page that is being checked.
        while (service.release("GET", assets)) { }
        QVERIFY(fixture.sync());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the moc output has
// to be included after it. Without that include its meta-object would be undefined at link time.
SORVEX_TEST_MAIN(PagesTest)
#include "tst_pages.moc"
