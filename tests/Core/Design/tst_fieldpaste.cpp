#include "ManualClock.h"
#include "QmlHarness.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/Design/DrawCost.h"
#include "Core/Design/EditorText.h"
#include "Core/Design/FieldPaste.h"
#include "Core/Design/FieldRule.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/CreateDraft.h"
#include "Features/Create/CreateConsole.h"
#include "Features/Fold/FoldCreateController.h"
#include "Features/Settings/ByokSettingsCard.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QJSValue>
#include <QSet>

#include <array>

using namespace WindowDriver;

namespace {

enum class Way { CtrlV, ShiftInsert, MiddleClick };

/// `chars` characters of Chinese text in lines of 80, as a pasted article is.
QString lines(qsizetype chars)
{
    QString text;
    text.reserve(chars);
    while (text.size() < chars)
        text += (text.size() % 80 == 79) ? QChar(u'\n') : QChar(char16_t(0x4E00 + text.size() % 3500));
    return text;
}

QString repeated(const QString& piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

/// The object named `name` among the items under `item` and their own
/// children (a sheet's form is a child of an item inside the popup).
QObject* findNamed(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    if (QObject* found = item->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return found;
    const auto children = item->childItems();
    for (QQuickItem* child : children) {
        if (QObject* found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

const QByteArray imagePage = "CreatePage { anchors.fill: parent; appState: App.appState; draft: App.createDraft; "
                             "genStore: App.genStore; industryStore: App.industryStore }";
const QByteArray foldSheet = "FoldCreateSheet { Component.onCompleted: open() }";
const QByteArray signIn = "LoginView { anchors.fill: parent }";
const QByteArray dramaStory = "DramaCreateSheet { Component.onCompleted: open() }";
const QByteArray dramaTitle = "DramaCreateSheet { initialMode: \"manual\"; Component.onCompleted: open() }";

/// `count` distinct Chinese characters, one after another.
QString distinct(qsizetype count)
{
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += QChar(char16_t(0x4E00 + i));
    return text;
}

/// `count` code points from `first` on, each once (or `first` `count` times).
QString codePoints(char32_t first, qsizetype count, bool distinctOnes = true)
{
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += QString::fromUcs4(std::array<char32_t, 1> { first + char32_t(distinctOnes ? i : 0) }.data(), 1);
    return text;
}

/// What drawing `text` costs a window that has drawn none of it yet: its
/// layout, and each distinct character's first drawing (a colour emoji's
/// picture far more than a glyph).
qsizetype drawingCost(const QString& text)
{
    return DrawCost::layoutCost(text) + DrawCost::firstDrawingCost(text);
}

/// `count` colour emoji on one line, 256 of them distinct, none joined to another.
QString emojiLine(qsizetype count)
{
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += QString::fromUcs4(std::array<char32_t, 1> { char32_t(0x1F400 + (i * 7) % 0x100) }.data(), 1);
    return text;
}

} // namespace

Q_DECLARE_METATYPE(Way)

// Pastes into real fields of the program, by each field's rule: the image
// prompt (checked at submit), the new leaflet's theme and copy points (cut as
// they change, one a TextInput and one a TextEdit) and the sign-in name (no
// limit of its own). The primary selection comes from a stand-in: the
// offscreen platform has none.
class FieldPasteTest : public QObject
{
    Q_OBJECT

    QString primarySelection;
    std::unique_ptr<ScopedManualClock> clock;

    void paste(QQuickWindow* window, QQuickItem* field, Way way, const QString& text)
    {
        switch (way) {
        case Way::CtrlV:
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
            break;
        case Way::ShiftInsert:
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(window, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Way::MiddleClick:
            primarySelection = text;
            click(window, field, Qt::MiddleButton);
            break;
        }
        // Nothing of a paste is kept here once it is done.
        QGuiApplication::clipboard()->clear();
        primarySelection.clear();
    }

    /// `page` in demo mode in an active window, and its field named `field`
    /// once shown; null when it did not show.
    static QQuickItem* openField(QmlHarness& harness, const QByteArray& page, const QString& field)
    {
        harness.setInteractive(true);
        SorvexApplication::Options options;
        options.demoMode = true;
        harness.makeApp(options);
        if (!harness.loadPage(page)) {
            qWarning("%s", qPrintable(harness.error()));
            return nullptr;
        }
        QQuickWindow* window = harness.window();
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window, SORVEX_TEST_WAIT_MS))
            return nullptr;
        QQuickItem* item = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] { return (item = findVisible(window->contentItem(), field)) != nullptr; }, SORVEX_TEST_WAIT_MS);
        return shown ? item : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A toast stays until the test moves this clock: a paste that takes
        // seconds on a busy machine must not see its toast gone already.
        clock = std::make_unique<ScopedManualClock>();
        FieldPaste::useReader([this](QClipboard::Mode mode) {
            return mode == QClipboard::Selection ? primarySelection : QGuiApplication::clipboard()->text(mode);
        });
    }
    void cleanupTestCase()
    {
        FieldPaste::useReader({});
        clock.reset();
    }
    void init() { ToastCenter::shared().dismiss(); }

    // What a paste leaves in the field, in what the page keeps of it, and in
    // the toast; one Undo then gives the text from before it back.
    void pasteTakesTheFieldsRule_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("holder"); // "object.property" that keeps the text; empty: the image draft
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionEnd");
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("toast");

        const QString refusedPrompt = QStringLiteral("粘贴后 prompt 将超过 8000 字符（上限 4000 字符），未粘贴");
        const int line = 2 * CreateConsole::promptLimit;
        const QString draft = QStringLiteral("草稿");
        QTest::newRow("prompt: up to twice the limit, cheap to draw, is the field's own paste")
            << imagePage << "promptField"
            << "" << draft << 2 << 2 << Way::CtrlV << repeated(QStringLiteral("雨夜灯塔"), 1500)
            << draft + repeated(QStringLiteral("雨夜灯塔"), 1500) << "";
        QTest::newRow("prompt: far beyond, refused with the submit's words")
            << imagePage << "promptField"
            << "" << draft << 2 << 2 << Way::CtrlV << lines(1000000) << draft << refusedPrompt;
        const QString framed = QStringLiteral("开头XX结尾");
        QTest::newRow("prompt: Shift+Insert over a selection, up to the line")
            << imagePage << "promptField"
            << "" << framed << 2 << 4 << Way::ShiftInsert << QString(line - 4, u'字')
            << "开头" + QString(line - 4, u'字') + "结尾"
            << "";
        QTest::newRow("prompt: Shift+Insert one past the line")
            << imagePage << "promptField"
            << "" << framed << 2 << 4 << Way::ShiftInsert << QString(line - 3, u'字') << framed << refusedPrompt;
        QTest::newRow("prompt: beyond the limit, costly to draw, refused at once")
            << imagePage << "promptField"
            << "" << draft << 2 << 2 << Way::CtrlV << distinct(5000) << draft
            << QStringLiteral("粘贴后 prompt 超过上限 4000 字符，内容过多难以及时显示，未粘贴");
        QTest::newRow("prompt: a middle click far beyond")
            << imagePage << "promptField"
            << ""
            << "" << 0 << 0 << Way::MiddleClick << lines(1000000) << "" << refusedPrompt;

        const QString theme = QStringLiteral("主题");
        QTest::newRow("theme: a paste that fits is the field's own")
            << foldSheet << "foldThemeField"
            << "foldCreateForm.theme" << theme << 2 << 2 << Way::CtrlV << "咖啡店开业" << theme + "咖啡店开业"
            << "";
        QTest::newRow("theme: cut to what fits")
            << foldSheet << "foldThemeField"
            << "foldCreateForm.theme" << theme << 2 << 2 << Way::CtrlV << QString(200, u'长')
            << theme + QString(98, u'长') << QStringLiteral("上限 100 字，只粘贴了前 98 字");
        const QString toned = QStringLiteral("\U0001F44D\U0001F3FD");
        QTest::newRow("theme: over a selection, never half a character")
            << foldSheet << "foldThemeField"
            << "foldCreateForm.theme" << framed << 2 << 4 << Way::ShiftInsert << repeated(toned, 150)
            << "开头" + repeated(toned, 96) + "结尾" << QStringLiteral("上限 100 字，只粘贴了前 96 字");
        QTest::newRow("theme: no room left")
            << foldSheet << "foldThemeField"
            << "foldCreateForm.theme" << QString(100, u'满') << 100 << 100 << Way::CtrlV << "多" << QString(100, u'满')
            << QStringLiteral("已达上限 100 字，未粘贴");
        QTest::newRow("copy points: a middle click, cut")
            << foldSheet << "foldContentField"
            << "foldCreateForm.content"
            << "" << 0 << 0 << Way::MiddleClick << lines(5000) << lines(FoldCreateController::contentLimit)
            << QStringLiteral("上限 1500 字，只粘贴了前 1500 字");
        const QString marked = QString(1499, u'a') + QStringLiteral("e\u0301") + QString(100, u'b');
        QTest::newRow("copy points: a mark stays with its letter at the cut")
            << foldSheet << "foldContentField"
            << "foldCreateForm.content"
            << "" << 0 << 0 << Way::CtrlV << marked << marked.first(1501)
            << QStringLiteral("上限 1500 字，只粘贴了前 1500 字");
        QTest::newRow("title: cut, and said so")
            << dramaTitle << "dramaTitleField"
            << "dramaCreateForm.title"
            << "" << 0 << 0 << Way::CtrlV << QString(70, u'题') << QString(60, u'题')
            << QStringLiteral("上限 60 字，只粘贴了前 60 字");

        QTest::newRow("sign-in name: one that fits") << signIn << "usernameField"
                                                     << ""
                                                     << "" << 0 << 0 << Way::CtrlV << "someone"
                                                     << "someone"
                                                     << "";
        QTest::newRow("sign-in name: refused with the words of its limit")
            << signIn << "usernameField"
            << ""
            << "" << 0 << 0 << Way::CtrlV << QString(FieldRules::lineLimit + 1, u'名') << ""
            << QStringLiteral("粘贴后将超过此栏上限 256 字，未粘贴");
        QTest::newRow("sign-in name: refused by the field's length, not the paste's")
            << signIn << "usernameField"
            << "" << QString(250, u'a') << 250 << 250 << Way::CtrlV << QStringLiteral("0123456789")
            << QString(250, u'a') << QStringLiteral("粘贴后将超过此栏上限 256 字，未粘贴");
        QTest::newRow("sign-in name: more emoji than it lays out quickly")
            << signIn << "usernameField"
            << ""
            << "" << 0 << 0 << Way::CtrlV << repeated(QStringLiteral("\U0001F600"), 101) << ""
            << QStringLiteral("粘贴后此栏表情符号过多，难以及时显示，未粘贴");
        QTest::newRow("sign-in name: line breaks inside become spaces, those at the ends go")
            << signIn << "usernameField"
            << ""
            << "" << 0 << 0 << Way::CtrlV << QStringLiteral("\n张\r\n三\r丰\u2028\u2029x\r\n")
            << QStringLiteral("张 三 丰 x") << "";
        QTest::newRow("sign-in name: line breaks of a middle click too")
            << signIn << "usernameField"
            << ""
            << "" << 0 << 0 << Way::MiddleClick << QStringLiteral("a\nb") << QStringLiteral("a b") << "";
        // The story has no limit: a short paste into a long story typed
        // there is the field's own.
        const QString story = lines(4100);
        QTest::newRow("story: a short paste into a long story is taken")
            << dramaStory << "dramaStoryField"
            << "dramaCreateForm.synopsis" << story << 4100 << 4100 << Way::CtrlV << QStringLiteral("雨")
            << story + u'雨' << "";
        const QString points = QStringLiteral("要点");
        QTest::newRow("copy points: many new characters, whole over a few frames")
            << foldSheet << "foldContentField"
            << "foldCreateForm.content" << points << 2 << 2 << Way::CtrlV << distinct(1000) << points + distinct(1000)
            << "";
    }
    void pasteTakesTheFieldsRule()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, field);
        QFETCH(QString, holder);
        QFETCH(QString, before);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionEnd);
        QFETCH(Way, way);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QFETCH(QString, toast);

        QmlHarness harness;
        QQuickItem* item = openField(harness, page, field);
        QVERIFY(item);
        QQuickWindow* window = harness.window();
        const auto held = [&] {
            if (holder.isEmpty())
                return page == imagePage ? harness.app()->createDraft()->prompt() : item->property("text").toString();
            const QStringList parts = holder.split(u'.');
            QObject* object = findNamed(window->contentItem(), parts.first());
            return object ? object->property(parts.last().toUtf8()).toString() : QStringLiteral("(no holder)");
        };

        item->setProperty("text", before);
        item->forceActiveFocus();
        QTRY_VERIFY(item->hasActiveFocus());
        QMetaObject::invokeMethod(item, "select", Q_ARG(int, selectionStart), Q_ARG(int, selectionEnd));
        paste(window, item, way, pasted);

        // A text of many new characters goes in over a few frames.
        QTRY_VERIFY2(item->property("text").toString() == after,
            qPrintable(
                QStringLiteral("%1 characters, not %2").arg(item->property("length").toInt()).arg(after.size())));
        QVERIFY2(held() == after, qPrintable(QStringLiteral("%1 characters kept").arg(held().size())));
        QCOMPARE(ToastCenter::shared().text(), toast);

        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(item->property("text").toString(), before);
        QCOMPARE(held(), before);
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // A paste that goes in over several frames is whole before any act of the
    // user: a key typed at once lands after all of it, and one Undo takes all
    // of it back. A field with a rule of its own, and one whose owner leaves
    // such a paste to it.
    void spreadPasteIsWholeBeforeAnyKey_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("holder");
        QTest::newRow("copy points, by its rule") << foldSheet << "foldContentField"
                                                  << "foldCreateForm.content";
        QTest::newRow("story, left by its owner") << dramaStory << "dramaStoryField"
                                                  << "dramaCreateForm.synopsis";
    }
    void spreadPasteIsWholeBeforeAnyKey()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, field);
        QFETCH(QString, holder);
        // Characters no view has drawn yet in this run.
        DrawCost::forgetDrawn();
        QmlHarness harness;
        QQuickItem* item = openField(harness, page, field);
        QVERIFY(item);
        QQuickWindow* window = harness.window();
        QObject* form = findNamed(window->contentItem(), holder.section(u'.', 0, 0));
        QVERIFY(form);
        const QByteArray held = holder.section(u'.', 1).toUtf8();
        item->setProperty("text", QStringLiteral("要点"));
        item->forceActiveFocus();
        QTRY_VERIFY(item->hasActiveFocus());
        item->setProperty("cursorPosition", 2);

        paste(window, item, Way::CtrlV, distinct(1000));
        QVERIFY(item->property("length").toInt() < 1002);
        QTest::keyClick(window, Qt::Key_X);
        QCOMPARE(form->property(held).toString(), QStringLiteral("要点") + distinct(1000) + u'x');
        QCOMPARE(item->property("text").toString(), QStringLiteral("要点") + distinct(1000) + u'x');
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->property(held).toString(), QStringLiteral("要点"));
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // The story has no limit: a paste of any length is taken, the field
    // given the end it draws quickly and a note saying the rest is used too;
    // select-all and copy take the whole story, and one Undo gives the story
    // before back.
    void storyTakesAPasteOfAnyLength()
    {
        QmlHarness harness;
        QQuickItem* item = openField(harness, dramaStory, QStringLiteral("dramaStoryField"));
        QVERIFY(item);
        QQuickWindow* window = harness.window();
        QObject* form = findNamed(window->contentItem(), QStringLiteral("dramaCreateForm"));
        QVERIFY(form);
        const auto story = [form] { return form->property("synopsis").toString(); };
        item->setProperty("text", QStringLiteral("故事"));
        item->forceActiveFocus();
        QTRY_VERIFY(item->hasActiveFocus());
        item->setProperty("cursorPosition", 2);

        const QString pasted = lines(100000);
        paste(window, item, Way::CtrlV, pasted);
        QVERIFY(story() == QStringLiteral("故事") + pasted);
        const QString shown = item->property("text").toString();
        QVERIFY2(!shown.isEmpty() && shown.size() < 10000 && pasted.endsWith(shown),
            qPrintable(QString::number(shown.size())));
        QCOMPARE(ToastCenter::shared().text(), QString());
        QQuickItem* note = findVisible(window->contentItem(), QStringLiteral("hiddenTextNoteText"));
        QVERIFY(note);
        QVERIFY(note->property("text").toString().endsWith(QStringLiteral("字未显示，创建时一并提交")));

        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->text() == story());
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(item->property("text").toString(), QStringLiteral("故事"));
        QCOMPARE(story(), QStringLiteral("故事"));
        QTRY_VERIFY(!findVisible(window->contentItem(), QStringLiteral("hiddenTextNote")));
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // A field holds no more than it draws quickly: a paste of colour emoji
    // (each decoded again at every layout) is kept whole by the form, and the
    // field given its end, with a note saying the rest is used too; the paste
    // is cut by the field's limit over the whole text. Select-all and copy
    // take the whole text, typing goes on at its end (or is refused at the
    // limit, the part not shown counted), and Undo takes the key and then the
    // paste back.
    void aFieldHoldsWhatItDrawsQuickly_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("room");
        QTest::newRow("copy points, within their limit") << emojiLine(1400) << emojiLine(1400) << "" << true;
        QTest::newRow("copy points, cut at their limit")
            << emojiLine(2000) << emojiLine(FoldCreateController::contentLimit - 2)
            << QStringLiteral("上限 1500 字，只粘贴了前 1498 字") << false;
    }
    void aFieldHoldsWhatItDrawsQuickly()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(QString, toast);
        QFETCH(bool, room);
        // Emoji no view has drawn yet in this run.
        DrawCost::forgetDrawn();
        QmlHarness harness;
        QQuickItem* item = openField(harness, foldSheet, QStringLiteral("foldContentField"));
        QVERIFY(item);
        QQuickWindow* window = harness.window();
        QObject* form = findNamed(window->contentItem(), QStringLiteral("foldCreateForm"));
        QVERIFY(form);
        const auto held = [form] { return form->property("content").toString(); };
        const QString points = QStringLiteral("要点");
        item->setProperty("text", points);
        item->forceActiveFocus();
        QTRY_VERIFY(item->hasActiveFocus());
        item->setProperty("cursorPosition", 2);

        paste(window, item, Way::CtrlV, pasted);
        const QString whole = points + kept;
        QVERIFY2(held() == whole, qPrintable(QStringLiteral("%1 units kept").arg(held().size())));
        QCOMPARE(ToastCenter::shared().text(), toast);
        const QString shown = item->property("text").toString();
        QVERIFY2(!shown.isEmpty() && shown.size() < whole.size() && whole.endsWith(shown)
                && drawingCost(shown) <= EditorText::shownCost,
            qPrintable(QString::number(shown.size())));
        QQuickItem* note = findVisible(window->contentItem(), QStringLiteral("hiddenTextNoteText"));
        QVERIFY(note);
        QVERIFY(note->property("text").toString().endsWith(QStringLiteral("字未显示，创建时一并提交")));

        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->text() == whole);
        QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_X);
        if (room) {
            QVERIFY(held() == whole + u'x');
            QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        }
        QVERIFY(held() == whole);
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(held(), points);
        QCOMPARE(item->property("text").toString(), points);
        // Redo brings every undone step back, in order: the paste, then the key.
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(held() == whole);
        if (room) {
            QTest::keyClick(window, Qt::Key_Y, Qt::ControlModifier);
            QVERIFY(held() == whole + u'x');
            QVERIFY(whole.endsWith(item->property("text").toString().chopped(1)));
        }
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // A one-line field holds no more than it draws quickly either: the
    // own-model address, whose card keeps the whole text in its store. It
    // takes a paste at once, so one of a few dozen emoji never drawn is held
    // in part too.
    void aLineHoldsWhatItDrawsQuickly_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        // Line breaks go, as any one-line field's paste's do; an address's
        // lines join without a space, an address holding none.
        QTest::newRow("thousands of emoji, on two lines")
            << emojiLine(1900) + u'\n' + emojiLine(1900) << emojiLine(1900) + emojiLine(1900);
        QTest::newRow("a few dozen emoji never drawn") << emojiLine(60) << emojiLine(60);
    }
    void aLineHoldsWhatItDrawsQuickly()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        DrawCost::forgetDrawn();
        QmlHarness harness;
        harness.setInteractive(true);
        QVERIFY2(harness.loadPage("TextField { objectName: \"line\"; width: 300 }"), qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, SORVEX_TEST_WAIT_MS));
        auto* field = qobject_cast<QQuickItem*>(findNamed(window->contentItem(), QStringLiteral("line")));
        QVERIFY(field);
        ByokSettingsCard card;
        ByokSettingsStore* store = card.store();
        store->setEndpoint(QStringLiteral("https://"));
        card.endpointText()->watchEditor(field);
        QCOMPARE(field->property("text").toString(), QStringLiteral("https://"));
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        field->setProperty("cursorPosition", 8);

        paste(window, field, Way::CtrlV, pasted);
        const QString whole = QStringLiteral("https://") + kept;
        QVERIFY2(store->endpoint() == whole, qPrintable(QStringLiteral("%1 units kept").arg(store->endpoint().size())));
        const QString shown = field->property("text").toString();
        QVERIFY2(!shown.isEmpty() && shown.size() < whole.size() && whole.endsWith(shown)
                && drawingCost(shown) <= EditorText::shownCost,
            qPrintable(QString::number(shown.size())));
        QVERIFY(card.endpointText()->hiddenNote().endsWith(QStringLiteral("字未显示，测试和保存时一并使用")));

        // Typed on at the end; Undo takes the key, then the paste back.
        QTest::keyClick(window, Qt::Key_End);
        QTest::keyClick(window, Qt::Key_X);
        QVERIFY(store->endpoint() == whole + u'x');
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(store->endpoint() == whole);
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(store->endpoint(), QStringLiteral("https://"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("https://"));
        // Redo brings every undone step back, in order: the paste, then the key.
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(store->endpoint() == whole);
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(store->endpoint() == whole + u'x');
        QVERIFY(field->property("text").toString().endsWith(u'x'));
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // A field whose text is cut at its limit refuses what does not fit as it
    // is typed: a full field keeps its text and its cursor, a key over a
    // selection still replaces it, Undo works as ever, and an input method's
    // text goes in as far as it fits.
    void typingAtTheLimitIsRefused_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<int>("limit");
        QTest::newRow("drama title, a line") << dramaTitle << "dramaTitleField"
                                             << "dramaCreateForm.title" << 60;
        QTest::newRow("fold copy points, an area") << foldSheet << "foldContentField"
                                                   << "foldCreateForm.content" << FoldCreateController::contentLimit;
    }
    void typingAtTheLimitIsRefused()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, field);
        QFETCH(QString, holder);
        QFETCH(int, limit);
        QmlHarness harness;
        QQuickItem* item = openField(harness, page, field);
        QVERIFY(item);
        QQuickWindow* window = harness.window();
        const QStringList parts = holder.split(u'.');
        QObject* form = findNamed(window->contentItem(), parts.first());
        QVERIFY(form);
        const auto held = [&] { return form->property(parts.last().toUtf8()).toString(); };

        const QString full = QString(limit - 10, u'a') + QStringLiteral("0123456789");
        item->setProperty("text", full.first(limit - 1));
        item->forceActiveFocus();
        QTRY_VERIFY(item->hasActiveFocus());
        item->setProperty("cursorPosition", limit - 1);
        QTest::keyClick(window, Qt::Key_9);
        QCOMPARE(held(), full);
        QTest::keyClick(window, Qt::Key_Home, Qt::ControlModifier); // an area's start
        QTest::keyClick(window, Qt::Key_Home); // a line's
        QTest::keyClick(window, Qt::Key_X);
        QTest::keyClick(window, Qt::Key_Y);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(item->property("text").toString(), full);
        QCOMPARE(held(), full);
        QCOMPARE(item->property("cursorPosition").toInt(), 0);
        QCOMPARE(ToastCenter::shared().text(), QString());

        QMetaObject::invokeMethod(item, "select", Q_ARG(int, 0), Q_ARG(int, 1));
        QTest::keyClick(window, Qt::Key_X);
        QCOMPARE(held(), u'x' + full.sliced(1));
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(held(), full);
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(held(), full.first(limit - 1));

        // Two characters composed where one fits: the first goes in, and the user is told.
        item->setProperty("cursorPosition", limit - 1);
        QInputMethodEvent composing(QStringLiteral("中文"), {});
        QCoreApplication::sendEvent(item, &composing);
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("中文"));
        QCoreApplication::sendEvent(item, &committed);
        QCOMPARE(item->property("text").toString(), full.first(limit - 1) + u'中');
        QCOMPARE(held(), full.first(limit - 1) + u'中');
        QVERIFY(!item->property("inputMethodComposing").toBool());
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("已达上限 %1 字，多出的字未输入").arg(limit));
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // At the limit every key that would put a character in is refused,
    // whatever the character: the text, the cursor and what Undo gives back
    // stay as they were. A one-line field's Tab still moves the focus on.
    void everyKeyThatInsertsIsRefusedAtTheLimit_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        const QString area = QStringLiteral("foldContentField");
        const QString areaHolder = QStringLiteral("content");
        const int areaLimit = FoldCreateController::contentLimit;
        const QString line = QStringLiteral("foldThemeField");
        const QString lineHolder = QStringLiteral("theme");
        const int lineLimit = FoldCreateController::themeLimit;
        const auto row = [](const char* name, const QString& field, const QString& holder, int limit, Qt::Key key,
                             Qt::KeyboardModifiers modifiers, const QString& text) {
            QTest::newRow(name) << field << holder << limit << int(key) << int(modifiers) << text;
        };
        row("area: Tab", area, areaHolder, areaLimit, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        row("area: Return", area, areaHolder, areaLimit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        row("area: Shift+Return", area, areaHolder, areaLimit, Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
        row("area: keypad Enter", area, areaHolder, areaLimit, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
        row("area: a letter", area, areaHolder, areaLimit, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        row("area: AltGr", area, areaHolder, areaLimit, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier,
            QStringLiteral("@"));
        row("area: an emoji's key", area, areaHolder, areaLimit, Qt::Key_unknown, Qt::NoModifier,
            QStringLiteral("\U0001F600"));
        row("area: a joiner", area, areaHolder, areaLimit, Qt::Key_unknown, Qt::ControlModifier | Qt::ShiftModifier,
            QStringLiteral("\u200D"));
        row("area: a character of private use", area, areaHolder, areaLimit, Qt::Key_unknown, Qt::NoModifier,
            QStringLiteral("\uE000"));
        row("line: a letter", line, lineHolder, lineLimit, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        row("line: an emoji's key", line, lineHolder, lineLimit, Qt::Key_unknown, Qt::NoModifier,
            QStringLiteral("\U0001F600"));
        row("line: Tab moves on", line, lineHolder, lineLimit, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    }
    void everyKeyThatInsertsIsRefusedAtTheLimit()
    {
        QFETCH(QString, field);
        QFETCH(QString, holder);
        QFETCH(int, limit);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QmlHarness harness;
        QQuickItem* item = openField(harness, foldSheet, field);
        QVERIFY(item);
        QQuickWindow* window = harness.window();
        QObject* form = findNamed(window->contentItem(), QStringLiteral("foldCreateForm"));
        QVERIFY(form);
        const auto held = [&] { return form->property(holder.toUtf8()).toString(); };

        const QString full = QString(limit - 10, u'a') + QStringLiteral("0123456789");
        item->setProperty("text", full.first(limit - 1));
        item->forceActiveFocus();
        QTRY_VERIFY(item->hasActiveFocus());
        item->setProperty("cursorPosition", limit - 1);
        QTest::keyClick(window, Qt::Key_9);
        QCOMPARE(held(), full);
        item->setProperty("cursorPosition", 0);

        QTest::sendKeyEvent(QTest::Press, window, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
        QTest::sendKeyEvent(QTest::Release, window, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(held(), full);
        QCOMPARE(item->property("text").toString(), full);
        QCOMPARE(ToastCenter::shared().text(), QString());
        if (key == Qt::Key_Tab && field == QStringLiteral("foldThemeField")) {
            QTRY_VERIFY(!item->hasActiveFocus());
        } else {
            QCOMPARE(item->property("cursorPosition").toInt(), 0);
            // The history is the field's as it was: Undo takes the last typed key back.
            QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(held(), full.first(limit - 1));
        }
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // What a paste comes to by each kind of rule, without a window.
    void ruleDecides_data()
    {
        QTest::addColumn<FieldRule>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("outcome");
        const FieldRule prompt = FieldRule::checkedAtSubmit(100, QStringLiteral(" prompt "));
        const auto emoji = [](int count) { return repeated(QStringLiteral("\U0001F600"), count); };
        QTest::newRow("within the limit, however costly")
            << prompt << "" << emoji(100) << int(FieldRule::Outcome::Field);
        QTest::newRow("beyond, plain") << prompt << "" << QString(200, u'字') << int(FieldRule::Outcome::Field);
        QTest::newRow("beyond, plain, after a costly text")
            << prompt << emoji(90) << QString(20, u'字') << int(FieldRule::Outcome::Field);
        QTest::newRow("beyond, costly") << prompt << "" << emoji(101) << int(FieldRule::Outcome::Refused);
        QTest::newRow("beyond, many new characters")
            << prompt << "" << distinct(120) << int(FieldRule::Outcome::Refused);
        QTest::newRow("beyond twice") << prompt << "" << QString(201, u'字') << int(FieldRule::Outcome::Refused);
        const FieldRule unlimited = FieldRule::pastesUpTo(100);
        QTest::newRow("no limit, long text, short paste")
            << unlimited << QString(1000, u'字') << "x" << int(FieldRule::Outcome::Field);
        QTest::newRow("no limit, a paste of the limit")
            << unlimited << "" << QString(100, u'字') << int(FieldRule::Outcome::Field);
        QTest::newRow("no limit, a longer paste")
            << unlimited << "" << QString(101, u'字') << int(FieldRule::Outcome::Refused);
        // A one-line entry lays out all it holds at every key.
        const FieldRule line = FieldRules::line();
        QTest::newRow("line, plain up to its limit")
            << line << "" << QString(FieldRules::lineLimit, u'字') << int(FieldRule::Outcome::Field);
        QTest::newRow("line, as many emoji as it lays out quickly")
            << line << "" << emoji(100) << int(FieldRule::Outcome::Field);
        QTest::newRow("line, more emoji") << line << "" << emoji(101) << int(FieldRule::Outcome::Refused);
        QTest::newRow("line, emoji that add to those it holds")
            << line << emoji(60) << emoji(41) << int(FieldRule::Outcome::Refused);
        QTest::newRow("line, plain after many emoji typed")
            << line << emoji(120) << QStringLiteral("abc") << int(FieldRule::Outcome::Field);
    }
    void ruleDecides()
    {
        QFETCH(FieldRule, rule);
        QFETCH(QString, text);
        QFETCH(QString, pasted);
        QFETCH(int, outcome);
        const FieldRule::Decision decision = rule.decide(text, text.size(), text.size(), pasted);
        QCOMPARE(int(decision.outcome), outcome);
        QCOMPARE(decision.words.isEmpty(), decision.outcome == FieldRule::Outcome::Field);
    }

    // Where a paste is cut into the pieces a text area takes a frame at a
    // time: at the characters it has not met before, in every plane; and
    // what such characters add to a paste's cost.
    void newCharactersOfEveryPlane_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pieces");
        QTest::newRow("Chinese") << distinct(600) << 3;
        // A new colour emoji costs its first drawing ten glyphs' worth.
        QTest::newRow("emoji") << codePoints(0x1F400, 600) << 24;
        QTest::newRow("ideographs beyond the first plane") << codePoints(0x20000, 600) << 3;
        QTest::newRow("one emoji, repeated") << codePoints(0x1F600, 600, false) << 1;
    }
    void newCharactersOfEveryPlane()
    {
        QFETCH(QString, text);
        QFETCH(int, pieces);
        const QList<qsizetype> ends = FieldRule::piecesOfNewGlyphs(text, 250);
        QCOMPARE(ends.size(), pieces);
        QCOMPARE(ends.constLast(), text.size());
        for (const qsizetype end : ends)
            QVERIFY(end == text.size() || !text.at(end).isLowSurrogate());
        QVERIFY(FieldRule::drawCost(codePoints(0x20000, 100)) > FieldRule::drawCost(codePoints(0x20000, 100, false)));
    }

    // A field whose pastes an owner takes (the assistant's editor, whose
    // controller takes them): every paste, the keys' over the selection and a
    // middle click's of the primary selection where it lands, is offered to it
    // first; one it does not take is the editor's.
    void composerEditorOffersEveryPaste_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("after");
        QTest::newRow("Ctrl+V, taken") << Way::CtrlV << true << "开头XX结尾";
        QTest::newRow("Ctrl+V, left to the editor") << Way::CtrlV << false << "开头贴上结尾";
        QTest::newRow("Shift+Insert, taken") << Way::ShiftInsert << true << "开头XX结尾";
        QTest::newRow("middle click, taken") << Way::MiddleClick << true << "开头XX结尾";
        // The offscreen platform has no primary selection for the editor to paste.
        QTest::newRow("middle click, left to the editor") << Way::MiddleClick << false << "开头XX结尾";
    }
    void composerEditorOffersEveryPaste()
    {
        QFETCH(Way, way);
        QFETCH(bool, taken);
        QFETCH(QString, after);
        QmlHarness harness;
        harness.setInteractive(true);
        QVERIFY2(harness.loadPage("NRChatEditor { width: 300; y: 40 }"), qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, SORVEX_TEST_WAIT_MS));
        auto* editor = qobject_cast<QQuickItem*>(findNamed(window->contentItem(), QStringLiteral("chatEditor")));
        QVERIFY(editor);
        QVariantList offers;
        FieldPaste::of(editor)->takePastesBy(this, [&offers, taken](int start, int end, bool primary) {
            offers.append(QVariant(QVariantList { start, end, primary }));
            return taken;
        });
        editor->setProperty("text", QStringLiteral("开头XX结尾"));
        editor->forceActiveFocus();
        QTRY_VERIFY(editor->hasActiveFocus());
        QMetaObject::invokeMethod(editor, "select", Q_ARG(int, 2), Q_ARG(int, 4));
        paste(window, editor, way, QStringLiteral("贴上"));

        QCOMPARE(offers.size(), 1);
        const QVariantList offer = offers.first().toList();
        if (way == Way::MiddleClick) {
            // Where the click landed: the middle of the editor.
            QVariant at;
            QMetaObject::invokeMethod(editor, "inputMethodQuery", Q_RETURN_ARG(QVariant, at),
                Q_ARG(Qt::InputMethodQuery, Qt::ImCursorPosition),
                Q_ARG(QVariant, QPointF(editor->width() / 2, editor->height() / 2)));
            QCOMPARE(offer, (QVariantList { at, at, true }));
        } else {
            QCOMPARE(offer, (QVariantList { 2, 4, false }));
        }
        QCOMPARE(editor->property("text").toString(), after);
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

SORVEX_TEST_MAIN(FieldPasteTest)
#include "tst_fieldpaste.moc"
