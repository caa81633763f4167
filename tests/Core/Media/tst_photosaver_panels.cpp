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

/// An engine that finds the program's module (the question before a replace is one of its dialogs).
void findModule(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
}

/// The visible item whose text is `text`.
QQuickItem* findText(QQuickWindow& window, const QString& text)
{
    return WindowDriver::findVisibleWhere(
        window.contentItem(), [&text](QQuickItem* item) { return item->property("text").toString() == text; });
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
    QQuickItem* accept = WindowDriver::findVisibleWhere(window.contentItem(), [](QQuickItem* item) {
        return item->inherits("QQuickAbstractButton") && item->property("text").toString() == QStringLiteral("保存");
    });
    QVERIFY(accept);
    WindowDriver::click(&window, accept);
}

/// The production panels installed as everyone's, with a window to show them
/// in and a home of their own without a downloads folder (the panels start
/// in the home), all put back at the end.
struct SharedPanels {
    QQmlEngine engine;
    QQuickWindow window;
    QmlFilePanels panels { &engine };
    QTemporaryDir home;
    QByteArray previousHome = qgetenv("HOME");

    SharedPanels()
    {
        findModule(engine);
        window.resize(900, 700);
        window.show();
        FilePanels::setShared(&panels);
        qputenv("HOME", QFile::encodeName(home.path()));
    }
    SharedPanels(const SharedPanels&) = delete;
    SharedPanels& operator=(const SharedPanels&) = delete;
    ~SharedPanels()
    {
        FilePanels::setShared(nullptr);
        qputenv("HOME", previousHome);
    }
};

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
        QTest::addColumn<QString>("nameFilter"); // the filter chosen in a save panel
        QTest::newRow("a file picked") << QUrl::fromLocalFile("/f/a b.mp4") << "/f/a b.mp4"
                                       << "";
        QTest::newRow("a name typed: a path without a scheme") << QUrl("/f/mine.mp4") << "/f/mine.mp4"
                                                               << "";
        QTest::newRow("typed, with # and ?") << QUrl("/f/a#1?.mp4") << "/f/a#1?.mp4"
                                             << "";
        QTest::newRow("typed, with spaces and Chinese") << QUrl("/f/我的 视频.mp4") << "/f/我的 视频.mp4"
                                                        << "";
        QTest::newRow("typed, with a percent sign") << QUrl("/f/100%.mp4") << "/f/100%.mp4"
                                                    << "";
        QTest::newRow("typed, relative") << QUrl("mine.mp4") << "/start/mine.mp4"
                                         << "";
        QTest::newRow("a web address") << QUrl("https://cdn.example/a.mp4") << ""
                                       << "";
        QTest::newRow("a host without a scheme") << QUrl("//server/a.mp4") << ""
                                                 << "";
        QTest::newRow("nothing") << QUrl() << ""
                                 << "";
        const QString video = QStringLiteral("MPEG-4 视频 (*.mp4)");
        QTest::newRow("typed without an extension: the filter's")
            << QUrl("typed-noext") << "/start/typed-noext.mp4" << video;
        QTest::newRow("typed with the filter's extension") << QUrl("/f/mine.mp4") << "/f/mine.mp4" << video;
        QTest::newRow("typed with another extension: kept") << QUrl("/f/mine.mov") << "/f/mine.mov" << video;
        QTest::newRow("typed with a dot inside") << QUrl("/f/v1.2") << "/f/v1.2" << video;
        QTest::newRow("a filter of two: the first") << QUrl("/f/photo") << "/f/photo.jpg"
                                                    << "JPEG 图片 (*.jpg *.jpeg)";
        QTest::newRow("text") << QUrl("/f/消息") << "/f/消息.txt"
                              << "文本 (*.txt)";
        QTest::newRow("a filter of any file: none") << QUrl("/f/any") << "/f/any"
                                                    << "所有文件 (*)";
        QTest::newRow("no filter: none") << QUrl("/f/any") << "/f/any"
                                         << "";
        QTest::newRow("a web address with a filter") << QUrl("https://cdn.example/a") << "" << video;
    }
    void localPaths()
    {
        QFETCH(QUrl, answer);
        QFETCH(QString, nameFilter);
        QTEST(FilePanels::localPath(answer, QStringLiteral("/start"), nameFilter), "expected");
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
        QTest::newRow("a name typed without an extension") << "type:mine"
                                                           << ""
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
            if (answer.startsWith(QLatin1String("type"))) {
                const QString name
                    = answer.startsWith(QLatin1String("type:")) ? answer.mid(5) : QStringLiteral("mine.jpg");
                QMetaObject::invokeMethod(
                    this, [&window, name] { typeAndAccept(window, name); }, Qt::QueuedConnection);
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
        SharedPanels shared;
        if (!folderListModelInstalled(shared.engine))
            QSKIP("Qt.labs.folderlistmodel is not installed (qml6-module-qt-labs-folderlistmodel)");
        QQuickWindow& window = shared.window;
        connect(&shared.panels, &QmlFilePanels::dialogOpened, this, [&](QObject*) {
            QMetaObject::invokeMethod(
                this, [&window] { typeAndAccept(window, QStringLiteral("mine.jpg")); }, Qt::QueuedConnection);
        });
        const QByteArray jpeg = ImageFixtures::encode(ImageFixtures::halves(8, 8), "jpeg");
        awaitTask(PhotoSaver::save(jpeg));
        QCOMPARE(fileBytes(shared.home.filePath(QStringLiteral("mine.jpg"))), jpeg);
    }

    // A save onto a file that is there asks first, in the window, once: a
    // cancel keeps the file as it was, a replace replaces it whole.
    void replaceQuestion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("existing"); // "exists.mp4" is there before the save
        QTest::addColumn<QString>("answer"); // to the question: "" none asked, "cancel", "replace"
        QTest::newRow("a new name: no question") << "exists.mp4" << false << "";
        QTest::newRow("an existing name, cancelled") << "exists.mp4" << true << "cancel";
        QTest::newRow("an existing name, replaced") << "exists.mp4" << true << "replace";
        QTest::newRow("typed without its extension, replaced") << "exists" << true << "replace";
        QTest::newRow("typed without its extension, cancelled") << "exists" << true << "cancel";
    }
    void replaceQuestion()
    {
        QFETCH(QString, typed);
        QFETCH(bool, existing);
        QFETCH(QString, answer);
        SharedPanels shared;
        if (!folderListModelInstalled(shared.engine))
            QSKIP("Qt.labs.folderlistmodel is not installed (qml6-module-qt-labs-folderlistmodel)");
        QQuickWindow& window = shared.window;
        QmlFilePanels& panels = shared.panels;
        const QTemporaryDir& dir = shared.home;
        const QString target = dir.filePath(QStringLiteral("exists.mp4"));
        if (existing)
            putFile(target, "the old file");
        const QString source = dir.filePath(QStringLiteral("source.mp4"));
        putFile(source, "the new video");

        const QString question = QStringLiteral("「exists.mp4」已存在。要替换它吗？");
        connect(&panels, &QmlFilePanels::dialogOpened, this, [&](QObject*) {
            QMetaObject::invokeMethod(
                this, [&window, typed] { typeAndAccept(window, typed); }, Qt::QueuedConnection);
        });
        std::optional<PhotoSaver::SaveError> failure;
        bool done = false;
        auto save = [&]() -> QCoro::Task<> {
            try {
                QCoro::Task<> export_ = PhotoSaver::saveVideo(QUrl::fromLocalFile(source));
                co_await std::move(export_);
            } catch (const PhotoSaver::SaveError& error) {
                failure = error;
            }
            done = true;
        };
        QCoro::Task<> saving = save();
        if (!answer.isEmpty()) {
            // Nothing is written while the question waits.
            QTRY_VERIFY(findText(window, question));
            QCOMPARE(fileBytes(target), QByteArray("the old file"));
            QVERIFY(!done);
            QVERIFY(findText(window, QStringLiteral("替换")));
            WindowDriver::clickVisible(&window, answer == QLatin1String("replace") ? "confirmButton" : "cancelButton");
        }
        QTRY_VERIFY(done);
        QVERIFY(!findText(window, question));
        if (answer == QLatin1String("cancel")) {
            QVERIFY(failure);
            QCOMPARE(failure->kind(), PhotoSaver::SaveError::Kind::Cancelled);
            QCOMPARE(fileBytes(target), QByteArray("the old file"));
        } else {
            QVERIFY2(!failure, failure ? qPrintable(failure->description()) : "");
            QCOMPARE(fileBytes(target), QByteArray("the new video"));
        }
        // Only the source and the target: no half file, none under the typed name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList { QStringLiteral("exists.mp4"), QStringLiteral("source.mp4") }));
    }

    // While a panel is open, the window behind it takes no click and no
    // shortcut: a click beside the panel neither closes it nor reaches the
    // page. The panel ends by its own buttons or Esc.
    void anOpenPanelHoldsTheWindow_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::newRow("a save panel") << true;
        QTest::newRow("an open panel") << false;
    }
    void anOpenPanelHoldsTheWindow()
    {
        QFETCH(bool, saving);
        QQmlEngine engine;
        findModule(engine);
        if (!folderListModelInstalled(engine))
            QSKIP("Qt.labs.folderlistmodel is not installed (qml6-module-qt-labs-folderlistmodel)");
        QQmlComponent component(&engine);
        // The window's own command (as the menu's are) and a page's shortcut.
        component.setData(
            "import QtQuick\n"
            "import QtQuick.Controls\n"
            "Window {\n"
            "    id: root\n"
            "    width: 900; height: 700; visible: true\n"
            "    property int clicks: 0\n"
            "    property int shortcuts: 0\n"
            "    readonly property Action goHome: Action { shortcut: \"Ctrl+1\"; onTriggered: root.shortcuts++ }\n"
            "    MouseArea { objectName: \"behind\"; width: 40; height: 40; onClicked: root.clicks++ }\n"
            "    Item { Shortcut { sequence: \"Ctrl+R\"; onActivated: root.shortcuts++ } }\n"
            "}\n",
            QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, SORVEX_TEST_WAIT_MS));
        QQuickItem* behind = WindowDriver::findVisible(window, "behind");
        // Without a panel the page takes both.
        WindowDriver::click(window, behind);
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(root->property("clicks").toInt(), 1);
        QCOMPARE(root->property("shortcuts").toInt(), 2);

        QmlFilePanels panels(&engine);
        QTemporaryDir dir;
        bool done = false;
        std::optional<QString> saved;
        QStringList opened { QStringLiteral("not answered") };
        const QStringList filters { QStringLiteral("MPEG-4 视频 (*.mp4)") };
        auto ask = [&]() -> QCoro::Task<> {
            // Named tasks: g++ 12 may destroy the arguments of a call inside co_await twice.
            if (saving) {
                QCoro::Task<std::optional<QString>> panel
                    = panels.saveFile(QStringLiteral("保存"), QStringLiteral("a.mp4"), filters, dir.path());
                saved = co_await std::move(panel);
            } else {
                QCoro::Task<QStringList> panel = panels.openFiles(QStringLiteral("打开"), filters, false, dir.path());
                opened = co_await std::move(panel);
            }
            done = true;
        };
        QCoro::Task<> asking = ask();
        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = WindowDriver::findVisible(window, "fileNameTextField")) || !saving);
        QTRY_VERIFY(WindowDriver::findVisibleWhere(window->contentItem(),
            [](QQuickItem* item) { return item->inherits("QQuickPopupItem") && item->isVisible(); }));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, behind->mapToScene(QPointF(20, 20)).toPoint());
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(root->property("clicks").toInt(), 1);
        QCOMPARE(root->property("shortcuts").toInt(), 2);
        QVERIFY(!done);
        // Esc ends it as a cancel.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(done);
        if (saving)
            QVERIFY(!saved);
        else
            QVERIFY(opened.isEmpty());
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
