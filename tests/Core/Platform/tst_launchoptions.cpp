/*
 * Checks how command-line arguments and environment variables become a LaunchOptions value, and
 * that the README keeps up with the switches and the source folders. Each parse row gives both
 * inputs and the expected options; parse() feeds them to LaunchOptions::parse and compares the
 * results, first as text and then with operator==. The two README tests read the file from the
 * source tree, cut out one section by its heading and look in it for names that come from the code
 * or from the folders on disk.
 */
#include "TestMain.h"

#include "Core/Platform/LaunchOptions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <functional>

namespace {
// Builds an expected value from the defaults, so a row names only the fields its input should
// change. A field that parse sets by mistake then differs from its default and fails the row.
LaunchOptions with(const std::function<void(LaunchOptions&)>& change)
{
    LaunchOptions options;
    change(options);
    return options;
}

// Gives the options as one line of text, so that a failed comparison prints every listed field
// with its value. A new option needs an entry here to show up in that message.
QString describe(const LaunchOptions& o)
{
    // The quotes keep three cases apart: an unset option prints -, one set without a word prints
    // "", and one set to a dash prints "-".
    const auto text = [](const std::optional<QString>& v) {
        return v ? QLatin1Char('"') + *v + QLatin1Char('"') : QStringLiteral("-");
    };
    return QStringList {
        QStringLiteral("appearance=") + (o.appearance ? AppAppearances::rawValue(*o.appearance) : QStringLiteral("-")),
        QStringLiteral("demoMode=%1").arg(o.demoMode),
        QStringLiteral("section=") + (o.section ? AppSections::rawValue(*o.section) : QStringLiteral("-")),
        QStringLiteral("resetPasswordSheet=%1").arg(o.resetPasswordSheet),
        QStringLiteral("designGallery=%1").arg(o.designGallery),
        QStringLiteral("stageHarness=") + text(o.stageHarness),
        QStringLiteral("demoEmpty=%1").arg(o.demoEmpty),
        QStringLiteral("demoPrompt=") + text(o.demoPrompt),
        QStringLiteral("demoFocus=%1").arg(o.demoFocus),
        QStringLiteral("page=") + text(o.page),
        QStringLiteral("demoVideoPoster=") + text(o.demoVideoPoster),
        QStringLiteral("createTab=") + (o.createTab ? CreateTabs::rawValue(*o.createTab) : QStringLiteral("-")),
        QStringLiteral("reduceMotion=%1").arg(o.reduceMotion),
        QStringLiteral("screenshotPath=") + o.screenshotPath,
        QStringLiteral("screenshotDelayMs=%1").arg(o.screenshotDelayMs),
        QStringLiteral("startupProbe=%1").arg(int(o.startupProbe)),
        QStringLiteral("sessionsHarness=") + text(o.sessionsHarness),
    }
        .join(QLatin1Char(' '));
}
} // namespace
// The macro specialises a Qt template and has to stand at global scope, hence between the two
// unnamed namespaces.
Q_DECLARE_METATYPE(LaunchOptions)

