// One preference change as the main thread sees it (the appearance, written
// through to disk before the call returns), with a large store of
// conversations kept on the machine and with none. The conversations must not
// ride along with every preference write.

#include "BenchSupport.h"

#include "Core/Platform/Preferences.h"
#include "Core/State/AppState.h"
#include "Features/Copilot/CopilotLocalRecords.h"
#include "Features/Copilot/CopilotLocalWriter.h"
#include "Features/Copilot/CopilotStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr qsizetype kStoredBytes = 40 << 20;

/// About `size` bytes of conversations, stored as an earlier version left them.
const QByteArray& storedConversations(qsizetype size)
{
    static QByteArray bytes;
    if (!bytes.isEmpty())
        return bytes;
    QList<CopilotLocalSession> records;
    const QString line = QStringLiteral("帮我想一个咖啡店的开业海报标语，要温暖一点，带一点秋天的感觉。").repeated(12);
    qsizetype estimate = 0;
    for (int i = 0; estimate < size; ++i) {
        CopilotLocalSession s;
        s.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        s.title = QStringLiteral("会话 %1").arg(i);
        s.updatedAt = QStringLiteral("2025-01-01T00:00:%1.000Z").arg(i % 60, 2, 10, QLatin1Char('0'));
        for (int m = 0; m < CopilotLocalRecords::keepCount; ++m) {
            CopilotMessage message;
            message.id = QUuid::createUuid();
            message.role = m % 2 ? QStringLiteral("assistant") : QStringLiteral("user");
            message.content = line;
            s.messages.append(message);
            estimate += line.toUtf8().size() + 120;
        }
        records.append(s);
    }
    bytes = CopilotLocalSessions::write(records);
    return bytes;
}

/// One side of the comparison: its own settings file, with or without the
/// conversations, and the stores of a started program over it.
struct Side {
    explicit Side(bool withConversations)
        : prefs(dir.filePath(QStringLiteral("Sorvex.conf")))
    {
        Preferences::setShared(&prefs);
        if (withConversations)
            prefs.setValue(CopilotLocalRecords::localSessionsKey, storedConversations(kStoredBytes));
        appState = std::make_unique<AppState>();
        // The store reads (and moves, once) what is kept, as at start.
        store = std::make_unique<CopilotStore>(appState.get());
        CopilotLocalWriter::waitForDone();
        QCoreApplication::processEvents();
        loaded = !withConversations || !store->localSessions().isEmpty();
        Preferences::setShared(nullptr);
    }
    ~Side()
    {
        Preferences::setShared(&prefs);
        store.reset();
        appState.reset();
        CopilotLocalWriter::waitForDone();
        Preferences::setShared(nullptr);
    }

    /// Seconds per change over `changes` changes of the appearance.
    double timeChanges(int changes)
    {
        Preferences::setShared(&prefs);
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < changes; ++i) {
            dark = !dark;
            appState->setAppearance(dark ? AppAppearances::AppAppearance::Dark : AppAppearances::AppAppearance::Light);
        }
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
        Preferences::setShared(nullptr);
        return spent.count() / changes;
    }

    QTemporaryDir dir;
    Preferences prefs;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<CopilotStore> store;
    bool loaded = false;
    bool dark = false;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Outcome {
    double none = 0;
    double stored = 0;
    double ratio = 0;
};
Outcome outcome;

// The two sides are measured in alternating rounds, each round's order
// swapped, and compared by the median of the rounds' ratios: a disk that is
// slow for a moment slows one round of both, not one side.
void BM_PreferenceChange(benchmark::State& state)
{
    constexpr int kRounds = 41;
    constexpr int kChangesPerRound = 20;
    Side none(false);
    Side stored(true);
    if (!stored.loaded) {
        state.SkipWithError("the conversations did not load");
        return;
    }
    // The one-time move of the conversations reaches the disk first: a
    // preference write's flush would otherwise wait for it, once.
    ::sync();
    std::vector<double> noneTimes;
    std::vector<double> storedTimes;
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            double a = 0;
            double b = 0;
            if (round % 2) {
                a = none.timeChanges(kChangesPerRound);
                b = stored.timeChanges(kChangesPerRound);
            } else {
                b = stored.timeChanges(kChangesPerRound);
                a = none.timeChanges(kChangesPerRound);
            }
            noneTimes.push_back(a);
            storedTimes.push_back(b);
            ratios.push_back(a > 0 ? b / a : 0);
        }
    }
    outcome = { median(noneTimes), median(storedTimes), median(ratios) };
}

} // namespace

BENCHMARK(BM_PreferenceChange)->Iterations(1)->UseRealTime();

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter&) {
    // Wall-clock: a write that waits for the disk stalls the window as much
    // as one that computes.
    std::printf("preference change with 40 MB of stored conversations vs none: %.2fx (target <=1.5) "
                "[median per change: %.3f ms stored, %.3f ms none]\n",
        outcome.ratio, outcome.stored * 1e3, outcome.none * 1e3);
    std::fflush(stdout);
})
