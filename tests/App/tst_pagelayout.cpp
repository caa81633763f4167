#include "QmlHarness.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/Brand/ModelBranding.h"
#include "Core/State/VideoDraft.h"

#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {

/// A page of the demo application, loaded and drawn.
bool loadDemoPage(QmlHarness& harness, const QByteArray& item)
{
    SorvexApplication::Options options;
    options.demoMode = true;
    harness.makeApp(options).windowContentShown();
    return harness.loadPage(item) && harness.frame();
}

/// The one visible text of `item`'s tree that reads `text`, or null.
QQuickItem* visibleText(QQuickItem* item, const QString& text)
{
    return WindowDriver::findVisibleWhere(
        item, [&text](QQuickItem* i) { return i->inherits("QQuickText") && i->property("text").toString() == text; });
}

} // namespace

// Layout rules of pages that only a laid-out window shows: what a control
// must display, where a page opens, what stays on one line.
class PageLayoutTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;

private Q_SLOTS:
    void init() { fixture.begin(); }
    void cleanup() { fixture.end(); }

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

    // The drama board opens at its top: the header card (status, counts,
    // synopsis) in full under the title bar, though it grows as it fills.
    void dramaBoardOpensAtItsTop()
    {
        QmlHarness harness(QStringLiteral("light"));
        // Pushed over the project list, as a tap on a project card does.
        QVERIFY2(loadDemoPage(harness,
                     "StackView { id: s; objectName: \"boardStack\"; anchors.fill: parent; initialItem: Item {} "
                     "function openBoard() { s.push(board, { projectID: \"demo-drama-1\" }) } "
                     "Component { id: board; DramaProjectDetailView {} } }"),
            qPrintable(harness.error()));
        QObject* stack = harness.find(QStringLiteral("boardStack"));
        QVERIFY(stack);
        QVERIFY(QMetaObject::invokeMethod(stack, "openBoard"));
        QQuickItem* grid = nullptr;
        QTRY_VERIFY((grid = WindowDriver::findVisible(harness.rootItem(), QStringLiteral("dramaShotGrid"))));
        QTRY_VERIFY(grid->property("count").toInt() > 0);
        QVERIFY(harness.frame());
        auto* header = grid->property("headerItem").value<QQuickItem*>();
        QVERIFY(header);
        QTRY_VERIFY(header->height() > 100);
        QVERIFY(harness.frame());
        const qreal headerTop = header->mapToItem(grid, QPointF(0, 0)).y();
        QCOMPARE(headerTop, 0.0);
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

SORVEX_TEST_MAIN(PageLayoutTest)
#include "tst_pagelayout.moc"
