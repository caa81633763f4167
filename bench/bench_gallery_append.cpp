// Appending one page of works to the latest feed, with the grid's rows
// following it: the cost must not grow with the works already listed.
#include "BenchSupport.h"

#include "Core/State/GalleryStore.h"
#include "Features/Gallery/GalleryGridRows.h"

#include <memory>

namespace {

// Times one page of works going into a GalleryWorksModel while a GalleryGridRows is attached to
// it, starting from an empty feed and from 10000 works. Feed joins the two models and numbers its
// works from one running index, so a page never repeats an id already in that feed. Pages are made
// with the timer paused; the timed call is appendNew, along with whatever the grid rows do in
// response.
GalleryWork makeWork(int i)
{
    GalleryWork w;
    w.id = QStringLiteral("work-%1").arg(i);
    w.num = i;
    w.prompt = QStringLiteral("雾中的城市天际线，霓虹与雨夜 %1").arg(i);
    w.model = QStringLiteral("seedream-pro");
    w.size = i % 3 == 0 ? QStringLiteral("1024x1536") : QStringLiteral("1344x768");
    w.thumb = QStringLiteral("/thumbs/%1.jpg").arg(i);
    w.likeCount = i % 50;
    return w;
}

struct Feed {
    GalleryWorksModel works;
    GalleryGridRows rows;
    int next = 0;
    explicit Feed(int listed)
    {
        // Source and width are set before the first works arrive, so the rows are already attached
        // when the list fills. works is declared above rows and therefore outlives it on
        // destruction.
        rows.setSource(&works);
        rows.setWidth(1100);
        QList<GalleryWork> first;
        for (; next < listed; ++next)
            first.append(makeWork(next));
        works.append(first);
    }
    QList<GalleryWork> page()
    {
        QList<GalleryWork> out;
        for (int i = 0; i < GalleryStore::pageSize; ++i)
            out.append(makeWork(next++));
        return out;
    }
};

void BM_AppendPage(benchmark::State& state, int listed)
{
    auto feed = std::make_unique<Feed>(listed);
    int appended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Keep the list near its starting size.
        if (appended >= 40) {
            // After 40 pages the feed starts again, so the empty case never holds more than 40
            // pages.
            feed = std::make_unique<Feed>(listed);
            appended = 0;
        }
        const QList<GalleryWork> page = feed->page();
        state.ResumeTiming();
        feed->works.appendNew(page);
        ++appended;
    }
    benchmark::DoNotOptimize(feed->rows.rowCount());
}

} // namespace

BENCHMARK_CAPTURE(BM_AppendPage, empty, 0)->MinTime(0.5);
BENCHMARK_CAPTURE(BM_AppendPage, many, 10000)->MinTime(0.5);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    BenchSupport::verdict(
        r, "gallery append page at 10000 vs 0 works", "BM_AppendPage/many", "BM_AppendPage/empty", "<=", 2);
})