namespace {
/// The README's section that begins with `heading`, up to the next heading.
QString readmeSection(const QString& heading)
{
    // SORVEX_SOURCE_DIR has to be defined by the build as a string literal, since it is joined to
    // the path at compile time.
    QFile readme(QStringLiteral(SORVEX_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    // The line break makes the heading match only where its line ends: "## Layout" does not find
    // "## Layout of tests".
    const qsizetype start = text.indexOf(heading + QLatin1Char('\n'));
    if (start < 0)
        return {};
    // Only a second-level heading ends the section; "### " headings stay part of it. Without a
    // later heading, the length of -1 below takes the rest of the file.
    const qsizetype end = text.indexOf(QStringLiteral("\n## "), start + 1);
    return text.mid(start, end < 0 ? -1 : end - start);
}
} // namespace

// The one reader of the development switches.
class LaunchOptionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments"); // after the program
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<LaunchOptions>("expected");

        QTest::newRow("nothing") << QStringList {} << QStringList {} << LaunchOptions {};
        // -createTab and -sessionsHarness are not in this row; they have rows of their own further
        // down.
        QTest::newRow("every switch") << QStringList { "-appearance", "dark", "-demoMode", "-section", "gallery",
            "-resetPasswordSheet", "-designGallery", "-stageHarness", "failed", "-demoEmpty", "-demoPrompt", "一只猫",
            "-demoFocus", "-page", "status", "-demoVideoPoster", "/media/p.jpg" }
                                      << QStringList { "SORVEX_REDUCE_MOTION=1", "SORVEX_SCREENSHOT=/tmp/a.png",
                                             "SORVEX_SCREENSHOT_DELAY_MS=7000", "SORVEX_STARTUP_PROBE=sign-in" }
                                      << with([](LaunchOptions& o) {
                                             o.appearance = AppAppearance::Dark;
                                             o.demoMode = true;
                                             o.section = AppSection::Gallery;
                                             o.resetPasswordSheet = o.designGallery = o.demoEmpty = o.demoFocus = true;
                                             o.stageHarness = QStringLiteral("failed");
                                             o.demoPrompt = QStringLiteral("一只猫");
                                             o.page = QStringLiteral("status");
                                             o.demoVideoPoster = QStringLiteral("/media/p.jpg");
                                             o.reduceMotion = true;
                                             o.screenshotPath = QStringLiteral("/tmp/a.png");
                                             o.screenshotDelayMs = 7000;
                                             o.startupProbe = LaunchOptions::StartupProbe::SignIn;
                                         });
        // Values are matched by case, so "Dark" leaves the appearance unset, and a switch takes
        // exactly one dash: "--demoMode" does not turn the demo on.
        QTest::newRow("unknown words and arguments are ignored")
            << QStringList { "-appearance", "Dark", "-section", "nowhere", "-platform", "xcb", "--demoMode" }
            << QStringList {} << LaunchOptions {};
        QTest::newRow("first occurrence wins")
            << QStringList { "-demoPrompt", "a", "-demoPrompt", "b", "-section", "create", "-section", "home" }
            << QStringList {} << with([](LaunchOptions& o) {
                   o.demoPrompt = QStringLiteral("a");
                   o.section = AppSection::Create;
               });
        // The second word is used up as the prompt, so demoMode keeps its default.
        QTest::newRow("a value is taken whatever it reads")
            << QStringList { "-demoPrompt", "-demoMode" } << QStringList {}
            << with([](LaunchOptions& o) { o.demoPrompt = QStringLiteral("-demoMode"); });
        QTest::newRow("a value missing at the end") << QStringList { "-demoMode", "-demoPrompt" } << QStringList {}
                                                    << with([](LaunchOptions& o) { o.demoMode = true; });
        // The state is optional here: unlike -demoPrompt, this switch does not swallow a switch
        // that follows it. The option is then set but holds an empty string, which differs from
        // unset.
        QTest::newRow("stage harness without a state")
            << QStringList { "-stageHarness", "-appearance", "light" } << QStringList {} << with([](LaunchOptions& o) {
                   o.stageHarness = QString();
                   o.appearance = AppAppearance::Light;
               });
        QTest::newRow("stage harness last") << QStringList { "-stageHarness" } << QStringList {}
                                            << with([](LaunchOptions& o) { o.stageHarness = QString(); });
        // A value that does not read leaves its field at the default, the delay included, rather
        // than stopping the parse.
        QTest::newRow("environment values that do not read")
            << QStringList {}
            << QStringList { "SORVEX_REDUCE_MOTION=yes", "SORVEX_SCREENSHOT_DELAY_MS=soon",
                   "SORVEX_STARTUP_PROBE=later" }
            << LaunchOptions {};
        QTest::newRow("the first-frame moment")
            << QStringList {} << QStringList { "SORVEX_STARTUP_PROBE=first-frame" }
            << with([](LaunchOptions& o) { o.startupProbe = LaunchOptions::StartupProbe::FirstFrame; });
        QTest::newRow("the signed-in moment")
            << QStringList {} << QStringList { "SORVEX_STARTUP_PROBE=main" }
            << with([](LaunchOptions& o) { o.startupProbe = LaunchOptions::StartupProbe::Main; });
        QTest::newRow("create tab") << QStringList { "-createTab", "fold" } << QStringList {}
                                    << with([](LaunchOptions& o) { o.createTab = CreateTab::Fold; });
        QTest::newRow("create tab that does not read")
            << QStringList { "-createTab", "Fold" } << QStringList {} << LaunchOptions {};
        QTest::newRow("sessions harness")
            << QStringList { "-sessionsHarness", "sheet-signedin" } << QStringList {}
            << with([](LaunchOptions& o) { o.sessionsHarness = QStringLiteral("sheet-signedin"); });
        QTest::newRow("sessions harness without a word")
            << QStringList { "-sessionsHarness" } << QStringList {}
            << with([](LaunchOptions& o) { o.sessionsHarness = QString(); });
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(LaunchOptions, expected);
        // Starts empty rather than from the system environment, so variables set on the machine
        // running the test cannot change a row.
        QProcessEnvironment env;
        // Splits at the first "=" only, so a value may hold more of them: "A=b=c" gives the name
        // "A" and the value "b=c".
        for (const QString& entry : environment)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        // The rows leave out the program name, which comes first in a real argument list.
        arguments.prepend(QStringLiteral("sorvex"));
        const LaunchOptions parsed = LaunchOptions::parse(arguments, env);
        QCOMPARE(describe(parsed), describe(expected));
        // Also catches a difference in a field that describe() does not print.
        QVERIFY(parsed == expected);
    }

