// One streamed piece of an assistant reply applied to the chat's messages:
// the reply found by its id, the piece appended in place and its one row
// announced, while a view holds the text it was last given. Its cost must not
// grow with the length of the reply so far.

#include "BenchSupport.h"

#include "Features/Copilot/CopilotModels.h"

namespace {

constexpr int kPiecesPerRun = 256;
const QString kPiece = QStringLiteral("今天的海很蓝，");

void BM_StreamDelta(benchmark::State& state)
{
    const qsizetype replyChars = state.range(0);
    const QString base(replyChars, QChar(u'字'));

    CopilotMessageModel model;
    QList<CopilotMessage> messages;
    for (int i = 0; i < 6; ++i) {
        CopilotMessage m;
        m.id = QUuid::createUuid();
        m.role = i % 2 ? QStringLiteral("assistant") : QStringLiteral("user");
        m.content = QStringLiteral("早先的消息 %1").arg(i);
        messages.append(m);
    }
    CopilotMessage reply;
    reply.id = QUuid::createUuid();
    reply.role = QStringLiteral("assistant");
    reply.streaming = true;
    messages.append(reply);
    model.setList(messages);
    const QModelIndex replyIndex = model.index(int(messages.size()) - 1);

    int announced = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [&] { ++announced; });

    QVariant held;
    for (auto _ : state) {
        state.PauseTiming();
        // The reply as long as asked, in a buffer with room to grow, and a
        // view holding what it was shown last.
        model.update(replyIndex.row(), [&](CopilotMessage& m) {
            QString text;
            text.reserve(replyChars + qsizetype(kPiecesPerRun) * kPiece.size() + 64);
            text.append(base);
            m.content = std::move(text);
        });
        held = model.data(replyIndex, CopilotMessageModel::ContentRole);
        state.ResumeTiming();

        for (int i = 0; i < kPiecesPerRun; ++i) {
            const int row = model.rowOf(reply.id);
            model.appendContent(row, kPiece);
        }
    }
    benchmark::DoNotOptimize(held);
    if (announced == 0 || model.list().constLast().content.size() != replyChars + kPiecesPerRun * kPiece.size())
        state.SkipWithError("the pieces did not reach the reply");
    state.SetItemsProcessed(state.iterations() * kPiecesPerRun);
}

} // namespace

BENCHMARK(BM_StreamDelta)->Arg(1024)->Arg(100 * 1024)->MinTime(0.5);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    BenchSupport::verdict(
        r, "stream delta apply 100KB vs 1KB reply", "BM_StreamDelta/102400", "BM_StreamDelta/1024", "<=", 2);
})
