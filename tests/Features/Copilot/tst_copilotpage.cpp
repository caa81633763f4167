#include "Await.h"
#include "ScriptedFilePanels.h"
#include "ServiceFixture.h"
#include "SseBodies.h"
#include "TestMain.h"

#include "Core/Assistant/CopilotService.h"
#include "Core/Design/DrawCost.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Media/SaveFailure.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Features/Copilot/CopilotPageController.h"
#include "Features/Copilot/CopilotRounds.h"
#include "Features/Copilot/CopilotRowKit.h"
#include "Features/Copilot/CopilotStore.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace SseBodies;

namespace {

const QString kChat = QStringLiteral("/api/copilot/chat");
const QString kSessions = QStringLiteral("/api/copilot/sessions");
const QString kMe = QStringLiteral("/api/auth/me");

QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "N" } } },
        { "credits", QJsonObject { { "balance", 100 }, { "frozen", 0 } } },
        { "stats", QJsonObject { { "generationCount", 0 } } }, { "demoMode", false } };
}

CopilotSessionSummary row(const QString& id, const QString& title)
{
    CopilotSessionSummary s;
    s.id = id;
    s.title = title;
    return s;
}

CopilotMessage message(const QString& role, const QString& content)
{
    CopilotMessage m;
    m.id = QUuid::createUuid();
    m.role = role;
    m.content = content;
    return m;
}

QByteArray pngPicture()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

CopilotAction action(CopilotAction::Kind kind)
{
    CopilotAction a;
    a.kind = kind;
    return a;
}

} // namespace

