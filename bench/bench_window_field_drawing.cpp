// What two form fields cost to draw with colour emoji in them, in the real
// window: the program's window in demo mode, kept animating (a frame asked for
// every 16 ms), the render loop's own log giving the time of every frame
// drawn. The fields:
//
// - the new leaflet's copy points (a text area whose text is cut at 1,500
//   characters), with 1,400 emoji;
// - the own-model card's API address (a one-line field), with 4,000 emoji.
//
// Two acts in each, each against the same act with as many copies of one
// Chinese character: a paste (Ctrl+V posted to the window), and a key press
// (a letter at the end) in the field holding what that paste brought. A
// field laid out its whole text at every key, and an emoji's picture is
// decoded at every layout: the window froze for seconds a key, and for a
// minute at the paste.
//
// What counts is the longest gap between two frames, from the act until the
// form holds its outcome and a second more. Each run is a process of its own
// (the program runs itself with --run FIELD ACT TEXT), so no run inherits
// another's glyphs; three runs each, the middle one counts.
//
// Run under an X server (scripts/bench uses Xvfb): the window is drawn through
// OpenGL, as a user's is.

#include "WindowBench.h"

#include "Core/Design/ToastCenter.h"
#include "Features/Fold/FoldCreateController.h"
#include "Features/Settings/ByokSettingsCard.h"
#include "Features/Settings/ByokSettingsStore.h"

#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowBench;

