#include "Contrast.h"
#include "QmlHarness.h"
#include "RoadRun.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/Brand/ModelBranding.h"
#include "Core/Design/Brand.h"
#include "Core/Design/ChargeNoticeCenter.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppAppearance.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/PromptLibrary.h"
#include "Core/State/VideoDraft.h"
#include "Features/Create/CreateConsole.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {

/// A page of the demo application (or, when not `demo`, of one nobody is
/// signed in to), loaded and drawn, in the appearance the harness was made with.
bool loadDemoPage(QmlHarness& harness, const QByteArray& item, bool demo = true)
{
    SorvexApplication::Options options;
    options.demoMode = demo;
    options.appearance = AppAppearances::fromRawValue(Brand::shared().appearance());
    harness.makeApp(options).windowContentShown();
    return harness.loadPage(item) && harness.frame();
}

QJsonObject ledgerEntry(const char* id, qint64 amount, const char* type, const QJsonValue& remark,
    const QJsonValue& createdAt, const QJsonValue& source = QJsonValue::Null)
{
    return QJsonObject { { "id", id }, { "amount", amount }, { "type", type }, { "remark", remark },
        { "createdAt", createdAt }, { "source", source } };
}

/// `item`'s box in `in`'s coordinates.
QRectF boxIn(QQuickItem* item, QQuickItem* in)
{
    return item->mapRectToItem(in, QRectF(0, 0, item->width(), item->height()));
}

/// The one visible text of `item`'s tree that reads `text`, or null.
QQuickItem* visibleText(QQuickItem* item, const QString& text)
{
    return WindowDriver::findVisibleWhere(
        item, [&text](QQuickItem* i) { return i->inherits("QQuickText") && i->property("text").toString() == text; });
}

/// Where `item` is drawn, in the window's coordinates.
QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(item->boundingRect());
}

/// Why the title of the capsule `name` is not shown whole inside `console`,
/// or an empty text: it must be laid out at its full width, lie inside the
/// console and not be cut by anything that clips on the way there.
QString titleCutOff(QQuickItem* console, const QString& name)
{
    QQuickItem* capsule = WindowDriver::findVisible(console, name);
    if (!capsule)
        return name + QStringLiteral(": not shown");
    const QString title = capsule->property("title").toString();
    QQuickItem* text = visibleText(capsule, title);
    if (!text)
        return name + QStringLiteral(": no text \"") + title + QLatin1Char('"');
    if (text->width() < text->implicitWidth() - 0.5)
        return QStringLiteral("%1: %2 of %3 wide").arg(name).arg(text->width()).arg(text->implicitWidth());
    const QRectF drawn = sceneRect(text);
    if (!sceneRect(console).contains(drawn))
        return name + QStringLiteral(": past the console's edge");
    for (QQuickItem* p = text->parentItem(); p && p != console; p = p->parentItem()) {
        if (p->clip() && !sceneRect(p).contains(drawn))
            return name + QStringLiteral(": cut by ") + QString::fromLatin1(p->metaObject()->className());
    }
    return {};
}

/// The nearest item around `item` that scrolls, or null.
QQuickItem* scrollingAncestor(QQuickItem* item)
{
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (p->inherits("QQuickFlickable"))
            return p;
    }
    return nullptr;
}

/// The demo project's board, pushed over the project list as a tap on a
/// project card does, with its shots laid out; its grid, or null.
QQuickItem* openDemoBoard(QmlHarness& harness)
{
    if (!loadDemoPage(harness,
            "StackView { id: s; objectName: \"boardStack\"; anchors.fill: parent; initialItem: Item {} "
            "function openBoard() { s.push(board, { projectID: \"demo-drama-1\" }) } "
            "Component { id: board; DramaProjectDetailView {} } }")) {
        qWarning("%s", qPrintable(harness.error()));
        return nullptr;
    }
    QObject* stack = harness.find(QStringLiteral("boardStack"));
    if (!stack || !QMetaObject::invokeMethod(stack, "openBoard"))
        return nullptr;
    QQuickItem* grid = nullptr;
    const bool filled = QTest::qWaitFor(
        [&] {
            grid = WindowDriver::findVisible(harness.rootItem(), QStringLiteral("dramaShotGrid"));
            return grid && grid->property("count").toInt() > 0;
        },
        SORVEX_TEST_WAIT_MS);
    return filled && harness.frame() ? grid : nullptr;
}

/// `color` drawn at `opacity` over the opaque `ground`.
QColor over(const QColor& color, double opacity, const QColor& ground)
{
    const double a = color.alphaF() * opacity;
    return QColor::fromRgbF(float(color.redF() * a + ground.redF() * (1 - a)),
        float(color.greenF() * a + ground.greenF() * (1 - a)), float(color.blueF() * a + ground.blueF() * (1 - a)));
}

/// A field's hint as drawn: the text item and what it reads.
struct FieldHint {
    QQuickItem* text = nullptr;
    QString name;
};

/// The hints shown under `item`: the placeholder of every text field that
/// has one, and the texts named in `own` that pages draw over their fields.
void collectHints(QQuickItem* item, const QStringList& own, QList<FieldHint>& out)
{
    if (!item->isVisible())
        return;
    const bool field = item->inherits("QQuickTextField") || item->inherits("QQuickTextArea");
    if (field && !item->property("placeholderText").toString().isEmpty()) {
        for (QQuickItem* child : item->childItems()) {
            if (child->isVisible() && child->inherits("QQuickPlaceholderText")) {
                out.append({ child, item->property("placeholderText").toString() });
            }
        }
    }
    if (item->inherits("QQuickText") && own.contains(item->objectName()))
        out.append({ item, item->property("text").toString() });
    for (QQuickItem* child : item->childItems())
        collectHints(child, own, out);
}

