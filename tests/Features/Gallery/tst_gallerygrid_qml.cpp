#include "QmlHarness.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/State/GalleryStore.h"

#include <QQmlExtensionPlugin>
#include <QQuickItem>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

// The latest feed's grid with a very long list: only the rows in view are made.
class GalleryGridQmlTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;

private Q_SLOTS:
    void init() { fixture.begin(); }
    void cleanup() { fixture.end(); }

    void longListMakesOnlyRowsInView()
    {
        QmlHarness harness(QStringLiteral("light"));
        SorvexApplication& app = harness.makeApp();
        GalleryStore* store = app.galleryStore();
        QList<GalleryWork> works;
        for (int i = 0; i < 10000; ++i) {
            GalleryWork w;
            w.id = QStringLiteral("w%1").arg(i);
            w.prompt = QStringLiteral("p%1").arg(i);
            w.size = i % 2 ? QStringLiteral("1024x1536") : QStringLiteral("1344x768");
            works.append(w);
        }
        store->worksModel()->append(works);
        QVERIFY2(harness.loadPage("Item { anchors.fill: parent; "
                                  "GalleryPageController { id: c; store: App.galleryStore; appState: App.appState } "
                                  "GalleryFeed { objectName: \"feed\"; anchors.fill: parent; page: c; "
                                  "store: App.galleryStore; works: App.galleryStore.works; latest: true } }"),
            qPrintable(harness.error()));
        QVERIFY(harness.frame());
        auto* feed = harness.find<QQuickItem>(QStringLiteral("feed"));
        QVERIFY(feed);
        const int columns = feed->property("model").value<QObject*>()->property("columns").toInt();
        QVERIFY(columns >= 1);
        const qsizetype cells = harness.objectsOfType(QStringLiteral("GalleryCell")).size();
        QVERIFY2(cells > 0 && cells <= columns * 6, qPrintable(QString::number(cells)));
        // Scrolled to the end, the last rows are made and the early ones are gone.
        QMetaObject::invokeMethod(feed, "positionViewAtEnd");
        QVERIFY(harness.frame());
        const qsizetype afterScroll = harness.objectsOfType(QStringLiteral("GalleryCell")).size();
        QVERIFY2(afterScroll > 0 && afterScroll <= columns * 6, qPrintable(QString::number(afterScroll)));
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

SORVEX_TEST_MAIN(GalleryGridQmlTest)
#include "tst_gallerygrid_qml.moc"