namespace {

constexpr int kRuns = 3;
constexpr qsizetype kFoldEmoji = 1400;
constexpr qsizetype kAddressEmoji = 4000;

/// The form's text of one field, and the field.
struct FormField {
    QQuickItem* field = nullptr;
    std::function<QString()> held;
};

/// The new leaflet sheet opened from the fold tab: its copy points.
FormField foldCopyPoints(ProgramWindow& run)
{
    QQuickItem* button = nullptr;
    if (!waitUntil(
            [&] {
                button = findItem(run.window->contentItem(), QStringLiteral("foldCreateButton"));
                return button && button->isVisible();
            },
            60000)) {
        std::fprintf(stderr, "the fold tab did not open\n");
        return {};
    }
    QMetaObject::invokeMethod(button, "clicked");
    FormField form;
    auto* controller = run.window->findChild<FoldCreateController*>(QStringLiteral("foldCreateForm"));
    if (!waitUntil(
            [&] {
                form.field = findItem(run.window->contentItem(), QStringLiteral("foldContentField"));
                return form.field && form.field->isVisible() && controller;
            },
            60000)) {
        std::fprintf(stderr, "the new leaflet sheet did not open\n");
        return {};
    }
    form.held = [controller] { return controller->content(); };
    return form;
}

/// The settings page's own-model card, opened: its API address.
FormField ownModelAddress(ProgramWindow& run)
{
    ByokSettingsCard* card = nullptr;
    if (!waitUntil(
            [&] {
                card = run.window->findChild<ByokSettingsCard*>();
                return card && card->store()->loadState() == ByokSettingsStore::LoadState::Ready;
            },
            60000)) {
        std::fprintf(stderr, "the own-model card did not load\n");
        return {};
    }
    card->setEnableSwitch(true);
    FormField form;
    if (!waitUntil(
            [&] {
                form.field = findItem(run.window->contentItem(), QStringLiteral("byokEndpointField"));
                return form.field && form.field->isVisible();
            },
            60000)) {
        std::fprintf(stderr, "the own-model form did not open\n");
        return {};
    }
    ByokSettingsStore* store = card->store();
    form.held = [store] { return store->endpoint(); };
    return form;
}

SorvexApplication::Options pageOf(const QByteArray& field)
{
    SorvexApplication::Options options;
    if (field == "fold") {
        options.section = AppSection::Create;
        options.createTab = CreateTab::Fold;
    } else {
        options.section = AppSection::Profile;
        options.page = QStringLiteral("settings");
    }
    return options;
}

/// `count` emoji on one line, or as many copies of one Chinese character.
QString textOf(const QByteArray& field, const QByteArray& kind)
{
    const qsizetype count = field == "fold" ? kFoldEmoji : kAddressEmoji;
    if (kind == "emoji")
        return emojiText(count).remove(QLatin1Char('\n'));
    return QString(count, QChar(u'雨'));
}

/// One run: "run <longest gap s> <peak before bytes> <peak after bytes> <units held> <act s>".
int runOnce(int argc, char** argv, const QByteArray& field, const QByteArray& act, const QByteArray& kind)
{
    const QByteArray byok = R"({"ok":true,"data":{"configured":false,"enabled":false,"has_key":false}})";
    ProgramWindow run(argc, argv, pageOf(field), QString(), 64, 8, { { "/api/copilot/byok", byok } });
    if (!run.window) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    const FormField form = field == "fold" ? foldCopyPoints(run) : ownModelAddress(run);
    if (!form.field)
        return 1;
    pause(1500);
    const QString text = textOf(field, kind);
    form.field->forceActiveFocus();
    const auto paste = [&run] { run.pressKey(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")); };
    QGuiApplication::clipboard()->setText(text);
    qsizetype before = 0;
    std::function<void()> doIt = paste;
    if (act == "key") {
        // The field holds what the paste brought before the key is timed.
        paste();
        if (!waitUntil([&] { return form.held().size() == text.size(); }, 900000)) {
            std::fprintf(stderr, "the paste did not land\n");
            return 1;
        }
        before = text.size();
        doIt = [&run] { run.pressKey(Qt::Key_A, Qt::NoModifier, QStringLiteral("a")); };
    }
    const TimedAct timed = timeAct(
        run, 1500, doIt,
        [&form, before] { return form.held().size() > before || !ToastCenter::shared().text().isEmpty(); }, 900000);
    if (!timed.done) {
        std::fprintf(stderr, "the %s did not land\n", act.constData());
        return 1;
    }
    endRun(timed, form.held().size(), " " + QByteArray::number(double(timed.doneAt) / 1e9, 'f', 3));
}

/// The middle run's longest frame gap of `act` in `field` on `kind`.
double measure(const QString& program, const char* field, const char* act, const char* kind)
{
    return measureRuns(program,
        QStringList { QString::fromLatin1(field), QString::fromLatin1(act), QString::fromLatin1(kind) }, kRuns,
        [field, act, kind](double gap, double, double, const QByteArray& rest) {
            const QList<QByteArray> fields = rest.split(' ');
            std::printf("%s, %s, %s: longest frame gap %.3f s, done after %s s, %s units held\n", field, act, kind, gap,
                fields.value(1).constData(), fields.value(0).constData());
        })
        .gap;
}

void verdict(const char* what, double emoji, double one)
{
    std::printf("%s, longest frame gap: %.3f / %.3f s\n", what, emoji, one);
    std::printf("%s, longest frame gap: %.2fx (target <=2)\n", what, one > 0 ? emoji / one : 0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--run") == 0)
        return runOnce(argc, argv, argv[2], argv[3], argv[4]);
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    for (const char* field : { "fold", "address" }) {
        const double pasteEmoji = measure(program, field, "paste", "emoji");
        const double pasteOne = measure(program, field, "paste", "one");
        const double keyEmoji = measure(program, field, "key", "emoji");
        const double keyOne = measure(program, field, "key", "one");
        if (qstrcmp(field, "fold") == 0) {
            verdict("fold copy points paste 1,400 emoji vs 1,400 of one Chinese character", pasteEmoji, pasteOne);
            verdict("key press in the fold copy points holding 1,400 emoji vs 1,400 of one Chinese character", keyEmoji,
                keyOne);
        } else {
            verdict("own-model address paste 4,000 emoji vs 4,000 of one Chinese character", pasteEmoji, pasteOne);
            verdict("key press in the own-model address holding 4,000 emoji vs 4,000 of one Chinese character",
                keyEmoji, keyOne);
        }
    }
    return 0;
}
