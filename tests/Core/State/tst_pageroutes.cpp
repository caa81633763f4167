#include "TestMain.h"

#include "Core/State/PageRoutes.h"

#include <QFile>
#include <QQmlExtensionPlugin>
#include <QSet>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

// Pages open one another by name through the routing table; a page whose file
// moved without its route would open nothing, silently.
class PageRoutesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyPageNamesOneFileOfTheModule()
    {
        QSet<QUrl> seen;
        for (PageRoutes::Page page : PageRoutes::allPages()) {
            const QUrl url = PageRoutes::url(page);
            const QString name = QString::fromLatin1(QMetaEnum::fromType<PageRoutes::Page>().valueToKey(page));
            QVERIFY2(url.scheme() == QLatin1String("qrc"), qPrintable(name));
            QVERIFY2(QFile::exists(QLatin1Char(':') + url.path()), qPrintable(name + u' ' + url.toString()));
            QVERIFY2(!seen.contains(url), qPrintable(name + QStringLiteral(" shares its file")));
            seen.insert(url);
        }
        QVERIFY(seen.size() > 20);
    }
};

SORVEX_TEST_MAIN(PageRoutesTest)
#include "tst_pageroutes.moc"
