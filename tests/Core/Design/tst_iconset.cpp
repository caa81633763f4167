#include "TestMain.h"

#include "Core/Design/DesignSystem.h"
#include "Core/Design/NRIconItem.h"

#include <QPointF>
#include <QQmlExtensionPlugin>
#include <QXmlStreamReader>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {

/// The subpaths of an SVG path's `d` that draw no length: a move followed only
/// by segments that end where they began (e.g. "M6 12 h0.01"). Stroked with a
/// round cap such a subpath was meant as a dot, but the renderer draws nothing
/// for it. Answers the starting points of those subpaths.
QList<QPointF> zeroLengthSubpaths(const QString& d)
{
    QList<QPointF> found;
    QPointF current;
    QPointF start;
    QPointF low; // corners of the box of every point the open subpath reaches
    QPointF high;
    bool open = false;
    auto close = [&] {
        if (open && high.x() - low.x() < 0.1 && high.y() - low.y() < 0.1)
            found << start;
        open = false;
    };
    auto reach = [&](QPointF p) {
        low = QPointF(std::min(low.x(), p.x()), std::min(low.y(), p.y()));
        high = QPointF(std::max(high.x(), p.x()), std::max(high.y(), p.y()));
    };

    qsizetype i = 0;
    auto skipSeparators = [&] {
        while (i < d.size() && (d[i].isSpace() || d[i] == u','))
            ++i;
    };
    auto number = [&]() -> double {
        skipSeparators();
        const qsizetype from = i;
        if (i < d.size() && (d[i] == u'-' || d[i] == u'+'))
            ++i;
        while (i < d.size() && (d[i].isDigit() || d[i] == u'.'))
            ++i;
        if (i < d.size() && (d[i] == u'e' || d[i] == u'E')) {
            ++i;
            if (i < d.size() && (d[i] == u'-' || d[i] == u'+'))
                ++i;
            while (i < d.size() && d[i].isDigit())
                ++i;
        }
        if (i == from)
            i = d.size(); // not a number: stop reading rather than loop
        return d.mid(from, i - from).toDouble();
    };

    QChar command;
    while (true) {
        skipSeparators();
        if (i >= d.size())
            break;
        if (d[i].isLetter())
            command = d[i++];
        const bool relative = command.isLower();
        const QPointF origin = relative ? current : QPointF();
        switch (command.toUpper().unicode()) {
        case 'M': {
            close();
            const double x = number();
            const double y = number();
            current = origin + QPointF(x, y);
            start = current;
            low = high = current;
            open = true;
            command = relative ? u'l' : u'L'; // further pairs are lines
            break;
        }
        case 'L':
        case 'T': {
            const double x = number();
            const double y = number();
            current = origin + QPointF(x, y);
            reach(current);
            break;
        }
        case 'H':
            current.setX((relative ? current.x() : 0) + number());
            reach(current);
            break;
        case 'V':
            current.setY((relative ? current.y() : 0) + number());
            reach(current);
            break;
        case 'C':
        case 'S':
        case 'Q': {
            const int pairs = command.toUpper() == u'C' ? 3 : 2;
            for (int k = 0; k < pairs; ++k) {
                const double x = number();
                const double y = number();
                reach(origin + QPointF(x, y));
                if (k == pairs - 1)
                    current = origin + QPointF(x, y);
            }
            break;
        }
        case 'A': {
            number(); // radii
            number();
            number(); // rotation
            number(); // large-arc flag
            number(); // sweep flag
            const double x = number();
            const double y = number();
            current = origin + QPointF(x, y);
            reach(current);
            break;
        }
        case 'Z':
            current = start;
            break;
        default:
            return found; // not a path this test knows; the set uses none
        }
    }
    close();
    return found;
}

} // namespace

// Every icon of the set draws each of its parts: no stroked dot of zero
// length, which the renderer leaves out.
class IconSetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void detector_data()
    {
        QTest::addColumn<QString>("d");
        QTest::addColumn<int>("dots");
        QTest::newRow("line") << "M9 6.5 H20" << 0;
        QTest::newRow("three dots") << "M6 12 h0.01 M12 12 h0.01 M18 12 h0.01" << 3;
        QTest::newRow("dot after a line") << "M12 6 V13.5 M12 17.5 h0.01" << 1;
        QTest::newRow("zero relative line") << "M3 3 l0 0" << 1;
        QTest::newRow("closed point") << "M4 4 Z" << 1;
        QTest::newRow("circle as two arcs") << "M 2.5 12 A 9.5 9.5 0 1 0 21.5 12 A 9.5 9.5 0 1 0 2.5 12 Z" << 0;
        QTest::newRow("curve") << "M12 3 C13.5 21 13.8 19.8 13.2 18.8" << 0;
    }
    void detector()
    {
        QFETCH(QString, d);
        QFETCH(int, dots);
        QCOMPARE(zeroLengthSubpaths(d).size(), dots);
    }

    void noZeroLengthStrokes()
    {
        const QStringList names = NRDesign::iconNames();
        QVERIFY(names.size() > 100);
        QStringList faults;
        for (const QString& name : names) {
            QXmlStreamReader xml(NRIconItem::svgSource(name));
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"path")
                    continue;
                const auto attributes = xml.attributes();
                const QString stroke = attributes.value(QStringLiteral("stroke")).toString();
                if (stroke.isEmpty() || stroke == u"none")
                    continue;
                for (const QPointF& p : zeroLengthSubpaths(attributes.value(QStringLiteral("d")).toString()))
                    faults << QStringLiteral("%1: dot at %2,%3").arg(name).arg(p.x()).arg(p.y());
            }
            QVERIFY2(!xml.hasError(), qPrintable(name + QStringLiteral(": ") + xml.errorString()));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

SORVEX_TEST_MAIN(IconSetTest)
#include "tst_iconset.moc"