/// The opacity `item` is drawn with, its ancestors' included.
double drawnOpacity(const QQuickItem* item)
{
    double opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

/// How far the hint `text`, drawn in `color`, stands out from what lies under
/// it (taken with the hint hidden): the contrast that nine in ten of the
/// points of its box reach at least.
double hintContrast(QmlHarness& harness, QQuickItem* text, const QColor& color)
{
    WindowDriver::scrollIntoView(text);
    const double opacity = drawnOpacity(text);
    const qreal own = text->opacity();
    text->setOpacity(0);
    const bool drawn = harness.frame();
    const QImage shot = harness.window()->grabWindow();
    text->setOpacity(own);
    if (!drawn)
        return 0;
    const qreal pixelRatio = shot.width() / qreal(harness.window()->width());
    const QRectF box = sceneRect(text).intersected(QRectF(QPointF(0, 0), harness.window()->size()));
    QList<double> ratios;
    for (qreal y = box.top() + 1; y < box.bottom() - 1; y += 3) {
        for (qreal x = box.left() + 1; x < box.right() - 1; x += 3) {
            const QColor ground = shot.pixelColor((QPointF(x, y) * pixelRatio).toPoint());
            ratios.append(contrast(over(color, opacity, ground), ground));
        }
    }
    if (ratios.isEmpty())
        return 0;
    std::sort(ratios.begin(), ratios.end());
    return ratios.at(ratios.size() / 10);
}

/// Whether `object` is of the QML type `typeName` or a type built on it.
bool isOfType(const QObject* object, const char* typeName)
{
    const QString name = QString::fromLatin1(typeName);
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
        const QString className = QString::fromLatin1(meta->className());
        if (className == name || className.startsWith(name + QStringLiteral("_QML")))
            return true;
    }
    return false;
}

/// Whether two colours are the same to the eye (each channel within `within`).
bool sameColor(const QColor& a, const QColor& b, int within = 6)
{
    return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) })
        <= within;
}

/// The points of `region` (every other one) where `after` differs from
/// `before`, both taken of `window`, by more than `within` in a channel.
QStringList changedWithin(
    const QImage& before, const QImage& after, QQuickWindow* window, const QRectF& region, int within = 3)
{
    const qreal pixelRatio = after.width() / qreal(window->width());
    const QRectF inside = region.intersected(QRectF(QPointF(0, 0), window->size()));
    QStringList changed;
    for (qreal y = inside.top(); y < inside.bottom(); y += 2) {
        for (qreal x = inside.left(); x < inside.right(); x += 2) {
            const QPoint at = (QPointF(x, y) * pixelRatio).toPoint();
            if (!sameColor(before.pixelColor(at), after.pixelColor(at), within))
                changed << QStringLiteral("(%1, %2) %3 -> %4")
                               .arg(x)
                               .arg(y)
                               .arg(before.pixelColor(at).name(), after.pixelColor(at).name());
        }
    }
    return changed;
}

/// The points of `shot` (taken of `window`) where `after` differs from
/// `before` in the bands around `box` from `near` to `far` points off its
/// edges: above, left and right, and below when `below`.
QStringList changedAround(
    const QImage& before, const QImage& after, QQuickWindow* window, const QRectF& box, int near, int far, bool below)
{
    QList<QRectF> bands { QRectF(box.left(), box.top() - far, box.width(), far - near),
        QRectF(box.left() - far, box.top(), far - near, box.height()),
        QRectF(box.right() + near, box.top(), far - near, box.height()) };
    if (below)
        bands.append(QRectF(box.left(), box.bottom() + near, box.width(), far - near));
    QStringList changed;
    for (const QRectF& band : std::as_const(bands))
        changed += changedWithin(before, after, window, band);
    return changed;
}

/// The main window of the demo application on the image page with its size
/// sheet open, in the harness's appearance; the sheet, or null.
QObject* openSizeSheet(QmlHarness& harness)
{
    SorvexApplication::Options options;
    options.demoMode = true;
    options.createTab = CreateTab::Image;
    options.appearance = AppAppearances::fromRawValue(Brand::shared().appearance());
    harness.makeApp(options);
    if (!harness.load(QUrl(QStringLiteral("qrc:/Sorvex/App/Main.qml"))) || !harness.window())
        return nullptr;
    QQuickWindow* window = harness.window();
    if (!QTest::qWaitFor([&] { return WindowDriver::findVisible(window, "sizeCapsule"); }, SORVEX_TEST_WAIT_MS))
        return nullptr;
    WindowDriver::click(window, WindowDriver::findVisible(window, "sizeCapsule"));
    QObject* sheet = window->findChild<QObject*>(QStringLiteral("panelSheet"));
    const bool opened
        = sheet && QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }, SORVEX_TEST_WAIT_MS);
    return opened && RoadShots::settle(window) ? sheet : nullptr;
}

/// How far apart two colours are: the largest difference of a channel.
int colorDistance(const QColor& a, const QColor& b)
{
    return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
}

} // namespace

// Layout rules of pages that only a laid-out window shows: what a control
// must display, where a page opens, what stays on one line.
class PageLayoutTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    bool begun = false;
    // With SORVEX_ROAD_SHOTS=<dir>, what the checks look at is saved there.
    RoadShots shots { QStringLiteral("layout-") };

