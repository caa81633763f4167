// Start-up of the real program against a bare Qt Quick window (one 1320 × 860
// window with one text), both run as whole processes, alternately, on the same
// platform plugin: under the X server of the environment when there is one
// (scripts/bench runs this under Xvfb), offscreen otherwise.
//
// Each run starts the program with SORVEX_STARTUP_PROBE set, so that it prints
// "probe <moment> <ms>" at the moment and quits; the benchmark times the
// moment from the fork, and takes CPU time and peak memory from the child's
// rusage. The service address is unreachable, so start-up falls through to the
// sign-in screen. Caches (QML, shaders) live in temporary folders: the first
// run of each program is cold and reported on its own; the paired runs are
// warm. Verdicts are medians of the paired ratios.
//
// Last, the settled window: the image page in demo mode, once its entry
// animations are over, is watched for 10 s and its CPU seconds per wall
// second reported.
//
// For reference only, the bare window is also run showing one Chinese line:
// the program's own texts need a CJK font, whose file pages and glyph cache a
// Latin line never touches; the verdicts keep the Latin floor.
//
// SORVEX_STARTUP_RUNS (default 10) sets the number of paired runs.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double now()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double seconds(const timeval& tv)
{
    return double(tv.tv_sec) + double(tv.tv_usec) / 1e6;
}

struct Figures {
    double moment = 0; // s from fork to the probe's line
    double wall = 0; // s from fork to exit
    double cpu = 0; // user + system s
    double peakMiB = 0;
};

struct Home {
    QString home, cache, config, data, runtime;
    explicit Home(const QString& root)
        : home(root + "/home")
        , cache(root + "/cache")
        , config(root + "/config")
        , data(root + "/data")
        , runtime(root + "/runtime")
    {
        for (const QString& dir : { home, cache, config, data, runtime })
            QDir().mkpath(dir);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

std::vector<std::string> childEnvironment(const Home& home, const char* probe)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        for (const char* drop : { "HOME=", "XDG_CACHE_HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=",
                 "SORVEX_STARTUP_PROBE=", "SORVEX_BASE_URL=", "SORVEX_SCREENSHOT=" }) {
            if (entry.rfind(drop, 0) == 0)
                goto skip;
        }
        env.push_back(entry);
    skip:;
    }
    env.push_back("HOME=" + home.home.toStdString());
    env.push_back("XDG_CACHE_HOME=" + home.cache.toStdString());
    env.push_back("XDG_CONFIG_HOME=" + home.config.toStdString());
    env.push_back("XDG_DATA_HOME=" + home.data.toStdString());
    env.push_back("XDG_RUNTIME_DIR=" + home.runtime.toStdString());
    env.push_back(std::string("SORVEX_STARTUP_PROBE=") + probe);
    env.push_back("SORVEX_BASE_URL=http://127.0.0.1:9");
    return env;
}

struct Child {
    pid_t pid = -1;
    int out = -1;
    double started = 0;
};

Child spawn(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
    const std::string& errFile)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    std::vector<char*> argv { const_cast<char*>(program.c_str()) };
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    Child child;
    child.started = now();
    child.pid = fork();
    if (child.pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0)
            dup2(err, STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(pipeFds[1]);
    child.out = pipeFds[0];
    return child;
}

/// Waits up to `timeout` s for the probe's line; returns the time it came.
std::optional<double> awaitLine(const Child& child, double timeout)
{
    std::string buffer;
    const double deadline = now() + timeout;
    while (now() < deadline) {
        pollfd fd { child.out, POLLIN, 0 };
        const int ready = poll(&fd, 1, 100);
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        if (ready <= 0)
            continue;
        char chunk[512];
        const ssize_t n = read(child.out, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt; // exited without reporting
        buffer.append(chunk, size_t(n));
        if (buffer.find("probe ") != std::string::npos && buffer.find('\n') != std::string::npos)
            return now();
    }
    return std::nullopt;
}

Figures finish(Child& child, std::optional<double> moment, bool terminate)
{
    if (terminate || !moment)
        kill(child.pid, moment ? SIGTERM : SIGKILL);
    int status = 0;
    rusage usage {};
    while (wait4(child.pid, &status, 0, &usage) < 0 && errno == EINTR) { }
    Figures f;
    f.wall = now() - child.started;
    f.moment = moment ? *moment - child.started : 0;
    f.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    f.peakMiB = double(usage.ru_maxrss) / 1024.0;
    close(child.out);
    return f;
}

void failRun(const std::string& what, const std::string& errFile)
{
    std::fprintf(stderr, "%s did not report its moment; its messages:\n", what.c_str());
    QFile err(QString::fromStdString(errFile));
    if (err.open(QIODevice::ReadOnly))
        std::fprintf(stderr, "%s\n", err.readAll().right(4000).constData());
    std::exit(1);
}

Figures runOnce(const std::string& program, const std::vector<std::string>& args, const Home& home, const char* probe,
    const std::string& errFile)
{
    Child child = spawn(program, args, childEnvironment(home, probe), errFile);
    const std::optional<double> moment = awaitLine(child, 120);
    Figures f = finish(child, moment, false);
    if (!moment)
        failRun(program + " (" + probe + ")", errFile);
    return f;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template<typename Get> double medianOf(const std::vector<Figures>& runs, Get get)
{
    std::vector<double> v;
    for (const Figures& f : runs)
        v.push_back(get(f));
    return median(v);
}

template<typename Get> double pairedRatio(const std::vector<Figures>& a, const std::vector<Figures>& b, Get get)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (get(b[i]) > 0)
            ratios.push_back(get(a[i]) / get(b[i]));
    }
    return median(ratios);
}

