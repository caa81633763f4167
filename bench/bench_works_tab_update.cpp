// The works tab as one job finishes: the store announces the job's row, the
// succeeded-jobs list inserts it in place and the grid reads its tile. That
// must cost about the same with 2000 jobs in the store as with 20.

#include "BenchSupport.h"
#include "JobFixtures.h"

#include "Core/State/GenerationStore.h"
#include "Features/Create/MyWorksController.h"

namespace {

void BM_WorksTabUpdate(benchmark::State& state, int jobs)
{
    GenerationStore store(nullptr);
    for (int i = 0; i < jobs; ++i)
        store.applyUpdate(benchJob(i, QStringLiteral("succeeded"), QStringLiteral("1536x1024")));
    MyWorksController works;
    works.setGenStore(&store);
    // The job that finishes sits in the middle of the list.
    const Generation running = benchJob(jobs / 2, QStringLiteral("processing"), QStringLiteral("1536x1024"));
    const Generation done = benchJob(jobs / 2, QStringLiteral("succeeded"), QStringLiteral("1536x1024"));
    store.applyUpdate(running);
    qint64 inserted = 0;
    QObject::connect(
        works.images(), &QAbstractItemModel::rowsInserted, works.images(), [&](const QModelIndex&, int first, int) {
            // The grid draws the new tile.
            benchmark::DoNotOptimize(works.images()->tileAt(first));
            ++inserted;
        });
    for (auto _ : state) {
        store.applyUpdate(done);
        // Back, for the next round (the tile leaves again): measured too,
        // since pausing the timer would cost more than the work.
        store.applyUpdate(running);
    }
    if (inserted != qint64(state.iterations()))
        state.SkipWithError("a finished job did not come in as one tile");
}

} // namespace

BENCHMARK_CAPTURE(BM_WorksTabUpdate, small, 20)->MinTime(0.5);
BENCHMARK_CAPTURE(BM_WorksTabUpdate, large, 2000)->MinTime(0.5);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    BenchSupport::verdict(
        r, "works tab update 2000 vs 20 jobs", "BM_WorksTabUpdate/large", "BM_WorksTabUpdate/small", "<=", 2);
})
