/*
 * Runs each kind of media through the share object with one URL and looks at the effects: the
 * button title, the clipboard text and the toast. The clipboard and the toast centre are shared by
 * the whole process, so both are put into a known state before each row.
 */
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Media/MediaShare.h"

#include <QClipboard>
#include <QGuiApplication>

// The share action's logic: what may be copied as a link, and what is said.
class MediaShareTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        ToastCenter::shared().dismiss();
        // This marker text shows a refused copy: if it is still there afterwards, the clipboard
        // was not touched.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    void copyLink_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("copied"); // clipboard afterwards
        QTest::addColumn<QString>("toast"); // empty: none
        const int image = int(MediaShare::Kind::Image);
        const int video = int(MediaShare::Kind::Video);
        const int document = int(MediaShare::Kind::Document);
        QTest::newRow("picture") << QUrl("https://cdn.example/a.png?sig=1") << image << "复制图片链接"
                                 << "https://cdn.example/a.png?sig=1"
                                 << "图片链接已复制";
        // The escaped space must reach the clipboard as %20, not decoded, or the link would break
        // where it is pasted.
        QTest::newRow("video") << QUrl("http://svc.example/media/v%20b.mp4") << video << "复制视频链接"
                               << "http://svc.example/media/v%20b.mp4"
                               << "视频链接已复制";
        QTest::newRow("document") << QUrl("https://svc.example/f.pdf") << document << "复制链接"
                                  << "https://svc.example/f.pdf"
                                  << "链接已复制";
        // Nothing that is no web address leaves as a link.
        QTest::newRow("local file") << QUrl("file:///tmp/f.pdf") << document << "复制链接"
                                    << "before"
                                    << "";
        QTest::newRow("no address") << QUrl() << image << "复制图片链接"
                                    << "before"
                                    << "";
    }
    void copyLink()
    {
        QFETCH(QUrl, url);
        QFETCH(int, kind);
        QFETCH(QString, copied);
        QFETCH(QString, toast);
        MediaShare share;
        share.setUrl(url);
        share.setKind(MediaShare::Kind(kind));
        QTEST(share.copyLinkTitle(), "title");
        // The toast column serves twice: a row without a toast is also one whose link may not be
        // copied.
        QCOMPARE(share.canCopyLink(), !toast.isEmpty());
        share.copyLink();
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        QCOMPARE(ToastCenter::shared().text(), toast);
        // A refused copy is silent, so it raises no error toast either.
        QVERIFY(!ToastCenter::shared().isError());
    }
};

SORVEX_TEST_MAIN(MediaShareTest)
#include "tst_mediashare.moc"
