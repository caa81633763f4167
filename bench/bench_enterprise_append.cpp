// Appending one page of assets to the library's list model: the cost must not
// grow with the assets already loaded.
#include "BenchSupport.h"

#include "Features/Enterprise/EnterpriseAssetsModel.h"
#include "Features/Enterprise/EnterpriseStore.h"

#include <memory>

namespace {

// Times one page appended to an EnterpriseAssetsModel that starts with 24 or 10000 assets, then
// holds the larger case against the smaller. A Library pairs the model with the next unused index:
// its constructor lists the starting assets and page() carries on from there, so ids do not repeat
// within one Library. Building pages and rebuilding the Library both happen while the timer is
// paused, which leaves the append as the measured work.
OrgAsset makeAsset(int i)
{
    OrgAsset a;
    a.id = QStringLiteral("asset-%1").arg(i);
    a.kind = i % 4 == 0 ? QStringLiteral("video") : QStringLiteral("image");
    a.prompt = QStringLiteral("雾中的城市天际线，霓虹与雨夜 %1").arg(i);
    a.model = QStringLiteral("seedream-lite");
    a.thumbUrl = QStringLiteral("/thumbs/%1.jpg").arg(i);
    a.resultUrl = QStringLiteral("/media/%1.png").arg(i);
    a.owner = OrgAsset::Owner { QStringLiteral("u1"), QStringLiteral("小林") };
    a.canDelete = true;
    a.createdAt = QStringLiteral("2026-01-05T06:30:00Z");
    return a;
}

struct Library {
    EnterpriseAssetsModel assets;
    int next = 0;
    explicit Library(int listed)
    {
        QList<OrgAsset> first;
        for (; next < listed; ++next)
            first.append(makeAsset(next));
        assets.append(first);
    }
    QList<OrgAsset> page()
    {
        QList<OrgAsset> out;
        // next stands at the listed count after construction, so with 24 listed the first page
        // starts at asset-24.
        for (qint64 i = 0; i < EnterpriseStore::pageSize; ++i)
            out.append(makeAsset(next++));
        return out;
    }
};

void BM_AppendPage(benchmark::State& state, int listed)
{
    auto library = std::make_unique<Library>(listed);
    int appended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Keep the list near its starting size.
        if (appended >= 40) {
            // Reached on the 41st iteration, then after every 40 further pages; the old Library is
            // also freed here, outside the measured time.
            library = std::make_unique<Library>(listed);
            appended = 0;
        }
        const QList<OrgAsset> page = library->page();
        state.ResumeTiming();
        library->assets.append(page);
        ++appended;
    }
    benchmark::DoNotOptimize(library->assets.rowCount());
}

} // namespace

BENCHMARK_CAPTURE(BM_AppendPage, few, 24)->MinTime(0.5);
BENCHMARK_CAPTURE(BM_AppendPage, many, 10000)->MinTime(0.5);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    BenchSupport::verdict(r, "asset page append 10000 vs 24", "BM_AppendPage/many", "BM_AppendPage/few", "<=", 2);
})