private Q_SLOTS:
    void init()
    {
        // The checks run as a few processes side by side (SORVEX_TEST_SHARD).
        if (!QmlHarness::functionInShard(*this, QTest::currentTestFunction()))
            QSKIP("another process of this test runs it");
        fixture.begin();
        begun = true;
    }
    void cleanup()
    {
        if (std::exchange(begun, false))
            fixture.end();
    }

    // The video console's capsules show their titles whole, not only their
    // icons, and follow the draft.
    void videoCapsulesShowTheirTitles()
    {
        QmlHarness harness(QStringLiteral("light"));
        QVERIFY2(loadDemoPage(harness, "VideoView { anchors.fill: parent }"), qPrintable(harness.error()));
        QQuickItem* root = harness.rootItem();
        const QList<std::pair<const char*, QString>> capsules { { "videoModeCapsule", QStringLiteral("文生视频") },
            { "videoEngineCapsule", brandedModelName(harness.app()->videoDraft()->model()) },
            { "videoParamsCapsule", QStringLiteral("5s · 16:9 · 720p") } };
        for (const auto& [name, title] : capsules) {
            QQuickItem* capsule = WindowDriver::findVisible(root, QString::fromLatin1(name));
            QVERIFY2(capsule, name);
            QCOMPARE(capsule->property("title").toString(), title);
            QQuickItem* text = visibleText(capsule, title);
            QVERIFY2(text, name);
            // Drawn at its full width, inside the capsule.
            QVERIFY2(text->width() >= text->implicitWidth() - 0.5,
                qPrintable(QStringLiteral("%1: %2 of %3").arg(name).arg(text->width()).arg(text->implicitWidth())));
            const QRectF inCapsule = text->mapRectToItem(capsule, text->boundingRect());
            QVERIFY2(capsule->boundingRect().contains(inCapsule), name);
        }
        harness.app()->videoDraft()->setMode(QStringLiteral("image2video"));
        QTRY_VERIFY(visibleText(WindowDriver::findVisible(root, QStringLiteral("videoModeCapsule")), "图生视频"));
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // In the main window, at its default size and at its narrowest, the
    // consoles of both create pages show every capsule's title whole: no
    // setting hides past the console's edge. The capsules side by side are of
    // one height, whether their titles are Chinese or Latin only (the image
    // page's polish capsule too).
    void consoleCapsulesFitTheWindow_data()
    {
        QTest::addColumn<CreateTab>("tab");
        QTest::addColumn<QByteArray>("console");
        QTest::addColumn<QStringList>("capsules");
        QTest::addColumn<QStringList>("alongside"); // capsules without a title of their own
        QTest::newRow("video") << CreateTab::Video << QByteArray("videoConsole")
                               << QStringList { "videoModeCapsule", "videoEngineCapsule", "videoParamsCapsule" }
                               << QStringList {};
        QTest::newRow("image") << CreateTab::Image << QByteArray("consoleCard")
                               << QStringList { "engineCapsule", "sizeCapsule", "countCapsule", "referenceCapsule" }
                               << QStringList { "polishCapsule" };
    }
    void consoleCapsulesFitTheWindow()
    {
        QFETCH(CreateTab, tab);
        QFETCH(QByteArray, console);
        QFETCH(QStringList, capsules);
        QFETCH(QStringList, alongside);
        QmlHarness harness(QStringLiteral("light"));
        SorvexApplication::Options options;
        options.demoMode = true;
        options.createTab = tab;
        harness.makeApp(options);
        QVERIFY2(harness.load(QUrl(QStringLiteral("qrc:/Sorvex/App/Main.qml"))), qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(WindowDriver::findVisible(window, console.constData()), SORVEX_TEST_WAIT_MS);
        QQuickItem* consoleItem = WindowDriver::findVisible(window, console.constData());

        const auto expectWhole = [&](const char* size) {
            QVERIFY(harness.frame());
            for (const QString& name : capsules) {
                const QString cut = titleCutOff(consoleItem, name);
                QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1 window: %2").arg(QLatin1String(size), cut)));
            }
            QStringList heights;
            for (const QString& name : capsules + alongside) {
                QQuickItem* capsule = WindowDriver::findVisible(consoleItem, name);
                QVERIFY2(capsule, qPrintable(name));
                heights << name + QLatin1Char(' ') + QString::number(capsule->height());
            }
            const QString first = heights.first().section(u' ', 1);
            QVERIFY2(std::all_of(heights.begin(), heights.end(),
                         [&first](const QString& h) { return h.section(u' ', 1) == first; }),
                qPrintable(heights.join(QStringLiteral(", "))));
        };
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(window->width() > window->minimumWidth());
        expectWhole("default");
        shots.take(window, QStringLiteral("light"), tag + QStringLiteral("-console"));
        window->resize(window->minimumWidth(), window->height());
        QTRY_COMPARE(window->width(), window->minimumWidth());
        expectWhole("narrowest");
        shots.take(window, QStringLiteral("light"), tag + QStringLiteral("-console-narrowest"));
        if (tab == CreateTab::Image) {
            // The submit's refusal under the prompt, whole at the narrowest width.
            harness.app()->createDraft()->setPrompt(QString(CreateConsole::promptLimit + 1, u'字'));
            const QList<QObject*> flows = harness.objectsOfType(QStringLiteral("CreateSubmitFlow"));
            QCOMPARE(flows.size(), 1);
            QVERIFY(QMetaObject::invokeMethod(flows.first(), "startSubmit"));
            QTRY_VERIFY(WindowDriver::findVisible(consoleItem, "promptErrorText"));
            QQuickItem* error = WindowDriver::findVisible(consoleItem, "promptErrorText");
            QVERIFY(harness.frame());
            QCOMPARE(error->property("text").toString(), CreateConsole::promptTooLongText);
            QVERIFY2(!error->property("truncated").toBool(), "the refusal is cut off");
            QVERIFY(error->height() >= error->property("contentHeight").toReal());
        }
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // A prompt card's preview opens whole in the main window: the card with
    // its heading, copy button and the whole prompt in view without
    // scrolling, also under a title of two lines.
    void promptPreviewOpensWhole_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<PromptCard>("card");
        PromptCard long_;
        long_.id = QStringLiteral("long");
        long_.title = QStringLiteral("雨夜霓虹下的便利店门口，一只撑着透明伞的柴犬在等它的主人回家");
        long_.prompt = QStringLiteral("雨夜的城市街角，便利店的暖光从玻璃门里洒出来，一只柴犬撑着透明雨伞坐在门口，"
                                      "霓虹招牌倒映在积水里，电影感构图，浅景深，胶片颗粒，冷暖对比，酸橙绿点缀，"
                                      "细节丰富，8K，超清");
        long_.model = QStringLiteral("seedream-pro");
        long_.size = QStringLiteral("1344x768");
        for (const char* appearance : { "light", "dark" }) {
            QTest::addRow("%s, built-in card", appearance) << appearance << PromptLibrary::builtInCards().first();
            QTest::addRow("%s, two-line title", appearance) << appearance << long_;
        }
    }
    void promptPreviewOpensWhole()
    {
        QFETCH(QString, appearance);
        QFETCH(PromptCard, card);
        QmlHarness harness(appearance);
        QVERIFY2(loadDemoPage(harness, "PromptPreviewSheet { objectName: \"preview\" }"), qPrintable(harness.error()));
        QObject* sheet = harness.find(QStringLiteral("preview"));
        QVERIFY(sheet);
        sheet->setProperty("card", QVariant::fromValue(card));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QVERIFY(harness.frame());
        QQuickItem* root = harness.rootItem();
        for (const QString& text : { QStringLiteral("咒语全文"), QStringLiteral("复制"), card.prompt }) {
            QQuickItem* shown = nullptr;
            QTRY_VERIFY((shown = WindowDriver::findVisibleWhere(root, [&text](QQuickItem* i) {
                return (i->inherits("QQuickText") || i->inherits("QQuickTextEdit")) && i->property("text") == text;
            })));
            QQuickItem* scroller = scrollingAncestor(shown);
            QVERIFY(scroller);
            QVERIFY2(sceneRect(scroller).contains(sceneRect(shown)), qPrintable(text + QStringLiteral(": cut off")));
        }
        shots.take(harness.window(), appearance,
            QStringLiteral("prompt-preview-")
                + QString::fromLatin1(QTest::currentDataTag()).section(u',', 1).trimmed());
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // A ledger row draws its amount at its right edge whatever its second line
    // holds, and that line is the remark with the date right after it.
    void ledgerRowsKeepTheirAmountAtTheRightEdge()
    {
        const QJsonArray ledger { ledgerEntry("a", 10, "CHECKIN", QJsonValue::Null, "2025-03-09T08:05:00Z"),
            ledgerEntry("b", -15, "GENERATION_SETTLE", "Sorvex·Veyl Pro 精绘", "2025-03-08T21:40:00Z", "org"),
            ledgerEntry("c", 400, "RECHARGE", QJsonValue::Null, QJsonValue::Null) };
        fixture.service.route("GET", "/api/auth/me", FakeReply::fail(401, QStringLiteral("未登录")));
        fixture.service.route("GET", "/api/credits",
            FakeReply::ok(QJsonObject { { "balance", 400 }, { "frozen", 0 }, { "ledger", ledger }, { "total", 3 } }));
        QmlHarness harness(QStringLiteral("light"));
        harness.makeApp().windowContentShown();
        QVERIFY2(harness.loadPage("StackView { anchors.fill: parent; initialItem: LedgerView { pageSize: 20 } }"),
            qPrintable(harness.error()));
        QList<QQuickItem*> rows;
        QTRY_VERIFY((rows.clear(), WindowDriver::allVisible(harness.rootItem(), QStringLiteral("ledgerRow"), rows),
            rows.size() == 3));
        QVERIFY(harness.frame());
        for (QQuickItem* row : std::as_const(rows)) {
            QQuickItem* amount = WindowDriver::findVisible(row, QStringLiteral("ledgerAmount"));
            QQuickItem* type = WindowDriver::findVisible(row, QStringLiteral("ledgerType"));
            QVERIFY(amount && type);
            const QString which = type->property("text").toString();
            QVERIFY2(row->width() > 300, qPrintable(which));
            QVERIFY2(qAbs(boxIn(amount, row).right() - row->width()) < 0.5,
                qPrintable(QStringLiteral("%1: the amount ends at %2 of %3")
                               .arg(which)
                               .arg(boxIn(amount, row).right())
                               .arg(row->width())));
            QQuickItem* remark = WindowDriver::findVisible(row, QStringLiteral("ledgerRemark"));
            QQuickItem* date = WindowDriver::findVisible(row, QStringLiteral("ledgerDate"));
            if (!date)
                continue;
            // The second line, under the type.
            QVERIFY2(boxIn(date, row).top() >= boxIn(type, row).bottom(), qPrintable(which));
            // Right after the remark, or at the left edge without one.
            const qreal expectedLeft = remark ? boxIn(remark, row).right() + 8 : boxIn(type, row).left();
            QVERIFY2(qAbs(boxIn(date, row).left() - expectedLeft) < 0.5,
                qPrintable(QStringLiteral("%1: the date begins at %2, not %3")
                               .arg(which)
                               .arg(boxIn(date, row).left())
                               .arg(expectedLeft)));
            QVERIFY2(boxIn(date, row).right() < boxIn(amount, row).left(), qPrintable(which));
        }
        // Each kind of row was there: remark and date, date only, neither.
        QVERIFY(WindowDriver::findVisible(rows.at(1), QStringLiteral("ledgerRemark")));
        QVERIFY(WindowDriver::findVisible(rows.at(0), QStringLiteral("ledgerDate")));
        QVERIFY(!WindowDriver::findVisible(rows.at(2), QStringLiteral("ledgerDate")));
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // Rows made while the page is hidden (opened behind another page, or a
    // reply that lands after the user left) show their remark and date once
    // the page shows.
    void ledgerRowsMadeWhileHiddenShowTheirSecondLine()
    {
        const QJsonArray ledger { ledgerEntry("a", 10, "CHECKIN", "每日签到", "2025-03-09T08:05:00Z"),
            ledgerEntry("b", -15, "GENERATION_SETTLE", QJsonValue::Null, "2025-03-08T21:40:00Z") };
        fixture.service.route("GET", "/api/auth/me", FakeReply::fail(401, QStringLiteral("未登录")));
        fixture.service.route("GET", "/api/credits",
            FakeReply::ok(QJsonObject { { "balance", 400 }, { "frozen", 0 }, { "ledger", ledger }, { "total", 2 } }));
        QmlHarness harness(QStringLiteral("light"));
        harness.makeApp().windowContentShown();
        QVERIFY2(harness.loadPage("StackView { objectName: \"host\"; anchors.fill: parent; visible: false; "
                                  "initialItem: LedgerView { pageSize: 20 } }"),
            qPrintable(harness.error()));
        auto* host = harness.find<QQuickItem>(QStringLiteral("host"));
        QVERIFY(host);
        // Every row is made before anything shows.
        const auto rowsMade = [&] {
            int made = 0;
            const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                made += item->objectName() == QLatin1String("ledgerRow") ? 1 : 0;
                for (QQuickItem* child : item->childItems())
                    walk(child);
            };
            walk(host);
            return made;
        };
        QTRY_COMPARE(rowsMade(), 2);
        QVERIFY(harness.frame());
        host->setVisible(true);
        QVERIFY(harness.frame());
        QList<QQuickItem*> rows;
        WindowDriver::allVisible(harness.rootItem(), QStringLiteral("ledgerRow"), rows);
        QCOMPARE(rows.size(), 2);
        QVERIFY(visibleText(rows.at(0), QStringLiteral("每日签到")));
        for (QQuickItem* row : std::as_const(rows))
            QVERIFY2(WindowDriver::findVisible(row, QStringLiteral("ledgerDate")),
                qPrintable(WindowDriver::findVisible(row, QStringLiteral("ledgerType"))->property("text").toString()));
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // The drama board opens at its top: the header card (status, counts,
    // synopsis) in full under the title bar, though it grows as it fills.
    void dramaBoardOpensAtItsTop()
    {
        QmlHarness harness(QStringLiteral("light"));
        QQuickItem* grid = openDemoBoard(harness);
        QVERIFY(grid);
        auto* header = grid->property("headerItem").value<QQuickItem*>();
        QVERIFY(header);
        QTRY_VERIFY(header->height() > 100);
        QVERIFY(harness.frame());
        const qreal headerTop = header->mapToItem(grid, QPointF(0, 0)).y();
        QCOMPARE(headerTop, 0.0);
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // Every shot card holds its actions: with a dialogue line and a scene of
    // two lines (the demo's first shot) as without.
    void dramaShotCardsHoldTheirActions()
    {
        QmlHarness harness(QStringLiteral("light"));
        QQuickItem* grid = openDemoBoard(harness);
        QVERIFY(grid);
        const int shotCount = grid->property("count").toInt();
        int checked = 0;
        for (int order = 1; order <= shotCount; ++order) {
            QQuickItem* card = WindowDriver::findVisible(grid, QStringLiteral("dramaShot_%1").arg(order));
            if (!card)
                continue; // below the fold
            for (const char* action : { "shotFrameAction", "shotVideoAction", "shotMenuButton" }) {
                QQuickItem* button = WindowDriver::findVisible(card, QString::fromLatin1(action));
                QVERIFY2(button, action);
                QVERIFY2(sceneRect(card).contains(sceneRect(button)),
                    qPrintable(QStringLiteral("shot %1: %2 past the card").arg(order).arg(QLatin1String(action))));
            }
            ++checked;
        }
        QVERIFY(checked >= 2);
        shots.take(harness.window(), QStringLiteral("light"), QStringLiteral("drama-board"));
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // Every text field's hint reads at 4.5:1 or more against the field it
    // is drawn on, in both appearances: the secure fields have no other
    // label. `own` names the hints that pages draw over a field themselves;
    // a page's `prepare()`, when it has one, is called until its fields show.
    void fieldHintsStandOut_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QStringList>("own");
        QTest::addColumn<int>("fields"); // at least this many hints are checked
        QTest::addColumn<bool>("demo");
        QTest::newRow("profile editing") << QByteArray(
            "StackView { anchors.fill: parent; initialItem: EditProfileView {} }")
                                         << QStringList() << 5 << true;
        QTest::newRow("new API key") << QByteArray(
            "StackView { anchors.fill: parent; initialItem: ApiKeysView { id: k } "
            "function prepare() { k.controller.showCreate = true } }")
                                     << QStringList() << 1 << false; // a demo makes no keys
        QTest::newRow("sign-in") << QByteArray("LoginView { anchors.fill: parent }") << QStringList() << 2 << true;
        QTest::newRow("password reset") << QByteArray("ResetPasswordView { Component.onCompleted: open() }")
                                        << QStringList() << 3 << true;
        QTest::newRow("gallery search") << QByteArray(
            "GalleryView { anchors.fill: parent; Component.onCompleted: store.tab = GalleryStore.Latest }")
                                        << QStringList() << 1 << true;
        QTest::newRow("new drama, story") << QByteArray("DramaCreateSheet { Component.onCompleted: open() }")
                                          << QStringList { "dramaStoryPlaceholder" } << 1 << true;
        QTest::newRow("new drama, by hand")
            << QByteArray("DramaCreateSheet { initialMode: \"manual\"; Component.onCompleted: open() }")
            << QStringList() << 1 << true;
        QTest::newRow("new shot") << QByteArray(
            "StackView { anchors.fill: parent; initialItem: DramaProjectDetailView { id: b; projectID: "
            "\"demo-drama-1\" } "
            "property bool asked: false; function prepare() { if (!asked && b.controller.content === "
            "DramaBoardController.Board) { "
            "asked = true; b.controller.openNewShot() } } }")
                                  << QStringList() << 1 << true;
        QTest::newRow("new leaflet") << QByteArray("FoldCreateSheet { Component.onCompleted: open() }")
                                     << QStringList { "foldContentPlaceholder" } << 3 << true;
        QTest::newRow("leaflet panel text")
            << QByteArray("Rectangle { anchors.fill: parent; color: Brand.windowBackground; FoldPanelEditor { id: "
                          "form } FoldLimitedArea { x: 40; y: 40; width: 420; minimumHeight: 88; placeholder: "
                          "\"面板正文（可空）\"; editorText: form.bodyEditorText } }")
            << QStringList { "foldAreaPlaceholder" } << 1 << true;
        QTest::newRow("assistant") << QByteArray("CopilotPageView { anchors.fill: parent }")
                                   << QStringList { "composerPlaceholder" } << 1 << true;
        QTest::newRow("image console") << QByteArray("CreatePage { anchors.fill: parent; appState: App.appState; "
                                                     "draft: App.createDraft; genStore: App.genStore; "
                                                     "industryStore: App.industryStore }")
                                       << QStringList { "promptPlaceholder" } << 1 << true;
        QTest::newRow("video console") << QByteArray("VideoView { anchors.fill: parent }")
                                       << QStringList { "videoPromptPlaceholder" } << 1 << true;
    }
    void fieldHintsStandOut()
    {
        QFETCH(QByteArray, item);
        QFETCH(QStringList, own);
        QFETCH(int, fields);
        QFETCH(bool, demo);
        QmlHarness harness(QStringLiteral("light"));
        QVERIFY2(loadDemoPage(harness, item, demo), qPrintable(harness.error()));
        QObject* preparer = nullptr;
        for (QObject* object : harness.root()->findChildren<QObject*>()) {
            if (object->metaObject()->indexOfMethod("prepare()") >= 0)
                preparer = object;
        }
        QList<FieldHint> hints;
        const bool shown = QTest::qWaitFor(
            [&] {
                if (preparer)
                    QMetaObject::invokeMethod(preparer, "prepare");
                hints.clear();
                collectHints(harness.window()->contentItem(), own, hints);
                return hints.size() >= fields;
            },
            SORVEX_TEST_WAIT_MS);
        QVERIFY2(shown, qPrintable(QStringLiteral("%1 hints shown").arg(hints.size())));
        QVERIFY(harness.frame());
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QStringList faint;
        for (const QString appearance : { QStringLiteral("light"), QStringLiteral("dark") }) {
            if (appearance != Brand::shared().appearance())
                QVERIFY(harness.switchAppearance());
            for (const FieldHint& hint : std::as_const(hints)) {
                const QColor color = hint.text->inherits("QQuickPlaceholderText")
                    ? hint.text->parentItem()->property("placeholderTextColor").value<QColor>()
                    : hint.text->property("color").value<QColor>();
                const double ratio = hintContrast(harness, hint.text, color);
                if (ratio < 4.5)
                    faint << QStringLiteral("%1, %2 (%3): %4:1")
                                 .arg(hint.name, appearance, color.name(QColor::HexArgb))
                                 .arg(ratio, 0, 'f', 2);
            }
            shots.take(harness.window(), appearance, QStringLiteral("hints-") + tag);
        }
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // The image detail's publish switch shows its toast over the sheet and
    // its dim layer, and a charge notice comes over both, undimmed.
    void overlaysShowOverTheImageDetail_data() { addAppearanceRows(); }
    void overlaysShowOverTheImageDetail()
    {
        QFETCH(QString, appearance);
        ToastCenter::shared().dismiss();
        QmlHarness harness(appearance);
        QVERIFY2(loadDemoPage(harness,
                     "Item { anchors.fill: parent; MyWorksContent { id: works; anchors.fill: parent } "
                     "ToastHost { objectName: \"toastHost\" } NRChargeNoticeHost { objectName: \"noticeHost\" } "
                     "Connections { target: works.controller.images; function onCountChanged() { "
                     "if (works.controller.images.count > 0) works.controller.openImage(0) } } }"),
            qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        QObject* sheet = harness.find(QStringLiteral("worksImageSheet"));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QTRY_VERIFY(WindowDriver::findVisible(window, "publishSwitch"));
        WindowDriver::click(window, WindowDriver::findVisible(window, "publishSwitch"));
        QObject* toastHost = harness.find(QStringLiteral("toastHost"));
        QTRY_VERIFY(toastHost && toastHost->property("up").toBool());
        QVERIFY(sheet->property("visible").toBool());
        ChargeNoticeCenter::shared().show(
            QStringLiteral("已加入成像槽"), QStringLiteral("本次消耗 10 积分"), QString(), false, 600);
        QObject* noticeHost = harness.find(QStringLiteral("noticeHost"));
        QTRY_VERIFY(noticeHost->property("up").toBool());
        QVERIFY(RoadShots::settle(window));
        shots.take(window, appearance, QStringLiteral("publish-toast-and-notice"));
        const QImage shot = window->grabWindow();
        const auto colorAt = [&](QPointF scenePoint) {
            return shot.pixelColor((scenePoint * (shot.width() / qreal(window->width()))).toPoint());
        };

        // The toast's card, left of its check mark, in its own lime.
        const QString text = toastHost->property("shownText").toString();
        QQuickItem* message = WindowDriver::findVisibleWhere(window->contentItem(),
            [&text](QQuickItem* i) { return i->inherits("QQuickText") && i->property("text") == text; });
        QVERIFY2(message, qPrintable(text));
        QQuickItem* card = message->parentItem()->parentItem();
        const QColor toast = colorAt(card->mapToScene(QPointF(8, card->height() / 2)));
        QVERIFY2(sameColor(toast, Brand::shared().lime()), qPrintable(toast.name()));

        // The notice's lime disc, beside its bolt, where the sheet lies.
        QQuickItem* bolt = WindowDriver::findVisibleWhere(window->contentItem(),
            [](QQuickItem* i) { return isOfType(i, "NRIconItem") && i->property("name") == "bolt.fill"; });
        QVERIFY(bolt);
        const QPointF onDisc = bolt->mapToScene(QPointF(bolt->width() / 2 - 12, bolt->height() / 2));
        const QRectF sheetBox(sheet->property("x").toReal(), sheet->property("y").toReal(),
            sheet->property("width").toReal(), sheet->property("height").toReal());
        QVERIFY(sheetBox.contains(onDisc));
        const QColor disc = colorAt(onDisc);
        QVERIFY2(sameColor(disc, Brand::shared().lime()), qPrintable(disc.name()));

        ToastCenter::shared().dismiss();
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // In the main window, with a sheet open, a toast and the charge notice
    // come below the menu bar, over the page and the sheet: the menu bar is
    // drawn as it was without them.
    void overlaysStayBelowTheMenuBar_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QString>("overlay"); // "toast", "error" or "notice"
        for (const char* appearance : { "light", "dark" }) {
            for (const char* overlay : { "toast", "error", "notice" })
                QTest::addRow("%s, %s", overlay, appearance) << appearance << overlay;
        }
    }
    void overlaysStayBelowTheMenuBar()
    {
        QFETCH(QString, appearance);
        QFETCH(QString, overlay);
        ToastCenter::shared().dismiss();
        QmlHarness harness(appearance);
        QObject* sheet = openSizeSheet(harness);
        QVERIFY2(sheet, qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        QQuickItem* menuBar = WindowDriver::findVisible(window, "menuBarSlot");
        QVERIFY(menuBar);
        const QRectF bar = sceneRect(menuBar);
        QVERIFY(bar.height() > 0);
        const QImage before = window->grabWindow();

        const QString text
            = overlay == QLatin1String("notice") ? QStringLiteral("本次消耗 10 积分") : QStringLiteral("已保存到相册");
        if (overlay == QLatin1String("notice"))
            ChargeNoticeCenter::shared().show(QStringLiteral("已加入成像槽"), text, QString(), false, 600);
        else
            ToastCenter::shared().show(text, overlay == QLatin1String("error"), 600);
        QQuickItem* message = nullptr;
        QTRY_VERIFY((message = visibleText(window->contentItem(), text)));
        QVERIFY(RoadShots::settle(window));
        const QImage after = window->grabWindow();
        shots.take(window, appearance, QStringLiteral("below-menu-bar-") + overlay);

        // The toast's message lies in a row on its card, the notice's in a column of that row.
        QQuickItem* card = message->parentItem()->parentItem();
        if (overlay == QLatin1String("notice"))
            card = card->parentItem();
        QVERIFY2(sceneRect(card).top() >= bar.bottom(),
            qPrintable(QStringLiteral("card at %1, menu bar to %2").arg(sceneRect(card).top()).arg(bar.bottom())));
        if (overlay == QLatin1String("notice")) {
            // A little above the middle of the page, as on a page without a sheet.
            const QRectF page = sceneRect(window->property("contentItem").value<QQuickItem*>());
            QVERIFY2(bar.bottom() <= page.top(), qPrintable(QString::number(page.top())));
            const QPointF offMiddle = sceneRect(card).center() - page.center();
            QVERIFY2(std::abs(offMiddle.x()) <= 1 && std::abs(offMiddle.y() + 96) <= 1,
                qPrintable(QStringLiteral("%1, %2 off the page's middle").arg(offMiddle.x()).arg(offMiddle.y())));
        }
        QVERIFY(sheet->property("visible").toBool());
        const QRectF menuBand(sceneRect(card).left(), bar.top(), sceneRect(card).width(), bar.height());
        // The card's soft shadow may shade the bar's lower edge a little.
        const QStringList changed = changedWithin(before, after, window, menuBand, 16);
        QVERIFY2(changed.isEmpty(),
            qPrintable(
                QString::number(changed.size()) + QStringLiteral(" points, e.g. ") + changed.mid(0, 5).join(u' ')));
        ToastCenter::shared().dismiss();
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // A charge notice over a sheet hides what lies under it: under its text
    // the same is drawn whether the size sheet is open beneath it or not.
    void chargeNoticeHidesTheSheet_data() { addAppearanceRows(); }
    void chargeNoticeHidesTheSheet()
    {
        QFETCH(QString, appearance);
        ToastCenter::shared().dismiss();
        QmlHarness harness(appearance);
        QObject* sheet = openSizeSheet(harness);
        QVERIFY2(sheet, qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        const QString headline = QStringLiteral("本次消耗 10 积分");
        ChargeNoticeCenter::shared().show(QStringLiteral("已加入成像槽"), headline, QString(), false, 600);
        QQuickItem* message = nullptr;
        QTRY_VERIFY((message = visibleText(window->contentItem(), headline)));
        QVERIFY(RoadShots::settle(window));
        const QImage overSheet = window->grabWindow();
        shots.take(window, appearance, QStringLiteral("notice-over-size-sheet"));
        // The notice's texts, clear of the card's rounded corners.
        const QRectF texts = sceneRect(message->parentItem()).adjusted(0, 0, -8, 0);
        const QRectF sheetBox(sheet->property("x").toReal(), sheet->property("y").toReal(),
            sheet->property("width").toReal(), sheet->property("height").toReal());
        QVERIFY(sheetBox.contains(texts));

        QMetaObject::invokeMethod(sheet, "close");
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QVERIFY(RoadShots::settle(window));
        const QImage overPage = window->grabWindow();
        const QStringList shown = changedWithin(overSheet, overPage, window, texts);
        QVERIFY2(shown.isEmpty(),
            qPrintable(QString::number(shown.size()) + QStringLiteral(" points, e.g. ") + shown.mid(0, 5).join(u' ')));
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // The error toast's mark, a white disc on the red card, shows its "!":
    // within the disc some point differs clearly from the disc's white.
    void errorToastShowsItsMark_data() { addAppearanceRows(); }
    void errorToastShowsItsMark()
    {
        QFETCH(QString, appearance);
        ToastCenter::shared().dismiss();
        QmlHarness harness(appearance);
        QVERIFY2(loadDemoPage(harness, "Item { anchors.fill: parent; ToastHost {} }"), qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        ToastCenter::shared().show(QStringLiteral("发布失败"), true, 600);
        QQuickItem* mark = nullptr;
        QTRY_VERIFY((mark = WindowDriver::findVisibleWhere(window->contentItem(), [](QQuickItem* i) {
            return isOfType(i, "NRIconItem") && i->property("name") == "exclamationmark.circle.fill";
        })));
        QVERIFY(RoadShots::settle(window));
        const QImage shot = window->grabWindow();
        shots.take(window, appearance, QStringLiteral("error-toast"));
        const qreal pixelRatio = shot.width() / qreal(window->width());
        // The disc (9.5 of the icon's 24 points in radius), short of its soft edge.
        const QRectF box = sceneRect(mark);
        const qreal radius = box.width() * 9.5 / 24 - 1.5;
        const QColor disc = shot.pixelColor(((box.center() + QPointF(0, -radius + 0.5)) * pixelRatio).toPoint());
        QVERIFY2(colorDistance(disc, Qt::white) <= 24, qPrintable(disc.name()));
        int farthest = 0;
        for (qreal y = -radius; y <= radius; y += 0.5 / pixelRatio) {
            for (qreal x = -radius; x <= radius; x += 0.5 / pixelRatio) {
                if (x * x + y * y <= radius * radius)
                    farthest = std::max(farthest,
                        colorDistance(shot.pixelColor(((box.center() + QPointF(x, y)) * pixelRatio).toPoint()), disc));
            }
        }
        QVERIFY2(farthest >= 96, qPrintable(QString::number(farthest)));
        ToastCenter::shared().dismiss();
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // A hovered bare row's shadow lies under its icon and text: no light band
    // around a glyph, where the shadow would be left out while the points
    // beside it are shadowed. (Shadows are drawn only with shaders; on the
    // dark ground such a band would not show.)
    void bareRowShadowHasNoHalo_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("messages") << QStringLiteral("消息中心");
        QTest::newRow("boards") << QStringLiteral("我的画板");
    }
    void bareRowShadowHasNoHalo()
    {
        QFETCH(QString, title);
        const QString appearance = QStringLiteral("light");
        QmlHarness harness(appearance);
        QVERIFY2(loadDemoPage(harness, "ProfileView { anchors.fill: parent }"), qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
            QSKIP("the hover shadow is drawn only with shaders (SORVEX_TEST_QPA=xcb under xvfb-run)");
        QQuickItem* text = nullptr;
        QTRY_VERIFY((text = visibleText(window->contentItem(), title)));
        QQuickItem* lift = text;
        while (lift && !isOfType(lift, "NRHoverLift"))
            lift = lift->parentItem();
        QVERIFY(lift);
        WindowDriver::scrollIntoView(lift);
        QTest::mouseMove(window, sceneRect(lift).center().toPoint());
        QTRY_VERIFY(lift->property("hovering").toBool());
        QVERIFY(RoadShots::settle(window));
        const QImage shadowed = window->grabWindow();
        shots.take(window, appearance, QStringLiteral("bare-row-hover"));
        QQuickItem* shadow = WindowDriver::findVisible(lift, QStringLiteral("liftShadow"));
        QVERIFY(shadow);
        shadow->setVisible(false);
        QVERIFY(harness.frame());
        const QImage bare = window->grabWindow();
        shadow->setVisible(true);

        // Over the row's title: how much the shadow darkens each point, and
        // the points of nearly the ground's colour (a glyph's faint edge, or
        // none) where it darkens nothing though it darkens a point beside.
        const qreal pixelRatio = bare.width() / qreal(window->width());
        const QRect region = QRectF(sceneRect(text).adjusted(-4, -4, 4, 4).topLeft() * pixelRatio,
            sceneRect(text).adjusted(-4, -4, 4, 4).size() * pixelRatio)
                                 .toRect()
                                 .intersected(bare.rect());
        const auto lightness = [](const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); };
        const auto darkening = [&](int x, int y) { return lightness(bare, x, y) - lightness(shadowed, x, y); };
        int mostDarkened = 0;
        QStringList halo;
        for (int y = region.top() + 2; y <= region.bottom() - 2; ++y) {
            for (int x = region.left() + 2; x <= region.right() - 2; ++x) {
                mostDarkened = std::max(mostDarkened, darkening(x, y));
                if (darkening(x, y) > 1)
                    continue;
                int ground = 0;
                int beside = 0;
                for (int dy = -2; dy <= 2; ++dy) {
                    for (int dx = -2; dx <= 2; ++dx) {
                        ground = std::max(ground, lightness(bare, x + dx, y + dy));
                        beside = std::max(beside, darkening(x + dx, y + dy));
                    }
                }
                if (lightness(bare, x, y) >= ground - 24 && beside >= 6)
                    halo << QStringLiteral("(%1, %2)").arg(x).arg(y);
            }
        }
        QVERIFY2(mostDarkened >= 6, "no shadow drawn");
        QVERIFY2(halo.isEmpty(),
            qPrintable(QString::number(halo.size()) + QStringLiteral(" points, e.g. ") + halo.mid(0, 5).join(u' ')));
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // The hover lift's shadow is cast by what the item draws, a bare row's
    // icon and text or a card's rounded surface: around the item, past the
    // shadow's reach, nothing changes when the pointer comes over it.
    void hoverLiftShadowKeepsToTheShape_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("target"); // "text:…", "name:…" or "type:…", something inside the lifted item
        QTest::addColumn<bool>("bare"); // a row without a surface of its own
        struct Row {
            const char* name;
            QByteArray item;
            QString target;
            bool bare;
        };
        const Row rows[] = {
            { "account hub, messages", "ProfileView { anchors.fill: parent }", QStringLiteral("text:消息中心"), true },
            { "account hub, boards", "ProfileView { anchors.fill: parent }", QStringLiteral("text:我的画板"), true },
            { "drama project card", "DramaHomeView { anchors.fill: parent }", QStringLiteral("type:DramaProjectCard"),
                false },
            { "fold card", "FoldHomeView { anchors.fill: parent }", QStringLiteral("name:foldProjectCard"), false },
        };
        for (const char* appearance : { "light", "dark" }) {
            for (const Row& row : rows)
                QTest::addRow("%s, %s", row.name, appearance) << appearance << row.item << row.target << row.bare;
        }
    }
    void hoverLiftShadowKeepsToTheShape()
    {
        QFETCH(QString, appearance);
        QFETCH(QByteArray, item);
        QFETCH(QString, target);
        QFETCH(bool, bare);
        QmlHarness harness(appearance);
        QVERIFY2(loadDemoPage(harness, item), qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        const QString kind = target.section(u':', 0, 0);
        const QString value = target.section(u':', 1);
        const auto matches = [&](QQuickItem* i) {
            if (kind == QLatin1String("text"))
                return i->inherits("QQuickText") && i->property("text").toString() == value;
            if (kind == QLatin1String("name"))
                return i->objectName() == value;
            return isOfType(i, value.toLatin1().constData());
        };
        QQuickItem* inside = nullptr;
        QTRY_VERIFY((inside = WindowDriver::findVisibleWhere(window->contentItem(), matches)));
        QQuickItem* lift = inside;
        while (lift && !isOfType(lift, "NRHoverLift"))
            lift = lift->parentItem();
        QVERIFY(lift);
        WindowDriver::scrollIntoView(lift);
        QTest::mouseMove(window, QPoint(window->width() - 2, window->height() - 2));
        QVERIFY(RoadShots::settle(window));
        const QImage before = window->grabWindow();

        const QRectF box = sceneRect(lift);
        QTest::mouseMove(window, box.center().toPoint());
        QTRY_VERIFY(lift->property("hovering").toBool());
        QVERIFY(RoadShots::settle(window));
        const QImage after = window->grabWindow();
        shots.take(window, appearance,
            QStringLiteral("hover-") + QString::fromLatin1(QTest::currentDataTag()).section(u',', 0, 0));
        // A bare row casts only its content's faint shadow, inside its box; a
        // card's reaches about 15 points down and 10 around.
        const QStringList changed = bare ? changedAround(before, after, window, box, 1, 12, true)
                                         : changedAround(before, after, window, box, 18, 30, false);
        QVERIFY2(changed.isEmpty(),
            qPrintable(
                QString::number(changed.size()) + QStringLiteral(" points, e.g. ") + changed.mid(0, 5).join(u' ')));
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

SORVEX_TEST_MAIN(PageLayoutTest)
#include "tst_pagelayout.moc"
