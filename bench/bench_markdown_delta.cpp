// One streamed piece of a reply reaching its rendered blocks: the text grows
// by 20 characters, the block model parses what changed and announces the
// rows whose block changed. Its cost must not grow with the reply so far.

#include "BenchSupport.h"

#include "Features/Copilot/MarkdownBlockModel.h"

namespace {

constexpr int kPiecesPerRun = 64;
const QString kPiece = QStringLiteral("海风吹过浪花拍岸。**光**落在`沙`\n");

// A reply of many short lines: paragraphs, lists and small tables.
QString replyOf(qsizetype chars)
{
    const QStringList parts {
        QStringLiteral("这是一段说明文字，带**重点**。\n"),
        QStringLiteral("\n- 第一项\n- 第二项\n- 第三项\n\n"),
        QStringLiteral("| 名称 | 比例 |\n|---|---|\n| 方案 | 1:1 |\n\n"),
        QStringLiteral("代码 `x` 结束。\n\n"),
    };
    QString text;
    for (int i = 0; text.size() < chars; ++i)
        text += parts.at(i % parts.size());
    text.truncate(chars);
    text += QStringLiteral("\n\n");
    return text;
}

void BM_MarkdownDelta(benchmark::State& state)
{
    const QString base = replyOf(state.range(0));
    MarkdownBlockModel model;
    int announced = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [&] { ++announced; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [&] { ++announced; });

    for (auto _ : state) {
        state.PauseTiming();
        model.setText(QString());
        model.setText(base);
        QString text = base;
        text.reserve(base.size() + kPiecesPerRun * kPiece.size());
        state.ResumeTiming();

        for (int i = 0; i < kPiecesPerRun; ++i) {
            text += kPiece;
            model.setText(text);
        }
    }
    if (announced == 0)
        state.SkipWithError("no block changed");
    state.SetItemsProcessed(state.iterations() * kPiecesPerRun);
}

} // namespace

BENCHMARK(BM_MarkdownDelta)->Arg(200)->Arg(20000)->MinTime(0.5);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    BenchSupport::verdict(
        r, "markdown delta 20000 vs 200 chars", "BM_MarkdownDelta/20000", "BM_MarkdownDelta/200", "<=", 2);
})
