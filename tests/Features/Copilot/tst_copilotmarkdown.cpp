/*
 * Checks a Markdown parser, its HTML and plain-text output and the list model built on it, mostly
 * through tables of input and expected result. Small builders make the expected blocks and runs,
 * and `toString` overloads print them when a comparison fails. The parser is tested first on whole
 * texts; its result then serves as the reference for the model, which gets the same text in
 * growing prefixes and must hold the same rows at each step. Later tests watch the model's
 * signals, read blocks shown in part, and load a QML bubble against a local service. The tests
 * share no state, so they can run in any order.
 */
#include "MarkdownRows.h"
#include "QmlHarness.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Design/DrawCost.h"
#include "Features/Copilot/CopilotMarkdown.h"
#include "Features/Copilot/CopilotRowKit.h"
#include "Features/Copilot/MarkdownBlockModel.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>

using namespace CopilotMarkdown;

namespace {

// Leaves `continued` at its default, so what it builds stands for a whole block or the first row
// of one. The same goes for `L` and `T`.
MDBlock P(const QString& text)
{
    MDBlock b;
    b.kind = MDBlock::Kind::Paragraph;
    b.text = text;
    return b;
}

MDBlock L(const QStringList& items)
{
    MDBlock b;
    b.kind = MDBlock::Kind::List;
    b.items = items;
    return b;
}

// Rows may be shorter or longer than the header; nothing is padded here, so ragged tables can be
// expected as the parser returns them.
MDBlock T(const QStringList& header, const QList<QStringList>& rows)
{
    MDBlock b;
    b.kind = MDBlock::Kind::Table;
    b.header = header;
    b.rows = rows;
    return b;
}

Run plain(const QString& t)
{
    return { Run::Kind::Plain, t };
}
Run bold(const QString& t)
{
    return { Run::Kind::Bold, t };
}
Run code(const QString& t)
{
    return { Run::Kind::Code, t };
}

// A reply mixing every block kind, long enough to stream in many pieces.
QString mixedReply()
{
    // The order of the lines matters. `| 单独一行 |` follows a blank line and has text right after it,
    // so it must turn from a possible table into a paragraph once the next line arrives. The line
    // of a tab and U+3000 has to count as blank, and `|` before a CRLF must not start a table.
    return QStringLiteral("好的，下面是**三个方向**：\n"
                          "\n"
                          "- 清晨的`海边`\n"
                          "* 黄昏的城市\n"
                          "  - 缩进也算一项\n"
                          "第一段紧跟列表\n"
                          "  保留开头空格\n"
                          "| 方案 | 比例 | 积分 |\n"
                          "|:---|---:|:-:|\n"
                          "| A | 1:1 | 20 |\n"
                          "| B | 3:4 |\n"
                          "|| 只有一格 |\n"
                          "\n"
                          "| 单独一行 |\n"
                          "紧接着的文字\n"
                          "\t\u3000\n"
                          "-x 不是列表\n"
                          "-\n"
                          "**未闭合\n"
                          "|\r\n"
                          "结尾 `code` 和 ***a***");
}

QList<MDBlock> modelBlocks(const MarkdownBlockModel& model)
{
    return model.blocks();
}

/// The rows with every continued row folded back into the one before it.
QList<MDBlock> merged(const QList<MDBlock>& rows)
{
    // Inverse of the cutting done by `rowsOf()`, so that bounded rows can be compared with
    // `blocks()` of the same text.
    QList<MDBlock> out;
    for (MDBlock row : rows) {
        // A continued row with nothing before it, or with a row of another kind before it, starts
        // a block of its own instead of being folded into the wrong one.
        if (!row.continued || out.isEmpty() || out.constLast().kind != row.kind) {
            // Cleared because the blocks this result is compared with are whole ones.
            row.continued = false;
            out.append(row);
            continue;
        }
        MDBlock& into = out.last();
        // The line break at a cut belongs to neither row, so it is put back: `a` and a continued
        // `b` give `a\nb`. That is right only for cuts between lines; text cut inside a line would
        // gain a break it never had.
        if (row.kind == MDBlock::Kind::Paragraph)
            into.text += u'\n' + row.text;
        // Both lists are appended whatever the kind, since the one the kind does not use is empty.
        // The header is kept from the first row, and a continued row's own header is not looked
        // at.
        into.items += row.items;
        into.rows += row.rows;
    }
    return out;
}

} // namespace

