// One streamed piece of a reply reaching the chat list: the piece is applied
// to the last message and the list re-reads what was announced as changed,
// as a list view does. Only the last row may be announced, so the cost must
// not grow with the number of messages above it.

#include "BenchSupport.h"

#include "Features/Copilot/CopilotModels.h"

namespace {

constexpr int kPiecesPerRun = 256;
const QString kPiece = QStringLiteral("海风，");

void BM_ChatDelta(benchmark::State& state)
{
    const int count = int(state.range(0));
    CopilotMessageModel model;
    QList<CopilotMessage> messages;
    for (int i = 0; i < count - 1; ++i) {
        CopilotMessage m;
        m.id = QUuid::createUuid();
        m.role = i % 2 ? QStringLiteral("assistant") : QStringLiteral("user");
        m.content = QStringLiteral("早先的第 %1 条消息，长短和真实的对话差不多。").arg(i);
        messages.append(m);
    }
    CopilotMessage reply;
    reply.id = QUuid::createUuid();
    reply.role = QStringLiteral("assistant");
    reply.streaming = true;
    messages.append(reply);
    model.setList(messages);

    // The list's side: every announced row is read again.
    qint64 rowsRead = 0;
    QVariant shown;
    QObject::connect(
        &model, &QAbstractItemModel::dataChanged, &model, [&](const QModelIndex& from, const QModelIndex& to) {
            for (int row = from.row(); row <= to.row(); ++row) {
                shown = model.data(model.index(row), CopilotMessageModel::ContentRole);
                ++rowsRead;
            }
        });

    for (auto _ : state) {
        state.PauseTiming();
        model.update(count - 1, [](CopilotMessage& m) { m.content.clear(); });
        state.ResumeTiming();
        for (int i = 0; i < kPiecesPerRun; ++i)
            model.appendContent(model.rowOf(reply.id), kPiece);
    }
    benchmark::DoNotOptimize(shown);
    if (rowsRead != state.iterations() * (kPiecesPerRun + 1))
        state.SkipWithError("a piece announced more than the last row");
    state.SetItemsProcessed(state.iterations() * kPiecesPerRun);
}

} // namespace

BENCHMARK(BM_ChatDelta)->Arg(20)->Arg(2000)->MinTime(0.5);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    BenchSupport::verdict(r, "chat delta apply 2000 vs 20 messages", "BM_ChatDelta/2000", "BM_ChatDelta/20", "<=", 2);
})
