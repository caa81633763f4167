#include "QmlHarness.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "Core/Design/FieldPaste.h"
#include "Core/Design/FieldRule.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/CreateDraft.h"
#include "Features/Create/CreateConsole.h"
#include "Features/Fold/FoldCreateController.h"

#include <QClipboard>
#include <QJSValue>
#include <QQmlProperty>

using namespace WindowDriver;

namespace {

enum class Way { CtrlV, ShiftInsert, MiddleClick };

/// `chars` characters of Chinese text in lines of 80, as a pasted article is.
QString lines(qsizetype chars)
{
    QString text;
    text.reserve(chars);
    while (text.size() < chars)
        text += (text.size() % 80 == 79) ? QChar(u'\n') : QChar(char16_t(0x4E00 + text.size() % 3500));
    return text;
}

QString repeated(const QString& piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

/// The object named `name` among the items under `item` and their own
/// children (a sheet's form is a child of an item inside the popup).
QObject* findNamed(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    if (QObject* found = item->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return found;
    const auto children = item->childItems();
    for (QQuickItem* child : children) {
        if (QObject* found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

const QByteArray imagePage = "CreatePage { anchors.fill: parent; appState: App.appState; draft: App.createDraft; "
                             "genStore: App.genStore; industryStore: App.industryStore }";
const QByteArray foldSheet = "FoldCreateSheet { Component.onCompleted: open() }";
const QByteArray signIn = "LoginView { anchors.fill: parent }";

} // namespace

Q_DECLARE_METATYPE(Way)

// Pastes into real fields of the program, by each field's rule: the image
// prompt (checked at submit), the new leaflet's theme and copy points (cut as
// they change, one a TextInput and one a TextEdit) and the sign-in name (no
// limit of its own). The primary selection comes from a stand-in: the
// offscreen platform has none.
class FieldPasteTest : public QObject
{
    Q_OBJECT

    QString primarySelection;

    void paste(QQuickWindow* window, QQuickItem* field, Way way, const QString& text)
    {
        switch (way) {
        case Way::CtrlV:
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
            break;
        case Way::ShiftInsert:
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(window, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Way::MiddleClick:
            primarySelection = text;
            click(window, field, Qt::MiddleButton);
            break;
        }
        // Nothing of a paste is kept here once it is done.
        QGuiApplication::clipboard()->clear();
        primarySelection.clear();
    }

private Q_SLOTS:
    void initTestCase()
    {
        FieldPaste::useReader([this](QClipboard::Mode mode) {
            return mode == QClipboard::Selection ? primarySelection : QGuiApplication::clipboard()->text(mode);
        });
    }
    void cleanupTestCase() { FieldPaste::useReader({}); }
    void init() { ToastCenter::shared().dismiss(); }

    // What a paste leaves in the field, in what the page keeps of it, and in
    // the toast; one Undo then gives the text from before it back.
    void pasteTakesTheFieldsRule_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("holder"); // "object.property" that keeps the text; empty: the image draft
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionEnd");
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("toast");

        const QString refusedPrompt = CreateConsole::promptTooLongText;
        const int line = 2 * CreateConsole::promptLimit;
        const QString draft = QStringLiteral("草稿");
        QTest::newRow("prompt: up to twice the limit is the field's own paste")
            << imagePage << "promptField"
            << "" << draft << 2 << 2 << Way::CtrlV << lines(6000) << draft + lines(6000) << "";
        QTest::newRow("prompt: far beyond, refused with the submit's words")
            << imagePage << "promptField"
            << "" << draft << 2 << 2 << Way::CtrlV << lines(1000000) << draft << refusedPrompt;
        const QString framed = QStringLiteral("开头XX结尾");
        QTest::newRow("prompt: Shift+Insert over a selection, up to the line")
            << imagePage << "promptField"
            << "" << framed << 2 << 4 << Way::ShiftInsert << QString(line - 4, u'字')
            << "开头" + QString(line - 4, u'字') + "结尾"
            << "";
        QTest::newRow("prompt: Shift+Insert one past the line")
            << imagePage << "promptField"
            << "" << framed << 2 << 4 << Way::ShiftInsert << QString(line - 3, u'字') << framed << refusedPrompt;
        QTest::newRow("prompt: a middle click far beyond")
            << imagePage << "promptField"
            << ""
            << "" << 0 << 0 << Way::MiddleClick << lines(1000000) << "" << refusedPrompt;

        const QString theme = QStringLiteral("主题");
        QTest::newRow("theme: a paste that fits is the field's own")
            << foldSheet << "foldThemeField"
            << "foldCreateForm.theme" << theme << 2 << 2 << Way::CtrlV << "咖啡店开业" << theme + "咖啡店开业"
            << "";
        QTest::newRow("theme: cut to what fits") << foldSheet << "foldThemeField"
                                                 << "foldCreateForm.theme" << theme << 2 << 2 << Way::CtrlV
                                                 << QString(200, u'长') << theme + QString(98, u'长') << "";
        const QString toned = QStringLiteral("\U0001F44D\U0001F3FD");
        QTest::newRow("theme: over a selection, never half a character")
            << foldSheet << "foldThemeField"
            << "foldCreateForm.theme" << framed << 2 << 4 << Way::ShiftInsert << repeated(toned, 150)
            << "开头" + repeated(toned, 96) + "结尾"
            << "";
        QTest::newRow("theme: no room left") << foldSheet << "foldThemeField"
                                             << "foldCreateForm.theme" << QString(100, u'满') << 100 << 100
                                             << Way::CtrlV << "多" << QString(100, u'满') << "";
        QTest::newRow("copy points: a middle click, cut")
            << foldSheet << "foldContentField"
            << "foldCreateForm.content"
            << "" << 0 << 0 << Way::MiddleClick << lines(5000) << lines(FoldCreateController::contentLimit) << "";
        const QString marked = QString(1499, u'a') + QStringLiteral("e\u0301") + QString(100, u'b');
        QTest::newRow("copy points: a mark stays with its letter at the cut")
            << foldSheet << "foldContentField"
            << "foldCreateForm.content"
            << "" << 0 << 0 << Way::CtrlV << marked << marked.first(1501) << "";

        QTest::newRow("sign-in name: one that fits") << signIn << "usernameField"
                                                     << ""
                                                     << "" << 0 << 0 << Way::CtrlV << "someone"
                                                     << "someone"
                                                     << "";
        QTest::newRow("sign-in name: refused with the words of its limit")
            << signIn << "usernameField"
            << ""
            << "" << 0 << 0 << Way::CtrlV << QString(FieldRules::lineLimit + 1, u'名') << ""
            << QStringLiteral("粘贴的内容过长（上限 256 字），未粘贴");
    }
    void pasteTakesTheFieldsRule()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, field);
        QFETCH(QString, holder);
        QFETCH(QString, before);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionEnd);
        QFETCH(Way, way);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QFETCH(QString, toast);

        QmlHarness harness;
        harness.setInteractive(true);
        SorvexApplication::Options options;
        options.demoMode = true;
        harness.makeApp(options);
        QVERIFY2(harness.loadPage(page), qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, SORVEX_TEST_WAIT_MS));
        QTRY_VERIFY(findVisible(window->contentItem(), field));
        QQuickItem* item = findVisible(window->contentItem(), field);
        const auto held = [&] {
            if (holder.isEmpty())
                return page == imagePage ? harness.app()->createDraft()->prompt() : item->property("text").toString();
            const QStringList parts = holder.split(u'.');
            QObject* object = findNamed(window->contentItem(), parts.first());
            return object ? object->property(parts.last().toUtf8()).toString() : QStringLiteral("(no holder)");
        };

        item->setProperty("text", before);
        item->forceActiveFocus();
        QTRY_VERIFY(item->hasActiveFocus());
        QMetaObject::invokeMethod(item, "select", Q_ARG(int, selectionStart), Q_ARG(int, selectionEnd));
        paste(window, item, way, pasted);

        const QString text = item->property("text").toString();
        QVERIFY2(text == after, qPrintable(QStringLiteral("%1 characters, not %2").arg(text.size()).arg(after.size())));
        QVERIFY2(held() == after, qPrintable(QStringLiteral("%1 characters kept").arg(held().size())));
        QCOMPARE(ToastCenter::shared().text(), toast);

        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(item->property("text").toString(), before);
        QCOMPARE(held(), before);
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // The assistant's editor has a paste of its own: every paste, the keys'
    // over the selection and a middle click's of the primary selection where
    // it lands, is offered to it first; one it does not take is the editor's.
    void composerEditorOffersEveryPaste_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("after");
        QTest::newRow("Ctrl+V, taken") << Way::CtrlV << true << "开头XX结尾";
        QTest::newRow("Ctrl+V, left to the editor") << Way::CtrlV << false << "开头贴上结尾";
        QTest::newRow("Shift+Insert, taken") << Way::ShiftInsert << true << "开头XX结尾";
        QTest::newRow("middle click, taken") << Way::MiddleClick << true << "开头XX结尾";
        // The offscreen platform has no primary selection for the editor to paste.
        QTest::newRow("middle click, left to the editor") << Way::MiddleClick << false << "开头XX结尾";
    }
    void composerEditorOffersEveryPaste()
    {
        QFETCH(Way, way);
        QFETCH(bool, taken);
        QFETCH(QString, after);
        QmlHarness harness;
        harness.setInteractive(true);
        QVERIFY2(harness.loadPage("NRChatEditor { objectName: \"editorHost\"; width: 300; y: 40; "
                                  "property var offers: []; property bool taking: false; "
                                  "onPaste: (start, end, primary) => { offers.push([start, end, primary]); "
                                  "return taking } }"),
            qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, SORVEX_TEST_WAIT_MS));
        QObject* host = findNamed(window->contentItem(), QStringLiteral("editorHost"));
        QVERIFY(host);
        auto* editor = qobject_cast<QQuickItem*>(findNamed(window->contentItem(), QStringLiteral("chatEditor")));
        QVERIFY(editor);
        host->setProperty("taking", taken);
        editor->setProperty("text", QStringLiteral("开头XX结尾"));
        editor->forceActiveFocus();
        QTRY_VERIFY(editor->hasActiveFocus());
        QMetaObject::invokeMethod(editor, "select", Q_ARG(int, 2), Q_ARG(int, 4));
        paste(window, editor, way, QStringLiteral("贴上"));

        const QVariantList offers = QQmlProperty::read(host, QStringLiteral("offers")).toList();
        QCOMPARE(offers.size(), 1);
        const QVariantList offer = offers.first().toList();
        if (way == Way::MiddleClick) {
            // Where the click landed: the middle of the editor.
            QVariant at;
            QMetaObject::invokeMethod(editor, "inputMethodQuery", Q_RETURN_ARG(QVariant, at),
                Q_ARG(Qt::InputMethodQuery, Qt::ImCursorPosition),
                Q_ARG(QVariant, QPointF(editor->width() / 2, editor->height() / 2)));
            QCOMPARE(offer, (QVariantList { at, at, true }));
        } else {
            QCOMPARE(offer, (QVariantList { 2, 4, false }));
        }
        QCOMPARE(editor->property("text").toString(), after);
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

SORVEX_TEST_MAIN(FieldPasteTest)
#include "tst_fieldpaste.moc"
