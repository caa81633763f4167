#include "Await.h"
#include "TestMain.h"

#include "Core/Platform/FilePanels.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

// The production panels: a QtQuick.Dialogs FileDialog made in the engine when
// asked, answered here as a user would.
class QmlFilePanelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("rejected") << false;
    }

    void answers()
    {
        QFETCH(bool, accept);
        QQmlEngine engine;
        {
            // Qt's own dialog (used where the platform has none) is built on this module.
            QQmlComponent probe(&engine);
            probe.setData("import Qt.labs.folderlistmodel\nimport QtQml\nQtObject {}\n", QUrl());
            if (probe.isError())
                QSKIP("Qt.labs.folderlistmodel is not installed (qml6-module-qt-labs-folderlistmodel)");
        }
        QQuickWindow window;
        window.show();
        QmlFilePanels panels(&engine);
        QTemporaryDir dir;
        QString shownTitle;
        connect(&panels, &QmlFilePanels::dialogOpened, this, [&](QObject* dialog) {
            shownTitle = dialog->property("title").toString();
            QMetaObject::invokeMethod(dialog, accept ? "accept" : "reject", Qt::QueuedConnection);
        });
        const auto chosen = awaitTask(panels.saveFile(QStringLiteral("保存生成的图片"), QStringLiteral("norrik-1.jpg"),
            { QStringLiteral("JPEG 图片 (*.jpg)") }, dir.path()));
        QCOMPARE(shownTitle, QStringLiteral("保存生成的图片"));
        if (accept)
            QCOMPARE(chosen, std::optional<QString>(QDir(dir.path()).filePath(QStringLiteral("norrik-1.jpg"))));
        else
            QVERIFY(!chosen);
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
