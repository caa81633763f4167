// Reading a large reply through the client's envelope path against the bare
// JSON parse of the same bytes: the typed reading should add little on top.

#include "BenchSupport.h"

#include "Shared/APIClient.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Decodes a reply of 5000 rows into typed records and times it beside a plain parse of the same
// bytes. jsonFields() ties each JSON key to a member of Row, which is what lets decodeReply fill a
// QList<Row>. Both benchmarks take their input from payload(), so the ratio checked at the end
// compares equal work on equal bytes.
struct Row {
    QString id;
    QString title;
    qint64 count = 0;
    bool done = false;
    std::optional<QString> note;
    static auto jsonFields()
    {
        return std::tuple { Json::required("id", &Row::id), Json::required("title", &Row::title),
            Json::required("count", &Row::count), Json::defaulted("done", &Row::done, false),
            Json::optional("note", &Row::note) };
    }
};

// Built on the first call and kept for the rest of the run. Each row also carries "extra", a key
// that Row does not declare, so the typed reading meets an unknown field in every record.
const QByteArray& payload()
{
    static const QByteArray bytes = [] {
        QJsonArray rows;
        for (int i = 0; i < 5000; ++i) {
            rows.append(QJsonObject { { "id", QStringLiteral("row-%1").arg(i) },
                { "title", QStringLiteral("一个相当长的标题，用于测量解码的开销 %1 ").arg(i).repeated(6) },
                { "count", i * 7 }, { "done", i % 2 == 0 }, { "note", QStringLiteral("note %1").arg(i).repeated(4) },
                { "extra", QStringLiteral("ignored") } });
        }
        return QJsonDocument(QJsonObject { { "ok", true }, { "data", rows } }).toJson(QJsonDocument::Compact);
    }();
    return bytes;
}

void BM_BareParse(benchmark::State& state)
{
    BenchSupport::bareParse(state, payload());
}

void BM_EnvelopeDecode(benchmark::State& state)
{
    const RawReply raw { 200, payload() };
    for (auto _ : state) {
        // The list lives for one iteration, so freeing its rows counts in the measured time too.
        QList<Row> rows = APIClient::decodeReply<QList<Row>>(raw);
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(state.iterations() * raw.body.size());
}
} // namespace

BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EnvelopeDecode)->Unit(benchmark::kMillisecond)->MinTime(1.0);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    std::printf("payload: %.1f MB\n", payload().size() / 1e6);
    BenchSupport::verdict(r, "envelope decode vs bare parse", "BM_EnvelopeDecode", "BM_BareParse", "<=", 2);
})
