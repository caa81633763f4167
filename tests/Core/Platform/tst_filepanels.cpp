#include "Await.h"
#include "Contrast.h"
#include "TestFiles.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "Core/Design/Brand.h"
#include "Core/Platform/FilePanels.h"

#include <QDir>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {

// A window in the palette the main window gives its controls.
const char* const kWindow = "import QtQuick\n"
                            "import QtQuick.Controls.Basic\n"
                            "import Sorvex\n"
                            "ApplicationWindow {\n"
                            "    width: 900; height: 700; visible: true\n"
                            "    color: Brand.windowBackground\n"
                            "    palette.window: Brand.windowBackground\n"
                            "    palette.windowText: Brand.primary\n"
                            "    palette.base: Brand.windowBackground\n"
                            "    palette.text: Brand.primary\n"
                            "    palette.button: Brand.withOpacity(Brand.primary, 0.08)\n"
                            "    palette.buttonText: Brand.primary\n"
                            "    palette.highlight: Brand.lime\n"
                            "    palette.highlightedText: Brand.acidInk\n"
                            "    palette.light: Brand.glassFill\n"
                            "    palette.mid: Brand.hairline\n"
                            "    palette.dark: Brand.secondary\n"
                            "    palette.toolTipBase: Brand.windowBackground\n"
                            "    palette.toolTipText: Brand.primary\n"
                            "}\n";

/// `top` drawn over the opaque `under`.
QColor over(const QColor& top, const QColor& under)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
        float(top.greenF() * a + under.greenF() * (1 - a)), float(top.blueF() * a + under.blueF() * (1 - a)));
}

QColor fillOf(const QQuickItem* item)
{
    return item && item->isVisible() && item->inherits("QQuickRectangle") ? item->property("color").value<QColor>()
                                                                          : QColor();
}

/// What lies behind `item`: the fills of the rectangles and control
/// backgrounds it is drawn on, over the window's colour.
QColor backdrop(const QQuickItem* item, const QColor& windowColor)
{
    QList<QColor> fills; // innermost first
    for (const QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
        if (const QColor fill = fillOf(at->property("background").value<QQuickItem*>()); fill.isValid())
            fills.append(fill);
        if (const QColor fill = fillOf(at); fill.isValid())
            fills.append(fill);
    }
    QColor behind = windowColor;
    for (auto fill = fills.crbegin(); fill != fills.crend(); ++fill)
        behind = over(*fill, behind);
    return behind;
}

struct Reading {
    QStringList texts; // every text shown
    QStringList unreadable; // those that read badly, with their colours
};

/// Whether `item` is drawn at full strength (a disabled button's text is dimmed on purpose).
bool undimmed(const QQuickItem* item)
{
    double opacity = 1;
    for (const QQuickItem* at = item; at; at = at->parentItem())
        opacity *= at->opacity();
    return opacity > 0.99;
}

/// Reads every visible text under `root`, and each undimmed one on what lies behind it.
void read(const QQuickItem* root, const QColor& windowColor, Reading& reading)
{
    const QString text = root->property("text").toString();
    const QColor color = root->property("color").value<QColor>();
    if (root->isVisible() && !text.isEmpty() && color.isValid()) {
        reading.texts.append(text);
        const QColor behind = backdrop(root, windowColor);
        if (const double ratio = contrast(over(color, behind), behind); ratio < 4.5 && undimmed(root)) {
            reading.unreadable.append(QStringLiteral("%1 (%2 on %3: %4)")
                                          .arg(text, color.name(QColor::HexArgb), behind.name())
                                          .arg(ratio, 0, 'f', 2));
        }
    }
    const auto children = root->childItems();
    for (const QQuickItem* child : children)
        read(child, windowColor, reading);
}

/// The item a popup (Qt's panel, a combo box's list) draws its content in.
QQuickItem* popupItem(const QObject* popup)
{
    const auto* content = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
    return content ? content->parentItem() : nullptr;
}

/// A panel of the production panels, open in a window of the main window's
/// palette, on a folder with two pictures and a folder; cancelled at the end.
struct OpenPanel {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QmlFilePanels panels { &engine };
    QTemporaryDir folder;
    QPointer<QObject> dialog;
    QObject* panel = nullptr;
    std::optional<QCoro::Task<std::optional<QString>>> saving;
    std::optional<QCoro::Task<QStringList>> opening;

    explicit OpenPanel(bool save)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(kWindow, QUrl());
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window)
            return;
        putFile(folder.filePath(QStringLiteral("a.jpg")), "ab");
        putFile(folder.filePath(QStringLiteral("b.jpg")), "cd");
        QDir(folder.path()).mkdir(QStringLiteral("子文件夹"));
        QObject::connect(&panels, &QmlFilePanels::dialogOpened, &panels, [this](QObject* opened) { dialog = opened; });
        const QStringList filters { QStringLiteral("JPEG 图片 (*.jpg)"), QStringLiteral("PNG 图片 (*.png)") };
        if (save)
            saving = panels.saveFile(QStringLiteral("存储图片"), QStringLiteral("新图片.jpg"), filters, folder.path());
        else
            opening = panels.openFiles(QStringLiteral("选择图片"), filters, false, folder.path());
        const auto children = window->findChildren<QObject*>(Qt::FindDirectChildrenOnly);
        for (QObject* child : children) {
            if (child->inherits("QQuickFileDialogImpl") && child->property("visible").toBool())
                panel = child;
        }
    }
    OpenPanel(const OpenPanel&) = delete;
    OpenPanel& operator=(const OpenPanel&) = delete;
    ~OpenPanel()
    {
        if (dialog)
            QMetaObject::invokeMethod(dialog, "reject");
        if (saving)
            awaitTask(std::move(*saving));
        if (opening)
            awaitTask(std::move(*opening));
    }

    [[nodiscard]] QColor windowColor() const { return window->color(); }
};

} // namespace

