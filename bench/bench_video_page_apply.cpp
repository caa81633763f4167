// One poll result with the video page attached: the store finds and announces
// the job, the page runs its selection rule and the strip re-reads the
// changed tile. None of it may grow with the number of jobs listed.

#include "BenchSupport.h"

#include "Core/State/VideoStore.h"
#include "Features/Video/VideoPageController.h"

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

void BM_VideoPageApply(benchmark::State& state, int jobs)
{
    VideoStore store(nullptr);
    for (int i = 0; i < jobs; ++i)
        store.applyUpdate(makeJob(i, QStringLiteral("processing")));
    VideoPageController page;
    page.setStore(&store);
    page.select(store.tasks().first().id);
    // The strip: each changed row's tile reads the roles it draws.
    qint64 reads = 0;
    QObject::connect(&store, &QAbstractItemModel::dataChanged, &store,
        [&store, &reads](const QModelIndex& from, const QModelIndex& to) {
            for (int row = from.row(); row <= to.row(); ++row) {
                const QModelIndex index = store.index(row);
                for (int role :
                    { VideoStore::IdRole, VideoStore::StatusRole, VideoStore::PromptRole, VideoStore::ThumbUrlRole })
                    reads += store.data(index, role).isValid() ? 1 : 0;
            }
        });
    VideoTask queued = makeJob(jobs / 2, QStringLiteral("queued"));
    VideoTask processing = makeJob(jobs / 2, QStringLiteral("processing"));
    bool flip = false;
    for (auto _ : state) {
        store.applyUpdate(flip ? processing : queued);
        benchmark::DoNotOptimize(page.currentTask());
        flip = !flip;
    }
    benchmark::DoNotOptimize(reads);
    if (page.selectedTaskID() != store.tasks().first().id)
        state.SkipWithError("a job still under way took the stage");
}

} // namespace

BENCHMARK_CAPTURE(BM_VideoPageApply, few, 20)->MinTime(0.5);
BENCHMARK_CAPTURE(BM_VideoPageApply, many, 2000)->MinTime(0.5);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    BenchSupport::verdict(
        r, "video page apply 2000 vs 20 jobs", "BM_VideoPageApply/many", "BM_VideoPageApply/few", "<=", 2);
})
