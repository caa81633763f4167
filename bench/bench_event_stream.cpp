// Reading an event stream must be linear in its length: one 8 MB line costs
// about what eight 1 MB lines cost, whatever pieces the transfer cuts.

#include "BenchSupport.h"

#include "Shared/EventStreamReader.h"

namespace {

constexpr qsizetype kChunk = 16 << 10;
constexpr qsizetype kTotal = 8 << 20;

// `lines` data lines that together hold kTotal bytes of payload.
QByteArray body(int lines)
{
    QByteArray out;
    const qsizetype payload = kTotal / lines;
    for (int i = 0; i < lines; ++i)
        out += "data: " + QByteArray(payload, 'x') + '\n';
    return out;
}

void BM_EventStream(benchmark::State& state, int lines)
{
    const QByteArray bytes = body(lines);
    for (auto _ : state) {
        // The line cap is raised for this measurement only: the program's
        // 1 MiB cap would end the single-line stream as a failure.
        EventStreamReader reader(16 << 20);
        qsizetype taken = 0;
        for (qsizetype at = 0; at < bytes.size(); at += kChunk) {
            reader.append(QByteArrayView(bytes).sliced(at, std::min(kChunk, bytes.size() - at)));
            while (std::optional<QString> line = reader.nextLine())
                taken += line->size();
        }
        reader.finish();
        while (std::optional<QString> line = reader.nextLine())
            taken += line->size();
        benchmark::DoNotOptimize(taken);
        if (reader.lineTooLong() || taken != bytes.size() - lines)
            state.SkipWithError("the lines did not come out whole");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK_CAPTURE(BM_EventStream, oneLine, 1)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK_CAPTURE(BM_EventStream, eightLines, 8)->Unit(benchmark::kMillisecond)->MinTime(0.5);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    BenchSupport::verdict(r, "event stream 8 MB line vs 8 x 1 MB lines", "BM_EventStream/oneLine",
        "BM_EventStream/eightLines", "<=", 1.5);
})
