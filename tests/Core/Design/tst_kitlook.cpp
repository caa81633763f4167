#include "Contrast.h"
#include "QmlHarness.h"
#include "TestMain.h"

#include "Core/Design/Brand.h"
#include "Core/Design/DesignSystem.h"
#include "Core/Design/NRIconItem.h"

#include <QColor>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPointF>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QRegularExpression>

#include <cmath>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {
// A character that no font of any machine draws (the last private-use one).
const QString undrawable = QString::fromUcs4(U"\U0010FFFD");

// The kit's own controls: the only files that build on the stock ones.
const QStringList kitControlFiles { QStringLiteral("Core/Design/NRMenu.qml"),
    QStringLiteral("Core/Design/NRMenuItem.qml"), QStringLiteral("Core/Design/NRMenuSeparator.qml"),
    QStringLiteral("Core/Design/NRSwitch.qml"), QStringLiteral("Core/Design/NRToolTip.qml"),
    QStringLiteral("Core/Design/NRDialog.qml") };

// The first stock menu, switch, tool tip or dialog that the QML `text` of the file
// at `path` (below the module's folder) makes, or an empty text.
QString stockControlUse(const QString& path, QString text)
{
    if (kitControlFiles.contains(path))
        return {};
    static const QRegularExpression strings(QStringLiteral("\"[^\"\\n]*\"|'[^'\\n]*'"));
    static const QRegularExpression comments(
        QStringLiteral("//[^\\n]*|/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption);
    // `Menu {`, `T.Menu {`, `delegate: MenuItem {`, `SwitchDelegate {`, `ToolTip.text: …`, `Dialog {`;
    // not `NRMenu {` nor `NRDialog {`.
    static const QRegularExpression stock(
        QStringLiteral("\\b(Menu|MenuItem|MenuSeparator|Switch|SwitchDelegate|Dialog)\\s*\\{|\\bToolTip\\s*[.{]"));
    text.replace(strings, QStringLiteral("\"\""));
    text.replace(comments, QString());
    const QRegularExpressionMatch match = stock.match(text);
    return match.hasMatch() ? match.captured(0).simplified() : QString();
}
} // namespace

// How the kit draws beside text: icon boxes as large as the text they stand
// by, progress tracks in the appearance's colours, and the program's own
// emoji never as the missing-glyph box.
class KitLookTest : public QObject
{
    Q_OBJECT

    static QObject* icon(const QmlHarness& harness, const QString& name)
    {
        for (QObject* object : harness.objectsOfType(QStringLiteral("NRIconItem"), true)) {
            if (object->property("name").toString() == name)
                return object;
        }
        return nullptr;
    }

private Q_SLOTS:
    void iconSizes_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<double>("size");
        QTest::newRow("an icon by default") << QByteArray(R"(NRIcon { name: "photo" })") << "photo" << 16.0;
        QTest::newRow("create tab") << QByteArray(R"(CreateTabButton { iconName: "film"; title: "视频" })") << "film"
                                    << 16.0;
        QTest::newRow("parameter capsule")
            << QByteArray(R"(NRParamCapsule { title: "5s · 16:9 · 720p"; icon.name: "slider.horizontal.3" })")
            << "slider.horizontal.3" << 14.0;
        QTest::newRow("section header") << QByteArray(R"(NRSectionHeader { icon: "sparkles"; title: "风格" })")
                                        << "sparkles" << 16.0;
        QTest::newRow("glass action") << QByteArray(
            R"(NRGlassActionLabel { icon: "square.and.arrow.up"; title: "分享" })")
                                      << "square.and.arrow.up" << 22.0;
    }
    void iconSizes()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, icon);
        QFETCH(double, size);
        QmlHarness harness(QStringLiteral("light"));
        QVERIFY2(harness.loadPage(item), qPrintable(harness.error()));
        QObject* drawn = KitLookTest::icon(harness, icon);
        QVERIFY(drawn);
        QCOMPARE(drawn->property("width").toDouble(), size);
        QCOMPARE(drawn->property("height").toDouble(), size);
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    void progressTrackFollowsAppearance_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << "light" << false;
        QTest::newRow("dark") << "dark" << true;
    }
    void progressTrackFollowsAppearance()
    {
        QFETCH(QString, appearance);
        QFETCH(bool, dark);
        QmlHarness harness(appearance);
        QVERIFY2(harness.loadPage(R"(NRProgressBar { objectName: "bar"; width: 200; indeterminate: true })"),
            qPrintable(harness.error()));
        auto* bar = harness.find<QQuickItem>(QStringLiteral("bar"));
        QVERIFY(bar);
        auto* track = bar->property("background").value<QQuickItem*>();
        QVERIFY(track);
        const QColor window = harness.rootItem()->window()->color();
        const QColor drawn = track->property("color").value<QColor>();
        // Composed over the window, the track stays on the window's side of grey.
        const double over = drawn.alphaF() * drawn.lightnessF() + (1 - drawn.alphaF()) * window.lightnessF();
        QCOMPARE(over < 0.5, dark);
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // A filled icon's mark (check, arrow) on the lime fill is drawn in the
    // dark ink of text on the neon, which stands out in both appearances;
    // elsewhere it stays white.
    void marksOnLimeTakeTheInk_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QPointF>("mark"); // a point on the mark, in the icon's 24-point grid
        QTest::addColumn<QPointF>("fill"); // a point on the fill around it
        for (const char* appearance : { "light", "dark" }) {
            QTest::addRow("%s, check in a disc", appearance)
                << appearance << "checkmark.circle.fill" << QPointF(13.4, 12) << QPointF(12, 4.5);
            QTest::addRow("%s, arrow in a disc", appearance)
                << appearance << "arrow.down.circle.fill" << QPointF(12, 10) << QPointF(12, 4.5);
            QTest::addRow("%s, check in a seal", appearance)
                << appearance << "checkmark.seal.fill" << QPointF(13.75, 12.25) << QPointF(12, 5.5);
        }
    }
    void marksOnLimeTakeTheInk()
    {
        QFETCH(QString, appearance);
        QFETCH(QString, icon);
        QFETCH(QPointF, mark);
        QFETCH(QPointF, fill);
        QmlHarness harness(appearance);
        const QString items = QStringLiteral("Row { NRIcon { name: \"%1\"; size: 96; color: Brand.lime } "
                                             "NRIcon { name: \"%1\"; size: 96; color: Brand.danger } }")
                                  .arg(icon);
        QVERIFY2(harness.loadPage(items.toUtf8()), qPrintable(harness.error()));
        QVERIFY(harness.frame());
        const QImage shot = harness.window()->grabWindow();
        const qreal pixelRatio = shot.width() / qreal(harness.window()->width());
        // The point `p` of the grid in the `nth` icon of the row, 96 points wide.
        const auto at = [&](QPointF p, int nth) {
            return shot.pixelColor(((p * 4 + QPointF(96 * nth, 0)) * pixelRatio).toPoint());
        };
        const auto near = [](const QColor& a, const QColor& b) {
            return std::max(
                       { std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) })
                < 48;
        };
        const Brand& brand = Brand::shared();
        QVERIFY2(near(at(fill, 0), brand.lime()), qPrintable(at(fill, 0).name()));
        QVERIFY2(near(at(mark, 0), brand.neonInk()), qPrintable(at(mark, 0).name()));
        // Off lime the mark keeps its white.
        QVERIFY2(near(at(mark, 1), QColor(Qt::white)), qPrintable(at(mark, 1).name()));
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // Where a mark on lime is shown, at the size it is shown, it stands out
    // from its disc by at least 4.5:1 in both appearances: the ink itself,
    // and the mark drawn heavy enough that its stroke covers whole pixels.
    void marksOnLimeStandOut_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<int>("size");
        for (const char* appearance : { "light", "dark" }) {
            QTest::addRow("%s, a done step, the chosen appearance", appearance)
                << appearance << "checkmark.circle.fill" << 18;
            QTest::addRow("%s, overview's credits earned", appearance) << appearance << "arrow.down.circle.fill" << 16;
            QTest::addRow("%s, finished leaflet", appearance) << appearance << "checkmark.seal.fill" << 12;
        }
    }
    void marksOnLimeStandOut()
    {
        QFETCH(QString, appearance);
        QFETCH(QString, icon);
        QFETCH(int, size);
        QmlHarness harness(appearance);
        // On a lime ground, so that only the mark differs from the disc.
        const QString item = QStringLiteral("Rectangle { width: 40; height: 40; color: Brand.lime; "
                                            "NRIcon { x: 4; y: 4; name: \"%1\"; size: %2; color: Brand.lime } }")
                                 .arg(icon)
                                 .arg(size);
        QVERIFY2(harness.loadPage(item.toUtf8()), qPrintable(harness.error()));
        QVERIFY(harness.frame());
        const Brand& brand = Brand::shared();
        QVERIFY2(contrast(brand.neonInk(), brand.lime()) >= 4.5, qPrintable(brand.lime().name()));
        const QImage shot = harness.window()->grabWindow();
        const qreal pixelRatio = shot.width() / qreal(harness.window()->width());
        // The pixel of the mark that stands out most from the disc.
        double best = 0;
        for (int y = 4; y < 4 + size; ++y) {
            for (int x = 4; x < 4 + size; ++x)
                best = std::max(best, contrast(shot.pixelColor(QPoint(x, y) * pixelRatio), brand.lime()));
        }
        QVERIFY2(best >= 4.5, qPrintable(QString::number(best, 'f', 2)));
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // Pages show the kit's menus, switches, tool tips and dialogs, never the
    // stock controls: those draw Qt's own look (a square popup with a grey
    // edge, a switch reversed in the dark appearance, square grey dialog
    // buttons over a veil that lightens the dark window) beside the kit's. Only the
    // kit's own controls build on them; the rest of the kit's folder is held
    // to the rule like any page.
    void stockControlsAreFound_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        QTest::newRow("a page's menu") << "Features/Home/HomeView.qml"
                                       << "Item { Menu { } }"
                                       << "Menu {";
        QTest::newRow("a template's menu") << "Features/Home/HomeView.qml"
                                           << "T.Menu {\n}"
                                           << "Menu {";
        QTest::newRow("a menu in the kit's folder") << "Core/Design/ToastHost.qml"
                                                    << "Item { Menu { } }"
                                                    << "Menu {";
        QTest::newRow("a switch row") << "Features/Settings/SettingsView.qml"
                                      << "SwitchDelegate { text: \"x\" }"
                                      << "SwitchDelegate {";
        QTest::newRow("a tool tip") << "Features/Home/HomeView.qml"
                                    << "Button { ToolTip.text: \"x\" }"
                                    << "ToolTip.";
        QTest::newRow("a page's dialog") << "Features/Profile/ApiKeysView.qml"
                                         << "Item { Dialog { title: \"新建密钥\" } }"
                                         << "Dialog {";
        QTest::newRow("a template's dialog") << "App/GuestSessionNotice.qml"
                                             << "T.Dialog {\n}"
                                             << "Dialog {";
        QTest::newRow("the kit's own dialog") << "Core/Design/NRDialog.qml"
                                              << "T.Dialog { }"
                                              << "";
        QTest::newRow("the kit's dialogs and the file panel")
            << "Features/Copilot/CopilotPageView.qml"
            << "Item { NRDialog { } NRConfirmDialog { } FileDialog { } }"
            << "";
        QTest::newRow("the kit's own menu") << "Core/Design/NRMenu.qml"
                                            << "Menu { }"
                                            << "";
        QTest::newRow("the kit's own switch") << "Core/Design/NRSwitch.qml"
                                              << "Switch { }"
                                              << "";
        QTest::newRow("the kit's types") << "Features/Home/HomeView.qml"
                                         << "NRMenu { NRMenuItem { } NRSwitch { } }"
                                         << "";
        QTest::newRow("names in strings and comments") << "Features/Home/HomeView.qml"
                                                       << "Text { text: \"Menu {\" } // Switch {"
                                                       << "";
    }
    void stockControlsAreFound()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QString, found);
        QCOMPARE(stockControlUse(path, text), found);
    }
    void pagesUseTheKitsControls()
    {
        for (const QString& kitFile : kitControlFiles)
            QVERIFY2(QFile::exists(QStringLiteral(":/Sorvex/") + kitFile), qPrintable(kitFile));
        QDirIterator files(
            QStringLiteral(":/Sorvex"), { QStringLiteral("*.qml") }, QDir::Files, QDirIterator::Subdirectories);
        int seen = 0;
        QStringList found;
        while (files.hasNext()) {
            const QString path = files.next();
            ++seen;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString use = stockControlUse(path.mid(9), QString::fromUtf8(file.readAll()));
            if (!use.isEmpty())
                found << path.mid(9) + QStringLiteral(": ") + use;
        }
        QVERIFY2(seen > 100, qPrintable(QString::number(seen)));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    }

    void undrawableCharactersLeaveTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("drawn text stays") << "你好呀，我是阿澜"
                                          << "你好呀，我是阿澜";
        QTest::newRow("between words, with its space") << "阿澜 " + undrawable + " 想画点什么"
                                                       << "阿澜 想画点什么";
        QTest::newRow("leading mark") << undrawable + " 合成整集"
                                      << "合成整集";
        QTest::newRow("trailing mark") << "整集合成完成 " + undrawable << "整集合成完成";
        QTest::newRow("only the mark") << undrawable << "";
    }
    void undrawableCharactersLeaveTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(NRDesign::drawableText(text), shown);
        QCOMPARE(NRDesign::glyphsDrawn(text), text == shown);
    }

    void ownEmojiHaveIcons_data()
    {
        QTest::addColumn<QString>("emoji");
        for (const char* emoji : { "🦉", "🎬", "🎞", "🧭", "💰", "🖼️", "🎨" })
            QTest::newRow(emoji) << QString::fromUtf8(emoji);
    }
    void ownEmojiHaveIcons()
    {
        QFETCH(QString, emoji);
        const QString name = NRDesign::emojiIcon(emoji);
        QVERIFY(!name.isEmpty());
        QVERIFY2(!NRIconItem::svgSource(name).isEmpty(), qPrintable(name));
    }

    void emojiWithoutFontShowsItsIcon()
    {
        QmlHarness harness(QStringLiteral("light"));
        const QByteArray item = "NREmoji { objectName: \"mark\"; emoji: \"" + undrawable.toUtf8()
            + "\"; icon: \"sorvex.owl\"; size: 30 }";
        QVERIFY2(harness.loadPage(item), qPrintable(harness.error()));
        auto* mark = harness.find<QQuickItem>(QStringLiteral("mark"));
        QVERIFY(mark);
        QVERIFY(!mark->property("drawn").toBool());
        QObject* standIn = icon(harness, QStringLiteral("sorvex.owl"));
        QVERIFY(standIn);
        QCOMPARE(standIn->property("width").toDouble(), 30.0);
        QCOMPARE(mark->width(), 30.0);
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

SORVEX_TEST_MAIN(KitLookTest)
#include "tst_kitlook.moc"