void printRow(const char* label, const std::vector<Figures>& runs)
{
    std::printf("  %-34s moment %6.3f s  exit %6.3f s  CPU %6.3f s  peak %6.1f MiB\n", label,
        medianOf(runs, [](const Figures& f) { return f.moment; }),
        medianOf(runs, [](const Figures& f) { return f.wall; }), medianOf(runs, [](const Figures& f) { return f.cpu; }),
        medianOf(runs, [](const Figures& f) { return f.peakMiB; }));
}

/// CPU time (s) of a running process, from /proc.
double processCpu(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line: 12 and 13 here.
    if (fields.size() < 14)
        return 0;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
}

void sleepFor(double s)
{
    timespec ts { time_t(s), long((s - double(time_t(s))) * 1e9) };
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) { }
}

} // namespace

int main()
{
    signal(SIGPIPE, SIG_IGN);
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (!display && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QString platform = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        ? QStringLiteral("xcb on %1").arg(qEnvironmentVariable("DISPLAY"))
        : qEnvironmentVariable("QT_QPA_PLATFORM");
    bool ok = false;
    int runs = qEnvironmentVariableIntValue("SORVEX_STARTUP_RUNS", &ok);
    if (!ok || runs < 1)
        runs = 10;

    const std::string sorvex = SORVEX_PROGRAM;
    const std::string bare = SORVEX_BARE_WINDOW;
    QTemporaryDir root;
    const std::string errFile = (root.path() + "/stderr.txt").toStdString();
    std::printf("start-up: %d paired runs on %s\n", runs, qPrintable(platform));

    // Cold: every cache empty.
    std::vector<Figures> coldBare, coldFirst, coldSignIn;
    coldBare.push_back(runOnce(bare, {}, Home(root.path() + "/cold-bare"), "first-frame", errFile));
    coldFirst.push_back(runOnce(sorvex, {}, Home(root.path() + "/cold-first"), "first-frame", errFile));
    coldSignIn.push_back(runOnce(sorvex, {}, Home(root.path() + "/cold-signin"), "sign-in", errFile));

    // Warm: one run of each fills the caches, then the paired runs.
    const Home bareHome(root.path() + "/bare");
    const Home sorvexHome(root.path() + "/sorvex");
    runOnce(bare, {}, bareHome, "first-frame", errFile);
    runOnce(sorvex, {}, sorvexHome, "sign-in", errFile);
    const std::vector<std::string> chineseLine { "-text", "一句话，成就每一帧" };
    runOnce(bare, chineseLine, bareHome, "first-frame", errFile);
    std::vector<Figures> bareRuns, bareChineseRuns, firstRuns, signInRuns;
    for (int i = 0; i < runs; ++i) {
        bareRuns.push_back(runOnce(bare, {}, bareHome, "first-frame", errFile));
        bareChineseRuns.push_back(runOnce(bare, chineseLine, bareHome, "first-frame", errFile));
        firstRuns.push_back(runOnce(sorvex, {}, sorvexHome, "first-frame", errFile));
        signInRuns.push_back(runOnce(sorvex, {}, sorvexHome, "sign-in", errFile));
    }

    std::printf("medians (moment: from start to the moment; exit: to the end of the process):\n");
    printRow("bare window, first frame", bareRuns);
    printRow("bare window, Chinese line", bareChineseRuns);
    printRow("sorvex, first frame", firstRuns);
    printRow("sorvex, sign-in ready", signInRuns);
    printRow("cold bare window, first frame", coldBare);
    printRow("cold sorvex, first frame", coldFirst);
    printRow("cold sorvex, sign-in ready", coldSignIn);

    const auto moment = [](const Figures& f) { return f.moment; };
    const auto peak = [](const Figures& f) { return f.peakMiB; };
    std::printf(
        "start to first frame vs bare window: %.2fx (target <=1.5)\n", pairedRatio(firstRuns, bareRuns, moment));
    std::printf(
        "start to sign-in ready vs bare window: %.2fx (target <=2)\n", pairedRatio(signInRuns, bareRuns, moment));
    std::printf("start peak memory vs bare window: %.2fx (target <=1.3)\n", pairedRatio(signInRuns, bareRuns, peak));
    std::printf("  for reference, peak memory vs bare window with a Chinese line: %.2fx\n",
        pairedRatio(signInRuns, bareChineseRuns, peak));
    std::fflush(stdout);

    // The settled window: the image page in demo mode, three times.
    constexpr double settleSeconds = 12;
    constexpr double watchSeconds = 10;
    std::vector<double> shares;
    for (int i = 0; i < 3; ++i) {
        Child child
            = spawn(sorvex, { "-demoMode", "-section", "create" }, childEnvironment(sorvexHome, "main"), errFile);
        const std::optional<double> shown = awaitLine(child, 120);
        if (!shown) {
            finish(child, shown, true);
            failRun(sorvex + " (main)", errFile);
        }
        sleepFor(settleSeconds);
        const double before = processCpu(child.pid);
        const double from = now();
        sleepFor(watchSeconds);
        const double share = (processCpu(child.pid) - before) / (now() - from);
        finish(child, shown, true);
        shares.push_back(share);
    }
    std::printf("settled window: %.4f, %.4f, %.4f CPU s per s (after %.0f s, over %.0f s)\n", shares[0], shares[1],
        shares[2], settleSeconds, watchSeconds);
    std::printf("settled window CPU share: %.3fx (target <=0.01)\n", median(shares));
    return 0;
}
