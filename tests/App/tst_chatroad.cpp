#include "AccessibleNames.h"
#include "QmlHarness.h"
#include "RoadRun.h"
#include "ServiceFixture.h"
#include "SseBodies.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/Assistant/CopilotService.h"
#include "Core/Design/DrawCost.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/GuestSessionArchive.h"
#include "Features/Copilot/CopilotLocalWriter.h"
#include "Features/Copilot/CopilotPageController.h"
#include "Features/Copilot/CopilotPageFixtures.h"
#include "Features/Copilot/CopilotRounds.h"
#include "Features/Copilot/CopilotRowKit.h"
#include "Features/Copilot/CopilotSessionsController.h"
#include "Features/Copilot/CopilotStore.h"
#include "Features/Copilot/MarkdownBlockView.h"
#include "Shared/ScopeGuard.h"

#include <QAccessible>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowDriver;

using namespace SseBodies;

namespace {
constexpr int kWait = SORVEX_TEST_WAIT_MS;
const QString kSessions = QStringLiteral("/api/copilot/sessions");
const QString kChat = QStringLiteral("/api/copilot/chat");

QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Alice" } } },
        { "credits", QJsonObject { { "balance", 100 }, { "frozen", 0 } } },
        { "stats", QJsonObject { { "generationCount", 0 } } }, { "demoMode", false } };
}

QJsonObject sessionRow(const QString& id, const QString& title)
{
    return { { "id", id }, { "title", title }, { "archived", false }, { "messageCount", 30 },
        { "lastMessage", "上一条" }, { "updatedAt", "2026-01-05T06:30:00.000Z" } };
}

/// A long conversation, so that the list scrolls.
QJsonObject sessionDetail(const QString& id, const QString& title)
{
    QJsonArray messages;
    for (int i = 0; i < 30; ++i)
        messages.append(QJsonObject { { "id", QStringLiteral("m%1").arg(i) }, { "role", i % 2 ? "assistant" : "user" },
            { "content", QStringLiteral("第 %1 条消息，内容足够长，占一行以上的位置。").arg(i + 1) } });
    return { { "id", id }, { "title", title }, { "archived", false }, { "messages", messages } };
}
} // namespace

