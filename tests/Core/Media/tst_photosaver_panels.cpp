#include "Await.h"
#include "ImageFixtures.h"
#include "TestFiles.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Media/PhotoSaver.h"
#include "Core/Platform/FilePanels.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <functional>

namespace {

bool folderListModelInstalled(QQmlEngine& engine)
{
    // Qt's own dialog (used where the platform has none) is built on this module.
    QQmlComponent probe(&engine);
    probe.setData("import Qt.labs.folderlistmodel\nimport QtQml\nQtObject {}\n", QUrl());
    return !probe.isError();
}

/// Types `name` into the open dialog's file name field and presses its
/// accept button, as a user would.
void typeAndAccept(QQuickWindow& window, const QString& name)
{
    QQuickItem* field = nullptr;
    QTRY_VERIFY((field = WindowDriver::findVisible(&window, "fileNameTextField")));
    field->forceActiveFocus();
    QMetaObject::invokeMethod(field, "selectAll");
    for (const QChar c : name)
        QTest::keyClick(&window, c.toLatin1());
    QCOMPARE(field->property("text").toString(), name);
    // Qt 6.4 labels the save panel's accept button "Open".
    QQuickItem* accept = WindowDriver::findVisibleWhere(window.contentItem(), [](QQuickItem* item) {
        const QString text = item->property("text").toString();
        return item->inherits("QQuickAbstractButton")
            && (text == QLatin1String("Open") || text == QLatin1String("Save"));
    });
    QVERIFY(accept);
    WindowDriver::click(&window, accept);
}

} // namespace

