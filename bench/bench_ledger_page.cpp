// Showing one page of the credits ledger: decoding the page's reply, drawing
// its rows and the page bar must cost the same on page 500 of a 10,000-entry
// ledger as on page 1.

#include "BenchSupport.h"

#include "Core/State/AppState.h"
#include "Features/Profile/LedgerController.h"
#include "Shared/Json.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr int ledgerSize = 10000;
constexpr int pageSize = 20;

// Entries are numbered across the whole ledger: page 1 holds e0 to e19, page 500 holds e9980 to
// e9999. Both are full pages, so the replies differ little in size.
QByteArray pageReply(int page)
{
    QJsonArray ledger;
    for (int i = 0; i < pageSize; ++i) {
        const int index = (page - 1) * pageSize + i;
        ledger.append(QJsonObject { { "id", QStringLiteral("e%1").arg(index) }, { "amount", index % 2 ? -15 : 10 },
            { "type", index % 2 ? "GENERATION_SETTLE" : "CHECKIN" }, { "remark", QStringLiteral("记录 %1").arg(index) },
            { "createdAt", "2026-01-05T06:30:00Z" } });
    }
    const QJsonObject data { { "balance", 999 }, { "frozen", 0 }, { "ledger", ledger }, { "total", ledgerSize },
        { "page", page }, { "pageSize", pageSize } };
    return QJsonDocument(data).toJson(QJsonDocument::Compact);
}

void BM_LedgerPage(benchmark::State& state, int page)
{
    // Built once before the loop, so only decoding, row building and page numbering are timed.
    const QByteArray bytes = pageReply(page);
    // Rounds up in integers: 9999 / 20 + 1 = 500, which makes page 500 the last one.
    const qint64 pageCount = (ledgerSize - 1) / pageSize + 1;
    qint64 shown = 0;
    for (auto _ : state) {
        const CreditsResponse reply = Json::decode<CreditsResponse>(bytes);
        QVariantList rows;
        for (const LedgerEntry& entry : reply.ledger)
            rows.append(LedgerController::rowOf(entry));
        const QList<qint64> numbers = LedgerController::pageNumbers(page, pageCount);
        shown += rows.size() + numbers.size();
    }
    benchmark::DoNotOptimize(shown);
    // Each pass must add 20 rows and 7 page-bar entries, 27 in all, for the first page and the
    // last alike. A decode that yields no rows therefore fails instead of looking fast.
    if (shown != qint64(state.iterations()) * (pageSize + 7))
        state.SkipWithError("a page did not show its 20 rows and seven numbers");
}

} // namespace

// The label becomes part of the name, as in BM_LedgerPage/first, which the verdict below refers
// to; change them together.
BENCHMARK_CAPTURE(BM_LedgerPage, first, 1)->MinTime(0.5);
BENCHMARK_CAPTURE(BM_LedgerPage, deep, 500)->MinTime(0.5);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    BenchSupport::verdict(r, "ledger page 500 vs 1", "BM_LedgerPage/deep", "BM_LedgerPage/first", "<=", 2);
})
