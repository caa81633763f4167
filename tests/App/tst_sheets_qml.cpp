#include "ImageFixtures.h"
#include "QmlHarness.h"
#include "RoadRun.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Design/Brand.h"
#include "Core/Design/RechargeCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Features/Create/PromptOptimize.h"
#include "Features/Video/VideoStageKit.h"

#include <QDir>
#include <QImage>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSignalSpy>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {

const char* const kHarness = R"(
import QtQuick
import QtQuick.Controls.Basic
import Sorvex

ApplicationWindow {
    width: 900
    height: 820
    visible: true
    color: Brand.windowBackground
    property alias polish: polishSheet
    property alias detail: detailSheet
    AuroraBackground { anchors.fill: parent }
    PromptOptimizeSheet { id: polishSheet }
    GenerationDetailSheet { id: detailSheet }
    VideoDetailSheet { objectName: "videoDetailSheet" }
    RechargeSheet { }
}
)";

QByteArray jpeg(QColor color, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return ImageFixtures::encode(image, "jpeg");
}

PromptOptimizeResult fixtureResult()
{
    PromptOptimizeResult r;
    r.optimized = QStringLiteral("一只橘猫蜷在洒满晨光的窗台上，柔和侧光，浅景深，胶片质感，温暖色调");
    r.optimizedEn
        = QStringLiteral("An orange cat curled up on a sunlit windowsill, soft side light, shallow depth of field");
    r.negative = QStringLiteral("模糊、变形、过曝、水印");
    r.source = QStringLiteral("vision");
    r.remainingToday = 8;
    r.hadRefImage = true;
    r.dimensions = { { QStringLiteral("subject"), QStringLiteral("主体"), QStringLiteral("橘猫"), true },
        { QStringLiteral("light"), QStringLiteral("光线"), QStringLiteral("晨光侧光"), false },
        { QStringLiteral("lens"), QStringLiteral("镜头"), QStringLiteral("浅景深"), false },
        { QStringLiteral("style"), QStringLiteral("风格"), QStringLiteral("胶片质感"), false },
        { QStringLiteral("tone"), QStringLiteral("色调"), QStringLiteral("温暖"), false } };
    return r;
}

Generation fixtureJob(const QString& status, QStringList images, bool demo = false)
{
    Generation g;
    g.id = QStringLiteral("g1");
    g.status = status;
    g.model = QStringLiteral("seedream-pro");
    g.prompt = QStringLiteral("雨夜的霓虹街道，一位撑透明伞的女孩，电影感");
    g.size = QStringLiteral("1024x1536");
    g.n = 2;
    g.images = std::move(images);
    g.creditsCost = 30;
    g.createdAt = QStringLiteral("2025-03-09T08:05:00Z");
    if (demo)
        g.demo = true;
    return g;
}

QQuickItem* contentChild(QObject* sheet, const char* name)
{
    auto* content = sheet->property("contentLoaded").value<QObject*>();
    return content ? content->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
}

/// Scrolls the detail sheet to its end; there the last row (the facts, or the
/// publish row under them) ends at least 72 points above the floating action
/// bar, as content ends above a bar pinned to the foot of a scroll view.
void checkRowsClearOfTheBar(QmlHarness& harness, QObject* sheet)
{
    QQuickItem* scroll = contentChild(sheet, "detailScroll");
    QQuickItem* bar = contentChild(sheet, "detailActionBar");
    QQuickItem* meta = contentChild(sheet, "detailMeta");
    QQuickItem* publish = contentChild(sheet, "detailPublish");
    QVERIFY(scroll && bar && meta && publish);
    auto* flickable = scroll->property("contentItem").value<QQuickItem*>();
    QVERIFY(flickable);
    QVERIFY(harness.frame());
    QQuickItem* last = publish->isVisible() ? publish : meta;
    qreal rowsEnd = 0;
    qreal barTop = 0;
    // Pictures and rows may still be settling: scroll to the end again until they rest.
    const auto clear = [&] {
        flickable->setProperty(
            "contentY", qMax<qreal>(0, flickable->property("contentHeight").toReal() - flickable->height()));
        rowsEnd = last->mapToScene(QPointF(0, last->height())).y();
        barTop = bar->mapToScene(QPointF(0, 0)).y();
        return barTop - rowsEnd >= 72;
    };
    QTRY_VERIFY2(clear(),
        qPrintable(QStringLiteral("rows end at %1, the bar begins at %2 (content %3 in %4 at %5)")
                       .arg(rowsEnd)
                       .arg(barTop)
                       .arg(flickable->property("contentHeight").toReal())
                       .arg(flickable->height())
                       .arg(flickable->property("contentY").toReal())));
    // The bar holds its actions side by side, each at least as wide as its title.
    QVERIFY2(bar->width() >= 64 * 2, qPrintable(QString::number(bar->width())));
}
/// Every text of `item`'s tree that is on screen, in the order of the tree.
void visibleTexts(QQuickItem* item, QList<QQuickItem*>& out)
{
    if (!item->isVisible())
        return;
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit"))
        out.append(item);
    const auto children = item->childItems();
    for (QQuickItem* child : children)
        visibleTexts(child, out);
}