// The assistant page's decisions, on its controller over a real store: what
// the column and the menu show, the send rule and the Return key, the reply
// actions, attachments, rows.
class CopilotPageTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<CreateDraft> draft;
    std::unique_ptr<GenerationStore> genStore;
    std::unique_ptr<CopilotStore> store;
    std::unique_ptr<CopilotPageController> page;

    QString toast() const { return ToastCenter::shared().text(); }
    bool toastIsError() const { return ToastCenter::shared().isError(); }
    QStringList userTexts() const
    {
        QStringList out;
        for (const CopilotMessage& m : store->messages()) {
            if (m.role == QLatin1String("user"))
                out << m.content;
        }
        return out;
    }
    void signIn()
    {
        service.route("GET", kMe, FakeReply::ok(meData()));
        awaitTask(appState->refreshMe());
        QVERIFY(appState->signedIn());
    }
    /// Signed in with the service's conversations; replies hold until released.
    void serverMode()
    {
        signIn();
        service.route("GET", kSessions, FakeReply::ok(QJsonObject { { "sessions", QJsonArray {} } }));
        service.route("POST", kSessions, FakeReply::ok(QJsonObject { { "id", "s1" }, { "title", "新对话" } }));
        FakeReply held = FakeReply::stream({ sse("delta", { { "text", "好" } }) }, 0);
        held.chunks.append({ FakeReply::untilReleased, QByteArray() });
        service.route("POST", kChat, held);
        awaitTask(store->bootstrap());
        QVERIFY(store->useServer());
    }

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        ToastCenter::shared().dismiss();
        // As a run begins: no character drawn yet.
        DrawCost::forgetDrawn();
        appState = std::make_unique<AppState>();
        draft = std::make_unique<CreateDraft>();
        genStore = std::make_unique<GenerationStore>(appState.get());
        store = std::make_unique<CopilotStore>(appState.get());
        page = std::make_unique<CopilotPageController>();
        page->setStore(store.get());
        page->setAppState(appState.get());
        page->setCreateDraft(draft.get());
        page->setGenStore(genStore.get());
    }
    void cleanup()
    {
        page.reset();
        store.reset();
        genStore.reset();
        draft.reset();
        appState.reset();
        fixture.end();
    }

    // The menu, the rename prefill and the delete question follow the open
    // conversation; one the list does not hold reads "新对话".
    void menuFollowsTheOpenConversation_data()
    {
        QTest::addColumn<QString>("openId");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("renameText");
        QTest::addColumn<QString>("deleteTitle");
        const QStringList all { "新对话（清空上下文）", "重命名当前会话", "归档当前会话", "删除当前会话" };
        QTest::newRow("none open") << QString() << QStringList { "新对话（清空上下文）" } << QString() << QString();
        QTest::newRow("listed") << "s2" << all << "第二个"
                                << "删除会话「第二个」？";
        QTest::newRow("not listed") << "s9" << all << "新对话"
                                    << "删除会话「新对话」？";
    }
    void menuFollowsTheOpenConversation()
    {
        QFETCH(QString, openId);
        QFETCH(QStringList, items);
        QFETCH(QString, renameText);
        QFETCH(QString, deleteTitle);
        store->showFixture(true, { row("s1", "第一个"), row("s2", "第二个") }, {});
        store->setCurrentSessionId(openId.isEmpty() ? std::nullopt : std::optional<QString>(openId));
        QStringList titles;
        for (const QVariant& item : page->menu()->menuItems())
            titles << item.toMap().value("title").toString();
        QCOMPARE(titles, items);
        if (openId.isEmpty())
            return;
        page->menu()->menuAction("rename");
        QVERIFY(page->menu()->showRename());
        QCOMPARE(page->menu()->renameText(), renameText);
        page->menu()->menuAction("delete");
        QVERIFY(page->menu()->showDeleteCurrent());
        QCOMPARE(page->menu()->deleteTitle(), deleteTitle);
    }

    // Saving the rename alert hands the field's text, even empty, to the
    // store, which ignores a blank title; the alert closes either way.
    void renameSavesThroughTheStore()
    {
        serverMode();
        store->setCurrentSessionId(QStringLiteral("s1"));
        service.route("PATCH", kSessions + "/s1", FakeReply::okEmpty());
        page->menu()->menuAction("rename");
        page->menu()->setRenameText("  新名字  ");
        page->menu()->saveRename();
        QVERIFY(!page->menu()->showRename());
        QTRY_COMPARE(service.count("PATCH", kSessions + "/s1"), 1);
        QCOMPARE(service.requestsTo("PATCH", kSessions + "/s1").first().jsonBody().value("title").toString(), "新名字");
        page->menu()->menuAction("rename");
        page->menu()->setRenameText("   ");
        page->menu()->saveRename();
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("PATCH", kSessions + "/s1"), 1);
    }

    // While a guest-era conversation is shown the banner takes the
    // composer's place; "新对话" ends the archive view.
    void archiveShowsTheBannerInsteadOfTheComposer()
    {
        CopilotLocalSession local;
        local.id = "l1";
        local.title = "旧的";
        local.updatedAt = "2025-01-01T00:00:00.000Z";
        local.messages = { message("user", "你好"), message("assistant", "在的") };
        store->showFixture(true, {}, { local });
        store->openLocalArchive("l1");
        QVERIFY(page->showBanner());
        QVERIFY(!page->showStrip());
        QVERIFY(!page->showStopButton());
        QCOMPARE(page->menu()->menuItems().size(), 1);
        page->menu()->newConversation();
        QVERIFY(!page->showBanner());
        QVERIFY(store->messages().isEmpty());
    }

    void canSendRule_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("state"); // idle, sending, uploading, attachments
        QTest::addColumn<bool>("canSend");
        QTest::newRow("empty") << ""
                               << "idle" << false;
        QTest::newRow("spaces and newlines") << " \n\t "
                                             << "idle" << false;
        QTest::newRow("text") << "hi"
                              << "idle" << true;
        QTest::newRow("text while sending") << "hi"
                                            << "sending" << false;
        QTest::newRow("text while uploading") << "hi"
                                              << "uploading" << false;
        QTest::newRow("attachments only") << ""
                                          << "attachments" << false;
        QTest::newRow("attachments and text") << "x"
                                              << "attachments" << true;
    }
    void canSendRule()
    {
        QFETCH(QString, input);
        QFETCH(QString, state);
        QFETCH(bool, canSend);
        if (state == "sending") {
            store->setSending(true);
        } else if (state == "uploading") {
            serverMode();
            service.route("POST", "/api/copilot/attachments", FakeReply::ok(QJsonObject {}).heldBack());
            store->addDocumentAttachment("a.txt", "abc", "text/plain");
            store->startSend("看看", genStore.get());
            QTRY_VERIFY(store->uploadingAttachments());
        } else if (state == "attachments") {
            store->addDocumentAttachment("a.txt", "abc", "text/plain");
        }
        page->composer()->setInput(input);
        QCOMPARE(page->composer()->canSend(), canSend);
        page->composer()->send();
        // Refused: the text stays in the editor.
        QCOMPARE(page->composer()->input(), canSend ? QString() : input);
    }

    // A message longer than a conversation keeps whole is refused before it
    // goes, with a word, and stays in the editor; the cap counts the trimmed text.
    void tooLongMessageStaysInTheComposer_data()
    {
        const qsizetype cap = CopilotChatStream::maxReplyChars;
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("sent");
        QTest::newRow("up to the cap") << QString(cap, u'x') << true;
        QTest::newRow("past the cap by spaces only") << QStringLiteral("  ") + QString(cap, u'x') + "\n" << true;
        QTest::newRow("past the cap") << QString(cap + 1, u'x') << false;
    }
    void tooLongMessageStaysInTheComposer()
    {
        QFETCH(QString, input);
        QFETCH(bool, sent);
        serverMode();
        page->composer()->setInput(input);
        QVERIFY(page->composer()->canSend());
        page->composer()->send();
        if (sent) {
            QVERIFY(page->composer()->input().isEmpty());
            QTRY_COMPARE(userTexts().value(0).size(), input.trimmed().size());
            QCOMPARE(toast(), QString());
        } else {
            QVERIFY(page->composer()->input() == input);
            QCOMPARE(toast(), CopilotRounds::messageTooLongText);
            QVERIFY(toastIsError());
            QVERIFY(fixture.sync());
            QVERIFY(userTexts().isEmpty());
            QCOMPARE(service.count("POST", kChat), 0);
        }
    }

    // A paste goes through the controller, which reads the clipboard: a short
    // one into a text the editor holds whole is left to the editor; anything
    // longer is taken, the whole text kept and the editor given at most its
    // end, where the cursor goes, cut at a line start or between characters;
    // a paste over a selection from the start of the shown end replaces the
    // unshown part too; a paste that would make the message too long to send
    // is refused with a word, the text as it was.
    void pasteKeepsTheWholeText_data()
    {
        const qsizetype limit = CopilotComposerController::shownCost;
        // Lines of 80: the shown end begins at the first line start in reach.
        QString lines;
        while (lines.size() < 3 * limit)
            lines += QString(79, u'字') + u'\n';
        const QString unbroken = QString(limit, u'a') + QStringLiteral("😀") + QString(limit - 1, u'b');
        const QString marked = QString(limit, u'a') + QStringLiteral("e\u0301") + QString(limit - 1, u'b');
        const QString older = QString(2 * limit, u'旧') + QString(limit, u'尾');
        const qsizetype cap = CopilotChatStream::maxReplyChars;
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionEnd");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("after");
        QTest::addColumn<qsizetype>("shownStart");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("selectedAll"); // with select-all, over the unshown part too
        QTest::newRow("short: the editor's")
            << "你好" << 2 << 2 << "世界" << false << "你好" << qsizetype(0) << -1 << false;
        QTest::newRow("long into nothing")
            << "" << 0 << 0 << lines << true << lines << lines.size() - limit << int(limit) << false;
        // 30,004 characters: the last 10,000 begin inside the line that starts at 20,002.
        QTest::newRow("long over a selection") << "开头XX结尾" << 2 << 4 << lines << true << "开头" + lines + "结尾"
                                               << qsizetype(20082) << int(30002 - 20082) << false;
        QTest::newRow("reversed selection") << "开头XX结尾" << 4 << 2 << lines << true << "开头" + lines + "结尾"
                                            << qsizetype(20082) << int(30002 - 20082) << false;
        QTest::newRow("no line start: a surrogate pair stays whole")
            << "" << 0 << 0 << unbroken << true << unbroken << limit + 2 << int(limit - 1) << false;
        QTest::newRow("no line start: a mark stays with its letter")
            << "" << 0 << 0 << marked << true << marked << limit + 2 << int(limit - 1) << false;
        QTest::newRow("short, over all the shown end: the unshown part goes too")
            << older << 0 << int(limit) << "新" << true << "新" << qsizetype(0) << 1 << true;
        QTest::newRow("long, over all the shown end")
            << older << int(limit) << 0 << lines << true << lines << lines.size() - limit << int(limit) << true;
        QTest::newRow("short, at the shown end's start: after the unshown part")
            << older << 0 << 0 << "新" << true << older.first(2 * limit) + "新" + older.sliced(2 * limit)
            << 2 * limit + 1 << 0 << false;
        QTest::newRow("short, over the first shown word: the unshown part stays")
            << older << 0 << 5 << "新" << true << older.first(2 * limit) + "新" + older.sliced(2 * limit + 5)
            << 2 * limit - 4 << 5 << false;
        QTest::newRow("short, inside the shown end")
            << older << 3 << 5 << "新" << true << older.first(2 * limit + 3) + "新" + older.sliced(2 * limit + 5)
            << 2 * limit - 1 << 5 << false;
        // An emoji costs a hundred characters' layout: far fewer are shown,
        // and a paste the editor would hold by its length is taken all the same.
        const qsizetype pictures = limit / DrawCost::pictographCost;
        QString emoji;
        while (emoji.size() < 3 * pictures * 2)
            emoji += QStringLiteral("😀");
        QTest::newRow("emoji: by their cost")
            << "" << 0 << 0 << emoji << true << emoji << emoji.size() - 2 * pictures << int(2 * pictures) << false;
        QTest::newRow("at the cap") << "草稿" << 2 << 2 << QString(cap - 2, u'x') << true
                                    << "草稿" + QString(cap - 2, u'x') << cap - limit << int(limit) << false;
        QTest::newRow("past the cap") << "草稿" << 2 << 2 << QString(cap - 1, u'x') << true << "草稿" << qsizetype(0)
                                      << -1 << false;
    }
    void pasteKeepsTheWholeText()
    {
        QFETCH(QString, before);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionEnd);
        QFETCH(QString, pasted);
        QFETCH(bool, taken);
        QFETCH(QString, after);
        QFETCH(qsizetype, shownStart);
        QFETCH(int, cursor);
        QFETCH(bool, selectedAll);
        // Characters drawn before: the text is cut by its layout's cost.
        DrawCost::markDrawn(before + pasted);
        CopilotComposerController* composer = page->composer();
        composer->setInput(before);
        if (selectedAll)
            composer->extendSelectionOverUnshown();
        composer->editorSelected(selectionStart, selectionEnd);
        QGuiApplication::clipboard()->setText(pasted);
        QSignalSpy placed(composer, &CopilotComposerController::cursorPlaced);
        QCOMPARE(composer->paste(selectionStart, selectionEnd), taken);
        QVERIFY(composer->input() == after);
        QCOMPARE(composer->shownStart(), shownStart);
        QVERIFY(composer->shownInput() == after.sliced(shownStart));
        QVERIFY(DrawCost::layoutCost(composer->shownInput()) <= CopilotComposerController::shownCost);
        const bool refused = taken && after == before;
        QCOMPARE(toast(), refused ? CopilotRounds::messageTooLongText : QString());
        QCOMPARE(placed.size(), cursor >= 0 ? 1 : 0);
        if (!placed.isEmpty())
            QCOMPARE(placed.first().first().toInt(), cursor);
        QCOMPARE(composer->hiddenNote().isEmpty(), shownStart == 0);
    }

    // With part of the text unshown, typing changes the shown end and keeps
    // the rest before it; "换行" goes to the very end, in view; a text typed
    // past the limit stays in the editor; the note's "清除" empties all; what
    // is sent is the whole text.
    void hiddenPartStaysBeforeTheEditor()
    {
        serverMode();
        const qsizetype limit = CopilotComposerController::shownCost;
        const QString rest = QString(12345, u'头') + u'\n';
        const QString end = QString(limit - 2, u'尾') + u'\n';
        DrawCost::markDrawn(QStringLiteral("头尾改打"));
        CopilotComposerController* composer = page->composer();
        composer->setInput(rest + end);
        QCOMPARE(composer->shownInput(), end);
        QCOMPARE(composer->hiddenNote(), QStringLiteral("前面另有 12,346 字未显示，发送时一并发出"));

        composer->editorEdited("改" + end);
        QVERIFY(composer->input() == rest + "改" + end);
        QCOMPARE(composer->shownInput(), "改" + end);
        composer->appendNewline();
        QVERIFY(composer->input() == rest + "改" + end + "\n");
        QVERIFY(composer->shownInput().endsWith("尾\n\n"));
        QCOMPARE(composer->shownStart() + composer->shownInput().size(), composer->input().size());

        composer->clearInput();
        QVERIFY(composer->input().isEmpty());
        QVERIFY(composer->hiddenNote().isEmpty());
        QVERIFY(!composer->hasInput());

        const QString typed = QString(limit + 5, u'打');
        composer->editorEdited(typed);
        QCOMPARE(composer->shownInput(), typed);
        QVERIFY(composer->hiddenNote().isEmpty());

        composer->setInput(rest + end);
        composer->send();
        QVERIFY(composer->input().isEmpty());
        QTRY_VERIFY(userTexts().value(0) == (rest + end).trimmed());
    }

    // Characters never drawn cost their drawing far more than their layout.
    // A paste the editor lays out quickly is its own however new its
    // characters (they go in over a few frames); a longer one is taken here,
    // the whole text kept, and the editor gets as much of its end as the
    // budget pays for; once drawn, they cost their layout alone.
    void charactersNeverDrawnAreHeldToTheirCost()
    {
        QString distinct;
        for (char16_t c = 0x4E00; distinct.size() < 12000; ++c)
            distinct += QChar(c);
        const qsizetype paid = CopilotComposerController::shownCost / (1 + DrawCost::newCharacterCost);
        CopilotComposerController* composer = page->composer();
        composer->editorEdited(QStringLiteral("ab"));
        QGuiApplication::clipboard()->setText(distinct.first(2000));
        QVERIFY(!composer->paste(2, 2));
        QGuiApplication::clipboard()->setText(distinct);
        QVERIFY(composer->paste(2, 2));
        QVERIFY(composer->input() == "ab" + distinct);
        QVERIFY(composer->shownInput() == distinct.sliced(distinct.size() - paid));
        QCOMPARE(composer->hiddenNote(),
            QStringLiteral("前面另有 %1 字未显示，发送时一并发出")
                .arg(QLocale(QLocale::Chinese).toString(12002 - paid)));
        composer->clearInput();
        QVERIFY(composer->undo());
        QVERIFY(composer->input() == "ab" + distinct);
        QVERIFY(composer->shownInput().size() > paid);
        // Drawn, they cost their layout alone.
        DrawCost::markDrawn(distinct);
        composer->clearInput();
        QVERIFY(composer->paste(0, 0));
        QVERIFY(composer->shownInput().size() > 50 * paid);
    }

    // The editor's selection from the start of the shown end runs on over
    // the unshown part once the user extended it there (select-all, a key
    // that selects further back from that start): the note says it is
    // selected, and an edit that replaces the selection (typing, deleting,
    // an input method) takes that part with it, undoably. Other edits keep
    // it, and so does a selection that merely begins at the shown start (the
    // first shown word), which is the editor's alone.
    void selectionFromTheShownStartTakesTheUnshownPart_data()
    {
        const int limit = int(CopilotComposerController::shownCost);
        const QString shown = QString(limit, u'乙');
        const QString hidden = QString(25000, u'甲');
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionEnd");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<bool>("selectedNote");
        // clang-format off
        QTest::newRow("all, deleted") << 0 << limit << "" << "" << true << true;
        QTest::newRow("all, typed over") << 0 << limit << "hi" << "hi" << true << true;
        QTest::newRow("all, reversed, typed over") << limit << 0 << "hi" << "hi" << true << true;
        QTest::newRow("from the start, extended, deleted") << 0 << 5 << shown.sliced(5) << shown.sliced(5) << true << true;
        QTest::newRow("the first shown word, deleted")
            << 0 << 5 << shown.sliced(5) << hidden + shown.sliced(5) << false << false;
        QTest::newRow("the first shown word, typed over")
            << 0 << 5 << "x" + shown.sliced(5) << hidden + "x" + shown.sliced(5) << false << false;
        QTest::newRow("inside, extended before, deleted") << 3 << 5 << shown.first(3) + shown.sliced(5)
                                         << hidden + shown.first(3) + shown.sliced(5) << true << false;
        QTest::newRow("nothing selected, typed at the start") << 0 << 0 << "x" + shown << hidden + "x" + shown << true << false;
        // clang-format on
    }
    void selectionFromTheShownStartTakesTheUnshownPart()
    {
        QFETCH(int, selectionStart);
        QFETCH(int, selectionEnd);
        QFETCH(QString, edited);
        QFETCH(QString, after);
        QFETCH(bool, extended);
        QFETCH(bool, selectedNote);
        const QString text = QString(25000, u'甲') + QString(CopilotComposerController::shownCost, u'乙');
        DrawCost::markDrawn(text);
        CopilotComposerController* composer = page->composer();
        composer->setInput(text);
        QCOMPARE(composer->shownStart(), 25000);
        if (extended)
            composer->extendSelectionOverUnshown();
        composer->editorSelected(selectionStart, selectionEnd);
        QCOMPARE(composer->hiddenNote(),
            selectedNote ? QStringLiteral("前面另有 25,000 字未显示，已一并选中")
                         : QStringLiteral("前面另有 25,000 字未显示，发送时一并发出"));
        composer->editorWillChange(selectionStart, selectionEnd);
        composer->editorEdited(edited);
        QVERIFY(composer->input() == after);
        QVERIFY(composer->shownInput() == edited);
        QCOMPARE(composer->hiddenNote().isEmpty(), after == edited);
        if (after == edited) {
            QVERIFY(composer->undo());
            QVERIFY(composer->input() == text);
            QCOMPARE(composer->shownStart(), 25000);
            QVERIFY(composer->redo());
            QVERIFY(composer->input() == after);
        }
    }

    // Copy and cut of a selection that runs on over the unshown part put the
    // whole selected text on the clipboard; a cut removes it, undoably; a
    // selection inside the shown end is the editor's to copy.
    void copyAndCutTakeTheUnshownPart_data()
    {
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionEnd");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<qsizetype>("copied");
        QTest::addColumn<bool>("extended");
        const int limit = int(CopilotComposerController::shownCost);
        QTest::newRow("copy all") << 0 << limit << false << true << qsizetype(25000 + limit) << true;
        QTest::newRow("cut all") << limit << 0 << true << true << qsizetype(25000 + limit) << true;
        QTest::newRow("cut from the start, extended") << 0 << 5 << true << true << qsizetype(25005) << true;
        QTest::newRow("cut the first shown word: the editor's") << 0 << 5 << true << false << qsizetype(0) << false;
        QTest::newRow("copy inside") << 3 << 5 << false << false << qsizetype(0) << true;
        QTest::newRow("cut inside") << 3 << 5 << true << false << qsizetype(0) << true;
        QTest::newRow("nothing selected") << 0 << 0 << true << false << qsizetype(0) << true;
    }
    void copyAndCutTakeTheUnshownPart()
    {
        QFETCH(int, selectionStart);
        QFETCH(int, selectionEnd);
        QFETCH(bool, cut);
        QFETCH(bool, taken);
        QFETCH(qsizetype, copied);
        QFETCH(bool, extended);
        QString text;
        while (text.size() < 25000 + CopilotComposerController::shownCost)
            text += QString::number(text.size()) + u' ';
        text.truncate(25000 + CopilotComposerController::shownCost);
        CopilotComposerController* composer = page->composer();
        composer->setInput(text);
        if (extended)
            composer->extendSelectionOverUnshown();
        composer->editorSelected(selectionStart, selectionEnd);
        QGuiApplication::clipboard()->setText(QStringLiteral("之前"));
        QCOMPARE(composer->copySelection(selectionStart, selectionEnd, cut), taken);
        QVERIFY(QGuiApplication::clipboard()->text() == (taken ? text.first(copied) : QStringLiteral("之前")));
        QVERIFY(composer->input() == (taken && cut ? text.sliced(copied) : text));
        if (taken && cut) {
            QVERIFY(composer->undo());
            QVERIFY(composer->input() == text);
        }
    }

    // The changes made by the controller undo and redo, as the editor's own
    // do: a long paste gives back the draft it replaced, "清除" and "换行" come
    // undone, an edit of the user's own ends what could be redone, and a sent
    // message leaves nothing to undo.
    void changesOfTheControllerUndo()
    {
        serverMode();
        CopilotComposerController* composer = page->composer();
        QString lines;
        while (lines.size() < 30000)
            lines += QStringLiteral("粘贴进来的一行，") + QString::number(lines.size()) + u'\n';
        composer->editorEdited("my draft 123");
        QVERIFY(!composer->undo());
        QGuiApplication::clipboard()->setText(lines);
        QVERIFY(composer->paste(0, 12));
        QVERIFY(composer->input() == lines);
        QSignalSpy placed(composer, &CopilotComposerController::cursorPlaced);
        QVERIFY(composer->undo());
        QCOMPARE(composer->input(), QStringLiteral("my draft 123"));
        QCOMPARE(composer->shownInput(), QStringLiteral("my draft 123"));
        QVERIFY(composer->hiddenNote().isEmpty());
        QCOMPARE(placed.size(), 1);
        QCOMPARE(placed.first().first().toInt(), 12);
        QVERIFY(!composer->undo());
        QVERIFY(composer->redo());
        QVERIFY(composer->input() == lines);
        QVERIFY(!composer->redo());

        composer->clearInput();
        QVERIFY(composer->input().isEmpty());
        QVERIFY(composer->undo());
        QVERIFY(composer->input() == lines);
        composer->appendNewline();
        QVERIFY(composer->undo());
        QVERIFY(composer->input() == lines);
        QVERIFY(composer->redo());
        QVERIFY(composer->input() == lines + "\n");
        QVERIFY(composer->undo());
        composer->editorEdited(composer->shownInput() + "问");
        QVERIFY(!composer->redo());
        QVERIFY(composer->input() == lines + "问");

        composer->send();
        QTRY_COMPARE(userTexts().size(), 1);
        QVERIFY(!composer->undo());
        QVERIFY(composer->input().isEmpty());
    }

    // The states kept for undo are bounded: with texts of a megabyte and a
    // half, a few stay and the oldest go.
    void undoKeepsAFewLongTexts()
    {
        CopilotComposerController* composer = page->composer();
        constexpr qsizetype length = 1500000;
        for (char16_t c = u'a'; c < u'a' + 12; ++c) {
            QGuiApplication::clipboard()->setText(QString(length, QChar(c)));
            // Over all, as after select-all.
            const int shown = int(composer->shownInput().size());
            composer->extendSelectionOverUnshown();
            composer->editorSelected(0, shown);
            QVERIFY(composer->paste(0, shown));
        }
        int undone = 0;
        while (composer->undo())
            ++undone;
        QVERIFY2(undone >= 2 && undone * length <= CopilotComposerController::historyChars,
            qPrintable(QString::number(undone)));
        QCOMPARE(composer->input(), QString(length, QChar(u'a' + 12 - 1 - undone)));
        int redone = 0;
        while (composer->redo())
            ++redone;
        QVERIFY(redone >= 1 && (undone + redone) * length <= 2 * CopilotComposerController::historyChars);
        QCOMPARE(composer->input().front(), QChar(u'a' + 11));
    }

    // A middle click pastes the primary selection, not the clipboard.
    void middleClickPastesThePrimarySelection()
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QString selected = QString(20000, u'选');
        clipboard->setText(QString(20000, u'剪'));
        if (clipboard->supportsSelection())
            clipboard->setText(selected, QClipboard::Selection);
        CopilotComposerController* composer = page->composer();
        QCOMPARE(composer->paste(0, 0, true), clipboard->supportsSelection());
        QVERIFY(composer->input() == (clipboard->supportsSelection() ? selected : QString()));
        QVERIFY(composer->paste(0, 0, false));
        QVERIFY(composer->input().endsWith(u'剪'));
    }

    // Return: sends with enter-to-send and no Shift; otherwise the editor
    // breaks the line. An input method's Return and a held key's repeats send nothing.
    void returnKey_data()
    {
        QTest::addColumn<bool>("enterToSend");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("composing");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<bool>("sent");
        QTest::newRow("send") << true << false << false << false << true << true;
        QTest::newRow("shift breaks") << true << true << false << false << false << false;
        QTest::newRow("off breaks") << false << false << false << false << false << false;
        QTest::newRow("off shift breaks") << false << true << false << false << false << false;
        QTest::newRow("composing") << true << false << true << false << false << false;
        QTest::newRow("composing shift") << true << true << true << false << false << false;
        QTest::newRow("repeat") << true << false << false << true << true << false;
    }
    void returnKey()
    {
        QFETCH(bool, enterToSend);
        QFETCH(bool, shift);
        QFETCH(bool, composing);
        QFETCH(bool, autoRepeat);
        QFETCH(bool, handled);
        QFETCH(bool, sent);
        serverMode();
        appState->setEnterToSend(enterToSend);
        QCOMPARE(page->composer()->showNewlineButton(), enterToSend);
        page->composer()->setInput("你好");
        QCOMPARE(page->composer()->returnPressed(shift, composing, autoRepeat), handled);
        QCOMPARE(page->composer()->input(), sent ? QString() : QStringLiteral("你好"));
        QTRY_COMPARE(userTexts(), sent ? QStringList { "你好" } : QStringList {});
    }

    // Two Returns in a row send one message: the first empties the editor.
    void doubleReturnSendsOnce()
    {
        serverMode();
        page->composer()->setInput("一次");
        QVERIFY(page->composer()->returnPressed(false, false, false));
        QVERIFY(page->composer()->returnPressed(false, false, false));
        QTRY_VERIFY(store->sending());
        QTRY_COMPARE(service.count("POST", kChat), 1);
        QVERIFY(fixture.sync());
        QCOMPARE(userTexts(), QStringList { "一次" });
        QCOMPARE(service.count("POST", kChat), 1);
    }

    void newlineAppendsALineFeed()
    {
        page->composer()->setInput("a");
        page->composer()->appendNewline();
        QCOMPARE(page->composer()->input(), QStringLiteral("a\n"));
    }

    void sectionOfWebPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("section"); // -1: none
        QTest::newRow("studio") << "/studio" << int(AppSection::Create);
        QTest::newRow("gallery with query") << "/gallery?tab=latest" << int(AppSection::Gallery);
        QTest::newRow("prompts") << "/prompts" << int(AppSection::Gallery);
        QTest::newRow("templates") << "/templates" << int(AppSection::Gallery);
        QTest::newRow("pricing") << "/pricing" << int(AppSection::Profile);
        QTest::newRow("login") << "/login" << int(AppSection::Profile);
        QTest::newRow("leading query") << "?/drama" << int(AppSection::Profile);
        QTest::newRow("trailing slash") << "/studio/" << -1;
        QTest::newRow("capitals") << "/Gallery" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("only marks") << "??" << -1;
    }
    void sectionOfWebPath()
    {
        QFETCH(QString, path);
        QFETCH(int, section);
        const std::optional<AppSection> s = CopilotReplyActions::sectionForWebPath(path);
        QCOMPARE(s ? int(*s) : -1, section);
    }

    // The reply actions: section and tab written only when they differ,
    // with their toasts.
    void replyActions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("sectionBefore");
        QTest::addColumn<int>("sectionAfter");
        QTest::addColumn<int>("tabAfter");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("error");
        const int copilot = int(AppSection::Copilot);
        const int video = int(CreateTab::Video);
        const QString host = CopilotReplyActions::webHost();
        QTest::newRow("draft prompt") << int(CopilotAction::Kind::DraftPrompt) << "一只猫" << copilot
                                      << int(AppSection::Create) << int(CreateTab::Image) << "咒语已填入创作台"
                                      << false;
        QTest::newRow("create drama") << int(CopilotAction::Kind::CreateDrama) << "T" << copilot
                                      << int(AppSection::Profile) << video
                                      << "已创建《T》：到「我的 → 漫剧工坊」查看，编辑请到网页版" << false;
        QTest::newRow("navigate gallery") << int(CopilotAction::Kind::Navigate) << "/gallery?tab=latest" << copilot
                                          << int(AppSection::Gallery) << video << "" << false;
        QTest::newRow("navigate unmapped") << int(CopilotAction::Kind::Navigate) << "/studio/" << copilot << copilot
                                           << video << "该页面请前往网页版 " + host + "/studio/" << true;
        QTest::newRow("navigate empty") << int(CopilotAction::Kind::Navigate) << "" << copilot << copilot << video
                                        << "该页面请前往网页版 " + host << true;
        QTest::newRow("navigate current")
            << int(CopilotAction::Kind::Navigate) << "/pricing" << int(AppSection::Profile) << int(AppSection::Profile)
            << video << "" << false;
        QTest::newRow("works") << int(CopilotAction::Kind::QueryWorks) << "" << copilot << copilot << video << ""
                               << false;
    }
    void replyActions()
    {
        QFETCH(int, kind);
        QFETCH(QString, payload);
        QFETCH(int, sectionBefore);
        QFETCH(int, sectionAfter);
        QFETCH(int, tabAfter);
        QFETCH(QString, toast);
        QFETCH(bool, error);
        appState->setCreateTab(CreateTab::Video);
        appState->setSection(AppSection(sectionBefore));
        QSignalSpy sectionWrites(appState.get(), &AppState::sectionChanged);
        CopilotAction a = action(CopilotAction::Kind(kind));
        a.prompt = payload;
        a.ratio = "3:4";
        a.title = payload;
        a.to = payload;
        page->replies()->handleAction(a);
        QCOMPARE(int(appState->section()), sectionAfter);
        QCOMPARE(sectionWrites.size(), sectionAfter == sectionBefore ? 0 : 1);
        QCOMPARE(int(appState->createTab()), tabAfter);
        QCOMPARE(this->toast(), toast);
        if (!toast.isEmpty())
            QCOMPARE(toastIsError(), error);
        if (kind == int(CopilotAction::Kind::DraftPrompt)) {
            QCOMPARE(draft->prompt(), payload);
            QCOMPARE(draft->selectedRatio(), QStringLiteral("3:4"));
        }
    }

    // A balance card asks the service again, except in demo mode.
    void queryBalanceRefreshesOutsideDemo()
    {
        signIn();
        const int before = service.count("GET", kMe);
        page->replies()->handleAction(action(CopilotAction::Kind::QueryBalance));
        QTRY_COMPARE(service.count("GET", kMe), before + 1);
        appState->enterDemoMode();
        page->replies()->handleAction(action(CopilotAction::Kind::QueryBalance));
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", kMe), before + 1);
    }

    void copyReplacesTheClipboard()
    {
        QGuiApplication::clipboard()->setText("旧的");
        page->replies()->copyText("消息 **原样**");
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("消息 **原样**"));
        QCOMPARE(toast(), QStringLiteral("已复制"));
    }

    // The row menu's copy and share take the message whole, without the
    // note a cut to the chat's cap stored under it; the share sheet lays out
    // only what a bubble would, and says how much more there is and, for a
    // message cut, that nothing beyond what it keeps is there. The sheet's
    // own copy of a selection that reaches the end of what it shows takes
    // the rest with it: select-all takes the whole text.
    void copyAndShareTakeTheWholeMessage_data()
    {
        const qsizetype cap = CopilotChatStream::maxReplyChars;
        QString lines;
        while (lines.size() < 3 * CopilotRowKit::shownCost)
            lines += QString(79, u'字') + u'\n';
        const QString capped(cap, u'x');
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<bool>("shownWhole");
        QTest::addColumn<QString>("noteEnd"); // after "另有 N 字未显示，复制或存储"
        QTest::newRow("short") << "user" << QStringLiteral("你好 **原样**") << QStringLiteral("你好 **原样**") << true
                               << QString();
        QTest::newRow("long") << "user" << lines << lines << false << QStringLiteral("可得全文");
        QTest::newRow("the user's, cut to the cap")
            << "user" << capped + "\n\n" + CopilotChatStream::messageTooLongText << capped << false
            << QStringLiteral("可得；原消息过长，其后的部分未能保留");
        QTest::newRow("a reply cut to the cap")
            << "assistant" << capped + "\n\n" + CopilotChatStream::replyTooLongText << capped << false
            << QStringLiteral("可得；") + CopilotChatStream::replyTooLongText;
    }
    void copyAndShareTakeTheWholeMessage()
    {
        QFETCH(QString, role);
        QFETCH(QString, content);
        QFETCH(QString, taken);
        QFETCH(bool, shownWhole);
        QFETCH(QString, noteEnd);
        const CopilotMessage kept = message(role, content);
        store->messagesModel()->setList({ message("user", "前一条"), kept });
        const QString id = CopilotMessage::idText(kept.id);

        page->replies()->copyMessage(id);
        QVERIFY(QGuiApplication::clipboard()->text() == taken);
        QCOMPARE(toast(), QStringLiteral("已复制"));

        QSignalSpy changed(page.get(), &CopilotPageController::shareChanged);
        page->shareMessage(id);
        QCOMPARE(changed.size(), 1);
        QVERIFY(page->shareOpen());
        QVERIFY(page->shareText() == taken);
        const QString shown = page->shareShownText();
        QVERIFY(taken.startsWith(shown));
        QVERIFY(shown.size() <= CopilotRowKit::shownCost);
        QCOMPARE(shown.size() == taken.size(), shownWhole);
        QCOMPARE(page->shareNote().isEmpty(), shownWhole);
        if (!shownWhole) {
            QCOMPARE(page->shareNote(),
                QStringLiteral("另有 %1 字未显示，复制或存储")
                        .arg(QLocale(QLocale::Chinese).toString(taken.size() - shown.size()))
                    + noteEnd);
        }
        page->copyShareText();
        QVERIFY(QGuiApplication::clipboard()->text() == taken);

        // Selections in the sheet, as (start, end) in the shown text.
        const int all = int(shown.size());
        const struct {
            int start, end;
            QString copied;
        } selections[] = {
            { 0, all, taken },
            { all, 0, taken },
            { 2, all, taken.sliced(2) },
            { 0, 2, taken.first(2) },
            { 1, 1, QStringLiteral("未变") },
        };
        for (const auto& selection : selections) {
            QGuiApplication::clipboard()->setText(QStringLiteral("未变"));
            page->copyShareSelection(selection.start, selection.end);
            QVERIFY2(QGuiApplication::clipboard()->text() == selection.copied,
                qPrintable(QStringLiteral("%1 to %2").arg(selection.start).arg(selection.end)));
        }

        // A message no longer there shares nothing.
        page->closeShare();
        page->shareMessage(CopilotMessage::idText(QUuid::createUuid()));
        QVERIFY(!page->shareOpen());
    }

    // The share sheet lays its text out at once as it opens: it shows no
    // more than the window can draw for the first time without stalling,
    // however many distinct characters or emoji the text holds.
    void shareSheetShowsWhatItCanDrawAtOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("shownAtLeast");
        QString distinct;
        for (char32_t c = 0x4E00; distinct.size() < 20000; ++c)
            distinct += QChar(c);
        QString emoji;
        for (char32_t c = 0x1F300; emoji.size() < 4000; ++c)
            emoji += QString::fromUcs4(&c, 1);
        QTest::newRow("one character repeated") << QString(20000, u'字') << CopilotRowKit::shownCost - 100;
        QTest::newRow("distinct Chinese characters") << distinct << qsizetype(90);
        // Each new emoji costs its layout and its first drawing, as in every view.
        QTest::newRow("distinct emoji") << emoji
                                        << 2
                * (CopilotRowKit::shownCost / (DrawCost::pictographCost + DrawCost::newPictographCost));
        QTest::newRow("one emoji repeated") << QStringLiteral("😀").repeated(
            2000) << 2 * ((CopilotRowKit::shownCost - DrawCost::newPictographCost) / DrawCost::pictographCost);
    }
    void shareSheetShowsWhatItCanDrawAtOnce()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, shownAtLeast);
        // As in a run that has drawn none of these characters yet.
        DrawCost::forgetDrawn();
        page->share(text);
        const QString shown = page->shareShownText();
        QVERIFY(text.startsWith(shown));
        QVERIFY2(shown.size() >= shownAtLeast, qPrintable(QString::number(shown.size())));
        // Drawn the first time, each distinct character costs its first
        // drawing more than its layout, which for an emoji is a hundred each
        // time.
        const qsizetype cost = DrawCost::layoutCost(shown) + DrawCost::firstDrawingCost(shown);
        QVERIFY2(cost <= CopilotRowKit::shownCost, qPrintable(QString::number(cost)));
        QVERIFY(page->shareNote().startsWith(QStringLiteral("另有 ")));
    }

    // Repolishing sends a new user turn and leaves the composer alone.
    void repolishSendsWithoutTouchingTheComposer()
    {
        serverMode();
        page->composer()->setInput("草稿");
        page->replies()->repolish("赛博朋克猫");
        QTRY_COMPARE(userTexts(), QStringList { "帮我把这句咒语再润色一次：赛博朋克猫" });
        QCOMPARE(page->composer()->input(), QStringLiteral("草稿"));
    }

    // The quick actions and starters send their text as a user turn; the
    // composer keeps its own.
    void quickActionsSendTheirText_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("sent");
        QTest::newRow("写咒语") << "prompt"
                                << "帮我写个产品图咒语";
        QTest::newRow("建漫剧") << "drama"
                                << "我想做漫剧";
        QTest::newRow("查积分") << "credits"
                                << "积分怎么用";
    }
    void quickActionsSendTheirText()
    {
        QFETCH(QString, op);
        QFETCH(QString, sent);
        serverMode();
        page->composer()->setInput("草稿");
        page->emptyState()->quickAction(op);
        QTRY_COMPARE(userTexts(), QStringList { sent });
        QCOMPARE(page->composer()->input(), QStringLiteral("草稿"));
        QCOMPARE(CopilotStarters::starters(), (QStringList { "帮我写个产品图咒语", "我想做漫剧", "积分怎么用" }));
        QStringList titles;
        for (const QVariant& tile : CopilotStarters::quickActions())
            titles << tile.toMap().value("title").toString();
        QCOMPARE(titles, (QStringList { "写咒语", "建漫剧", "查积分", "灵感墙" }));
    }

    // The inspiration wall fetches the library once per visit and draws a
    // card from it on every tap; with no card it says the library is not ready.
    void inspirationFetchesOncePerVisit()
    {
        QJsonArray prompts;
        for (const char* id : { "p1", "p2" })
            prompts.append(QJsonObject { { "id", id }, { "prompt", "x" }, { "model", "m" }, { "size", "1x1" } });
        service.route("GET", "/api/prompts",
            FakeReply::ok(QJsonObject {
                { "total", 2 }, { "page", 1 }, { "pageSize", 8 }, { "hasMore", false }, { "prompts", prompts } }));
        QSignalSpy opened(page.get(), &CopilotPageController::previewCardChanged);
        page->emptyState()->quickAction("inspiration");
        QTRY_COMPARE(opened.size(), 1);
        page->cancelPreview();
        page->emptyState()->showInspiration();
        QTRY_COMPARE(opened.size(), 3);
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", "/api/prompts"), 1);
        QVERIFY(QStringList({ "p1", "p2" }).contains(page->previewCardValue().value<PromptCard>().id));

        // A new visit fetches anew; a library with no card shows the notice.
        service.route("GET", "/api/prompts",
            FakeReply::ok(QJsonObject { { "total", 0 }, { "page", 1 }, { "pageSize", 8 }, { "hasMore", false },
                { "prompts", QJsonArray {} } }));
        CopilotPageController next;
        next.setAppState(appState.get());
        next.setGenStore(genStore.get());
        next.emptyState()->showInspiration();
        QTRY_COMPARE(toast(), QStringLiteral("咒语库正在筹备中"));
        QVERIFY(toastIsError());
        QVERIFY(next.previewCardValue().isNull());
        QCOMPARE(service.count("GET", "/api/prompts"), 2);
    }

    // In demo mode the wall shows the user's own succeeded jobs, or the
    // built-in cards when none succeeded; never a request.
    void inspirationInDemoUsesTheJobs_data()
    {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("two succeeded") << QStringList { "succeeded", "failed", "succeeded" }
                                       << QStringList { "seed-j0", "seed-j2" };
        QTest::newRow("none succeeded") << QStringList { "failed" } << QStringList { "seed-local-1", "seed-local-2" };
        QTest::newRow("no job") << QStringList {} << QStringList { "seed-local-1", "seed-local-2" };
    }
    void inspirationInDemoUsesTheJobs()
    {
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, ids);
        appState->enterDemoMode();
        for (int i = statuses.size() - 1; i >= 0; --i) {
            Generation job;
            job.id = QStringLiteral("j%1").arg(i);
            job.status = statuses.at(i);
            job.prompt = QStringLiteral("灯塔");
            job.size = QStringLiteral("1024x1024");
            genStore->applyUpdate(job);
        }
        page->emptyState()->showInspiration();
        QTRY_VERIFY(!page->previewCardValue().isNull());
        QVERIFY(ids.contains(page->previewCardValue().value<PromptCard>().id));
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", "/api/prompts"), 0);
    }

    // Out of demo mode a library out of reach falls back to the user's own
    // succeeded jobs only: with none, the library is not ready.
    void inspirationOffline()
    {
        service.route("GET", "/api/prompts", FakeReply::fail(500, "服务繁忙"));
        page->emptyState()->showInspiration();
        QTRY_COMPARE(toast(), QStringLiteral("咒语库正在筹备中"));
        QVERIFY(toastIsError());
        QVERIFY(page->previewCardValue().isNull());
    }

    void ratioChipFillsTheDraftOnly()
    {
        appState->setSection(AppSection::Copilot);
        page->replies()->ratioChanged("海边日落", "3:4");
        QCOMPARE(draft->prompt(), QStringLiteral("海边日落"));
        QCOMPARE(draft->selectedRatio(), QStringLiteral("3:4"));
        QCOMPARE(toast(), QStringLiteral("预填比例已切到 3:4，点「去创作台调整」开工"));
        QCOMPARE(appState->section(), AppSection::Copilot);
    }

    // Pictures: prepared one by one, the strip up meanwhile; the store's
    // limit and the failures reported.
    void pictures_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("good");
        QTest::addColumn<int>("bad");
        QTest::addColumn<int>("chips");
        QTest::addColumn<QString>("toast");
        QTest::newRow("overflow") << 2 << 3 << 0 << 3 << "图片附件最多 3 张，已取前 1 张";
        QTest::newRow("full") << 3 << 1 << 0 << 3 << "图片附件最多 3 张";
        QTest::newRow("one bad") << 0 << 0 << 1 << 0 << "图片处理失败，请换一张试试";
        QTest::newRow("some bad") << 0 << 1 << 2 << 1 << "2 张图片处理失败，已跳过";
        QTest::newRow("all good") << 0 << 2 << 0 << 2 << "";
    }
    void pictures()
    {
        QFETCH(int, pending);
        QFETCH(int, good);
        QFETCH(int, bad);
        QFETCH(int, chips);
        QFETCH(QString, toast);
        const QByteArray picture = pngPicture();
        for (int i = 0; i < pending; ++i)
            store->addImageAttachments({ picture });
        QList<QByteArray> picked;
        for (int i = 0; i < bad; ++i)
            picked << QByteArray("not a picture");
        for (int i = 0; i < good; ++i)
            picked << picture;
        // While the pictures are prepared the strip shows, with no new chip yet.
        QList<int> counts;
        QList<bool> stripShown;
        QList<int> chipsMeanwhile;
        connect(page->composer(), &CopilotComposerController::attachProcessingChanged, this, [&] {
            counts << page->composer()->attachProcessing();
            stripShown << page->showStrip();
            chipsMeanwhile << int(store->pendingAttachments().size());
        });
        awaitTask(page->composer()->processPhotoData(picked));
        QList<int> expectedCounts;
        for (int left = good + bad; left >= 0; --left)
            expectedCounts << left;
        QCOMPARE(counts, expectedCounts);
        QCOMPARE(stripShown.first(), true);
        QCOMPARE(chipsMeanwhile, QList<int>(expectedCounts.size(), pending));
        QCOMPARE(page->composer()->attachProcessing(), 0);
        QCOMPARE(int(store->pendingAttachments().size()), chips);
        QCOMPARE(this->toast(), toast);
        QCOMPARE(page->showStrip(), chips > 0);
    }

    // Documents: the type by content, the size on the chip, the limit told
    // before reading, an unreadable file reported.
    void documents_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("size"); // grown to this when larger than the bytes
        QTest::addColumn<QString>("mimeType"); // "" when refused
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QString>("toast");
        const QString word = CopilotComposerController::wordDocumentType;
        QTest::newRow("pdf, capital extension")
            << "notes.PDF" << QByteArray("%PDF-1.4\n%\xE2\xE3\n1 0 obj\n") << qint64(0) << "application/pdf"
            << "1KB"
            << "";
        QTest::newRow("txt") << "a.txt" << QByteArray("hello\n") << qint64(0) << "text/plain"
                             << "1KB"
                             << "";
        QTest::newRow("markdown is text") << "readme.md" << QByteArray("# 标题\n正文\n") << qint64(0) << "text/plain"
                                          << "1KB"
                                          << "";
        QTest::newRow("plain text under another name")
            << "notes.zq7" << QByteArray("第一行\nsecond line\n") << qint64(0) << "text/plain"
            << "1KB"
            << "";
        QTest::newRow("docx") << "a.docx" << QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) << qint64(0) << word << "1KB"
                              << "";
        QTest::newRow("2.5 MiB") << "big.txt" << QByteArray("x") << qint64(2621440) << "text/plain"
                                 << "2.5MB"
                                 << "";
        QTest::newRow("over 10 MiB") << "huge.pdf" << QByteArray("%PDF-1.4\n") << qint64(10485761) << ""
                                     << ""
                                     << "文档超过 10MB 上限，请先压缩";
    }
    void documents()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, size);
        QFETCH(QString, mimeType);
        QFETCH(QString, sizeText);
        QFETCH(QString, toast);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        if (size > bytes.size())
            QVERIFY(file.resize(size));
        file.close();
        awaitTask(page->composer()->importDocument(path));
        QCOMPARE(this->toast(), toast);
        if (mimeType.isEmpty()) {
            QVERIFY(store->pendingAttachments().isEmpty());
            return;
        }
        QCOMPARE(store->pendingAttachments().size(), 1);
        const PendingAttachment& a = store->pendingAttachments().first();
        QCOMPARE(a.fileName, name);
        QCOMPARE(a.mimeType, mimeType);
        QCOMPARE(store->pendingAttachmentsModel()->data(
                     store->pendingAttachmentsModel()->index(0), PendingAttachmentModel::SizeTextRole),
            QVariant(sizeText));
    }

    void unreadableDocumentIsReported()
    {
        QTemporaryDir dir;
        awaitTask(page->composer()->importDocument(dir.filePath("gone.pdf")));
        QCOMPARE(toast(), QStringLiteral("文档读取失败"));
        QVERIFY(store->pendingAttachments().isEmpty());
    }

    // The list follows a count change with its short animation, a streamed
    // piece at once, and nothing after the stream ended.
    void scrollRequests()
    {
        QSignalSpy scrolls(page.get(), &CopilotPageController::scrollToEnd);
        CopilotMessage reply = message("assistant", "");
        reply.streaming = true;
        store->setStreaming(true);
        store->setMessages({ message("user", "问"), reply });
        QCOMPARE(scrolls.size(), 1);
        QCOMPARE(scrolls.takeFirst().first().toBool(), true);
        QVERIFY(page->typingVisible() == store->sending());
        CopilotMessageModel* model = store->messagesModel();
        model->appendContent(0, "改了前一条");
        QCOMPARE(scrolls.size(), 0);
        model->appendContent(1, "第一段");
        model->appendContent(1, "第二段");
        QCOMPARE(scrolls.size(), 2);
        QCOMPARE(scrolls.at(0).first().toBool(), false);
        scrolls.clear();
        store->setStreaming(false);
        model->appendContent(1, "之后");
        QCOMPARE(scrolls.size(), 0);
    }

    // The dots show while a round runs and the last message has nothing yet.
    void typingDots_data()
    {
        QTest::addColumn<bool>("sending");
        QTest::addColumn<QString>("lastRole"); // "" for no messages
        QTest::addColumn<QString>("lastContent");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("visible");
        QTest::newRow("idle") << false << "assistant"
                              << "" << false << false;
        QTest::newRow("no messages") << true << ""
                                     << "" << false << true;
        QTest::newRow("empty reply") << true << "assistant"
                                     << "" << false << true;
        QTest::newRow("reply with text") << true << "assistant"
                                         << "嗨" << false << false;
        QTest::newRow("reply with actions only") << true << "assistant"
                                                 << "" << true << false;
    }
    void typingDots()
    {
        QFETCH(bool, sending);
        QFETCH(QString, lastRole);
        QFETCH(QString, lastContent);
        QFETCH(bool, withAction);
        QFETCH(bool, visible);
        if (!lastRole.isEmpty()) {
            CopilotMessage m = message(lastRole, lastContent);
            if (withAction)
                m.actions = { action(CopilotAction::Kind::QueryBalance) };
            store->setMessages({ message("user", "问"), m });
        }
        store->setSending(sending);
        QCOMPARE(page->typingVisible(), visible);
    }

    // Sign-in changes choose the conversations again, once the page is up.
    void signInChangeBootstrapsAgain()
    {
        page->start();
        QTRY_VERIFY(store->sessionsLoaded());
        QVERIFY(!store->useServer());
        service.route("GET", kSessions, FakeReply::ok(QJsonObject { { "sessions", QJsonArray {} } }));
        signIn();
        QTRY_VERIFY(store->useServer());
        QTRY_COMPARE(service.count("GET", kSessions), 1);
    }

    // The document panel opens a quarter second after the popover closed,
    // and what it picks joins the pending attachments.
    void documentPanelWaitsForThePopover()
    {
        ScopedFilePanels scripted;
        QTemporaryDir dir;
        const QString path = dir.filePath("brief.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("要点");
        file.close();
        scripted.panels.openScript = { { path } };
        page->composer()->setShowAttachSheet(true);
        page->composer()->chooseDocument();
        QVERIFY(!page->composer()->showAttachSheet());
        fixture.clock().advance(CopilotComposerController::documentPanelDelayMs - 1);
        QVERIFY(scripted.panels.requests().isEmpty());
        fixture.clock().advance(1);
        QCOMPARE(scripted.panels.requests().size(), 1);
        QTRY_COMPARE(store->pendingAttachments().size(), 1);
        QCOMPARE(store->pendingAttachments().first().mimeType, QStringLiteral("text/plain"));
        // The panel offers the three document kinds and nothing else.
        const QStringList filters = scripted.panels.requests().first().nameFilters;
        QVERIFY(!filters.isEmpty());
        const QMimeDatabase db;
        QSet<QString> kinds;
        for (const QString& filter : filters) {
            const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
            QVERIFY2(open > 0 && filter.endsWith(QLatin1Char(')')), qPrintable(filter));
            const QStringList globs = filter.mid(open + 1).chopped(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& glob : globs) {
                QVERIFY2(glob.startsWith(QLatin1String("*.")) && glob.size() > 2, qPrintable(glob));
                const QMimeType type
                    = db.mimeTypeForFile(QStringLiteral("x") + glob.mid(1), QMimeDatabase::MatchExtension);
                const QString kind = type.inherits(QStringLiteral("application/pdf")) ? QStringLiteral("pdf")
                    : type.inherits(CopilotComposerController::wordDocumentType)      ? QStringLiteral("docx")
                    : type.inherits(QStringLiteral("text/plain"))                     ? QStringLiteral("text")
                                                                                      : QString();
                QVERIFY2(!kind.isEmpty(), qPrintable(glob + " is no document kind the assistant reads"));
                kinds << kind;
            }
        }
        QCOMPARE(kinds, (QSet<QString> { "pdf", "docx", "text" }));
    }

    // At most three pictures of one pick are taken; the rest is not read.
    void picturePanelTakesThreePerPick()
    {
        ScopedFilePanels scripted;
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < 4; ++i) {
            paths << dir.filePath(QStringLiteral("p%1.png").arg(i));
            QFile file(paths.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pngPicture());
        }
        scripted.panels.openScript = { paths };
        page->composer()->pickPictures();
        QTRY_COMPARE(store->pendingAttachments().size(), 3);
        QVERIFY(scripted.panels.requests().first().allowMultiple);
        QCOMPARE(toast(), QString());
    }

    // The share sheet saves the text as a file through the save panel.
    void shareSavesTheText()
    {
        ScopedFilePanels scripted;
        QTemporaryDir dir;
        const QString path = dir.filePath("out.txt");
        scripted.panels.saveScript = { path };
        page->share("<img src=x> **原文**");
        QVERIFY(page->shareOpen());
        QVERIFY(awaitTask(page->saveText(page->shareText())));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("<img src=x> **原文**"));
        page->closeShare();
        QVERIFY(!page->shareOpen());
    }

    // A text that cannot be saved says why, in the words every save uses.
    void aFailedTextSaveSaysWhy_data()
    {
        QTest::addColumn<QString>("where"); // below the test's folder
        QTest::addColumn<QString>("expected");
        QTest::newRow("a folder that does not exist") << "missing/out.txt" << SaveFailure::missingFolderText;
        QTest::newRow("a name too long") << QString(260, QLatin1Char('n')) + QStringLiteral(".txt")
                                         << SaveFailure::nameNotAllowedText;
    }
    void aFailedTextSaveSaysWhy()
    {
        QFETCH(QString, where);
        ScopedFilePanels scripted;
        QTemporaryDir dir;
        scripted.panels.saveScript = { dir.filePath(where) };
        QVERIFY(!awaitTask(page->saveText(QStringLiteral("原文"))));
        QTEST(toast(), "expected");
        QVERIFY(toastIsError());
    }
};

SORVEX_TEST_MAIN(CopilotPageTest)
#include "tst_copilotpage.moc"
