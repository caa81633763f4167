#include "TestMain.h"

#include "Core/Design/DrawCost.h"
#include "Features/Copilot/CopilotRowKit.h"

#include <QLocale>
#include <QTest>

// What a message row shows: its layout, the own-model label, its menu, the
// caret and typing dots as functions of the time, its accessible name, and
// how much of a long message it shows.
class CopilotRowKitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test begins as a run does, with nothing drawn yet.
    void init() { DrawCost::forgetDrawn(); }

    void rowLayout_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("layout");
        QTest::newRow("system") << "system"
                                << "system";
        QTest::newRow("user") << "user"
                              << "user";
        QTest::newRow("assistant") << "assistant"
                                   << "assistant";
        QTest::newRow("empty") << ""
                               << "assistant";
        QTest::newRow("unknown") << "tool"
                                 << "assistant";
        QTest::newRow("capital user") << "User"
                                      << "assistant";
    }
    void rowLayout()
    {
        QFETCH(QString, role);
        QFETCH(QString, layout);
        QCOMPARE(CopilotRowKit::layoutOf(role), layout);
    }

    void engineLabel_data()
    {
        QTest::addColumn<QVariant>("engineVia");
        QTest::addColumn<bool>("shown");
        QTest::newRow("byok") << QVariant("byok") << true;
        QTest::newRow("capitals") << QVariant("BYOK") << false;
        QTest::newRow("spaces") << QVariant(" byok ") << false;
        QTest::newRow("other") << QVariant("platform") << false;
        QTest::newRow("none") << QVariant() << false;
    }
    void engineLabel()
    {
        QFETCH(QVariant, engineVia);
        QFETCH(bool, shown);
        QCOMPARE(CopilotRowKit::showsEngineLabel(engineVia), shown);
    }

    void rowMenu_data()
    {
        QTest::addColumn<bool>("canRetry");
        QTest::addColumn<bool>("canTranscribe");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("plain") << false << false << QStringList { "复制", "分享" };
        QTest::newRow("retry") << true << false << QStringList { "复制", "重试", "分享" };
        QTest::newRow("voice") << false << true << QStringList { "复制", "转文字", "分享" };
        QTest::newRow("all") << true << true << QStringList { "复制", "转文字", "重试", "分享" };
    }
    void rowMenu()
    {
        QFETCH(bool, canRetry);
        QFETCH(bool, canTranscribe);
        QFETCH(QStringList, titles);
        QStringList got;
        for (const QVariant& e : CopilotRowKit::menuEntries(canRetry, canTranscribe))
            got << e.toMap().value("title").toString();
        QCOMPARE(got, titles);
    }

    // Caret and dots are functions of the time; reduce motion holds them still.
    void phases_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<int>("dot");
        QTest::newRow("start") << 1000.0 << false << 1.0 << int(qint64(1000 / 0.45) % 3);
        QTest::newRow("odd half") << 1000.6 << false << 0.15 << int(qint64(1000.6 / 0.45) % 3);
        QTest::newRow("next dot") << 0.5 << false << 0.15 << 1;
        QTest::newRow("third dot") << 0.95 << false << 0.15 << 2;
        QTest::newRow("reduce motion") << 1000.6 << true << 1.0 << -1;
    }
    void phases()
    {
        QFETCH(double, seconds);
        QFETCH(bool, reduceMotion);
        QFETCH(double, opacity);
        QFETCH(int, dot);
        QCOMPARE(CopilotRowKit::cursorOpacity(seconds, reduceMotion), opacity);
        QCOMPARE(CopilotRowKit::activeDot(seconds, reduceMotion), dot);
    }

    // A row is named by its message, a long one by its beginning: cut at a
    // word's edge (between two characters in one long word, never inside
    // one), with "…".
    void accessibleText_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("name");
        const qsizetype most = CopilotRowKit::accessibleChars;
        const QString full(most, u'x');
        const QString ellipsis = QStringLiteral("…");
        QTest::newRow("short") << "你好"
                               << "你好";
        QTest::newRow("up to the bound") << full << full;
        QTest::newRow("words, cut between two")
            << QStringLiteral("word ").repeated(100) << QStringLiteral("word ").repeated(60).trimmed() + ellipsis;
        QTest::newRow("words, the last one cut off")
            << QStringLiteral("abcdefg ").repeated(100) << QStringLiteral("abcdefg ").repeated(37).trimmed() + ellipsis;
        QTest::newRow("Chinese") << QStringLiteral("汉").repeated(2 * most)
                                 << QStringLiteral("汉").repeated(most) + ellipsis;
        QTest::newRow("one long word") << QString(2 * most, u'x') << full + ellipsis;
        QTest::newRow("a pair across the bound")
            << QStringLiteral("a") + QStringLiteral("😀").repeated(most)
            << QStringLiteral("a") + QStringLiteral("😀").repeated((most - 2) / 2) + ellipsis;
        QTest::newRow("an accent across the bound")
            << QStringLiteral("a") + QStringLiteral("e\u0301").repeated(most)
            << QStringLiteral("a") + QStringLiteral("e\u0301").repeated((most - 2) / 2) + ellipsis;
    }
    void accessibleText()
    {
        QFETCH(QString, content);
        QFETCH(QString, name);
        QCOMPARE(CopilotRowKit::accessibleText(content), name);
    }

    // A view lays out a message whole within its budget; a longer one shows
    // its beginning, cut after a line that ends late enough in the budget,
    // else between two characters, the budget counting an emoji as the
    // costly picture it is; the note says how much more there is, in
    // characters. The note a cut to the cap stored under a message is no
    // part of it: it is said in the note instead. A character no view has
    // drawn yet costs its drawing far more (these texts' characters were
    // drawn before, unless the row says otherwise).
    void shownMessage_data()
    {
        const qsizetype budget = CopilotRowKit::shownCost;
        const qsizetype emojiCost = DrawCost::pictographCost;
        const qsizetype cap = CopilotChatStream::maxReplyChars;
        QString lines; // lines of 80 units
        while (lines.size() < 3 * budget)
            lines += QString(79, u'字') + u'\n';
        const qsizetype lastLineEnd = budget / 80 * 80;
        const QString unbroken = QString(budget - 1, u'a') + QStringLiteral("😀") + QString(budget, u'b');
        const QString marked = QString(budget - 1, u'a') + QStringLiteral("e\u0301") + QString(budget, u'b');
        const QString emoji = QStringLiteral("😀").repeated(budget);
        const QString userNote = QStringLiteral("\n\n") + CopilotChatStream::messageTooLongText;
        const QString replyNote = QStringLiteral("\n\n") + CopilotChatStream::replyTooLongText;
        const QString capped = QString(cap, u'x');
        const auto more = [](qsizetype n, const QString& tail = QStringLiteral("复制或分享可得全文")) {
            return QStringLiteral("另有 %1 字未显示，").arg(QLocale(QLocale::Chinese).toString(n)) + tail;
        };
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("content");
        QTest::addColumn<qsizetype>("shown");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("short") << "user" << QStringLiteral("你好") << qsizetype(2) << QString() << true;
        QTest::newRow("up to the budget") << "user" << QString(budget, u'x') << budget << QString() << true;
        QTest::newRow("lines: after the last whole line")
            << "user" << lines << lastLineEnd << more(lines.size() - lastLineEnd) << true;
        QTest::newRow("no line end: a surrogate pair stays whole")
            << "user" << unbroken << budget - 1 << more(budget + 1) << true;
        QTest::newRow("no line end: a mark stays with its letter, one character")
            << "user" << marked << budget - 1 << more(budget + 1) << true;
        QTest::newRow("emoji: as many as the budget pays for")
            << "user" << emoji << 2 * (budget / emojiCost) << more(budget - budget / emojiCost) << true;
        QTest::newRow("a notice") << "system" << lines << lastLineEnd << more(lines.size() - lastLineEnd) << true;
        QTest::newRow("the user's, cut to the cap")
            << "user" << capped + userNote << budget
            << more(cap - budget, QStringLiteral("复制或分享可得；原消息过长，其后的部分未能保留")) << true;
        QTest::newRow("words that end like the note")
            << "user" << QStringLiteral("引用：") + userNote << qsizetype(3 + userNote.size()) << QString() << true;
        QTest::newRow("a reply of Chinese up to the cap, whole")
            << "assistant" << QString(cap, u'字') << cap << QString() << true;
        QTest::newRow("a reply cut to the cap")
            << "assistant" << capped + replyNote << cap << CopilotChatStream::replyTooLongText << true;
        QTest::newRow("a reply cut as it was loaded")
            << "assistant" << capped + QStringLiteral("\n\n回复过长，仅载入了开头部分") << cap
            << QStringLiteral("回复过长，仅载入了开头部分") << true;
        QTest::newRow("a reply of emoji, as many as the reply's budget pays for")
            << "assistant" << QStringLiteral("🌊").repeated(cap / 2) << 2 * (cap / emojiCost)
            << more(cap / 2 - cap / emojiCost) << true;
        // Never drawn: each distinct character pays for its drawing once.
        QString distinct;
        for (char16_t c = 0x4E00; distinct.size() < 2 * budget; ++c)
            distinct += QChar(c);
        const qsizetype paid = budget / (1 + DrawCost::newCharacterCost);
        QTest::newRow("distinct characters never drawn: as many as the budget pays for")
            << "user" << distinct << paid << more(distinct.size() - paid) << false;
        QTest::newRow("one character never drawn, repeated: it pays once")
            << "user" << QString(2 * budget, u'字') << budget - DrawCost::newCharacterCost
            << more(budget + DrawCost::newCharacterCost) << false;
        QTest::newRow("distinct characters drawn before: by their layout")
            << "user" << distinct << budget << more(budget) << true;
    }

    void shownMessage()
    {
        QFETCH(QString, role);
        QFETCH(QString, content);
        QFETCH(qsizetype, shown);
        QFETCH(QString, note);
        QFETCH(bool, drawn);
        // Every row's characters are found in its first part.
        if (drawn)
            DrawCost::markDrawn(
                QStringView(content).first(std::min<qsizetype>(content.size(), 3 * CopilotRowKit::shownCost)));
        const QVariantMap view = CopilotRowKit::shownMessage(content, role);
        const QString text = view.value("text").toString();
        QCOMPARE(text.size(), shown);
        QVERIFY(QStringView(content).startsWith(text));
        QCOMPARE(view.value("note").toString(), note);
        const qsizetype budget = role == "assistant" ? CopilotRowKit::replyShownCost : CopilotRowKit::shownCost;
        QVERIFY(DrawCost::layoutCost(text) <= budget);
        // Worked out again before its frame, the same part; what a bubble
        // showed counts as drawn after it, and costs its layout alone.
        QCOMPARE(CopilotRowKit::shownMessage(content, role).value("text").toString().size(), shown);
        if (role != "assistant")
            QTRY_COMPARE(DrawCost::drawLimit(text, DrawCost::layoutCost(text)), text.size());
    }

    // A layout costs a unit for each UTF-16 unit, a pictograph a hundred
    // characters' worth; drawing adds a character's first drawing, once, as
    // every view and editor weighs it.
    void costs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("layout");
        QTest::addColumn<qsizetype>("drawing"); // nothing drawn before
        const qsizetype fresh = DrawCost::newCharacterCost;
        const qsizetype picture = DrawCost::pictographCost;
        QTest::newRow("ASCII") << QStringLiteral("ab") << qsizetype(2) << qsizetype(2);
        QTest::newRow("Chinese, one repeated") << QStringLiteral("字字字") << qsizetype(3) << 3 + fresh;
        QTest::newRow("Chinese, two") << QStringLiteral("你好") << qsizetype(2) << 2 + 2 * fresh;
        QTest::newRow("a pair beyond the basic plane") << QStringLiteral("𠀀") << qsizetype(2) << 2 + fresh;
        // A colour emoji's first drawing, its picture, costs ten characters'.
        QTest::newRow("emoji") << QStringLiteral("😀😀") << 2 * picture << 2 * picture + 10 * fresh;
        QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) << qsizetype(1) << 1 + fresh;
    }
    void costs()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, layout);
        QFETCH(qsizetype, drawing);
        QCOMPARE(DrawCost::layoutCost(text), layout);
        QCOMPARE(DrawCost::costLimit(text, layout), text.size());
        QVERIFY(DrawCost::costLimit(text, layout - 1) < text.size());
        QCOMPARE(DrawCost::drawLimit(text, drawing), text.size());
        QVERIFY(DrawCost::drawLimit(text, drawing - 1) < text.size());
        QCOMPARE(DrawCost::drawStart(text, drawing), 0);
        QVERIFY(DrawCost::drawStart(text, drawing - 1) > 0);
        DrawCost::markDrawn(text);
        QCOMPARE(DrawCost::drawLimit(text, layout), text.size());
    }

    // Thousands of characters no view has drawn never go before the window
    // at once (each costs a glyph's drawing, some 0.2 to 0.5 ms): a view
    // shows a few hundred of them, and the whole budget once they are drawn.
    void fewCharactersNeverDrawnAtOnce()
    {
        QString distinct;
        for (char16_t c = 0x4E00; distinct.size() < 20000; ++c)
            distinct += QChar(c);
        QVERIFY(DrawCost::shownLength(distinct, CopilotRowKit::shownCost) <= 500);
        QVERIFY(DrawCost::shownEndStart(distinct, CopilotRowKit::shownCost) >= distinct.size() - 500);
        DrawCost::markDrawn(distinct);
        QCOMPARE(DrawCost::shownLength(distinct, CopilotRowKit::shownCost), CopilotRowKit::shownCost);
        QCOMPARE(
            DrawCost::shownEndStart(distinct, CopilotRowKit::shownCost), distinct.size() - CopilotRowKit::shownCost);
    }

    // A longer text's end an editor shows: from a line start near the
    // limit, else between two characters, by what drawing it costs now.
    void shownEndStart_data()
    {
        const qsizetype budget = CopilotRowKit::shownCost;
        QString distinct;
        for (char16_t c = 0x4E00; distinct.size() < 2 * budget; ++c)
            distinct += QChar(c);
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("start");
        QTest::newRow("within the budget") << QString(budget, u'x') << qsizetype(0);
        QTest::newRow("past it") << QString(budget + 5, u'x') << qsizetype(5);
        QTest::newRow("a line start in reach")
            << QString(budget, u'x') + u'\n' + QString(budget - 10, u'y') << qsizetype(budget + 1);
        QTest::newRow("distinct characters never drawn")
            << distinct << distinct.size() - budget / (1 + DrawCost::newCharacterCost);
    }
    void shownEndStart()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, start);
        QCOMPARE(DrawCost::shownEndStart(text, CopilotRowKit::shownCost), start);
    }

    // Characters as the user counts them: an accent with its letter, an
    // emoji with its modifier, a flag, a carriage return with its line
    // feed, each one; a text longer than the counting's window is counted
    // across it.
    void characterCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("count");
        QTest::newRow("empty") << QString() << qsizetype(0);
        QTest::newRow("Chinese") << QStringLiteral("你好") << qsizetype(2);
        QTest::newRow("an accent") << QStringLiteral("e\u0301") << qsizetype(1);
        QTest::newRow("an emoji with its modifier") << QStringLiteral("👍🏽") << qsizetype(1);
        QTest::newRow("a flag") << QStringLiteral("🇨🇳") << qsizetype(1);
        QTest::newRow("emoji, each one") << QStringLiteral("😀🌊\n字😀") << qsizetype(5);
        QTest::newRow("emoji joined into one") << QStringLiteral("字👨\u200D👩\u200D👧字") << qsizetype(3);
        QTest::newRow("an emoji with its presentation selector") << QStringLiteral("❤\uFE0F😀") << qsizetype(2);
        QTest::newRow("a mark that goes before its letter") << QStringLiteral("\u0600字字") << qsizetype(2);
        QTest::newRow("an accent after a long run of plain text")
            << QString((1 << 16) - 1, u'字') + QStringLiteral("e\u0301b") << qsizetype((1 << 16) + 1);
        QTest::newRow("an accent on a Chinese character") << QStringLiteral("字\u0301字") << qsizetype(2);
        QTest::newRow("a line break after a carriage return") << QStringLiteral("a\r\nb") << qsizetype(3);
        QTest::newRow("clusters across the counting's window")
            << QStringLiteral("a\u0301\u0302").repeated(30000) << qsizetype(30000);
    }
    void characterCount()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, count);
        QCOMPARE(DrawCost::characterCount(text), count);
    }
};

SORVEX_TEST_MAIN(CopilotRowKitTest)
#include "tst_copilotrowkit.moc"