/// As the sheet opens (scrolled to its top), no row lies under the floating
/// action bar: what shows of each card and each text in the scroll view is
/// clear of the bar (a narrow bar may sit between a row's title and value,
/// over the card). The facts begin in view.
void checkNothingUnderTheBarAtOpening(QmlHarness& harness, QObject* sheet)
{
    QQuickItem* scroll = contentChild(sheet, "detailScroll");
    QQuickItem* bar = contentChild(sheet, "detailActionBar");
    QQuickItem* column = contentChild(sheet, "detailColumn");
    QQuickItem* meta = contentChild(sheet, "detailMeta");
    QVERIFY(scroll && bar && column && meta);
    QVERIFY(harness.frame());
    auto* flickable = scroll->property("contentItem").value<QQuickItem*>();
    QVERIFY(flickable);
    QCOMPARE(flickable->property("contentY").toReal(), 0.0);
    // The bar is drawn over the sheet's foot; the rows must be out of its way.
    const QRectF barRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
    const QRectF view = flickable->mapRectToScene(QRectF(0, 0, flickable->width(), flickable->height()));
    QList<QQuickItem*> texts;
    visibleTexts(column, texts);
    QVERIFY(texts.size() >= 6);
    const auto children = column->childItems();
    for (QQuickItem* card : children) {
        if (card->isVisible())
            texts.append(card);
    }
    for (QQuickItem* text : std::as_const(texts)) {
        const QRectF shown = text->mapRectToScene(QRectF(0, 0, text->width(), text->height())).intersected(view);
        if (shown.isEmpty())
            continue;
        QVERIFY2(!shown.intersects(barRect),
            qPrintable(
                QStringLiteral("\"%1\" shows at %2..%3 under the bar at %4..%5")
                    .arg(text->property("text").isValid() ? text->property("text").toString() : text->objectName())
                    .arg(shown.top())
                    .arg(shown.bottom())
                    .arg(barRect.top())
                    .arg(barRect.bottom())));
    }
    // Not an empty view either: the facts begin in it.
    const QRectF metaRect = meta->mapRectToScene(QRectF(0, 0, meta->width(), meta->height()));
    QVERIFY2(metaRect.top() < view.bottom(), qPrintable(QString::number(metaRect.top())));
}
} // namespace