// The assistant's road through the real window: a long conversation opens,
// a typed message is sent, the reply streams into the last row while the
// list keeps to its end, "停止生成" keeps what arrived, later changes leave
// the list alone, the reply is retried, and the conversation is renamed and
// deleted through the menu; the same on the machine's own conversations in
// demo mode. With SORVEX_ROAD_SHOTS=<dir> every step is pictured.
class ChatRoadTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;
    RoadShots shots { QStringLiteral("chat-") };

    static QQuickItem* list(QQuickWindow* window) { return findVisible(window, "messageList"); }
    static CopilotPageController* page(QQuickWindow* window) { return window->findChild<CopilotPageController*>(); }

    static QQuickItem* lastRow(QQuickItem* listView)
    {
        const int count = listView->property("count").toInt();
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(listView, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, count - 1));
        return item;
    }
    static QString lastRowText(QQuickItem* listView)
    {
        QQuickItem* row = lastRow(listView);
        return row ? row->property("content").toString() : QString();
    }
    // The last row's bottom edge sits at the list's bottom edge (within its margin).
    static bool atEnd(QQuickItem* listView)
    {
        QQuickItem* row = lastRow(listView);
        if (!row)
            return false;
        const qreal bottom = row->mapToItem(listView, QPointF(0, row->height())).y();
        const bool fits = listView->property("contentHeight").toReal() <= listView->height();
        return bottom <= listView->height() + 1 && (fits || bottom >= listView->height() - 40);
    }
    static QString where(QQuickItem* listView)
    {
        QQuickItem* row = lastRow(listView);
        const qreal bottom = row ? row->mapToItem(listView, QPointF(0, row->height())).y() : -1;
        return QStringLiteral("bottom %1 height %2 contentY %3 contentHeight %4 originY %5")
            .arg(bottom)
            .arg(listView->height())
            .arg(listView->property("contentY").toReal())
            .arg(listView->property("contentHeight").toReal())
            .arg(listView->property("originY").toReal());
    }
    static QQuickItem* buttonTitled(QObject* popup, const QString& text)
    {
        const auto items = popup->findChildren<QQuickItem*>();
        for (QQuickItem* item : items) {
            if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == text)
                return item;
        }
        auto* footer = popup->property("footer").value<QQuickItem*>();
        if (!footer)
            return nullptr;
        const auto children = footer->childItems();
        for (QQuickItem* item : children) {
            if (item->property("text").toString() == text)
                return item;
        }
        return nullptr;
    }

    void typeAndSend(RoadRun& run, const QString& text)
    {
        clickVisible(run.window, "chatEditor");
        QTRY_VERIFY(findVisible(run.window, "chatEditor")->hasActiveFocus());
        run.typeText(text);
        QTRY_COMPARE(page(run.window)->input(), text);
        run.press(Qt::Key_Return);
    }

    // Send, stream, stop, the list's scrolling, retry. `expectedRows` is the
    // row count once the user message is in.
    void streamRoad(RoadRun& run, int rowsBefore)
    {
        CopilotStore* store = run.app->copilotStore();
        QQuickItem* messages = list(run.window);
        // A reply that keeps growing until it is stopped.
        service.route("POST", kChat, FakeReply::dripping("text/event-stream", delta("Hel"), delta("lo"), 40));
        typeAndSend(run, QStringLiteral("hi there"));
        QTRY_COMPARE_WITH_TIMEOUT(service.count("POST", kChat), 1, kWait);
        QCOMPARE(page(run.window)->input(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(messages->property("count").toInt(), rowsBefore + 2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(lastRowText(messages).startsWith(QStringLiteral("Hel")), kWait);
        QTRY_VERIFY(findVisible(run.window, "stopButton"));
        QTRY_VERIFY(findVisible(run.window, "streamCursor"));
        QTRY_VERIFY2_WITH_TIMEOUT(atEnd(messages), qPrintable(where(messages)), kWait);
        shots.take(run, "streaming");

        // Each piece grows the last row, and the list keeps it in view.
        QTRY_VERIFY_WITH_TIMEOUT(lastRowText(messages).startsWith(QStringLiteral("Hellolo")), kWait);
        QTRY_VERIFY2(atEnd(messages), qPrintable(where(messages)));

        // "停止生成" ends the round with what arrived.
        clickVisible(run.window, "stopButton");
        QTRY_VERIFY(!store->streaming());
        const QString kept = store->messages().constLast().content;
        QVERIFY(kept.startsWith(QStringLiteral("Hellolo")));
        QTRY_VERIFY(!findVisible(run.window, "stopButton"));
        QCOMPARE(lastRowText(messages), kept);
        QVERIFY(fixture.sync());
        QCOMPARE(store->messages().constLast().content, kept);
        shots.take(run, "stopped");

        // After the stream, a change of the last message leaves the list where it is.
        // Measured as the last row's top within the view: rows above may still be
        // re-measured, which moves the content and its origin together.
        QVERIFY(RoadShots::settle(run.window));
        QMetaObject::invokeMethod(messages, "forceLayout");
        QTRY_VERIFY(!messages->property("moving").toBool());
        const auto lastRowTop = [&] {
            QQuickItem* last = lastRow(messages);
            return last ? last->y() - messages->property("contentY").toReal() : -1e9;
        };
        const qreal top = lastRowTop();
        store->messagesModel()->appendContent(int(store->messages().size()) - 1, QStringLiteral("（补充）"));
        QCoreApplication::processEvents();
        QMetaObject::invokeMethod(messages, "forceLayout");
        QCOMPARE(lastRowTop(), top);

        // Retry through the last row's menu: a new round for the same text.
        service.route("POST", kChat, FakeReply::stream({ delta("Again"), sse("done", { { "reply", "Again" } }) }, 0));
        QTRY_VERIFY(store->canRetryLast());
        QMetaObject::invokeMethod(messages, "positionViewAtEnd");
        QQuickItem* row = lastRow(messages);
        QVERIFY(row);
        QQuickItem* bubble = nullptr;
        const auto inside = row->findChildren<QQuickItem*>();
        for (QQuickItem* item : inside) {
            if (item->objectName() == QLatin1String("assistantBubble"))
                bubble = item;
        }
        QVERIFY(bubble);
        click(run.window, bubble, Qt::RightButton);
        shots.take(run, "row-menu");
        clickVisible(run.window, "rowMenu-retry");
        QTRY_COMPARE_WITH_TIMEOUT(service.count("POST", kChat), 2, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(lastRowText(messages), QStringLiteral("Again"), kWait);
        QCOMPARE(messages->property("count").toInt(), rowsBefore + 2);
        QTRY_VERIFY_WITH_TIMEOUT(!store->sending(), kWait);
        shots.take(run, "retried");
    }

    // Rename and delete the open conversation through the menu.
    void menuRoad(RoadRun& run, const QString& newTitle)
    {
        CopilotStore* store = run.app->copilotStore();
        QVERIFY(!store->currentSessionIdText().isEmpty());
        // The menu sits in the window's toolbar, above the page's content.
        QQuickItem* menuButton = findVisible(run.window, "sessionMenuButton");
        QQuickItem* pages = findVisible(run.window, "pages");
        QVERIFY(menuButton && pages);
        QVERIFY(!pages->isAncestorOf(menuButton));
        QVERIFY(menuButton->mapToItem(pages, QPointF(0, menuButton->height())).y() <= 0);
        clickVisible(run.window, "sessionMenuButton");
        shots.take(run, "menu");
        clickVisible(run.window, "sessionMenu-rename");
        QTRY_VERIFY(findVisible(run.window, "renameField"));
        auto* field = findVisible(run.window, "renameField");
        field->setProperty("text", newTitle);
        QMetaObject::invokeMethod(field, "textEdited");
        shots.take(run, "rename");
        clickVisible(run.window, "renameSave");
        QTRY_VERIFY(!page(run.window)->showRename());
        QTRY_COMPARE_WITH_TIMEOUT(page(run.window)->currentTitle(), newTitle, kWait);

        clickVisible(run.window, "sessionMenuButton");
        clickVisible(run.window, "sessionMenu-delete");
        QObject* dialog = run.window->findChild<QObject*>(QStringLiteral("deleteDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), kWait);
        QCOMPARE(
            dialog->property("title").toString(), QStringLiteral("删除会话「") + newTitle + QStringLiteral("」？"));
        shots.take(run, "delete");
        QQuickItem* confirm = buttonTitled(dialog, QStringLiteral("删除"));
        QVERIFY(confirm);
        click(run.window, confirm);
        QTRY_VERIFY_WITH_TIMEOUT(store->currentSessionIdText().isEmpty(), kWait);
        QTRY_COMPARE(list(run.window)->property("count").toInt(), 0);
        shots.take(run, "deleted");
    }

private Q_SLOTS:
    void init() { beginRoadRow(fixture); }
    void cleanup() { fixture.end(); }

    void road_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<bool>("demo");
        for (const char* appearance : { "light", "dark" }) {
            QTest::addRow("signed in, %s", appearance) << QString::fromLatin1(appearance) << false;
            QTest::addRow("demo, %s", appearance) << QString::fromLatin1(appearance) << true;
        }
    }
    void road()
    {
        QFETCH(QString, appearance);
        QFETCH(bool, demo);
        RoadRun run;
        SorvexApplication::Options options;
        options.demoMode = demo;
        options.section = AppSection::Copilot;
        if (demo) {
            service.route("GET", "/api/auth/me", FakeReply::fail(401, QStringLiteral("未登录")));
        } else {
            service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
            service.route("GET", kSessions,
                FakeReply::ok(QJsonObject { { "sessions", QJsonArray { sessionRow("s1", "旧对话") } } }));
            service.route("GET", kSessions + "/s1", FakeReply::ok(sessionDetail("s1", "旧对话")));
            service.route("PATCH", kSessions + "/s1", FakeReply::okEmpty());
            service.route("DELETE", kSessions + "/s1", FakeReply::okEmpty());
        }
        QVERIFY(run.start(appearance, options));
        if (!demo)
            QTRY_VERIFY_WITH_TIMEOUT(run.app->appState()->signedIn(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(list(run.window), kWait);
        QTRY_VERIFY(!findVisible(run.window, "pages")->property("busy").toBool());
        CopilotStore* store = run.app->copilotStore();
        QTRY_VERIFY_WITH_TIMEOUT(store->sessionsLoaded(), kWait);
        const int rowsBefore = demo ? 0 : 30;
        QTRY_COMPARE_WITH_TIMEOUT(list(run.window)->property("count").toInt(), rowsBefore, kWait);
        shots.take(run, "opened");

        streamRoad(run, rowsBefore);
        if (QTest::currentTestFailed())
            return;
        if (!demo) {
            service.route("GET", kSessions,
                FakeReply::ok(QJsonObject { { "sessions", QJsonArray { sessionRow("s1", "改名后") } } }));
        }
        menuRoad(run, QStringLiteral("改名后"));
        if (QTest::currentTestFailed())
            return;
        if (!demo) {
            QCOMPARE(service.requestsTo("PATCH", kSessions + "/s1").first().jsonBody().value("title").toString(),
                QStringLiteral("改名后"));
            QTRY_COMPARE(service.count("DELETE", kSessions + "/s1"), 1);
        } else {
            QVERIFY(store->localSessions().isEmpty());
        }
        run.expectNoWarnings();
    }

    // A long paste in the window: Ctrl+V gives the editor only the text's
    // beginning, with the note on the rest beside it; the whole text is the
    // message, and the note's "清除" empties it all. A paste that would make
    // the message too long is refused, the editor as it was.
    void longPasteRoad_data() { addAppearanceRows(); }
    void longPasteRoad()
    {
        QFETCH(QString, appearance);
        RoadRun run;
        SorvexApplication::Options options;
        options.demoMode = true;
        options.section = AppSection::Copilot;
        service.route("GET", "/api/auth/me", FakeReply::fail(401, QStringLiteral("未登录")));
        QVERIFY(run.start(appearance, options));
        QTRY_VERIFY_WITH_TIMEOUT(list(run.window), kWait);
        CopilotComposerController* composer = page(run.window)->composer();
        QString text;
        while (text.size() < 3 * CopilotComposerController::shownCost)
            text += QStringLiteral("一行粘贴进来的文字，") + QString::number(text.size()) + u'\n';
        clickVisible(run.window, "chatEditor");
        QQuickItem* editor = findVisible(run.window, "chatEditor");
        QTRY_VERIFY(editor->hasActiveFocus());
        run.typeText("ab");
        QGuiApplication::clipboard()->setText(text);
        run.press(Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(composer->input() == "ab" + text);
        QCOMPARE(editor->property("text").toString(), composer->shownInput());
        QVERIFY(composer->shownInput().size() <= CopilotComposerController::shownCost);
        QTRY_VERIFY(findVisible(run.window, "hiddenTextNote"));
        shots.take(run, "long-paste");

        QGuiApplication::clipboard()->setText(QString(CopilotChatStream::maxReplyChars, u'长'));
        run.press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(ToastCenter::shared().text(), CopilotRounds::messageTooLongText);
        QVERIFY(composer->input() == "ab" + text);
        QCOMPARE(editor->property("text").toString(), composer->shownInput());

        clickVisible(run.window, "clearLongText");
        QTRY_VERIFY(!findVisible(run.window, "hiddenTextNote"));
        QVERIFY(composer->input().isEmpty());
        QCOMPARE(editor->property("text").toString(), QString());

        QGuiApplication::clipboard()->setText(text);
        run.press(Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(composer->input() == text);
        run.press(Qt::Key_Return);
        CopilotStore* store = run.app->copilotStore();
        QTRY_VERIFY(!store->messages().isEmpty());
        QVERIFY(store->messages().constFirst().content == text.trimmed());
        QTRY_COMPARE(editor->property("text").toString(), QString());
        run.expectNoWarnings();
    }

    // The editing keys on a long text in the window: select-all, delete,
    // typing, copy and cut reach the unshown part, which the note says is
    // selected; a long paste over a draft and every change made past the
    // editor undo and redo with Ctrl+Z and Ctrl+Shift+Z or Ctrl+Y; text typed
    // at the end goes after the whole text; the note is read by a screen reader.
    void longTextKeysRoad()
    {
        QAccessible::setActive(true);
        const ScopeGuard inactive([] { QAccessible::setActive(false); });
        RoadRun run;
        SorvexApplication::Options options;
        options.demoMode = true;
        options.section = AppSection::Copilot;
        service.route("GET", "/api/auth/me", FakeReply::fail(401, QStringLiteral("未登录")));
        QVERIFY(run.start(QStringLiteral("light"), options));
        QTRY_VERIFY_WITH_TIMEOUT(list(run.window), kWait);
        CopilotComposerController* composer = page(run.window)->composer();
        const auto longText = [](const QString& line) {
            QString text;
            while (text.size() < 3 * CopilotComposerController::shownCost)
                text += line + QString::number(text.size()) + u'\n';
            return text;
        };
        const QString text = longText(QStringLiteral("一行粘贴进来的文字，"));
        const QString second = longText(QStringLiteral("另一段长文字，"));
        clickVisible(run.window, "chatEditor");
        QQuickItem* editor = findVisible(run.window, "chatEditor");
        QTRY_VERIFY(editor->hasActiveFocus());
        const auto editorText = [&] { return editor->property("text").toString(); };
        const auto shownAsWhole = [&](const QString& whole) {
            return composer->input() == whole && editorText() == composer->shownInput();
        };
        const auto note = [&]() -> QString {
            QQuickItem* shown = findVisible(run.window, "hiddenTextNote");
            return shown ? composer->hiddenNote() : QString();
        };

        // A long paste over a draft, undone and redone.
        run.typeText("my draft 123");
        QTRY_COMPARE(composer->input(), QStringLiteral("my draft 123"));
        run.press(Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->setText(text);
        run.press(Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(shownAsWhole(text));
        QVERIFY(text.endsWith(editorText()));
        QTRY_VERIFY(note().startsWith(QStringLiteral("前面另有 ")));
        QVERIFY(accessibleNames(run.window).contains(composer->hiddenNote()));
        run.press(Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(shownAsWhole(QStringLiteral("my draft 123")));
        QTRY_COMPARE(note(), QString());
        run.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(shownAsWhole(text));
        run.press(Qt::Key_Z, Qt::ControlModifier);
        run.press(Qt::Key_Y, Qt::ControlModifier);
        QTRY_VERIFY(shownAsWhole(text));

        // Typed at the end: after the whole text, in view; undone and
        // redone as the editor's own typing.
        run.typeText("hi");
        QTRY_VERIFY(shownAsWhole(text + "hi"));
        QVERIFY(editorText().endsWith(QStringLiteral("hi")));
        run.press(Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(shownAsWhole(text));
        run.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(shownAsWhole(text + "hi"));

        // The first shown word selected is the editor's alone: typing over
        // it leaves the unshown part before it. A key that selects further
        // back from the shown start, or to the text's start, reaches it.
        const qsizetype shownStart = composer->shownStart();
        run.press(Qt::Key_Home, Qt::ControlModifier);
        run.press(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(editor->property("selectionEnd").toInt() > 0);
        const int word = editor->property("selectionEnd").toInt();
        QCOMPARE(note(), composer->hiddenNote());
        QVERIFY(note().endsWith(QStringLiteral("发送时一并发出")));
        run.typeText("x");
        QTRY_VERIFY(
            composer->input() == (text + "hi").first(shownStart) + "x" + (text + "hi").sliced(shownStart + word));
        run.press(Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(shownAsWhole(text + "hi"));
        run.press(Qt::Key_Home, Qt::ControlModifier);
        run.press(Qt::Key_Right, Qt::ControlModifier);
        run.press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(editor->property("cursorPosition").toInt(), 0);
        QVERIFY(note().endsWith(QStringLiteral("发送时一并发出")));
        run.press(Qt::Key_Left, Qt::ShiftModifier);
        QTRY_VERIFY(note().endsWith(QStringLiteral("已一并选中")));
        run.press(Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(note().endsWith(QStringLiteral("发送时一并发出")));
        run.press(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(note().endsWith(QStringLiteral("已一并选中")));
        run.press(Qt::Key_End, Qt::ControlModifier);

        // Select-all selects the unshown part too: copied whole, deleted
        // whole, and back with undo.
        run.press(Qt::Key_A, Qt::ControlModifier);
        QTRY_VERIFY(note().endsWith(QStringLiteral("已一并选中")));
        QVERIFY(accessibleNames(run.window).contains(composer->hiddenNote()));
        QGuiApplication::clipboard()->clear();
        run.press(Qt::Key_C, Qt::ControlModifier);
        QTRY_VERIFY(QGuiApplication::clipboard()->text() == text + "hi");
        run.press(Qt::Key_Delete);
        QTRY_VERIFY(shownAsWhole(QString()));
        QTRY_COMPARE(note(), QString());
        run.press(Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(shownAsWhole(text + "hi"));
        QTRY_VERIFY(note().endsWith(QStringLiteral("发送时一并发出")));

        // Cut takes it all; typing over the selection replaces it all.
        run.press(Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->clear();
        run.press(Qt::Key_X, Qt::ControlModifier);
        QTRY_VERIFY(shownAsWhole(QString()));
        QVERIFY(QGuiApplication::clipboard()->text() == text + "hi");
        run.press(Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(shownAsWhole(text + "hi"));
        run.press(Qt::Key_A, Qt::ControlModifier);
        run.typeText("ok");
        QTRY_VERIFY(shownAsWhole(QStringLiteral("ok")));
        run.press(Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(shownAsWhole(text + "hi"));

        // An input method's text over the whole selection replaces it all too.
        run.press(Qt::Key_A, Qt::ControlModifier);
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("你好"));
        QCoreApplication::sendEvent(editor, &composed);
        QTRY_VERIFY(shownAsWhole(QStringLiteral("你好")));
        run.press(Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(shownAsWhole(text + "hi"));

        // "换行" goes to the end, in view.
        clickVisible(run.window, "newlineButton");
        QTRY_VERIFY(shownAsWhole(text + "hi\n"));
        QVERIFY(editorText().endsWith(QStringLiteral("hi\n")));

        // A second long text pasted over all is the message, alone.
        run.press(Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->setText(second);
        run.press(Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(shownAsWhole(second));
        run.press(Qt::Key_Return);
        CopilotStore* store = run.app->copilotStore();
        QTRY_VERIFY(!store->messages().isEmpty());
        QVERIFY(store->messages().constFirst().content == second.trimmed());
        QTRY_COMPARE(editorText(), QString());
        run.press(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(composer->input().isEmpty());
        run.expectNoWarnings();
    }

    // A long message sent from the window shows its beginning in its
    // bubble, within what a view lays out, with a note of the rest; the menu's
    // 分享 shows a beginning in the sheet, and 复制 there, select-all and copy
    // there, and 复制 in the menu take the whole text. Emoji are held to the
    // same cost.
    // A message the service never takes, through the window: it stays with its
    // conversation, with why and what to do, across a change of conversation
    // and a new start; a click on another conversation while its reply is
    // awaited says why nothing opens; "重试" sends it once; "删除" removes it.
    static QQuickItem* conversationRow(QQuickWindow* window, const QString& id)
    {
        return findVisibleWhere(window->contentItem(), [&id](QQuickItem* item) {
            return item->property("sessionId").toString() == id && item->inherits("QQuickAbstractButton");
        });
    }
    void openRow(RoadRun& run, const QString& id)
    {
        QTRY_VERIFY_WITH_TIMEOUT(conversationRow(run.window, id), kWait);
        click(run.window, conversationRow(run.window, id));
    }
    void startSignedIn(RoadRun& run, const QString& appearance, int rows)
    {
        SorvexApplication::Options options;
        options.section = AppSection::Copilot;
        QVERIFY(run.start(appearance, options));
        QTRY_VERIFY_WITH_TIMEOUT(run.app->appState()->signedIn(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(run.app->copilotStore()->sessionsLoaded(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(run.app->copilotStore()->currentSessionIdText(), QStringLiteral("s1"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(list(run.window)->property("count").toInt(), rows, kWait);
    }

    // The end of the list in view, as the user scrolls to it once the list has come to rest.
    static void showEnd(QQuickWindow* window, QQuickItem* messages)
    {
        QVERIFY(RoadShots::settle(window));
        QTRY_VERIFY2(
            [&] {
                QMetaObject::invokeMethod(messages, "positionViewAtEnd");
                return atEnd(messages);
            }(),
            qPrintable(where(messages)));
    }

    void unsentRoad_data() { addAppearanceRows(); }
    void unsentRoad()
    {
        QFETCH(QString, appearance);
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        service.route("GET", kSessions,
            FakeReply::ok(
                QJsonObject { { "sessions", QJsonArray { sessionRow("s1", "旧对话"), sessionRow("s2", "另一段") } } }));
        service.route("GET", kSessions + "/s1", FakeReply::ok(sessionDetail("s1", "旧对话")));
        service.route("GET", kSessions + "/s2", FakeReply::ok(sessionDetail("s2", "另一段")));
        FakeReply silent;
        silent.hang = true;
        service.route("POST", kChat, silent);
        // The message left and its answer never came.
        const QString failure = CopilotChatStream::unansweredRoundText;
        {
            RoadRun run;
            startSignedIn(run, appearance, 30);
            if (QTest::currentTestFailed())
                return;
            CopilotStore* store = run.app->copilotStore();
            QQuickItem* messages = list(run.window);
            typeAndSend(run, QStringLiteral("hello"));
            QTRY_COMPARE_WITH_TIMEOUT(service.count("POST", kChat), 1, kWait);

            // Waiting for the reply, another conversation does not open, and the user is told why.
            openRow(run, QStringLiteral("s2"));
            QTRY_COMPARE(ToastCenter::shared().text(), CopilotSessionsController::busyText);
            QCOMPARE(store->currentSessionIdText(), QStringLiteral("s1"));
            shots.take(run, "busy");

            fixture.clock().advance(CopilotChatStream::idleTimeoutMs);
            QTRY_VERIFY_WITH_TIMEOUT(!store->sending(), kWait);
            QTRY_COMPARE(messages->property("count").toInt(), 32);
            QTRY_VERIFY(findVisible(run.window, "unsentBar"));
            QCOMPARE(lastRowText(messages), failure);
            shots.take(run, "unsent");

            openRow(run, QStringLiteral("s2"));
            QTRY_COMPARE_WITH_TIMEOUT(store->currentSessionIdText(), QStringLiteral("s2"), kWait);
            QTRY_VERIFY(!findVisible(run.window, "unsentBar"));
            openRow(run, QStringLiteral("s1"));
            QTRY_COMPARE_WITH_TIMEOUT(store->currentSessionIdText(), QStringLiteral("s1"), kWait);
            QTRY_COMPARE_WITH_TIMEOUT(messages->property("count").toInt(), 32, kWait);
            showEnd(run.window, messages);
            QTRY_VERIFY(findVisible(run.window, "unsentBar"));
            QCOMPARE(lastRowText(messages), failure);
            shots.take(run, "unsent-back");
            run.expectNoWarnings();
        }
        CopilotLocalWriter::waitForDone();

        // Quit and started again: still there, and sent once by "重试".
        RoadRun run;
        startSignedIn(run, appearance, 32);
        if (QTest::currentTestFailed())
            return;
        CopilotStore* store = run.app->copilotStore();
        QQuickItem* messages = list(run.window);
        showEnd(run.window, messages);
        QTRY_VERIFY(findVisible(run.window, "unsentBar"));
        QCOMPARE(lastRowText(messages), failure);
        shots.take(run, "unsent-restart");

        service.route("POST", kChat, FakeReply::stream({ delta("收到"), sse("done", { { "reply", "收到" } }) }, 0));
        clickVisible(run.window, "unsentResend");
        QTRY_VERIFY_WITH_TIMEOUT(!store->sending() && lastRowText(messages) == QStringLiteral("收到"), kWait);
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("POST", kChat), 2);
        QCOMPARE(messages->property("count").toInt(), 32);
        QTRY_VERIFY(!findVisible(run.window, "unsentBar"));
        shots.take(run, "resent");

        // Another one that does not go, deleted.
        service.route("POST", kChat, silent);
        typeAndSend(run, QStringLiteral("again"));
        QTRY_COMPARE_WITH_TIMEOUT(service.count("POST", kChat), 3, kWait);
        fixture.clock().advance(CopilotChatStream::idleTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "unsentBar"), kWait);
        clickVisible(run.window, "unsentDelete");
        QTRY_COMPARE(messages->property("count").toInt(), 32);
        QVERIFY(!findVisible(run.window, "unsentBar"));
        QCOMPARE(lastRowText(messages), QStringLiteral("收到"));
        run.expectNoWarnings();
    }

    void longMessageRoad_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QString>("text");
        QString lines;
        while (lines.size() < 5 * CopilotRowKit::shownCost)
            lines += QStringLiteral("一行很长的消息，") + QString::number(lines.size()) + u'\n';
        QString emoji;
        while (emoji.size() < 2000)
            emoji += QStringLiteral("😀🎉🌊🚀🍜\n");
        QTest::newRow("lines, light") << QStringLiteral("light") << lines;
        QTest::newRow("emoji, dark") << QStringLiteral("dark") << emoji;
    }
    void longMessageRoad()
    {
        QFETCH(QString, appearance);
        QFETCH(QString, text);
        // How much of the message its bubble shows depends on what the run
        // has drawn before: the row starts as a run of its own does.
        DrawCost::forgetDrawn();
        RoadRun run;
        SorvexApplication::Options options;
        options.demoMode = true;
        options.section = AppSection::Copilot;
        service.route("GET", "/api/auth/me", FakeReply::fail(401, QStringLiteral("未登录")));
        service.route("POST", kChat, FakeReply::stream({ delta("收到"), sse("done", { { "reply", "收到" } }) }, 0));
        QVERIFY(run.start(appearance, options));
        QTRY_VERIFY_WITH_TIMEOUT(list(run.window), kWait);
        CopilotStore* store = run.app->copilotStore();
        clickVisible(run.window, "chatEditor");
        QTRY_VERIFY(findVisible(run.window, "chatEditor")->hasActiveFocus());
        page(run.window)->composer()->setInput(text);
        run.press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!store->messages().isEmpty(), kWait);
        QVERIFY(store->messages().constFirst().content == text.trimmed());

        QTRY_VERIFY(findVisible(run.window, "userBubble"));
        QQuickItem* bubble = findVisible(run.window, "userBubble");
        const QString shown = findVisible(bubble, QStringLiteral("messageText"))->property("text").toString();
        QVERIFY(!shown.isEmpty());
        QVERIFY(text.startsWith(shown));
        QVERIFY(DrawCost::layoutCost(shown) <= CopilotRowKit::shownCost);
        QQuickItem* note = findVisible(bubble, QStringLiteral("hiddenMessageNote"));
        QVERIFY(note);
        QVERIFY(note->property("text").toString().startsWith(QStringLiteral("另有 ")));
        QTRY_VERIFY_WITH_TIMEOUT(!store->sending(), kWait);
        shots.take(run, "long-message");

        // The bubble is taller than the window: its menu opens on the part in sight.
        const auto openMenu = [&] {
            // The list scrolls to the new message first: a click while it
            // moves lands beside the bubble.
            QVERIFY(RoadShots::settle(run.window));
            QQuickItem* shownBubble = findVisible(run.window, "userBubble");
            const QRectF inSight
                = shownBubble->mapRectToScene(QRectF(0, 0, shownBubble->width(), shownBubble->height()))
                      .intersected(QRectF(QPointF(0, 0), run.window->size()));
            QVERIFY(!inSight.isEmpty());
            QTest::mouseClick(run.window, Qt::RightButton, Qt::NoModifier, inSight.center().toPoint());
        };
        openMenu();
        clickVisible(run.window, "rowMenu-copy");
        QVERIFY(QGuiApplication::clipboard()->text() == text.trimmed());

        QGuiApplication::clipboard()->clear();
        openMenu();
        clickVisible(run.window, "rowMenu-share");
        QTRY_VERIFY(findVisible(run.window, "shareText"));
        const QString sheetShown = findVisible(run.window, "shareText")->property("text").toString();
        QVERIFY(!sheetShown.isEmpty());
        QVERIFY(text.startsWith(sheetShown));
        QVERIFY(findVisible(run.window, "shareHiddenNote"));
        shots.take(run, "long-message-share");
        page(run.window)->copyShareText();
        QVERIFY(QGuiApplication::clipboard()->text() == text.trimmed());

        // Select-all and copy in the sheet take the whole text too.
        QGuiApplication::clipboard()->clear();
        QQuickItem* shareText = findVisible(run.window, "shareText");
        QTest::mouseClick(run.window, Qt::LeftButton, Qt::NoModifier, shareText->mapToScene(QPointF(8, 8)).toPoint());
        QTRY_VERIFY(shareText->hasActiveFocus());
        run.press(Qt::Key_A, Qt::ControlModifier);
        run.press(Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->text() == text.trimmed());
        page(run.window)->closeShare();
        QTRY_VERIFY(!findVisible(run.window, "shareText"));

        run.expectNoWarnings();
    }

    // The keys on a conversation several screens tall, opened from the
    // history: it is as tall as its rows are, whatever the run drew before.
    void keysScrollRoad()
    {
        QString reply;
        for (int line = 0; line < 300; ++line)
            reply += QStringLiteral("第%1行：镜头缓缓推进，人物从画面左侧走入。\n").arg(line);
        RoadRun run;
        openReply(run, QStringLiteral("light"), reply);
        if (QTest::currentTestFailed())
            return;
        expectHeldAtEnd(run, "opened");
        keysScrollTheList(run);
        run.expectNoWarnings();
    }

    // After a click into the conversation the keys scroll it: the arrows by
    // a few lines, Page Up and Down by a screen, Home and End (and with Ctrl)
    // to either end.
    void keysScrollTheList(RoadRun& run)
    {
        QVERIFY(RoadShots::settle(run.window));
        QQuickItem* messages = list(run.window);
        const auto contentY = [messages] { return messages->property("contentY").toReal(); };
        QTRY_VERIFY2(
            messages->property("contentHeight").toReal() > 3 * messages->height(), qPrintable(where(messages)));
        QTest::mouseClick(run.window, Qt::LeftButton, Qt::NoModifier,
            messages->mapToScene(QPointF(messages->width() / 2, messages->height() / 2)).toPoint());
        QTRY_VERIFY(messages->hasActiveFocus());
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* at; // "start", "end", or how far it moved: "up", "down", "page up", "page down"
        } steps[] = {
            { Qt::Key_Home, Qt::NoModifier, "start" },
            { Qt::Key_PageDown, Qt::NoModifier, "page down" },
            { Qt::Key_Down, Qt::NoModifier, "down" },
            { Qt::Key_Up, Qt::NoModifier, "up" },
            { Qt::Key_End, Qt::NoModifier, "end" },
            { Qt::Key_PageUp, Qt::NoModifier, "page up" },
            { Qt::Key_Home, Qt::ControlModifier, "start" },
            { Qt::Key_End, Qt::ControlModifier, "end" },
        };
        for (const auto& step : steps) {
            const qreal before = contentY();
            run.press(step.key, step.modifiers);
            const QByteArray at(step.at);
            const auto where = [&] {
                return QString::fromLatin1(at) + QStringLiteral(" from %1: ").arg(before) + this->where(messages);
            };
            if (at == "start") {
                QTRY_VERIFY2(messages->property("atYBeginning").toBool(), qPrintable(where()));
            } else if (at == "end") {
                QTRY_VERIFY2(messages->property("atYEnd").toBool(), qPrintable(where()));
            } else {
                const qreal moved = contentY() - before;
                const bool page = at.startsWith("page");
                const qreal least = page ? messages->height() / 2 : 20;
                const qreal most = page ? messages->height() : messages->height() / 2;
                const qreal distance = at.endsWith("up") ? -moved : moved;
                QVERIFY2(distance >= least && distance <= most, qPrintable(where()));
            }
        }
        // The end the user asked for stays in view while the rows there
        // grow (measured, or changed), by the keys or by letting the scroll
        // bar go at its end, until the user moves the list.
        CopilotStore* store = run.app->copilotStore();
        const auto growLast = [&] {
            store->messagesModel()->appendContent(
                int(store->messages().size()) - 1, QStringLiteral("\n\n再补充一段，\n占几行的位置。"));
        };
        growLast();
        QTRY_VERIFY2(messages->property("atYEnd").toBool(), qPrintable(where(messages)));
        run.press(Qt::Key_Home);
        QTRY_VERIFY(messages->property("atYBeginning").toBool());
        QQuickItem* bar = findVisible(run.window, "messageScrollBar");
        QVERIFY(bar);
        QTest::mouseClick(run.window, Qt::LeftButton, Qt::NoModifier,
            bar->mapToScene(QPointF(bar->width() / 2, bar->height() - 2)).toPoint());
        growLast();
        QTRY_VERIFY2(messages->property("atYEnd").toBool(), qPrintable(where(messages)));
        run.press(Qt::Key_Up);
        QVERIFY(RoadShots::settle(run.window));
        // What the view shows stays where it is: the reply's first block in
        // view keeps its place in the list.
        const auto firstInView = [messages]() -> QPointF {
            QQuickItem* row = lastRow(messages);
            auto* view = row ? row->findChild<MarkdownBlockView*>() : nullptr;
            for (int block = 0; view && block < 100000; ++block) {
                QQuickItem* item = view->itemAtRow(block);
                if (!item || !item->window())
                    continue;
                const qreal y = item->mapToItem(messages, QPointF(0, 0)).y();
                if (y + item->height() > 0)
                    return { qreal(block), y };
            }
            return { -1, 0 };
        };
        const QPointF before = firstInView();
        QVERIFY(before.x() >= 0);
        growLast();
        QVERIFY(RoadShots::settle(run.window));
        const QPointF after = firstInView();
        QCOMPARE(after.x(), before.x());
        QVERIFY2(std::abs(after.y() - before.y()) < 1,
            qPrintable(QStringLiteral("%1 from %2").arg(after.y()).arg(before.y())));
    }

    // Whether every reply in view is drawn: each row in view whose reply
    // view meets the list has blocks in the window where the list shows it.
    static bool repliesInViewDrawn(QQuickItem* listView)
    {
        const QRectF shown(0, 0, listView->width(), listView->height());
        QList<QQuickItem*> stack { listView };
        while (!stack.isEmpty()) {
            QQuickItem* item = stack.takeLast();
            stack.append(item->childItems());
            auto* view = qobject_cast<MarkdownBlockView*>(item);
            if (!view || !view->isVisible() || view->height() <= 0)
                continue;
            const QRectF area = view->mapRectToItem(listView, QRectF(0, 0, view->width(), view->height()));
            const QRectF seen = area.intersected(shown);
            if (seen.height() <= 1)
                continue;
            bool drawn = false;
            for (int row = 0; row < 100000 && !drawn; ++row) {
                QQuickItem* block = view->itemAtRow(row);
                if (!block || !block->window())
                    continue;
                const QRectF at = block->mapRectToItem(listView, QRectF(0, 0, block->width(), block->height()));
                drawn = at.intersects(seen) && block->height() > 0;
            }
            if (!drawn)
                return false;
        }
        return true;
    }
    // At the end with every reply in view drawn, and still there after a
    // while of frames with nobody touching the window.
    void expectHeldAtEnd(RoadRun& run, const char* step)
    {
        QQuickItem* messages = list(run.window);
        const auto state = [&] { return QString::fromLatin1(step) + QStringLiteral(": ") + where(messages); };
        QTRY_VERIFY2_WITH_TIMEOUT(atEnd(messages) && repliesInViewDrawn(messages), qPrintable(state()), kWait);
        QVERIFY(RoadShots::settle(run.window));
        for (int frame = 0; frame < 30; ++frame) {
            QSignalSpy frames(run.window, &QQuickWindow::frameSwapped);
            run.window->update();
            frames.wait(200);
        }
        QVERIFY2(atEnd(messages) && repliesInViewDrawn(messages), qPrintable(state()));
    }

    // A conversation of many short rows with long replies near its end:
    // opened, by End and Ctrl+End, and by the scroll bar's handle dragged
    // to the track's end, it shows its last message, every reply in view
    // drawn, and stays there; moved up a little, it stays where it was
    // left; after a long streamed reply it keeps to the end.
    void manyRowsRoad()
    {
        QJsonArray rows;
        for (int i = 0; i < 120; ++i)
            rows.append(QJsonObject { { "id", QStringLiteral("s%1").arg(i) }, { "role", i % 2 ? "assistant" : "user" },
                { "content", QStringLiteral("第 %1 条短消息").arg(i + 1) } });
        QString story;
        while (story.size() < 4000)
            story += QStringLiteral("镜头缓缓推进，人物从画面左侧走入，背景里的灯光一盏一盏亮起。");
        QString rare;
        for (char16_t c = 0x8000; rare.size() < 1500; ++c)
            rare += QChar(c);
        rows.append(QJsonObject { { "id", "long1" }, { "role", "assistant" }, { "content", story } });
        rows.append(QJsonObject { { "id", "long2" }, { "role", "assistant" }, { "content", rare } });
        for (int i = 0; i < 4; ++i)
            rows.append(QJsonObject { { "id", QStringLiteral("t%1").arg(i) }, { "role", i % 2 ? "assistant" : "user" },
                { "content", QStringLiteral("结尾第 %1 条").arg(i + 1) } });
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        service.route("GET", kSessions,
            FakeReply::ok(QJsonObject { { "sessions", QJsonArray { sessionRow("many", "很多消息") } } }));
        service.route("GET", kSessions + "/many",
            FakeReply::ok(QJsonObject {
                { "id", "many" }, { "title", "很多消息" }, { "archived", false }, { "messages", rows } }));
        RoadRun run;
        SorvexApplication::Options options;
        options.section = AppSection::Copilot;
        QVERIFY(run.start(QStringLiteral("light"), options));
        QTRY_VERIFY_WITH_TIMEOUT(run.app->appState()->signedIn(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(list(run.window), kWait);
        QQuickItem* messages = list(run.window);
        QTRY_COMPARE_WITH_TIMEOUT(messages->property("count").toInt(), int(rows.size()), kWait);
        expectHeldAtEnd(run, "opened");
        shots.take(run, "many-opened");

        QTest::mouseClick(run.window, Qt::LeftButton, Qt::NoModifier,
            messages->mapToScene(QPointF(messages->width() / 2, messages->height() / 2)).toPoint());
        QTRY_VERIFY(messages->hasActiveFocus());
        for (const Qt::KeyboardModifiers modifiers : { Qt::NoModifier, Qt::ControlModifier }) {
            run.press(Qt::Key_Home, modifiers);
            QTRY_VERIFY_WITH_TIMEOUT(messages->property("atYBeginning").toBool(), kWait);
            run.press(Qt::Key_End, modifiers);
            expectHeldAtEnd(run, modifiers ? "Ctrl+End" : "End");
        }

        // The handle, held at the track's end.
        run.press(Qt::Key_Home);
        QTRY_VERIFY_WITH_TIMEOUT(messages->property("atYBeginning").toBool(), kWait);
        QVERIFY(RoadShots::settle(run.window));
        QQuickItem* bar = findVisible(run.window, "messageScrollBar");
        QVERIFY(bar);
        const QPoint grip = bar->mapToScene(QPointF(bar->width() / 2, 2)).toPoint();
        QTest::mousePress(run.window, Qt::LeftButton, Qt::NoModifier, grip);
        const int track = int(bar->height());
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(run.window, grip + QPoint(0, step * (track + 40) / 10));
        expectHeldAtEnd(run, "handle at the end");
        QTest::mouseRelease(run.window, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, track + 40));
        shots.take(run, "many-dragged");

        // Moved up a little, the view stays where it was left.
        run.press(Qt::Key_Up);
        run.press(Qt::Key_Up);
        QVERIFY(RoadShots::settle(run.window));
        const qreal left = messages->property("contentY").toReal();
        for (int frame = 0; frame < 30; ++frame) {
            QSignalSpy frames(run.window, &QQuickWindow::frameSwapped);
            run.window->update();
            frames.wait(200);
        }
        QCOMPARE(messages->property("contentY").toReal(), left);
        QVERIFY(repliesInViewDrawn(messages));

        // A long reply streamed in: once it has ended, the list keeps to its end.
        QList<QByteArray> pieces;
        QString streamed;
        for (int piece = 0; piece < 120; ++piece) {
            const QString text
                = QStringLiteral("第%1段：风吹动树叶，远处传来钟声，街角的咖啡店亮起了灯。\n\n").arg(piece);
            streamed += text;
            pieces.append(delta(text));
        }
        service.route("POST", kChat, FakeReply::stream(pieces, 2));
        typeAndSend(run, QStringLiteral("one more, a long one"));
        QTRY_COMPARE_WITH_TIMEOUT(messages->property("count").toInt(), int(rows.size()) + 2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!run.app->copilotStore()->sending(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(lastRowText(messages).size() >= streamed.trimmed().size(), kWait);
        expectHeldAtEnd(run, "after the stream");
        shots.take(run, "many-streamed");
        run.expectNoWarnings();
    }

    // A conversation of the service whose reply is `reply`, opened in the
    // window of a signed-in user.
    void openReply(RoadRun& run, const QString& appearance, const QString& reply)
    {
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        service.route("GET", kSessions,
            FakeReply::ok(QJsonObject { { "sessions", QJsonArray { sessionRow("long", "长回复") } } }));
        const QJsonArray messages { QJsonObject { { "id", "m1" }, { "role", "user" }, { "content", "写一段" } },
            QJsonObject { { "id", "m2" }, { "role", "assistant" }, { "content", reply } } };
        service.route("GET", kSessions + "/long",
            FakeReply::ok(QJsonObject {
                { "id", "long" }, { "title", "长回复" }, { "archived", false }, { "messages", messages } }));
        SorvexApplication::Options options;
        options.section = AppSection::Copilot;
        QVERIFY(run.start(appearance, options));
        QTRY_VERIFY_WITH_TIMEOUT(run.app->appState()->signedIn(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(list(run.window), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(list(run.window)->property("count").toInt(), 2, kWait);
        QTRY_VERIFY2_WITH_TIMEOUT(lastRowText(list(run.window)).size() == reply.size(),
            qPrintable(QString::number(lastRowText(list(run.window)).size())), kWait);
    }
    // The reply's view in the last row.
    static MarkdownBlockView* replyView(QQuickWindow* window)
    {
        QQuickItem* row = lastRow(list(window));
        QQuickItem* reply = row ? findVisible(row, QStringLiteral("replyText")) : nullptr;
        return reply ? reply->findChild<MarkdownBlockView*>() : nullptr;
    }

    // A reply of hundreds of characters no view has drawn, opened from the
    // history: it comes in over frames and ends up shown whole, with no
    // note of an unshown part; 复制 takes it whole.
    void neverDrawnReplyRoad_data() { addAppearanceRows(); }
    void neverDrawnReplyRoad()
    {
        QFETCH(QString, appearance);
        // Whatever an earlier row drew, these characters are new to the run.
        DrawCost::forgetDrawn();
        QString reply;
        for (char16_t c = 0x4E00; reply.size() < 600; ++c)
            reply += QChar(c);
        RoadRun run;
        openReply(run, appearance, reply);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(replyView(run.window), kWait);
        MarkdownBlockView* view = replyView(run.window);
        // Shown whole in the window: nothing in part or pending means little
        // before the view has laid its first block out.
        const auto shownWhole = [view] {
            QQuickItem* first = view->itemAtRow(0);
            return first && first->window() && view->partCount() == 0 && view->pendingCount() == 0;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(shownWhole(),
            qPrintable(QStringLiteral("%1 items, %2 in part, %3 pending")
                           .arg(view->itemCount())
                           .arg(view->partCount())
                           .arg(view->pendingCount())),
            kWait);
        QQuickItem* row = lastRow(list(run.window));
        QVERIFY(!findVisible(row, QStringLiteral("hiddenMessageNote")));
        QQuickItem* first = view->itemAtRow(0);
        QVERIFY(first->property("html").toString().contains(reply));
        shots.take(run, "reply-whole");

        QGuiApplication::clipboard()->clear();
        QQuickItem* bubble = findVisible(row, QStringLiteral("assistantBubble"));
        QVERIFY(bubble);
        const QRectF inSight = bubble->mapRectToScene(QRectF(0, 0, bubble->width(), bubble->height()))
                                   .intersected(QRectF(QPointF(0, 0), run.window->size()));
        QTest::mouseClick(run.window, Qt::RightButton, Qt::NoModifier, inSight.center().toPoint());
        clickVisible(run.window, "rowMenu-copy");
        QVERIFY(QGuiApplication::clipboard()->text() == reply);
        run.expectNoWarnings();
    }

    // The scroll bar of a reply as long as the chat keeps: the handle and
    // the view agree wherever the handle is dragged, and dragged to the
    // track's end it shows the reply's end, which it holds once let go
    // there while the rows grow.
    void longReplyScrollBarRoad()
    {
        QString reply;
        reply.reserve(CopilotChatStream::maxReplyChars);
        while (reply.size() < CopilotChatStream::maxReplyChars) {
            reply += QStringLiteral("第%1行：镜头缓缓推进，人物从画面左侧走入，背景里的灯光一盏一盏亮起。\n")
                         .arg(reply.size());
        }
        reply.truncate(CopilotChatStream::maxReplyChars);
        RoadRun run;
        openReply(run, QStringLiteral("light"), reply);
        if (QTest::currentTestFailed())
            return;
        QQuickItem* messages = list(run.window);
        expectHeldAtEnd(run, "opened");
        QMetaObject::invokeMethod(messages, "scrollToStart");
        QTRY_VERIFY_WITH_TIMEOUT(messages->property("atYBeginning").toBool(), kWait);
        QQuickItem* bar = findVisible(run.window, "messageScrollBar");
        QVERIFY(bar);
        const auto barEnd = [bar] { return bar->property("position").toReal() + bar->property("size").toReal(); };
        // How far into the reply the view's top is, as a share of the reply.
        const auto shownShare = [&] {
            QQuickItem* row = lastRow(messages);
            return row ? -row->mapToItem(messages, QPointF(0, 0)).y() / row->height() : -1.0;
        };
        const auto agree = [&] {
            return QStringLiteral("share %1, handle at %2, size %3")
                .arg(shownShare())
                .arg(bar->property("position").toReal())
                .arg(bar->property("size").toReal());
        };
        const auto inView = [messages](QQuickItem* item) {
            if (!item)
                return false;
            const qreal y = item->mapToItem(messages, QPointF(0, 0)).y();
            return y >= 0 && y + item->height() <= messages->height();
        };
        const auto toolsInView = [&] {
            QQuickItem* row = lastRow(messages);
            return row && inView(findVisible(row, QStringLiteral("toolsLine")));
        };

        // The handle, taken at its top, to the middle of the track: the view
        // shows the middle of the reply.
        const QPoint grip = bar->mapToScene(QPointF(bar->width() / 2, 2)).toPoint();
        QTest::mousePress(run.window, Qt::LeftButton, Qt::NoModifier, grip);
        const int track = int(bar->height());
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(run.window, grip + QPoint(0, step * track / 20));
        QTRY_VERIFY2_WITH_TIMEOUT(
            std::abs(bar->property("position").toReal() - 0.5) < 0.05, qPrintable(agree()), kWait);
        QTRY_VERIFY2_WITH_TIMEOUT(
            std::abs(shownShare() - bar->property("position").toReal()) < 0.01, qPrintable(agree()), kWait);
        // To the end of the track and past it: the reply's end, its tools
        // line under it, is in view while the handle is held.
        for (int step = 11; step <= 20; ++step)
            QTest::mouseMove(run.window, grip + QPoint(0, step * track / 20));
        QTest::mouseMove(run.window, grip + QPoint(0, track + 40));
        QTRY_VERIFY2_WITH_TIMEOUT(toolsInView(), qPrintable(agree()), kWait);
        QVERIFY2(barEnd() > 0.9999, qPrintable(agree()));
        QTest::mouseRelease(run.window, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, track + 40));
        shots.take(run, "long-reply-end");
        // Let go there, the end stays in view while the rows there grow.
        CopilotStore* store = run.app->copilotStore();
        store->messagesModel()->appendContent(1, QStringLiteral("\n\n再补充一段，\n占几行的位置。"));
        QTRY_VERIFY2_WITH_TIMEOUT(
            messages->property("atYEnd").toBool() && toolsInView(), qPrintable(where(messages)), kWait);
        QVERIFY(barEnd() > 0.9999);
        run.expectNoWarnings();
    }

    // Items named `name` in the visual tree, shown or not (list delegates
    // have no QObject parent, so this walks the items).
    static int countNamed(QQuickItem* item, const QString& name)
    {
        int n = item->objectName() == name ? 1 : 0;
        const auto children = item->childItems();
        for (QQuickItem* child : children)
            n += countNamed(child, name);
        return n;
    }
    static int countNamed(QQuickWindow* window, const QString& name) { return countNamed(window->contentItem(), name); }

    // The empty conversation greets with its tiles and starters; the
    // inspiration wall opens a prompt card; a reply with every card shows its
    // chips and results, and a result picture opens the preview sheet. The
    // inline player exists only while its video is on screen.
    void cardsRoad_data() { addAppearanceRows(); }
    void cardsRoad()
    {
        QFETCH(QString, appearance);
        RoadRun run;
        SorvexApplication::Options options;
        options.demoMode = true;
        options.section = AppSection::Copilot;
        service.route("GET", "/api/auth/me", FakeReply::fail(401, QStringLiteral("未登录")));
        QVERIFY(run.start(appearance, options));
        QTRY_VERIFY_WITH_TIMEOUT(list(run.window), kWait);
        QTRY_VERIFY(!findVisible(run.window, "pages")->property("busy").toBool());
        CopilotStore* store = run.app->copilotStore();
        QTRY_VERIFY_WITH_TIMEOUT(store->sessionsLoaded(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "emptyState"), kWait);
        QVERIFY(findVisible(run.window, "quickAction-credits"));
        QVERIFY(findVisible(run.window, "starter-2"));
        shots.take(run, "empty-state");

        // The demo session's own finished jobs feed the wall.
        run.app->genStore()->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!run.app->genStore()->generations().isEmpty(), kWait);
        clickVisible(run.window, "quickAction-inspiration");
        QTRY_VERIFY_WITH_TIMEOUT(!page(run.window)->previewCardValue().isNull(), kWait);
        QVERIFY(page(run.window)->previewCardValue().value<PromptCard>().id.startsWith(QStringLiteral("seed-")));
        shots.take(run, "inspiration");
        page(run.window)->cancelPreview();

        CopilotPageFixtures::populate(store, QStringLiteral("cards"));
        QQuickItem* messages = list(run.window);
        QTRY_COMPARE_WITH_TIMEOUT(messages->property("count").toInt(), 6, kWait);
        QTRY_VERIFY(!findVisible(run.window, "emptyState"));
        // The conversation opens at its end; the cards are reached as a user
        // goes to the top.
        conversationToTop(run.window);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "draftHeading"), kWait);
        QCOMPARE(
            findVisible(run.window, "draftHeading")->property("text").toString(), QStringLiteral("咒语已备好（16:9）"));
        clickVisible(run.window, "ratioChip-3:4");
        QTRY_COMPARE(
            findVisible(run.window, "draftHeading")->property("text").toString(), QStringLiteral("咒语已备好（3:4）"));
        QTRY_COMPARE(run.app->createDraft()->selectedRatio(), QStringLiteral("3:4"));
        QCOMPARE(countNamed(run.window, QStringLiteral("inlinePlayer")), 0);
        shots.take(run, "cards-top");

        // Rows above settle their heights as they are laid out: keep the
        // video's frame in the middle of the list until it stays there.
        QMetaObject::invokeMethod(messages, "positionViewAtEnd");
        const auto videoShown = [&] {
            QQuickItem* frame = findVisible(run.window, "inlineVideoFrame");
            if (!frame)
                return false;
            scrollIntoView(frame);
            return countNamed(run.window, QStringLiteral("inlinePlayer")) == 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(videoShown(), kWait);
        shots.take(run, "cards-end");

        // The pictures' rows keep settling while the video loads; the tap
        // itself goes through the button's signal.
        QQuickItem* picture = findVisible(run.window, "resultPicture");
        QVERIFY(picture);
        QMetaObject::invokeMethod(picture, "clicked");
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "previewPicture"), kWait);
        QCOMPARE(page(run.window)->mediaPreview().toMap().value("title").toString(), QStringLiteral("作品预览"));
        shots.take(run, "preview-sheet");
        page(run.window)->closeMedia();

        // Back at the top the video is off screen and its player is gone.
        messages->setProperty("contentY", messages->property("originY").toReal());
        QTRY_COMPARE_WITH_TIMEOUT(countNamed(run.window, QStringLiteral("inlinePlayer")), 0, kWait);
    }
};

SORVEX_TEST_MAIN(ChatRoadTest)
#include "tst_chatroad.moc"