// The production panels: a QtQuick.Dialogs FileDialog made in the engine when
// asked, answered here as a user would.
class QmlFilePanelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { ToastCenter::shared().dismiss(); }

    // What a dialog answers, as a local file.
    void localPaths_data()
    {
        QTest::addColumn<QUrl>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a file picked") << QUrl::fromLocalFile("/f/a b.mp4") << "/f/a b.mp4";
        QTest::newRow("a name typed: a path without a scheme") << QUrl("/f/mine.mp4") << "/f/mine.mp4";
        QTest::newRow("typed, with # and ?") << QUrl("/f/a#1?.mp4") << "/f/a#1?.mp4";
        QTest::newRow("typed, with spaces and Chinese") << QUrl("/f/我的 视频.mp4") << "/f/我的 视频.mp4";
        QTest::newRow("typed, with a percent sign") << QUrl("/f/100%.mp4") << "/f/100%.mp4";
        QTest::newRow("typed, relative") << QUrl("mine.mp4") << "/start/mine.mp4";
        QTest::newRow("a web address") << QUrl("https://cdn.example/a.mp4") << "";
        QTest::newRow("a host without a scheme") << QUrl("//server/a.mp4") << "";
        QTest::newRow("nothing") << QUrl() << "";
    }
    void localPaths()
    {
        QFETCH(QUrl, answer);
        QTEST(FilePanels::localPath(answer, QStringLiteral("/start")), "expected");
    }

    // The save panel through the real dialog: the name suggested, one typed,
    // a start folder that does not exist, an answer that names no file.
    void saveAnswers_data()
    {
        QTest::addColumn<QString>("answer"); // accept, reject, type, web
        QTest::addColumn<QString>("startBelow"); // the start folder, below the test's folder
        QTest::addColumn<QString>("expected"); // below the test's folder; "-" none
        QTest::addColumn<QString>("toast");
        QTest::newRow("the suggested name") << "accept"
                                            << ""
                                            << "norrik-1.jpg"
                                            << "";
        QTest::newRow("closed") << "reject"
                                << ""
                                << "-"
                                << "";
        QTest::newRow("a name typed") << "type"
                                      << ""
                                      << "mine.jpg"
                                      << "";
        QTest::newRow("a missing start folder") << "accept"
                                                << "missing/Downloads"
                                                << "norrik-1.jpg"
                                                << "";
        QTest::newRow("a name typed in a missing start folder") << "type"
                                                                << "missing/Downloads"
                                                                << "mine.jpg"
                                                                << "";
        QTest::newRow("a web address") << "web"
                                       << ""
                                       << "-"
                                       << "无法保存到所选位置：https://cdn.example/a.jpg";
    }
    void saveAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, startBelow);
        QFETCH(QString, expected);
        QQmlEngine engine;
        if (!folderListModelInstalled(engine))
            QSKIP("Qt.labs.folderlistmodel is not installed (qml6-module-qt-labs-folderlistmodel)");
        QQuickWindow window;
        window.resize(900, 700);
        window.show();
        QmlFilePanels panels(&engine);
        QTemporaryDir dir;
        const QString start = startBelow.isEmpty() ? dir.path() : dir.filePath(startBelow);
        QString shownTitle;
        QUrl shownFolder;
        connect(&panels, &QmlFilePanels::dialogOpened, this, [&](QObject* dialog) {
            shownTitle = dialog->property("title").toString();
            shownFolder = dialog->property("currentFolder").toUrl();
            if (answer == QLatin1String("type")) {
                QMetaObject::invokeMethod(
                    this, [&window] { typeAndAccept(window, QStringLiteral("mine.jpg")); }, Qt::QueuedConnection);
                return;
            }
            if (answer == QLatin1String("web")) {
                // No dialog of this machine answers so; one of another platform might.
                dialog->setProperty("selectedFile", QUrl(QStringLiteral("https://cdn.example/a.jpg")));
                QMetaObject::invokeMethod(dialog, "accepted", Qt::QueuedConnection);
                return;
            }
            QMetaObject::invokeMethod(
                dialog, answer == QLatin1String("reject") ? "reject" : "accept", Qt::QueuedConnection);
        });
        const auto chosen = awaitTask(panels.saveFile(QStringLiteral("保存生成的图片"), QStringLiteral("norrik-1.jpg"),
            { QStringLiteral("JPEG 图片 (*.jpg)") }, start));
        QCOMPARE(shownTitle, QStringLiteral("保存生成的图片"));
        // The panel lists a folder that exists, the nearest to the one asked.
        QCOMPARE(shownFolder, QUrl::fromLocalFile(dir.path()));
        if (expected == QLatin1String("-"))
            QVERIFY(!chosen);
        else
            QCOMPARE(chosen, std::optional<QString>(QDir(dir.path()).filePath(expected)));
        QTEST(ToastCenter::shared().active() ? ToastCenter::shared().text() : QString(), "toast");
    }

    // A whole save with a name typed in the panel writes the file there.
    void saveWithATypedName()
    {
        QQmlEngine engine;
        if (!folderListModelInstalled(engine))
            QSKIP("Qt.labs.folderlistmodel is not installed (qml6-module-qt-labs-folderlistmodel)");
        QQuickWindow window;
        window.resize(900, 700);
        window.show();
        QmlFilePanels panels(&engine);
        FilePanels::setShared(&panels);
        const auto restore = qScopeGuard([] { FilePanels::setShared(nullptr); });
        // A home without a downloads folder: the panel starts in the home.
        QTemporaryDir dir;
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(dir.path()));
        const auto restoreHome = qScopeGuard([&home] { qputenv("HOME", home); });
        connect(&panels, &QmlFilePanels::dialogOpened, this, [&](QObject*) {
            QMetaObject::invokeMethod(
                this, [&window] { typeAndAccept(window, QStringLiteral("mine.jpg")); }, Qt::QueuedConnection);
        });
        const QByteArray jpeg = ImageFixtures::encode(ImageFixtures::halves(8, 8), "jpeg");
        awaitTask(PhotoSaver::save(jpeg));
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("mine.jpg"))), jpeg);
    }

    void withoutAnEngineEveryPanelIsCancelled()
    {
        QmlFilePanels panels;
        QVERIFY(!awaitTask(panels.saveFile(QStringLiteral("t"), QStringLiteral("n"), {})));
        QVERIFY(awaitTask(panels.openFiles(QStringLiteral("t"), {}, true)).isEmpty());
    }
};

SORVEX_TEST_MAIN(QmlFilePanelsTest)
#include "tst_photosaver_panels.moc"
