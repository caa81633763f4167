#include "QmlHarness.h"
#include "TestMain.h"

#include "Core/Design/DrawCost.h"
#include "Features/Copilot/CopilotRowKit.h"
#include "Features/Copilot/MarkdownBlockModel.h"
#include "Features/Copilot/MarkdownBlockView.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

#include <cmath>
#include <set>

namespace {

// A reply bubble in a scrolled view 300 px tall, and beside it the same
// reply with every block's item made (a cache buffer past any reply), to
// hold the first against.
const QByteArray kScene = "Item {\n"
                          "  width: 840; height: 300\n"
                          "  Flickable {\n"
                          "    objectName: \"list\"\n"
                          "    width: 400; height: 300; clip: true\n"
                          "    contentHeight: bubble.height\n"
                          "    MarkdownBubbleText { id: bubble; objectName: \"bubble\"; width: 400 }\n"
                          "  }\n"
                          "  MarkdownBubbleText { objectName: \"reference\"; x: 420; width: 400 }\n"
                          "}";

QString paragraphs(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("第%1段：镜头缓缓推进，人物从画面左侧走入，背景里的灯光一盏一盏亮起，风吹动树叶。\n\n")
                    .arg(i);
    return text;
}

// Every block kind, lists and tables among them (laid out by positioners,
// so measured only once the frame's layout has run), one block much wider
// than the rest at the start.
QString mixed(int rounds)
{
    QString text
        = QStringLiteral("开头一行很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长\n\n");
    for (int i = 0; i < rounds; ++i) {
        text += QStringLiteral("短段%1\n\n- 清晨的`海边`\n- 黄昏的**城市**\n\n"
                               "| 方案 | 比例 | 积分 |\n|---|---|---|\n| A | 1:1 | 20 |\n| B | 3:4 | 30 |\n\n")
                    .arg(i);
    }
    return text;
}

/// `count` characters, each of the CJK Unified Ideographs once in turn from
/// `first` on (none of them drawn in this run, after DrawCost::forgetDrawn).
QString distinctCharacters(qsizetype count, char16_t first = 0x4E00)
{
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += QChar(char16_t(first + i % (0x9FFF - first + 1)));
    return text;
}

struct Scene {
    QmlHarness harness;
    QQuickItem* list = nullptr;
    QQuickItem* bubble = nullptr;
    QQuickItem* reference = nullptr;
    MarkdownBlockView* view = nullptr;

    bool load()
    {
        if (!harness.loadPage(kScene))
            return false;
        list = harness.find<QQuickItem>("list");
        bubble = harness.find<QQuickItem>("bubble");
        reference = harness.find<QQuickItem>("reference");
        if (!list || !bubble || !reference)
            return false;
        view = bubble->findChild<MarkdownBlockView*>();
        auto* referenceView = reference->findChild<MarkdownBlockView*>();
        if (!view || !referenceView)
            return false;
        referenceView->setCacheBuffer(1e9);
        return true;
    }
    /// Frames until every block of both bubbles is measured and every block
    /// in sight has its item, then two more: items made for measuring only
    /// are let go in the second. A slow machine spends a frame's time on
    /// fewer blocks, so a scroll can take a few frames to fill the sight.
    bool settle()
    {
        auto* referenceView = reference->findChild<MarkdownBlockView*>();
        for (int frames = 0, quiet = 0; quiet < 3; ++frames) {
            if (frames > 2000 || !harness.frame())
                return false;
            const bool pending = view->pendingCount() > 0 || view->sightPendingCount() > 0
                || referenceView->pendingCount() > 0 || referenceView->sightPendingCount() > 0;
            quiet = pending ? 0 : quiet + 1;
        }
        return true;
    }
    void scrollTo(qreal y) { list->setProperty("contentY", y); }
    qreal bottom() const { return std::max<qreal>(0, bubble->height() - list->height()); }
    /// Scrolls through the whole reply a view at a time, from its top:
    /// every block has been near the view, so measured, once.
    bool visitAll()
    {
        for (qreal y = 0;; y += list->height()) {
            scrollTo(std::min(y, bottom()));
            if (!settle())
                return false;
            if (y >= bottom())
                return true;
        }
    }
    /// Where row `row`'s item lies in the view, from the view's top.
    qreal inView(int row) const
    {
        QQuickItem* item = view->itemAtRow(row);
        return item ? item->y() - list->property("contentY").toReal() : -1e9;
    }
};

/// What drawing the characters of `text` costs the first time (each once).
qsizetype firstDrawing(const std::set<char32_t>& characters)
{
    qsizetype cost = 0;
    for (const char32_t c : characters)
        cost += DrawCost::firstDrawCost(c);
    return cost;
}

} // namespace

class MarkdownBlockViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A long reply has items only for the blocks in and near the view.
    void onlyBlocksNearTheViewHaveItems()
    {
        Scene scene;
        QVERIFY2(scene.load(), qPrintable(scene.harness.error()));
        scene.bubble->setProperty("text", paragraphs(300));
        QVERIFY(scene.settle());
        const int blocks = scene.bubble->findChild<QObject*>("markdownBlocks")->property("count").toInt();
        QCOMPARE(blocks, 300);
        QVERIFY(scene.view->itemAtRow(0));
        QVERIFY(!scene.view->itemAtRow(299));
        QVERIFY2(scene.view->itemCount() <= 40, qPrintable(QString::number(scene.view->itemCount())));

        scene.scrollTo(scene.bottom());
        QVERIFY(scene.settle());
        QVERIFY(!scene.view->itemAtRow(0));
        QVERIFY(scene.view->itemAtRow(299));
        QVERIFY2(scene.view->itemCount() <= 40, qPrintable(QString::number(scene.view->itemCount())));
        QMLHARNESS_VERIFY_NO_WARNINGS(scene.harness);
    }

    // A long reply that comes whole (a reply not streamed, a conversation
    // opened) lays out only the blocks near the view: once those are drawn,
    // later frames lay out nothing and the view asks for no more, however
    // long the reply (a reply shown costs nothing while nobody moves it).
    void aWholeReplyLaysOutOnlyWhatIsNearTheView()
    {
        Scene scene;
        QVERIFY2(scene.load(), qPrintable(scene.harness.error()));
        QVERIFY(scene.settle());
        const int before = scene.view->layoutCount();
        scene.bubble->setProperty("text", paragraphs(300));
        QVERIFY(scene.harness.frame());
        // The blocks in sight: the view and its cache buffer, a few dozen at most.
        const int first = scene.view->layoutCount() - before;
        QVERIFY2(first <= 60, qPrintable(QString::number(first)));
        QVERIFY(scene.settle());
        const int settled = scene.view->layoutCount();
        QVERIFY2(settled - before <= 60, qPrintable(QString::number(settled - before)));
        QVERIFY(!scene.view->working());
        for (int frame = 0; frame < 20; ++frame)
            QVERIFY(scene.harness.frame());
        QCOMPARE(scene.view->layoutCount(), settled);
        QVERIFY(!scene.view->working());

        // Once every block has been near the view, the bubble is as high as
        // with every block laid out.
        QVERIFY(scene.visitAll());
        scene.reference->setProperty("text", paragraphs(300));
        QVERIFY(scene.settle());
        QCOMPARE(scene.bubble->height(), scene.reference->height());
        QMLHARNESS_VERIFY_NO_WARNINGS(scene.harness);
    }

    // Blocks measured as they come near the view turn out higher or lower
    // than estimated: the view moves with its first block, so that what it
    // shows stays where it is, whether the user scrolls up into blocks never
    // measured or the reply is opened in its middle.
    void whatTheViewShowsStaysWhereItIs()
    {
        Scene scene;
        QVERIFY2(scene.load(), qPrintable(scene.harness.error()));
        scene.bubble->setProperty("text", mixed(60));
        QVERIFY(scene.settle());
        scene.scrollTo(scene.bottom() / 2);
        QVERIFY(scene.settle());
        for (int step = 0; step < 12; ++step) {
            // The first block wholly in view, and where it is.
            int row = 0;
            while (row < 1000 && (!scene.view->itemAtRow(row) || scene.inView(row) < 0))
                ++row;
            QVERIFY(row < 1000);
            const qreal was = scene.inView(row);
            const qreal contentY = scene.list->property("contentY").toReal();
            QVERIFY(contentY > 200);
            scene.scrollTo(contentY - 200);
            QVERIFY(scene.settle());
            QVERIFY(scene.view->itemAtRow(row));
            // Within a pixel: a block laid out again may come out a fraction apart.
            QVERIFY2(std::abs(scene.inView(row) - (was + 200)) < 1,
                qPrintable(QStringLiteral("%1 from %2").arg(scene.inView(row)).arg(was)));
            // Left alone, the view stays.
            const qreal now = scene.list->property("contentY").toReal();
            for (int frame = 0; frame < 5; ++frame)
                QVERIFY(scene.harness.frame());
            QCOMPARE(scene.list->property("contentY").toReal(), now);
        }
        QMLHARNESS_VERIFY_NO_WARNINGS(scene.harness);
    }

    // A reply of a few tall blocks (long paragraphs) opened at once: the
    // first frame makes items for the blocks its sight really holds, not for
    // as many as the guessed height would fit, and a frame's share of others.
    void tallBlocksInSightAreFew()
    {
        Scene scene;
        QVERIFY2(scene.load(), qPrintable(scene.harness.error()));
        QVERIFY(scene.settle());
        QString reply;
        for (int i = 0; i < 30; ++i)
            reply += QStringLiteral("长段落").repeated(600) + QStringLiteral("\n\n");
        const int before = scene.view->layoutCount();
        scene.bubble->setProperty("text", reply);
        QVERIFY(scene.harness.frame());
        const int first = scene.view->layoutCount() - before;
        QVERIFY2(first <= 3, qPrintable(QString::number(first)));
        QVERIFY(scene.view->itemAtRow(0));
        QVERIFY(scene.visitAll());
        scene.reference->setProperty("text", reply);
        QVERIFY(scene.settle());
        QCOMPARE(scene.bubble->height(), scene.reference->height());
        QMLHARNESS_VERIFY_NO_WARNINGS(scene.harness);
    }

    // A piece added to a long reply lays out the last blocks only, and a new
    // width is taken in a few blocks a frame.
    void aPieceOrAWidthLaysOutABoundedPart()
    {
        Scene scene;
        QVERIFY2(scene.load(), qPrintable(scene.harness.error()));
        QString reply = paragraphs(300);
        scene.bubble->setProperty("text", reply);
        QVERIFY(scene.settle());
        scene.scrollTo(scene.bottom());
        QVERIFY(scene.settle());
        for (int piece = 0; piece < 5; ++piece) {
            const int laidOut = scene.view->layoutCount();
            reply += QStringLiteral("再补一句，");
            scene.bubble->setProperty("text", reply);
            QVERIFY(scene.harness.frame());
            // The first piece begins a block of its own, whose measure
            // changes the estimate of the blocks above: a few of those near
            // the view are measured once.
            QVERIFY2(scene.view->layoutCount() - laidOut <= (piece == 0 ? 8 : 2),
                qPrintable(QString::number(scene.view->layoutCount() - laidOut)));
        }
        const int laidOut = scene.view->layoutCount();
        scene.bubble->setProperty("width", 300);
        QVERIFY(scene.harness.frame());
        QVERIFY2(scene.view->layoutCount() - laidOut <= 60,
            qPrintable(QString::number(scene.view->layoutCount() - laidOut)));
        QVERIFY(scene.visitAll());
        scene.reference->setProperty("width", 300);
        scene.reference->setProperty("text", reply);
        QVERIFY(scene.settle());
        QCOMPARE(scene.bubble->height(), scene.reference->height());
        QMLHARNESS_VERIFY_NO_WARNINGS(scene.harness);
    }

    // Wherever the view is, the bubble has the height and width it would have
    // with every block's item made, and the blocks with items lie edge to edge
    // where those would be.
    void sizesMatchEveryBlockLaidOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("then");
        QTest::newRow("paragraphs") << paragraphs(120) << QString();
        QTest::newRow("lists and tables") << mixed(40) << QString();
        // Another reply in the same bubble: the wide block is gone.
        QTest::newRow("narrower reply after a wide one") << mixed(40) << paragraphs(60);
    }

    void sizesMatchEveryBlockLaidOut()
    {
        QFETCH(QString, text);
        QFETCH(QString, then);
        Scene scene;
        QVERIFY2(scene.load(), qPrintable(scene.harness.error()));
        for (const QString& reply : { text, then }) {
            if (reply.isEmpty())
                continue;
            scene.bubble->setProperty("text", reply);
            scene.reference->setProperty("text", reply);
            QVERIFY(scene.visitAll());
            scene.scrollTo(0);
            QVERIFY(scene.settle());
            const qreal height = scene.reference->height();
            QVERIFY(height > 3 * scene.list->height());
            for (const qreal at : { 0.0, 0.5, 1.0 }) {
                scene.scrollTo(at * scene.bottom());
                QVERIFY(scene.settle());
                QCOMPARE(scene.bubble->height(), height);
                QCOMPARE(scene.bubble->property("naturalWidth").toReal(),
                    scene.reference->property("naturalWidth").toReal());
                auto* referenceView = scene.reference->findChild<MarkdownBlockView*>();
                int shown = 0;
                for (int row = 0; row < 1000; ++row) {
                    QQuickItem* item = scene.view->itemAtRow(row);
                    if (!item)
                        continue;
                    QQuickItem* expected = referenceView->itemAtRow(row);
                    QVERIFY(expected);
                    QCOMPARE(item->y(), expected->y());
                    QCOMPARE(item->height(), expected->height());
                    ++shown;
                }
                QVERIFY(shown > 0);
            }
        }
        QMLHARNESS_VERIFY_NO_WARNINGS(scene.harness);
    }

    // A reply streamed in piece by piece, the view kept at its end: the items
    // stay few, and the result is the reply laid out whole.
    void streamedReplyKeepsFewItems()
    {
        Scene scene;
        QVERIFY2(scene.load(), qPrintable(scene.harness.error()));
        const QString reply = mixed(30) + paragraphs(40);
        for (qsizetype at = 0; at < reply.size(); at += 97) {
            scene.bubble->setProperty("text", reply.first(std::min(reply.size(), at + 97)));
            QVERIFY(scene.harness.frame());
            scene.scrollTo(scene.bottom());
            QVERIFY(scene.harness.frame());
            QVERIFY2(scene.view->itemCount() <= 40, qPrintable(QString::number(scene.view->itemCount())));
        }
        scene.reference->setProperty("text", reply);
        QVERIFY(scene.settle());
        QCOMPARE(scene.bubble->height(), scene.reference->height());
        QCOMPARE(scene.bubble->property("naturalWidth").toReal(), scene.reference->property("naturalWidth").toReal());
        QMLHARNESS_VERIFY_NO_WARNINGS(scene.harness);
    }

    // A reply of characters no view has drawn comes in over several frames:
    // no frame puts more than a frame's share of them before the window, a
    // block too costly for one frame shows its beginning first, the blocks
    // in sight before the others, and the reply ends up whole, as high as it
    // is laid out at once. Whatever the text's kind: a paragraph, a list's
    // items, a table's cells with their spans.
    void charactersNeverDrawnComeInOverFrames_data()
    {
        QTest::addColumn<QString>("reply");
        const QString many = distinctCharacters(5000);
        QTest::newRow("one long paragraph") << many;
        QString list;
        QString table = QStringLiteral("| 名 | **说明** |\n|---|---|\n");
        for (qsizetype at = 0; at < 3000; at += 60) {
            list += QStringLiteral("- ") + many.sliced(at, 30) + QStringLiteral("**") + many.sliced(at + 30, 30)
                + QStringLiteral("**\n");
            table += QStringLiteral("| `") + many.sliced(at, 10) + QStringLiteral("` | ") + many.sliced(at + 10, 50)
                + QStringLiteral(" |\n");
        }
        QTest::newRow("a list with bold spans") << list;
        QTest::newRow("a table with code spans") << table;
        // A colour emoji's first drawing costs ten times a character's.
        QString emoji;
        for (char32_t c = 0x1F400; c < 0x1F400 + 1200; ++c) {
            emoji += QString::fromUcs4(&c, 1);
            if ((c - 0x1F400) % 20 == 19)
                emoji += u'\n';
        }
        QTest::newRow("colour emoji") << emoji;
    }
    void charactersNeverDrawnComeInOverFrames()
    {
        QFETCH(QString, reply);
        DrawCost::forgetDrawn();
        Scene scene;
        QVERIFY2(scene.load(), qPrintable(scene.harness.error()));
        QVERIFY(scene.settle());
        scene.bubble->setProperty("text", reply);
        // What each frame shows, as the characters of its blocks' texts; the
        // markup of rich text is ASCII, which every view draws from the start.
        std::set<char32_t> shown;
        const auto newlyShown = [&] {
            std::set<char32_t> now;
            for (int row = 0; row < 1000; ++row) {
                // Items laid out out of the window only measure: nothing of them is drawn.
                QQuickItem* item = scene.view->itemAtRow(row);
                if (!item || !item->window())
                    continue;
                QString texts = item->property("html").toString();
                for (const QString& piece : item->property("items").toStringList())
                    texts += piece;
                for (const QString& cell : item->property("header").toStringList())
                    texts += cell;
                for (const QVariant& cells : item->property("rows").toList())
                    texts += cells.toStringList().join(QString());
                for (const char32_t c : texts.toUcs4()) {
                    if (c >= 0x80 && !shown.count(c))
                        now.insert(c);
                }
            }
            shown.insert(now.begin(), now.end());
            return firstDrawing(now);
        };
        // Frames until the view is filled; none puts more than its share
        // of new characters before the window.
        const auto settle = [&](bool& partSeen) {
            for (int frames = 0;
                 frames == 0 || scene.view->pendingCount() > 0 || scene.view->sightPendingCount() > 0;) {
                if (!scene.harness.frame() || ++frames > 2000)
                    return false;
                const qsizetype fresh = newlyShown();
                if (fresh > MarkdownDrawShare::perFrame) {
                    qWarning("frame %d spent %lld on first drawing", frames, static_cast<long long>(fresh));
                    return false;
                }
                partSeen = partSeen || scene.view->partCount() > 0;
            }
            return true;
        };
        bool partSeen = false;
        QVERIFY(settle(partSeen));
        QVERIFY(partSeen);
        // The first block, in sight, came in first; the blocks out of
        // sight were measured, not drawn.
        QVERIFY(scene.view->itemAtRow(0) && scene.view->itemAtRow(0)->window());
        QVERIFY2(firstDrawing(shown) < DrawCost::newDrawingCost(reply) / 2, qPrintable(QString::number(shown.size())));
        // What it shows of a block is that block's beginning, down to the
        // view's bottom at least.
        const auto expectedHtml
            = [&](int row) { return scene.bubble->findChild<MarkdownBlockModel*>()->partOf(row, 1 << 30); };
        // A block's texts as one, its rows' cells included.
        const auto texts = [](const QVariant& html, const QVariant& items, const QVariant& rows) {
            QStringList all { html.toString(), items.toStringList().join(u'\x1f') };
            for (const QVariant& cells : rows.toList())
                all.append(cells.toStringList().join(u'\x1f'));
            return all.join(u'\x1e');
        };
        const auto shownAsWhole = [&](int row) {
            QQuickItem* item = scene.view->itemAtRow(row);
            const QVariantMap whole = expectedHtml(row);
            return item
                && texts(item->property("html"), item->property("items"), item->property("rows"))
                == texts(whole.value("html"), whole.value("items"), whole.value("rows"));
        };
        const int blocks = scene.bubble->findChild<QObject*>("markdownBlocks")->property("count").toInt();
        const auto viewCovered = [&] {
            const qreal viewTop = scene.list->property("contentY").toReal();
            const qreal viewBottom = viewTop + scene.list->height();
            for (int row = 0; row < blocks; ++row) {
                QQuickItem* item = scene.view->itemAtRow(row);
                if (!item || !item->window() || shownAsWhole(row))
                    continue;
                // Where the block ends: where the next one begins.
                QQuickItem* next = scene.view->itemAtRow(row + 1);
                const qreal blockEnd = row + 1 == blocks ? scene.bubble->height() : next ? next->y() : -1;
                if (blockEnd <= viewTop || item->y() >= viewBottom)
                    continue;
                if (blockEnd <= viewBottom || item->y() + item->height() <= viewBottom) {
                    qWarning("row %d ends at %f, its block at %f, the view at %f", row, item->y() + item->height(),
                        blockEnd, viewBottom);
                    return false;
                }
            }
            return true;
        };
        QVERIFY(viewCovered());
        // At the reply's end, the last block is drawn whole.
        scene.scrollTo(scene.bottom());
        QVERIFY(settle(partSeen));
        QVERIFY(viewCovered());
        const int last = blocks - 1;
        QVERIFY(scene.view->itemAtRow(last) && scene.view->itemAtRow(last)->window());
        QVERIFY2(shownAsWhole(last),
            qPrintable(QStringLiteral("%1 of %2 blocks, last at %3 + %4 in %5, %6 parts")
                           .arg(last)
                           .arg(blocks)
                           .arg(scene.view->itemAtRow(last)->y())
                           .arg(scene.view->itemAtRow(last)->height())
                           .arg(scene.bubble->height())
                           .arg(scene.view->partCount())));
        // Measured whole, the bubble is as high as one laid out at once.
        QVERIFY(scene.visitAll());
        scene.reference->setProperty("text", reply);
        QVERIFY(scene.settle());
        QCOMPARE(scene.bubble->height(), scene.reference->height());
        QMLHARNESS_VERIFY_NO_WARNINGS(scene.harness);
    }

    // One character that costs more than a frame's share to draw the first
    // time (an emoji with its five skin tones), after text shown in an
    // earlier frame, still comes, in a frame of its own.
    void aCharacterCostlierThanAFrameStillComes()
    {
        DrawCost::forgetDrawn();
        Scene scene;
        QVERIFY2(scene.load(), qPrintable(scene.harness.error()));
        QVERIFY(scene.settle());
        const QString costly = QString::fromUcs4(U"\U0001F44B\U0001F3FB\U0001F3FC\U0001F3FD\U0001F3FE\U0001F3FF");
        QVERIFY(DrawCost::newDrawingCost(costly) > MarkdownDrawShare::perFrame);
        const QString reply = QStringLiteral("开头") + costly;
        scene.bubble->setProperty("text", reply);
        QVERIFY(scene.settle());
        QCOMPARE(scene.view->partCount(), 0);
        QQuickItem* item = scene.view->itemAtRow(0);
        QVERIFY(item && item->window());
        QVERIFY(item->property("html").toString().contains(costly));
        QMLHARNESS_VERIFY_NO_WARNINGS(scene.harness);
    }

    // A paragraph cut into sections for length reads as one: the line after
    // the cut sits one line step under the line before it, as every other.
    void aParagraphCutForLengthKeepsItsLineStep()
    {
        Scene scene;
        QVERIFY2(scene.load(), qPrintable(scene.harness.error()));
        scene.bubble->setProperty("text", QStringLiteral("镜头缓缓推进人物走入").repeated(300));
        QVERIFY(scene.settle());
        // The join in view.
        QVERIFY(scene.view->itemAtRow(0));
        scene.scrollTo(scene.view->itemAtRow(0)->height() - 150);
        QVERIFY(scene.settle());
        QQuickItem* first = scene.view->itemAtRow(0);
        QQuickItem* second = scene.view->itemAtRow(1);
        QVERIFY(first && second);
        QVERIFY(second->property("continued").toBool());
        const qreal lineStep = scene.bubble->property("lineStep").toReal();
        // Where the second piece's first line begins, past its gap.
        const qreal apart = second->y() + second->property("gap").toReal() - first->y();
        QVERIFY2(apart > 10 * lineStep, qPrintable(QString::number(apart)));
        QCOMPARE(std::fmod(apart, lineStep), 0.0);
        QMLHARNESS_VERIFY_NO_WARNINGS(scene.harness);
    }

    // No text item of a reply's row, shown or hidden, holds the whole reply:
    // each would lay all of it out again at every piece. Nor does its
    // accessible name, which a screen reader fetches at every query.
    void replyRowHoldsNoTextWhole()
    {
        QAccessible::setActive(true);
        QmlHarness harness;
        QObject* root = harness.loadPage("MessageRow { objectName: \"row\"; width: 700; messageId: \"m\"; "
                                         "role: \"assistant\"; streaming: true }");
        QVERIFY2(root, qPrintable(harness.error()));
        auto* row = harness.find<QQuickItem>("row");
        QVERIFY(row);
        const QString reply = paragraphs(400);
        row->setProperty("content", reply);
        QVERIFY(harness.frame());
        int texts = 0;
        for (QQuickItem* item : row->findChildren<QQuickItem*>()) {
            if (!item->inherits("QQuickText"))
                continue;
            ++texts;
            const QString text = item->property("text").toString();
            QVERIFY2(text.size() < reply.size() / 4, qPrintable(item->objectName() + ": " + text.left(40)));
        }
        QVERIFY(texts > 0);
        auto* bubble = harness.find<QQuickItem>("assistantBubble");
        QVERIFY(bubble);
        QAccessibleInterface* named = QAccessible::queryAccessibleInterface(bubble);
        QVERIFY(named);
        const QString name = named->text(QAccessible::Name);
        QVERIFY2(name.size() <= CopilotRowKit::accessibleChars + 1, qPrintable(QString::number(name.size())));
        QVERIFY(reply.startsWith(name.chopped(1)));

        // The end of the stream takes the cursor away without changing the
        // width the blocks wrap in: no block is laid out again.
        auto* replyText = harness.find<QQuickItem>("replyText");
        QVERIFY(replyText);
        const qreal streamingWidth = replyText->width();
        row->setProperty("streaming", false);
        QVERIFY(harness.frame());
        QCOMPARE(replyText->width(), streamingWidth);
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
        QAccessible::setActive(false);
    }
};

SORVEX_TEST_MAIN(MarkdownBlockViewTest)
#include "tst_markdownblockview.moc"