namespace QTest {
// Called by QCOMPARE to describe a mismatch. The buffer comes from `qstrdup`, so a direct caller
// owns it and must release it with `delete[]`.
template<> char* toString(const MDBlock& b)
{
    QString s;
    switch (b.kind) {
    case MDBlock::Kind::Paragraph:
        s = "P(" + b.text + ")";
        break;
    case MDBlock::Kind::List:
        s = "L(" + b.items.join(" / ") + ")";
        break;
    case MDBlock::Kind::Table: {
        QStringList rows;
        for (const QStringList& r : b.rows)
            rows.append(r.join(","));
        s = "T(" + b.header.join(",") + " ; " + rows.join(" ; ") + ")";
        break;
    }
    }
    // The trailing `+` marks a continued row; without it two rows differing only in that flag
    // would print the same.
    if (b.continued)
        s += "+";
    return qstrdup(s.toUtf8().constData());
}
template<> char* toString(const Run& r)
{
    // Indexed by the numeric value of `Run::Kind`, so the names must stay in the enum's order, and
    // a new kind needs an entry here or the index runs past the array.
    static const char* kinds[] = { "plain", "bold", "code" };
    return qstrdup((QString::fromLatin1(kinds[int(r.kind)]) + ":" + r.text).toUtf8().constData());
}
} // namespace QTest