    void readmeListsEverySwitch()
    {
        const QString section = readmeSection(QStringLiteral("## Development switches"));
        QVERIFY(!section.isEmpty());
        // Only the opening backtick is asked for, so an entry may go on with a value, as in
        // `-section gallery`.
        for (const QString& name : LaunchOptions::switchNames() + LaunchOptions::variableNames())
            QVERIFY2(section.contains(QLatin1Char('`') + name), qPrintable(name + " is not in the README's list"));
    }

    // The layout names every folder of the sources: the first two levels by
    // their path (`src/Core/Voice/`), deeper ones at least by their name (`icons/`).
    void readmeLayoutNamesEveryFolder()
    {
        const QString section = readmeSection(QStringLiteral("## Layout"));
        QVERIFY(!section.isEmpty());
        const QDir src(QStringLiteral(SORVEX_SOURCE_DIR "/src"));
        QDirIterator folders(src.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        int seen = 0;
        while (folders.hasNext()) {
            const QString relative = src.relativeFilePath(folders.next());
            // Core and Features only group the folders below them.
            if (relative == QLatin1String("Core") || relative == QLatin1String("Features"))
                continue;
            ++seen;
            // "Core/Voice" has one slash and needs `src/Core/Voice/` in the text;
            // "Core/Voice/icons" has two, so `icons/` is enough.
            const bool named = relative.count(QLatin1Char('/')) < 2
                ? section.contains(QStringLiteral("`src/") + relative + QStringLiteral("/`"))
                : section.contains(QLatin1Char('`') + relative.section(QLatin1Char('/'), -1) + QStringLiteral("/`"));
            QVERIFY2(named, qPrintable(relative + " is not in the README's layout"));
        }
        // A wrong source path would give the iterator no folders and the loop would check nothing;
        // this count makes that fail.
        QVERIFY(seen > 20);
        // Each folder is described once.
        QCOMPARE(section.count(QStringLiteral("- `src/Shared/`")), 1);
    }
};

// The class is declared in a .cpp file, so its meta-object code has to be included below, under a
// name that follows this file's own.
SORVEX_TEST_MAIN(LaunchOptionsTest)
#include "tst_launchoptions.moc"