// Loads the polishing sheet and the generation detail sheet on fixtures, in
// both appearances, and fails on any QML warning. With SORVEX_SHEET_SHOTS set
// to a folder it also writes a picture of each state there (run under Xvfb to
// see the glass).
class SheetsQmlTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture { ServiceFixture::ClientOnly };
    FakeService& service = fixture.service;
    RoadShots shots { {}, "SORVEX_SHEET_SHOTS" };

    // Each state is drawn; with pictures asked for, it is also saved.
    void shoot(QmlHarness& harness, const QString& name)
    {
        QVERIFY(harness.frame());
        shots.save(harness.window(), name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        fixture.begin();
        service.route(
            "GET", "/media/0.jpg", FakeReply::text(200, jpeg(QColor(40, 90, 160), { 640, 960 }), "image/jpeg"));
        service.route(
            "GET", "/media/1.jpg", FakeReply::text(200, jpeg(QColor(200, 70, 90), { 640, 960 }), "image/jpeg"));
        service.route("GET", "/media/broken.jpg", FakeReply::text(404, "missing"));
    }
    void cleanupTestCase() { fixture.end(); }

    // Either detail sheet's rows are clear of its glass action bar from the
    // moment it opens, and with the content scrolled to its end the bar
    // covers none of them; the video sheet has its title and close button.
    void detailSheetsKeepTheirRowsClearOfTheBar()
    {
        QmlHarness harness(QStringLiteral("light"));
        AppState appState;
        appState.enterDemoMode();
        CreateDraft draft;
        GenerationStore store(&appState);
        QVERIFY2(harness.loadData(kHarness), qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        // The main window's first size, then a small one for the scrolling.
        window->resize(1320, 860);
        auto* detail = window->property("detail").value<QObject*>();
        detail->setProperty("appState", QVariant::fromValue(&appState));
        detail->setProperty("draft", QVariant::fromValue(&draft));
        detail->setProperty("store", QVariant::fromValue(&store));
        detail->setProperty("gen", QVariant::fromValue(fixtureJob(QStringLiteral("succeeded"), {}, true)));
        QTRY_VERIFY(detail->property("opened").toBool());
        checkNothingUnderTheBarAtOpening(harness, detail);
        window->resize(900, 640);
        checkRowsClearOfTheBar(harness, detail);
        detail->setProperty("gen", QVariant());
        QTRY_VERIFY(!detail->property("visible").toBool());

        auto* video = window->findChild<QObject*>(QStringLiteral("videoDetailSheet"));
        QVERIFY(video);
        window->resize(1320, 860);
        video->setProperty("appState", QVariant::fromValue(&appState));
        video->setProperty("task", VideoStageKit::sample(QStringLiteral("succeeded"), QString(), QVariant(), true));
        QTRY_VERIFY(video->property("opened").toBool());
        QCOMPARE(video->property("title").toString(), QStringLiteral("作品详情"));
        QVERIFY(video->property("closeButton").toBool());
        checkNothingUnderTheBarAtOpening(harness, video);
        window->resize(900, 640);
        checkRowsClearOfTheBar(harness, video);
        video->setProperty("task", QVariant());
        QTRY_VERIFY(!video->property("visible").toBool());
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    void sheets_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("dark") << "dark";
        QTest::newRow("light") << "light";
    }
    void sheets()
    {
        QFETCH(QString, appearance);
        QmlHarness harness(appearance);
        AppState appState;
        CreateDraft draft;
        GenerationStore store(&appState);
        {
            QVERIFY2(harness.loadData(kHarness), qPrintable(harness.error()));
            QQuickWindow* window = harness.window();
            auto* polish = window->property("polish").value<QObject*>();
            auto* detail = window->property("detail").value<QObject*>();
            QVERIFY(polish && detail);

            // The polish: waiting, streaming, the result, then closed.
            PromptOptimizeFlow flow;
            QSignalSpy polishClosed(polish, SIGNAL(dismissed()));
            polish->setProperty("flow", QVariant::fromValue(&flow));
            QTRY_VERIFY(polish->property("opened").toBool());
            shoot(harness, QStringLiteral("polish-waiting-") + appearance);
            flow.setStreamedText(QStringLiteral("一只橘猫蜷在洒满晨光的窗台上，柔和侧光"));
            shoot(harness, QStringLiteral("polish-streaming-") + appearance);
            flow.setResult(fixtureResult());
            QTRY_COMPARE(polish->property("edited").toString(), fixtureResult().optimized);
            shoot(harness, QStringLiteral("polish-result-") + appearance);
            QVERIFY(polish->setProperty("flow", QVariant::fromValue(static_cast<PromptOptimizeFlow*>(nullptr))));
            QTRY_COMPARE(polishClosed.size(), 1);

            // A flow that starts with its result opens on it.
            PromptOptimizeFlow ready(fixtureResult());
            polish->setProperty("flow", QVariant::fromValue(&ready));
            QTRY_COMPARE(polish->property("edited").toString(), fixtureResult().optimized);
            QVERIFY(polish->setProperty("flow", QVariant::fromValue(static_cast<PromptOptimizeFlow*>(nullptr))));
            QTRY_COMPARE(polishClosed.size(), 2);

            // A copy of 4,000 emoji: its editor holds the end, the sheet uses all of it.
            PromptOptimizeResult emoji = fixtureResult();
            emoji.optimized.clear();
            for (int i = 0; i < 4000; ++i)
                emoji.optimized += QStringLiteral("\U0001F600");
            PromptOptimizeFlow long4000(emoji);
            polish->setProperty("flow", QVariant::fromValue(&long4000));
            QTRY_VERIFY(polish->property("opened").toBool());
            QVERIFY(polish->property("edited").toString() == emoji.optimized);
            QQuickItem* editor = contentChild(polish, "polishEditor");
            QVERIFY(editor);
            QVERIFY(editor->property("length").toInt() <= 400);
            QTRY_VERIFY(contentChild(polish, "hiddenTextNote") && contentChild(polish, "hiddenTextNote")->isVisible());
            shoot(harness, QStringLiteral("polish-long-") + appearance);
            QVERIFY(polish->setProperty("flow", QVariant::fromValue(static_cast<PromptOptimizeFlow*>(nullptr))));
            QTRY_COMPARE(polishClosed.size(), 3);

            // The detail sheet on each kind of job.
            detail->setProperty("appState", QVariant::fromValue(&appState));
            detail->setProperty("draft", QVariant::fromValue(&draft));
            detail->setProperty("store", QVariant::fromValue(&store));
            const QList<QPair<QString, Generation>> jobs = {
                { QStringLiteral("detail-two-") + appearance,
                    fixtureJob(QStringLiteral("succeeded"),
                        { QStringLiteral("/media/0.jpg"), QStringLiteral("/media/1.jpg") }) },
                { QStringLiteral("detail-broken-") + appearance,
                    fixtureJob(QStringLiteral("succeeded"), { QStringLiteral("/media/broken.jpg") }) },
                { QStringLiteral("detail-demo-") + appearance, fixtureJob(QStringLiteral("succeeded"), {}, true) },
                { QStringLiteral("detail-active-") + appearance, fixtureJob(QStringLiteral("rendering"), {}) },
            };
            QSignalSpy detailClosed(detail, SIGNAL(dismissed()));
            int closings = 0;
            for (const auto& [name, gen] : jobs) {
                detail->setProperty("gen", QVariant::fromValue(gen));
                QTRY_VERIFY(detail->property("opened").toBool());
                shoot(harness, name);
                detail->setProperty("gen", QVariant());
                ++closings;
                QTRY_COMPARE(detailClosed.size(), closings);
            }
            // Every presentation starts afresh: a published job, then one that is not.
            Generation published = fixtureJob(QStringLiteral("succeeded"), { QStringLiteral("/media/0.jpg") });
            published.isPublic = true;
            Generation unpublished = published;
            unpublished.id = QStringLiteral("g2");
            unpublished.isPublic = std::nullopt;
            for (const Generation& gen : { published, unpublished }) {
                detail->setProperty("gen", QVariant::fromValue(gen));
                QTRY_VERIFY(detail->property("opened").toBool());
                auto* content = detail->property("contentLoaded").value<QObject*>();
                QVERIFY(content);
                auto* publishSwitch = content->findChild<QObject*>(QStringLiteral("publishSwitch"));
                QVERIFY(publishSwitch);
                QCOMPARE(publishSwitch->property("checked").toBool(), gen.isPublic.value_or(false));
                detail->setProperty("gen", QVariant());
                QTRY_VERIFY(!detail->property("visible").toBool());
            }

            // The window's recharge sheet, opened from outside any page; Escape closes it.
            RechargeCenter::shared().open();
            auto* recharge = window->findChild<QObject*>(QStringLiteral("rechargeSheet"));
            QVERIFY(recharge);
            QTRY_VERIFY(recharge->property("opened").toBool());
            shoot(harness, QStringLiteral("recharge-") + appearance);
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(!RechargeCenter::shared().isOpen());
            QVERIFY(harness.switchAppearance());
            harness.unload();
        }
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

SORVEX_TEST_MAIN(SheetsQmlTest)
#include "tst_sheets_qml.moc"
