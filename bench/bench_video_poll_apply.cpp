// Applying one poll result to the video job store: finding the job and
// announcing its row must not depend on how many jobs the store holds.

#include "BenchSupport.h"

#include "Core/State/VideoStore.h"

namespace {

VideoTask makeJob(int i, const QString& status)
{
    VideoTask t;
    t.id = QStringLiteral("video-%1").arg(i);
    t.status = status;
    t.model = QStringLiteral("seedance-2.5");
    t.prompt = QStringLiteral("镜头缓缓推近：冰川在极光下泛起微光 %1").arg(i);
    t.mode = QStringLiteral("text2video");
    t.duration = 5;
    t.ratio = QStringLiteral("16:9");
    t.resolution = QStringLiteral("720p");
    t.thumbUrl = QStringLiteral("/media/%1.jpg").arg(i);
    return t;
}

void BM_VideoPollApply(benchmark::State& state, int jobs)
{
    VideoStore store(nullptr);
    for (int i = 0; i < jobs; ++i)
        store.applyUpdate(makeJob(i, QStringLiteral("processing")));
    // The followed job sits in the middle of the list; each poll brings a
    // changed copy, as a job under way does.
    VideoTask queued = makeJob(jobs / 2, QStringLiteral("queued"));
    VideoTask processing = makeJob(jobs / 2, QStringLiteral("processing"));
    qint64 dataChanges = 0;
    QObject::connect(&store, &QAbstractItemModel::dataChanged, &store, [&dataChanges] { ++dataChanges; });
    bool flip = false;
    for (auto _ : state) {
        store.applyUpdate(flip ? processing : queued);
        flip = !flip;
    }
    benchmark::DoNotOptimize(dataChanges);
    if (dataChanges != qint64(state.iterations()))
        state.SkipWithError("a poll result was not announced as one changed row");
}

} // namespace

BENCHMARK_CAPTURE(BM_VideoPollApply, few, 20)->MinTime(0.5);
BENCHMARK_CAPTURE(BM_VideoPollApply, many, 2000)->MinTime(0.5);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    BenchSupport::verdict(
        r, "video poll apply 2000 vs 20 jobs", "BM_VideoPollApply/many", "BM_VideoPollApply/few", "<=", 2);
})