// Qt's own file panel, which the production panels show: in the program's
// language, and readable in either appearance.
class FilePanelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic")); // as the program's
        m_appearance = Brand::shared().appearance();
    }
    void cleanup() { Brand::shared().setAppearance(m_appearance); }

    // Qt's texts come in Chinese, whatever the system's language: its own
    // catalogues (installed with the program) and the panel's texts they lack.
    void qtTextsInChinese_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a panel's open button") << QByteArray("QPlatformTheme") << QByteArray("Open") << "打开";
        QTest::newRow("a panel's cancel button") << QByteArray("QPlatformTheme") << QByteArray("Cancel") << "取消";
        QTest::newRow("the name field's label") << QByteArray("FileDialog") << QByteArray("File name") << "文件名";
        QTest::newRow("the kinds' label") << QByteArray("FileDialog") << QByteArray("Filter") << "文件类型";
    }
    void qtTextsInChinese()
    {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(QString, expected);
        FilePanels::installTranslations();
        FilePanels::installTranslations(); // once is enough; twice changes nothing
        QVERIFY2(QCoreApplication::translate(context, source) == expected,
            "Qt's Chinese catalogues are missing? (qt6-translations-l10n, scripts/install-deps)");
    }

    // What the panel shows is Chinese: its buttons name what it does, its
    // labels and sizes are Qt's in Chinese.
    void panelSpeaksChinese_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("save") << true << QStringList { "保存", "取消", "文件名", "文件类型", "2 字节" };
        QTest::newRow("open") << false << QStringList { "打开", "取消", "文件类型", "2 字节" };
    }
    void panelSpeaksChinese()
    {
        QFETCH(bool, save);
        QFETCH(QStringList, shown);
        FilePanels::installTranslations();
        OpenPanel open(save);
        QVERIFY(open.panel);
        Reading reading;
        QTRY_VERIFY((reading = {}, read(popupItem(open.panel), open.windowColor(), reading),
            reading.texts.contains(QStringLiteral("a.jpg"))));
        for (const QString& text : shown)
            QVERIFY2(reading.texts.contains(text), qPrintable(text + " not in " + reading.texts.join('|')));
        for (const char* english : { "Open", "Save", "Cancel", "File name", "Filter", "2 bytes" })
            QVERIFY2(!reading.texts.contains(QLatin1String(english)), english);
    }

    // Every text of the panel reads on what lies behind it, in both
    // appearances: the path bar, a chosen row, a pressed one, the list of
    // kinds with its chosen kind, the buttons.
    void panelReadable_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("dark") << "dark";
        QTest::newRow("light") << "light";
    }
    void panelReadable()
    {
        QFETCH(QString, appearance);
        Brand::shared().setAppearance(appearance);
        OpenPanel open(true);
        QVERIFY(open.panel);
        auto* list = open.panel->property("contentItem").value<QQuickItem*>();
        QVERIFY(list);
        QTRY_VERIFY(list->property("count").toInt() == 3);
        list->setProperty("currentIndex", 1);
        QQuickItem* pressed = nullptr;
        QTRY_VERIFY((pressed = WindowDriver::findVisibleWhere(list, [](QQuickItem* item) {
            return item->inherits("QQuickFileDialogDelegate") && !item->property("highlighted").toBool();
        })));
        pressed->setProperty("down", true);
        QQuickItem* kinds = WindowDriver::findVisibleWhere(
            popupItem(open.panel), [](QQuickItem* item) { return item->inherits("QQuickComboBox"); });
        QVERIFY(kinds);
        auto* kindList = kinds->property("popup").value<QObject*>();
        kindList->setProperty("visible", true);
        QTRY_VERIFY(kindList->property("opened").toBool());

        Reading reading;
        read(popupItem(open.panel), open.windowColor(), reading);
        read(popupItem(kindList), open.windowColor(), reading);
        // The folder's name in the path bar, the rows, the kind in the box and in its list.
        for (const QString& text : { QDir(open.folder.path()).dirName(), QStringLiteral("a.jpg"),
                 QStringLiteral("b.jpg"), QStringLiteral("子文件夹") })
            QVERIFY2(reading.texts.contains(text), qPrintable(text + " not read in " + reading.texts.join('|')));
        QCOMPARE(reading.texts.count(QStringLiteral("JPEG 图片 (*.jpg)")),
            3); // the box, and its list: an icon label and its text
        QVERIFY2(reading.unreadable.isEmpty(), qPrintable(reading.unreadable.join(QStringLiteral("; "))));
        kindList->setProperty("visible", false);
    }

private:
    QString m_appearance;
};

SORVEX_TEST_MAIN(FilePanelsTest)

#include "tst_filepanels.moc"
