#pragma once

#include "Core/State/AppAppearance.h"
#include "Core/State/AppSection.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

/// The development switches of the command line and the environment, read in
/// one place. The program runs as a user would see it when none is given.
///
/// A new switch is one member here and one row in the table of
/// LaunchOptions.cpp (and a line in the README's list).
struct LaunchOptions {
    /// The moments the start-up benchmark times (SORVEX_STARTUP_PROBE).
    enum class StartupProbe {
        None,
        FirstFrame, ///< "first-frame": the window's first frame; then quit
        SignIn, ///< "sign-in": the first frame in which the sign-in form takes typing; then quit
        Main, ///< "main": the first frame of the signed-in content; keep running
    };

    // Command line. A switch that takes a value uses the next argument; the
    // first occurrence of a switch wins; unknown arguments are ignored.

    /// -appearance dark|light|system: the palette to start with, without
    /// touching the stored preference. Another word is ignored.
    std::optional<AppAppearance> appearance;
    /// -demoMode: start in demo mode, as the hidden entry would.
    bool demoMode = false;
    /// -section home|create|copilot|gallery|profile: the section to open on.
    std::optional<AppSection> section;
    /// -resetPasswordSheet: open the password-reset sheet on the sign-in screen.
    bool resetPasswordSheet = false;
    /// -designGallery: show every design component instead of the program.
    bool designGallery = false;
    /// -stageHarness [empty|developing|developed|failed]: show the image stage
    /// on fixture jobs (empty text when no state is named).
    std::optional<QString> stageHarness;
    /// -sessionsHarness embedded|sheet[-signedin|-archived]: show the
    /// assistant's conversation list on fixture rows.
    std::optional<QString> sessionsHarness;
    /// -demoEmpty: the demo job list starts without its fixture jobs.
    bool demoEmpty = false;
    /// -demoPrompt <text>: the image draft starts with this prompt.
    std::optional<QString> demoPrompt;
    /// -demoFocus: the image page focuses its prompt a second after it appears.
    bool demoFocus = false;
    /// -page <name>: open the profile section on this page of the account hub
    /// (overview, profile, ledger, boards, drama, enterprise, recharge,
    /// notifications, orders, keys, settings, status).
    std::optional<QString> page;
    /// -demoVideoPoster <location>: the poster of demo video jobs.
    std::optional<QString> demoVideoPoster;
    /// -createTab image|video|drama|fold|works: open the create section on that tab.
    std::optional<CreateTab> createTab;
    /// -chatFixture rows|typing|archive|strip|rename|delete|share: the
    /// assistant page shows fixture messages in that state (nothing is saved).
    std::optional<QString> chatFixture;

    // Environment.

    /// SORVEX_REDUCE_MOTION=1: animated views keep still.
    bool reduceMotion = false;
    /// SORVEX_SCREENSHOT=<path>: save the first window there once it settled, then quit.
    QString screenshotPath;
    /// SORVEX_SCREENSHOT_DELAY_MS=<ms>: how long the window settles first.
    int screenshotDelayMs = 2500;
    /// SORVEX_STARTUP_PROBE=first-frame|sign-in|main: print "probe <moment>
    /// <ms since start>" on stdout at that moment (for the start-up
    /// benchmark). Another word is ignored.
    StartupProbe startupProbe = StartupProbe::None;

    /// Reads `arguments` (as QCoreApplication::arguments() gives them: the
    /// program first) and `environment`.
    [[nodiscard]] static LaunchOptions parse(
        const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment());
    /// The options of this process, read once on first use.
    [[nodiscard]] static const LaunchOptions& current();
    /// Every switch and environment variable read, by name.
    [[nodiscard]] static QStringList switchNames();
    [[nodiscard]] static QStringList variableNames();

    bool operator==(const LaunchOptions&) const = default;
};
