/*
 * Fills one options value from two tables, one of command-line switches and one of environment
 * variables, whose rows pair a name with a small function that stores the text. Parsing walks the
 * arguments first and the environment second; the two set different members, so neither overrides
 * the other. The process-wide options are parsed once and then shared, while the name lists come
 * from the same tables and so cannot drift from what is parsed.
 */
#include "Core/Platform/LaunchOptions.h"

#include <QCoreApplication>
#include <QSet>

namespace {

using Apply = void (*)(LaunchOptions& options, const QString& value);

// How far a switch reaches into the arguments after it, which decides where parsing resumes.
enum class Takes {
    Nothing,
    Value, ///< the next argument, which must be there
    OptionalValue, ///< the next argument unless it is a switch itself
};

struct Switch {
    const char* name;
    Takes takes;
    Apply apply;
};

struct Variable {
    const char* name;
    Apply apply;
};

// clang-format off
const Switch kSwitches[] = {
    {"-appearance", Takes::Value, [](LaunchOptions &o, const QString &v) { o.appearance = AppAppearances::fromRawValue(v); }},
    {"-demoMode", Takes::Nothing, [](LaunchOptions &o, const QString &) { o.demoMode = true; }},
    {"-section", Takes::Value, [](LaunchOptions &o, const QString &v) { o.section = AppSections::fromRawValue(v); }},
    {"-resetPasswordSheet", Takes::Nothing, [](LaunchOptions &o, const QString &) { o.resetPasswordSheet = true; }},
    {"-designGallery", Takes::Nothing, [](LaunchOptions &o, const QString &) { o.designGallery = true; }},
    {"-stageHarness", Takes::OptionalValue, [](LaunchOptions &o, const QString &v) { o.stageHarness = v; }},
    {"-demoEmpty", Takes::Nothing, [](LaunchOptions &o, const QString &) { o.demoEmpty = true; }},
    {"-demoPrompt", Takes::Value, [](LaunchOptions &o, const QString &v) { o.demoPrompt = v; }},
    {"-demoFocus", Takes::Nothing, [](LaunchOptions &o, const QString &) { o.demoFocus = true; }},
    {"-page", Takes::Value, [](LaunchOptions &o, const QString &v) { o.page = v; }},
    {"-demoVideoPoster", Takes::Value, [](LaunchOptions &o, const QString &v) { o.demoVideoPoster = v; }},
    {"-createTab", Takes::Value, [](LaunchOptions &o, const QString &v) { o.createTab = CreateTabs::fromRawValue(v); }},
    {"-sessionsHarness", Takes::OptionalValue, [](LaunchOptions &o, const QString &v) { o.sessionsHarness = v; }},
    {"-chatFixture", Takes::Value, [](LaunchOptions &o, const QString &v) { o.chatFixture = v; }},
};

const Variable kVariables[] = {
    {"SORVEX_REDUCE_MOTION", [](LaunchOptions &o, const QString &v) { o.reduceMotion = v == QLatin1String("1"); }},
    {"SORVEX_SCREENSHOT", [](LaunchOptions &o, const QString &v) { o.screenshotPath = v; }},
    {"SORVEX_SCREENSHOT_DELAY_MS", [](LaunchOptions &o, const QString &v) {
        // Text that is no number, or a negative one, leaves the default delay: "abc" and "-5" both
        // keep 2500, while "0" is taken.
        bool ok = false;
        const int ms = v.toInt(&ok);
        if (ok && ms >= 0)
            o.screenshotDelayMs = ms;
    }},
    {"SORVEX_STARTUP_PROBE", [](LaunchOptions &o, const QString &v) {
        if (v == QLatin1String("first-frame"))
            o.startupProbe = LaunchOptions::StartupProbe::FirstFrame;
        else if (v == QLatin1String("sign-in"))
            o.startupProbe = LaunchOptions::StartupProbe::SignIn;
        else if (v == QLatin1String("main"))
            o.startupProbe = LaunchOptions::StartupProbe::Main;
    }},
};
// clang-format on

const Switch* findSwitch(const QString& argument)
{
    // The match is exact and case-sensitive. The row's address is returned, and parse uses it as
    // the identity of the switch.
    for (const Switch& s : kSwitches) {
        if (argument == QLatin1String(s.name))
            return &s;
    }
    return nullptr;
}

} // namespace

LaunchOptions LaunchOptions::parse(const QStringList& arguments, const QProcessEnvironment& environment)
{
    LaunchOptions options;
    QSet<const Switch*> seen;
    // The first argument is the program.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const Switch* s = findSwitch(arguments.at(i));
        if (!s)
            continue;
        QString value;
        const bool hasNext = i + 1 < arguments.size();
        if (s->takes == Takes::Value) {
            if (!hasNext)
                break; // a switch without its value means nothing
            // Taken even when it looks like a switch: "-page -demoMode" sets the page to
            // "-demoMode" and leaves demo mode off.
            value = arguments.at(++i);
        } else if (s->takes == Takes::OptionalValue && hasNext && !arguments.at(i + 1).startsWith(QLatin1Char('-'))) {
            value = arguments.at(++i);
        }
        // Checked only after the value has been consumed, so the value of a repeated switch is not
        // read as a switch itself. In "-page orders -page keys" the second pair is skipped whole
        // and the page stays "orders".
        if (seen.contains(s))
            continue;
        seen.insert(s);
        s->apply(options, value);
    }
    for (const Variable& v : kVariables) {
        const QString name = QString::fromLatin1(v.name);
        // A variable that is set but empty is still applied; one that is not set leaves the
        // member's default.
        if (environment.contains(name))
            v.apply(options, environment.value(name));
    }
    return options;
}

const LaunchOptions& LaunchOptions::current()
{
    // Must first be called once the application object exists: an earlier call would fix the
    // options without any command-line switches for the rest of the run.
    static const LaunchOptions options
        = parse(QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList(),
            QProcessEnvironment::systemEnvironment());
    return options;
}

QStringList LaunchOptions::switchNames()
{
    QStringList names;
    for (const Switch& s : kSwitches)
        names << QString::fromLatin1(s.name);
    return names;
}

QStringList LaunchOptions::variableNames()
{
    QStringList names;
    for (const Variable& v : kVariables)
        names << QString::fromLatin1(v.name);
    return names;
}
