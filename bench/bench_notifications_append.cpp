// "加载更多" in the notification centre: decoding one page and appending it
// must cost the same with 50 pages on screen as with one.

#include "BenchSupport.h"

#include "Features/Profile/NotificationsController.h"
#include "Shared/Json.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr int pageSize = 20;

// Numbering runs on from page to page, so page 51 starts at n1000. Parity picks the type and every
// third message is read, giving each page a mix.
QJsonObject pageData(int page)
{
    QJsonArray items;
    for (int i = 0; i < pageSize; ++i) {
        const int n = (page - 1) * pageSize + i;
        items.append(QJsonObject { { "id", QStringLiteral("n%1").arg(n) }, { "scope", "personal" },
            { "type", n % 2 ? "generation" : "credits" }, { "title", QStringLiteral("你的图片已成像 %1").arg(n) },
            { "content", "「月光下的极光冰川」已完成，点击查看大图。" }, { "link", QJsonValue::Null },
            { "read", n % 3 == 0 }, { "createdAt", "2026-01-05T06:30:00Z" } });
    }
    return QJsonObject { { "unreadCount", 12 }, { "total", 100000 }, { "page", page }, { "pageSize", pageSize },
        { "items", items } };
}

void BM_NotificationsAppend(benchmark::State& state, int pagesLoaded)
{
    // The page after those already loaded, so its ids do not clash with theirs. The loop appends
    // this same page on every pass, so its ids repeat until the next reset.
    const QByteArray bytes = QJsonDocument(pageData(pagesLoaded + 1)).toJson(QJsonDocument::Compact);
    QList<NRNotificationItem> loaded;
    // Leaves 20 rows for one page and 1000 for fifty; this list is kept to restore the model
    // later.
    for (int p = 1; p <= pagesLoaded; ++p)
        loaded.append(Json::decode<NotificationsResponse>(QJsonValue(pageData(p))).items);
    NotificationListModel model;
    model.append(loaded);
    qint64 appended = 0;
    int sinceReset = 0;
    for (auto _ : state) {
        const NotificationsResponse reply = Json::decode<NotificationsResponse>(bytes);
        model.append(reply.items);
        // The new rows as the list draws them.
        const int last = model.rowCount() - 1;
        benchmark::DoNotOptimize(model.data(model.index(last), NotificationListModel::TimeTextRole));
        benchmark::DoNotOptimize(model.data(model.index(last), NotificationListModel::IsReadRole));
        appended += reply.items.size();
        // Without this the list would grow with the number of iterations. In 200 passes it gains
        // 4000 rows, so the deep case runs from 1000 up to 5000 before starting over.
        if (++sinceReset == 200) {
            // Back to the pages the case starts from, outside the measurement.
            state.PauseTiming();
            // Clearing comes first because append adds to the rows already there.
            model.clear();
            model.append(loaded);
            sinceReset = 0;
            state.ResumeTiming();
        }
    }
    // Counts decoded items, not model rows, so resets do not disturb the total.
    if (appended != qint64(state.iterations()) * pageSize)
        state.SkipWithError("a page did not append its 20 messages");
}

} // namespace

// The second argument is the number of pages loaded beforehand, not the page being appended.
BENCHMARK_CAPTURE(BM_NotificationsAppend, first, 1)->MinTime(0.5);
BENCHMARK_CAPTURE(BM_NotificationsAppend, deep, 50)->MinTime(0.5);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    BenchSupport::verdict(
        r, "notifications append page 50 vs 1", "BM_NotificationsAppend/deep", "BM_NotificationsAppend/first", "<=", 2);
})