// Qt Test runs each private slot as a test, and a slot ending in `_data` fills the table for the
// slot of the same name without that ending. Renaming one without the other leaves the test with
// no rows to fetch.
class CopilotMarkdownTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blockSplitting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<MDBlock>>("expected");
        QTest::newRow("empty") << "" << QList<MDBlock> {};
        // U+3000, the ideographic space, counts as white space here just like a space or tab, so
        // none of these lines starts a paragraph.
        QTest::newRow("blank lines only") << " \n\t\n\u3000\n" << QList<MDBlock> {};
        QTest::newRow("lone bar is text") << "|" << QList<MDBlock> { P("|") };
        // A lone row goes back to text from its cells rather than from its source: one empty cell
        // between `| ` and ` |` gives `|  |` with two spaces, not the original `||`.
        QTest::newRow("two bars: a row with one empty cell, lone so text") << "||" << QList<MDBlock> { P("|  |") };
        // The separator is used up without becoming a row, which leaves a single row, too few for
        // a table.
        QTest::newRow("header and its separator alone") << "| a | b |\n|---|---|" << QList<MDBlock> { P("| a | b |") };
        QTest::newRow("table with separator")
            << "| a | b |\n| :-- | --: |\n| 1 | 2 |" << QList<MDBlock> { T({ "a", "b" }, { { "1", "2" } }) };
        // Same result as the case above: the separator is optional, and the first row is the
        // header either way.
        QTest::newRow("table without separator")
            << "| a | b |\n| 1 | 2 |" << QList<MDBlock> { T({ "a", "b" }, { { "1", "2" } }) };
        QTest::newRow("separator with an empty cell is data")
            << "| a | b |\n| --- | |" << QList<MDBlock> { T({ "a", "b" }, { { "---", "" } }) };
        // Each row keeps the cells it came with; the width of the table is worked out separately
        // by `columnCount()`.
        QTest::newRow("ragged rows") << "| a | b |\n| 1 | 2 | 3 |\n| x |"
                                     << QList<MDBlock> { T({ "a", "b" }, { { "1", "2", "3" }, { "x" } }) };
        QTest::newRow("paragraph, blank, lone row last")
            << "前言\n\n| 孤 | 行 |" << QList<MDBlock> { P("前言"), P("| 孤 | 行 |") };
        QTest::newRow("lone row joins the text after it") << "| a |\n接着" << QList<MDBlock> { P("| a |\n接着") };
        // A bullet needs a space after its mark, so `-x` and a bare `-` are text. Indentation
        // makes no nested list: the third item lands beside the other two.
        QTest::newRow("bullets, indented bullet, dash texts")
            << "- 一\n* 二\n   - 三\n-x\n-" << QList<MDBlock> { L({ "一", "二", "三" }), P("-x\n-") };
        QTest::newRow("lines keep their breaks and leading spaces")
            << "第一行\n  第二行" << QList<MDBlock> { P("第一行\n  第二行") };
        QTest::newRow("bullet ends a paragraph, text ends a list")
            << "段落\n- 项\n段落二" << QList<MDBlock> { P("段落"), L({ "项" }), P("段落二") };
        QTest::newRow("table row ends a list and a paragraph")
            << "- 项\n| a | b |\n| 1 | 2 |\n文字"
            << QList<MDBlock> { L({ "项" }), T({ "a", "b" }, { { "1", "2" } }), P("文字") };
        // The carriage return stays at the end of the line, so the line no longer ends in a bar
        // and is not a row. The paragraph keeps both carriage returns as they came.
        QTest::newRow("CRLF line is no row")
            << "| a | b |\r\n| 1 | 2 |\r" << QList<MDBlock> { P("| a | b |\r\n| 1 | 2 |\r") };
        QTest::newRow("headings and numbers stay text")
            << "# 标题\n1. 一\n> 引用" << QList<MDBlock> { P("# 标题\n1. 一\n> 引用") };
    }

    void blockSplitting()
    {
        // The names and types fetched must match the columns added in the `_data` slot; a mismatch
        // shows up when the test runs, not when it compiles.
        QFETCH(QString, text);
        QFETCH(QList<MDBlock>, expected);
        QCOMPARE(blocks(text), expected);
    }

    void columnCount()
    {
        // The widest row decides: the header has 2 cells and the rows 3 and 1, so the answer is 3.
        // With no rows, the header alone gives the count.
        QCOMPARE(T({ "a", "b" }, { { "1", "2", "3" }, { "x" } }).columnCount(), 3);
        QCOMPARE(T({ "a", "b" }, {}).columnCount(), 2);
    }

    void spans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Run>>("expected");
        QTest::newRow("plain") << "无标记" << QList<Run> { plain("无标记") };
        QTest::newRow("bold and code") << "先**粗**后`码`完"
                                       << QList<Run> { plain("先"), bold("粗"), plain("后"), code("码"), plain("完") };
        // The text from the unclosed mark on becomes one plain run, so the closed code span inside
        // it is not picked out. The two neighbouring plain runs are not joined, and the expected
        // list depends on that.
        QTest::newRow("unclosed bold leaves the rest plain")
            << "a **b `c` d" << QList<Run> { plain("a "), plain("**b `c` d") };
        // `****` would be a bold span with nothing in it. Parsing stops there, so even the
        // well-formed `**b**` after it stays plain.
        QTest::newRow("empty bold leaves the rest plain")
            << "a **** **b**" << QList<Run> { plain("a "), plain("**** **b**") };
        QTest::newRow("empty code leaves the rest plain") << "x `` `y`" << QList<Run> { plain("x "), plain("`` `y`") };
        QTest::newRow("code inside bold is not a span") << "**a `b` c**" << QList<Run> { bold("a `b` c") };
        QTest::newRow("bold inside code is not a span") << "`a **b** c`" << QList<Run> { code("a **b** c") };
        // The first two asterisks open the span and the next `**` after them closes it, at offset
        // 4. The text between is `*a`, and the asterisk at offset 6 is left over as plain text.
        QTest::newRow("three asterisks") << "***a***" << QList<Run> { bold("*a"), plain("*") };
        QTest::newRow("a span across a line break") << "**a\nb**" << QList<Run> { bold("a\nb") };
        QTest::newRow("single asterisks and underscores mean nothing") << "*a* _b_" << QList<Run> { plain("*a* _b_") };
    }

    void spans()
    {
        QFETCH(QString, text);
        QFETCH(QList<Run>, expected);
        QCOMPARE(inlineRuns(text), expected);
    }

    // What a rich-text view makes of the spans: the fonts, and the text
    // exactly as the reply had it, markup characters and all.
    void richTextShowsTheReplyAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("markup stays characters")
            << "<img src=\"http://127.0.0.1:1/x\"> <a href=\"http://e/\">链</a> &lt; <b>粗</b>"
            << "<img src=\"http://127.0.0.1:1/x\"> <a href=\"http://e/\">链</a> &lt; <b>粗</b>";
        QTest::newRow("markup inside spans") << "**<i>x</i>** `&amp;`"
                                             << "<i>x</i> &amp;";
        QTest::newRow("leading spaces and breaks") << "  一\n   二"
                                                   << "  一\n   二";
    }

    void richTextShowsTheReplyAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QTextDocument doc;
        // The style holds the pixel size, the family for bold spans and the background for code
        // spans, in that order; here the family is left empty.
        doc.setHtml(inlineHtml(text, { 16, {}, QColor(0, 0, 0, 31) }));
        // Breaks within and between text blocks are both turned into line feeds, so the check does
        // not depend on which of them the HTML produced.
        QCOMPARE(
            doc.toPlainText().replace(QChar::LineSeparator, u'\n').replace(QChar::ParagraphSeparator, u'\n'), shown);
        // `toHtml()` writes the parsed document out again, where shown text has its `<` escaped. A
        // raw `<img` or `<a ` could therefore only come from markup that was taken as an element.
        QVERIFY(!doc.toHtml().contains("<img"));
        QVERIFY(!doc.toHtml().contains("<a "));
    }

    // A message previewed on one line (the conversation list) reads as
    // plain text: marks leave, their text stays, unclosed marks stay as a
    // reply shows them.
    void plainPreview_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("preview");
        QTest::newRow("bold") << "给你起草了一句，**竖版**更…"
                              << "给你起草了一句，竖版更…";
        QTest::newRow("emphasis and strike-through") << "*斜体* _也是_ __粗__ ***都有*** ~~删掉~~"
                                                     << "斜体 也是 粗 都有 删掉";
        // Marks inside a code span are content, so they survive while the backticks around them
        // go.
        QTest::newRow("code keeps its text as written") << "用 `a_b*c*` 和 `**x**`"
                                                        << "用 a_b*c* 和 **x**";
        // The closing `##` goes with the opening one, and `-`, `*` and `+` all count as bullets,
        // but a number stays because it is part of what the reader sees.
        QTest::newRow("heading, quote, bullets")
            << "## 三个方向 ##\n> 引用的**话**\n- 清晨\n* 午后\n+ 夜晚\n1. 编号留着"
            << "三个方向 引用的话 清晨 午后 夜晚 1. 编号留着";
        // The address has parentheses of its own and a title after it, so the link must not be
        // ended at the first `)`, or ` "t")` would be left in the preview.
        QTest::newRow("a link keeps its text") << "看[这篇**教程**](https://e.example/a_b_(c) \"t\")就好"
                                               << "看这篇教程就好";
        QTest::newRow("an image keeps its description, an autolink its address")
            << "![海报](p.png) 见 <https://e.example/x>"
            << "海报 见 https://e.example/x";
        QTest::newRow("fences and rules leave, the code stays") << "```swift\nlet a = 1\n```\n---\n***\n完"
                                                                << "let a = 1 完";
        QTest::newRow("a table's cells") << "| 方向 | 比例 |\n|---|:-:|\n| **清晨** | 3:4 |"
                                         << "方向 比例 清晨 3:4";
        QTest::newRow("breaks and spaces fold into one space") << "  第一行\r\n\n\n\t第二行  "
                                                               << "第一行 第二行";
        // Asterisks with spaces around them, underscores inside a word, an unclosed `**` and a
        // bracket separated from its parenthesis by a space all fail to form a mark and must come
        // through unchanged.
        QTest::newRow("marks that mean nothing stay") << "2 * 3 * 4，snake_case_name，**没闭合，[不是链接] (x)，a < b"
                                                      << "2 * 3 * 4，snake_case_name，**没闭合，[不是链接] (x)，a < b";
        // The `**` in `2**3` has no partner in its own paragraph. If pairing ran past the blank
        // line, it would take the opening mark of `**下段**` as its end.
        QTest::newRow("bold across lines of a paragraph, not across paragraphs") << "**跨\n行** 2**3\n\n**下段**"
                                                                                 << "跨 行 2**3 下段";
        QTest::newRow("plain text") << "标题按纯文本显示"
                                    << "标题按纯文本显示";
        QTest::newRow("empty") << ""
                               << "";
    }
    void plainPreview()
    {
        QFETCH(QString, text);
        QFETCH(QString, preview);
        QCOMPARE(CopilotMarkdown::plainPreview(text), preview);
    }

    // A preview reads a bounded start of the message, however long it is,
    // and never cuts a character in two.
    void plainPreviewReadsTheStart()
    {
        const QString emoji = QString::fromUtf8("🎨");
        // The bold word takes 6 units, so the head is one unit short of the limit. The emoji's two
        // units then lie on either side of it, and the preview must drop the whole emoji rather
        // than keep half.
        const QString head = QStringLiteral("**开头**") + QString(previewSourceChars - 7, u'x');
        const QString preview = CopilotMarkdown::plainPreview(head + emoji + QString(3'000'000, u'y'));
        QCOMPARE(preview, QStringLiteral("开头") + QString(previewSourceChars - 7, u'x'));
        // Emoji cost a line's layout far more than their units: fewer of them.
        const QString emojiPreview = CopilotMarkdown::plainPreview(emoji.repeated(previewSourceChars));
        // The input is twice the limit in units, but the emoji kept are counted by cost, so their
        // number is the limit divided by the cost of one.
        QCOMPARE(emojiPreview, emoji.repeated(previewSourceChars / DrawCost::pictographCost));
    }

    void cellSpanFonts()
    {
        // A table cell is monospaced at 13 px: bold spans take the given
        // family at 13 px bold, code spans stay monospaced at 11 px.
        QTextDocument doc;
        doc.setHtml(inlineHtml(QStringLiteral("x**粗**y`码`"), { 13, QStringLiteral("Noto Sans"), Qt::red }));
        // Keyed by the text of each fragment, so the spans in the sample must have different texts
        // or one would overwrite another's format.
        QHash<QString, QTextCharFormat> formats;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                formats.insert(it.fragment().text(), it.fragment().charFormat());
        QVERIFY2(formats.contains("粗") && formats.contains("码"), qPrintable(formats.keys().join(",")));
        const QTextCharFormat boldFormat = formats.value("粗");
        QCOMPARE(boldFormat.fontWeight(), 700);
        // `value(0)` gives an empty string when no family is set, so a missing font fails the
        // comparison instead of reading past the list.
        QCOMPARE(boldFormat.fontFamilies().toStringList().value(0), QStringLiteral("Noto Sans"));
        const QTextCharFormat codeFormat = formats.value("码");
        QCOMPARE(codeFormat.fontFamilies().toStringList().value(0), QStringLiteral("monospace"));
        QCOMPARE(codeFormat.property(QTextFormat::FontPixelSize).toInt(), 11);
        QCOMPARE(codeFormat.background().color(), QColor(Qt::red));
    }

    // The model always holds the blocks of the whole text, whether the reply
    // comes character by character, in chunks of any size, or is replaced.
    void streamingEqualsWholeParse_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("mixed") << mixedReply();
        QTest::newRow("table then lone row") << "| a | b |\n|---|---|\n| 1 | 2 |\n\n| c |\n- x\n";
        QTest::newRow("separator only at the end") << "| a | b |\n|---|---|";
    }

    void streamingEqualsWholeParse()
    {
        QFETCH(QString, reply);
        {
            // The scope ends the model and its tester before the next part starts with fresh ones.
            MarkdownBlockModel model;
            // Checks the model's signals, indexes and row counts as it changes, and reports a
            // broken rule as a failure of this test.
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            // Starts at the empty prefix and ends at the full text, so each possible stopping
            // point of a stream is compared with a parse from scratch.
            for (qsizetype n = 0; n <= reply.size(); ++n) {
                model.setText(reply.first(n));
                QCOMPARE(modelBlocks(model), blocks(reply.first(n)));
            }
        }
        // The fixed seed gives the same piece sizes on each run, so a failure can be repeated.
        QRandomGenerator random(7);
        for (int round = 0; round < 20; ++round) {
            MarkdownBlockModel model;
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            qsizetype n = 0;
            while (n < reply.size()) {
                // Pieces are 1 to 12 units long: `bounded(12)` gives 0 to 11, and the added 1
                // makes sure the loop moves on.
                n = std::min(reply.size(), n + 1 + random.bounded(12));
                model.setText(reply.first(n));
                // Comparing with `blocks()` works because these replies are short enough for each
                // block to fit in one row; a longer sample would need `rowsOf()`.
                QCOMPARE(modelBlocks(model), blocks(reply.first(n)));
            }
        }
        // A long text changed early on, past the first cut, and then grown:
        // the rows before the change are no longer the text's.
        {
            MarkdownBlockModel model;
            // Short replies are repeated more often to get past the first cut: the 19-unit one is
            // copied 400 / 19 + 40 = 61 times, about 1,160 units. `std::max` keeps an empty reply
            // from dividing by zero.
            const QString longReply = reply.repeated(400 / std::max<qsizetype>(1, reply.size()) + 40);
            model.setText(longReply);
            QString changed = longReply;
            // Picks a character sure to differ from the one there. Together with the text added at
            // the end, the new text is longer than the old one yet does not start with it, so
            // growth alone must not be taken for a continuation.
            changed[0] = changed.at(0) == u'x' ? u'y' : u'x';
            model.setText(changed + QStringLiteral("\n再来"));
            QCOMPARE(modelBlocks(model), rowsOf(changed + QStringLiteral("\n再来")));
        }
        // A text that is no continuation is parsed afresh.
        MarkdownBlockModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setText(reply);
        model.setText(QStringLiteral("- 另一条\n\n回答"));
        QCOMPARE(modelBlocks(model), blocks(QStringLiteral("- 另一条\n\n回答")));
        model.setText(QString());
        QCOMPARE(model.rowCount(), 0);
    }

    // A long reply comes in rows of bounded size, cut at the same places
    // however it arrives, and the rows still read as the reply's blocks.
    void longRepliesComeInBoundedRows_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("cutAfterLines");
        QString paragraph, list, table = QStringLiteral("| 名 | 值 |\n|---|---|\n"), line;
        for (int i = 0; i < 1200; ++i) {
            paragraph += QStringLiteral("第 %1 行，带**粗体**和`代码`。\n").arg(i);
            list += QStringLiteral("- 第 %1 项\n").arg(i);
            // `arg` replaces both `%1` markers with the same number, so the two cells of a row
            // belong together and a misplaced cell shows in the output.
            table += QStringLiteral("| a%1 | b%1 |\n").arg(i);
            line += QStringLiteral("海风🌊吹，");
        }
        // Emoji cost their layout far more than their units: rows hold fewer.
        QString emoji;
        // Each line has 19 of one emoji and then a different one with the break, which makes 100
        // lines of 20.
        for (int i = 0; i < 2000; ++i)
            emoji += i % 20 == 19 ? QStringLiteral("🎉\n") : QStringLiteral("😀");
        QTest::newRow("one long paragraph") << paragraph << true;
        QTest::newRow("a long list") << list << true;
        QTest::newRow("a long table") << table << true;
        QTest::newRow("every kind, many times") << mixedReply().repeated(20) << true;
        // With no breaks in the reply, the cuts fall inside the line. There is no line feed to put
        // back, so these rows are checked by plain joining instead of `merged()`.
        QTest::newRow("one line without a break") << line << false;
        QTest::newRow("lines of emoji") << emoji << true;
        QTest::newRow("emoji without a break") << QStringLiteral("🌊").repeated(3000) << false;
    }

    void longRepliesComeInBoundedRows()
    {
        QFETCH(QString, reply);
        QFETCH(bool, cutAfterLines);
        const QList<MDBlock> rows = rowsOf(reply);
        // Makes sure the sample was really cut; with a single row the checks below would prove
        // little.
        QVERIFY(rows.size() > 2);
        for (const MDBlock& row : rows) {
            // toString hands over a copy that QVERIFY2 does not free.
            const std::unique_ptr<char[]> described(QTest::toString(row));
            QVERIFY2(rowSize(row) <= MarkdownBlockModel::sectionChars, described.get());
            // A low surrogate at the front means that the cut before this row went through a
            // character and left its first half in the previous row.
            QVERIFY(row.text.isEmpty() || !row.text.front().isLowSurrogate());
        }
        if (cutAfterLines) {
            QCOMPARE(merged(rows), blocks(reply));
        } else {
            QString joined;
            // Joined with nothing in between, the rows must give the reply back exactly, so a cut
            // neither loses nor adds a character.
            for (const MDBlock& row : rows)
                joined += row.text;
            QCOMPARE(joined, reply);
        }

        QRandomGenerator random(11);
        MarkdownBlockModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (qsizetype n = 0; n < reply.size();) {
            // Pieces of 1 to 400 units can end in the middle of a line, a mark or a surrogate
            // pair; the rows must still equal those of a fresh parse of the same prefix.
            n = std::min(reply.size(), n + 1 + random.bounded(400));
            model.setText(reply.first(n));
            QCOMPARE(modelBlocks(model), rowsOf(reply.first(n)));
        }

        // One more piece touches the last rows only.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setText(reply + QStringLiteral("再来一句"));
        // Without at least one signal the two loops below would pass with nothing to check.
        QVERIFY(!changed.isEmpty() || !inserted.isEmpty());
        for (const QList<QVariant>& signal : changed)
            QVERIFY(signal.at(0).toModelIndex().row() >= model.rowCount() - 2);
        // Argument 1 of `rowsInserted` is the first new row. With 10 rows afterwards, only rows 8
        // and 9 may have been added or changed.
        for (const QList<QVariant>& signal : inserted)
            QVERIFY(signal.at(1).toInt() >= model.rowCount() - 2);
    }

    // A block shown in part shows exactly the first characters of what it
    // draws, in order, styled as in the whole block (a span cut short keeps
    // its style, its markers never show); a list's items and a table's rows
    // after the one the part ends in are left out, a row keeps its columns.
    void partOfABlock_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QList<qsizetype>>("parts");
        // The lengths count drawn characters, not source ones. `开头粗体很长中间代码结尾` has 12, so 4 stops
        // inside the bold span after `开头粗体`, and 9 stops inside the code span.
        QTest::newRow("a paragraph with spans")
            << QStringLiteral("开头**粗体很长**中间`代码`结尾") << QList<qsizetype> { 0, 1, 2, 4, 6, 8, 9, 11 };
        QTest::newRow("a list") << QStringLiteral("- 一二三\n- **四五**六\n- 七") << QList<qsizetype> { 1, 3, 4, 5, 6 };
        QTest::newRow("a table") << QStringLiteral("| 甲 | **乙乙** |\n|---|---|\n| 丙丙 | `丁` |\n| 戊 |")
                                 << QList<qsizetype> { 0, 1, 2, 3, 4, 5, 6 };
    }
    void partOfABlock()
    {
        QFETCH(QString, reply);
        QFETCH(QList<qsizetype>, parts);
        MarkdownBlockModel model;
        model.setText(reply);
        // The rest of the test reads row 0 alone, so each sample has to parse to a single block.
        QCOMPARE(model.rowCount(), 1);
        const QString drawn = model.drawnText(0);
        const QModelIndex row = model.index(0);
        // Hides the run helper `plain()` within this test.
        const auto plain = [](const QString& html) {
            QTextDocument document;
            document.setHtml(html);
            return document.toPlainText();
        };
        // What a part's roles show, read as text, and how many items or rows.
        const auto read = [&](const QVariantMap& roles, qsizetype& pieces) {
            QString text = plain(roles.value("html").toString());
            const QStringList items = roles.value("items").toStringList();
            for (const QString& item : items)
                text += plain(item);
            for (const QString& cell : roles.value("header").toStringList())
                text += plain(cell);
            const QVariantList rows = roles.value("rows").toList();
            // Taken from the whole block, not from the part, so a part that drops columns is
            // noticed.
            const int columns = model.data(row, MarkdownBlockModel::ColumnCountRole).toInt();
            // A row of the wrong width adds a placeholder to the text, which makes the comparison
            // fail and names the width found.
            for (const QVariant& cells : rows) {
                // A row keeps its columns: a cell after the part's end is empty.
                if (cells.toStringList().size() != columns)
                    text += QStringLiteral("<a row of %1 cells>").arg(cells.toStringList().size());
                for (const QString& cell : cells.toStringList())
                    text += plain(cell);
            }
            pieces = items.size() + rows.size();
            return text;
        };
        qsizetype wholePieces = 0;
        // Uses the same keys as the map from `partOf()`, so one reader serves both and the two
        // results can be compared directly.
        const QVariantMap whole { { "html", model.data(row, MarkdownBlockModel::HtmlRole) },
            { "items", model.data(row, MarkdownBlockModel::ItemsRole) },
            { "header", model.data(row, MarkdownBlockModel::HeaderRole) },
            { "rows", model.data(row, MarkdownBlockModel::RowsRole) } };
        QCOMPARE(read(whole, wholePieces), drawn);
        QVERIFY(!drawn.contains(u'*') && !drawn.contains(u'`'));
        for (const qsizetype part : parts) {
            qsizetype pieces = 0;
            const QVariantMap shown = model.partOf(0, part);
            QCOMPARE(read(shown, pieces), drawn.first(part));
            QVERIFY(pieces <= wholePieces);
            // A part that ends inside a span styles what it shows of it.
            if (reply.contains(QStringLiteral("**粗体")) && part > 4)
                QVERIFY(shown.value("html").toString().contains(QStringLiteral("font-weight:700")));
        }
        qsizetype pieces = 0;
        // A part as long as the drawn text must be the whole block again, down to its number of
        // items or rows.
        QCOMPARE(read(model.partOf(0, drawn.size()), pieces), drawn);
        QCOMPARE(pieces, wholePieces);
    }

    // The model keeps a text of its own: sharing the caller's would make
    // the caller's next piece copy the whole reply before it grows.
    void theCallersTextStaysItsOwn()
    {
        MarkdownBlockModel model;
        QString text = mixedReply();
        text.detach(); // off the literal's static data, onto a buffer of its own
        // `isDetached()` is true while no other string shares the buffer, so after `setText()` it
        // tells whether the model kept a reference to it.
        QVERIFY(text.isDetached());
        model.setText(text);
        QVERIFY(text.isDetached());
        text += QStringLiteral("再来一句");
        // The second call takes the path for a text that continues the last one, which must not
        // share the buffer either.
        model.setText(text);
        QVERIFY(text.isDetached());
        QCOMPARE(model.text(), text);
    }

    void aPieceChangesOnlyTheOpenBlock()
    {
        MarkdownBlockModel model;
        model.setText(QStringLiteral("第一段\n\n- 一\n- 二"));
        QCOMPARE(model.rowCount(), 2);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Lengthens the last item, so one `dataChanged` for row 1 is expected and the finished
        // paragraph in row 0 is left alone.
        model.setText(QStringLiteral("第一段\n\n- 一\n- 二三"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        // The blank line closes the list and the text after it becomes a new row, which must be
        // inserted without resetting the model.
        model.setText(QStringLiteral("第一段\n\n- 一\n- 二三\n\n结尾"));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(reset.size(), 0);
    }

    // The view, against a live service: markup in a reply loads nothing and
    // every block kind renders without a warning in either appearance.
    void viewLoadsNothingAndRenders_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }

    void viewLoadsNothingAndRenders()
    {
        QFETCH(QString, appearance);
        ServiceFixture fixture(ServiceFixture::ClientOnly);
        fixture.begin();
        // The image address points at the fixture's own service, so an attempt to load it would be
        // among the recorded requests.
        const QString address = fixture.service.baseUrl().resolved(QUrl("x.png")).toString();
        const QString reply
            = QStringLiteral("看图 <img src=\"%1\"> 和 <a href=\"%1\">链接</a> &lt; <b>粗</b>\n\n").arg(address)
            + mixedReply();
        QmlHarness harness(appearance);
        QObject* root = harness.loadPage("MarkdownBubbleText { objectName: \"bubble\"; width: 400 }");
        QVERIFY2(root, qPrintable(harness.error()));
        QQuickItem* bubble = harness.find<QQuickItem>("bubble");
        QVERIFY(bubble);
        bubble->setProperty("text", reply);
        QVERIFY(harness.frame());
        // Shows that the reply was laid out; an empty bubble would also load nothing and give no
        // warnings.
        QVERIFY(bubble->height() > 200);
        // Each data row also switches to the other appearance, so the change is tested in both
        // directions.
        QVERIFY(harness.switchAppearance());
        // Comes before the requests are read, so that one still on its way is not missed.
        QVERIFY(fixture.sync());
        // Looks for the image's path instead of expecting no requests, so other traffic does not
        // fail the test.
        for (const RecordedRequest& request : fixture.service.requests())
            QVERIFY2(!request.path.contains("x.png"), qPrintable(request.path));
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
        fixture.end();
    }
};

// The class uses `Q_OBJECT` in a source file, so its moc output has to be included here, after the
// class is defined.
SORVEX_TEST_MAIN(CopilotMarkdownTest)
#include "tst_copilotmarkdown.moc"
