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

void BM_PreferenceChange(benchmark::State& state, bool withConversations)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("Sorvex.conf")));
    Preferences::setShared(&prefs);
    if (withConversations)
        prefs.setValue(CopilotLocalRecords::localSessionsKey, storedConversations(kStoredBytes));
    {
        AppState appState;
        // The store reads (and moves, once) what is kept, as at start.
        CopilotStore store(&appState);
        CopilotLocalWriter::waitForDone();
        QCoreApplication::processEvents();
        if (withConversations && store.localSessions().isEmpty())
            state.SkipWithError("the conversations did not load");
        // The one-time move of the conversations reaches the disk first: a
        // preference write's flush would otherwise wait for it, once.
        ::sync();
        bool dark = false;
        for (auto _ : state) {
            dark = !dark;
            appState.setAppearance(dark ? AppAppearances::AppAppearance::Dark : AppAppearances::AppAppearance::Light);
        }
        CopilotLocalWriter::waitForDone();
    }
    Preferences::setShared(nullptr);
}

} // namespace

BENCHMARK_CAPTURE(BM_PreferenceChange, none, false)->MinTime(1.0)->UseRealTime();
BENCHMARK_CAPTURE(BM_PreferenceChange, stored, true)->MinTime(1.0)->UseRealTime();

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    // Wall-clock: a write that waits for the disk stalls the window as much
    // as one that computes.
    const double stored = BenchSupport::find(r.realTimes, "BM_PreferenceChange/stored");
    const double none = BenchSupport::find(r.realTimes, "BM_PreferenceChange/none");
    std::printf("preference change with 40 MB of stored conversations vs none: %.2fx (target <=1.5)\n",
        none > 0 ? stored / none : 0);
    std::fflush(stdout);
})
