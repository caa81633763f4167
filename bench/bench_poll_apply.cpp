// Applying one poll result to the image job store: finding the job and
// announcing its row must not depend on how many jobs the store holds.

#include "BenchSupport.h"
#include "JobFixtures.h"

#include "Core/State/GenerationStore.h"

namespace {

void BM_PollApply(benchmark::State& state, int jobs)
{
    GenerationStore store(nullptr);
    for (int i = 0; i < jobs; ++i)
        store.applyUpdate(benchJob(i, QStringLiteral("queued")));
    // The followed job sits in the middle of the list; each poll brings a
    // changed copy, as a developing job does.
    Generation queued = benchJob(jobs / 2, QStringLiteral("queued"));
    Generation rendering = benchJob(jobs / 2, QStringLiteral("rendering"));
    qint64 dataChanges = 0;
    QObject::connect(&store, &QAbstractItemModel::dataChanged, &store, [&dataChanges] { ++dataChanges; });
    bool flip = false;
    for (auto _ : state) {
        store.applyUpdate(flip ? queued : rendering);
        flip = !flip;
    }
    benchmark::DoNotOptimize(dataChanges);
    if (dataChanges != qint64(state.iterations()))
        state.SkipWithError("a poll result was not announced as one changed row");
}

} // namespace

BENCHMARK_CAPTURE(BM_PollApply, few, 20)->MinTime(0.5);
BENCHMARK_CAPTURE(BM_PollApply, many, 2000)->MinTime(0.5);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    BenchSupport::verdict(r, "poll apply 2000 vs 20 jobs", "BM_PollApply/many", "BM_PollApply/few", "<=", 2);
})
