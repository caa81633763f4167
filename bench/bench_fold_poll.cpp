// Applying one poll reply to the open fold project must not depend on how
// many projects the list holds: the list is neither compared nor announced.

#include "BenchSupport.h"

#include "Features/Fold/FoldStore.h"

namespace {

FoldProject makeProject(int i, const QString& status, qint64 done)
{
    FoldProject p;
    p.id = QStringLiteral("fold-%1").arg(i);
    p.title = QStringLiteral("社区咖啡店开业宣传 %1").arg(i);
    p.theme = QStringLiteral("咖啡店开业");
    p.folds = 5;
    p.designMode = QStringLiteral("ai");
    p.status = status;
    QList<FoldPanel> panels;
    for (qint64 k = 0; k < 10; ++k) {
        FoldPanel panel;
        panel.index = k;
        panel.label = QStringLiteral("内页%1").arg(k);
        panel.imageStatus = k < done ? QStringLiteral("done") : QStringLiteral("rendering");
        if (k < done)
            panel.imageUrl = QStringLiteral("/media/fold-%1-%2.png").arg(i).arg(k);
        panel.title = QStringLiteral("第 %1 面的标题").arg(k);
        panel.body = QStringLiteral("主打手冲与轻食；开业周第二杯半价；地址：滨江路 12 号。");
        panels.append(panel);
    }
    p.panels = panels;
    p.createdAt = QStringLiteral("2026-01-05T06:30:00Z");
    return p;
}

void BM_FoldPollApply(benchmark::State& state, int projects)
{
    FoldStore store;
    FoldProjectListResponse list;
    for (int i = 0; i < projects; ++i)
        list.projects.append(makeProject(i, QStringLiteral("done"), 10));
    store.list()->applyListReply(list);
    // The open project sits in the middle of the list; each poll brings one
    // more finished panel, then one less, as a rendering project changes.
    const int open = projects / 2;
    const FoldProjectDetailResponse before { makeProject(open, QStringLiteral("composing"), 4), true };
    const FoldProjectDetailResponse after { makeProject(open, QStringLiteral("composing"), 5), true };
    store.project()->applyDetailReply(before);
    qint64 changes = 0;
    QObject::connect(store.project(), &FoldOpenProject::detailChanged, &store, [&changes] { ++changes; });
    bool flip = false;
    for (auto _ : state) {
        store.project()->applyDetailReply(flip ? before : after);
        flip = !flip;
    }
    benchmark::DoNotOptimize(changes);
    if (changes != qint64(state.iterations()))
        state.SkipWithError("a changed poll reply was not announced once");
}

} // namespace

BENCHMARK_CAPTURE(BM_FoldPollApply, few, 20)->MinTime(0.5);
BENCHMARK_CAPTURE(BM_FoldPollApply, many, 2000)->MinTime(0.5);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    BenchSupport::verdict(
        r, "fold poll apply 2000 vs 20 projects", "BM_FoldPollApply/many", "BM_FoldPollApply/few", "<=", 2);
})
