// Decoding a gallery page of 5,000 works into typed records through the
// client's reply path, against the bare JSON parse of the same bytes.

#include "BenchSupport.h"

#include "Shared/APIClient.h"
#include "Shared/APIModels/Gallery.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Decodes one large gallery page into a GalleryResponse and times it beside a plain parse of the
// same JSON. payload() builds the bytes once, on its first call, and returns the same array
// afterwards. Both benchmarks call it before their timed work begins, so making the JSON is not
// measured, and the verdict at the end compares their results by benchmark name.
const QByteArray& payload()
{
    static const QByteArray bytes = [] {
        QJsonArray works;
        for (int i = 0; i < 5000; ++i) {
            QJsonObject work { { "id", QStringLiteral("w-%1").arg(i) }, { "num", i },
                { "prompt", QStringLiteral("一瓶精华液放在大理石台面，晨光，高级感产品图，细节清晰 %1").arg(i) },
                { "model", i % 2 ? "seedream-pro" : "seedream-lite" }, { "size", i % 3 ? "1024x1360" : "1024x1024" },
                { "images",
                    QJsonArray { QStringLiteral("/media/works/%1/0.png").arg(i),
                        QStringLiteral("/media/works/%1/1.png").arg(i) } },
                { "thumb", QStringLiteral("/media/works/%1/thumb.webp").arg(i) },
                { "author", QStringLiteral("创作者%1").arg(i % 97) },
                { "authorAvatar", QStringLiteral("/media/avatars/%1.png").arg(i % 97) },
                { "createdAt", "2026-01-05T06:30:00.123Z" }, { "authorPath", QStringLiteral("/u/%1").arg(i % 97) },
                { "likeCount", i * 3 }, { "likedByMe", i % 5 == 0 } };
            // Some keys are left out of most works, so the decoder meets both present and missing
            // fields: title comes with every fourth work, 1250 of the 5000, and demo with every
            // tenth, 500 of them.
            if (i % 4 == 0)
                work.insert("title", QStringLiteral("作品 %1").arg(i));
            if (i % 10 == 0)
                work.insert("demo", false);
            works.append(work);
        }
        // The page fields agree with each other: 5000 works on page 1 out of a total of 123456
        // leaves more to load, hence hasMore.
        const QJsonObject data { { "total", 123456 }, { "page", 1 }, { "pageSize", 5000 }, { "hasMore", true },
            { "works", works } };
        return QJsonDocument(QJsonObject { { "ok", true }, { "data", data } }).toJson(QJsonDocument::Compact);
    }();
    return bytes;
}

void BM_BareParse(benchmark::State& state)
{
    BenchSupport::bareParse(state, payload());
}

void BM_GalleryDecode(benchmark::State& state)
{
    const RawReply raw { 200, payload() };
    for (auto _ : state) {
        // A fresh page is made and destroyed in each iteration, so the cost of allocating and
        // freeing its works is part of the result.
        GalleryResponse page = APIClient::decodeReply<GalleryResponse>(raw);
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(state.iterations() * raw.body.size());
}
} // namespace

BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_GalleryDecode)->Unit(benchmark::kMillisecond)->MinTime(1.0);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    // Decimal megabytes, the byte count divided by 1,000,000.
    std::printf("payload: %.1f MB\n", payload().size() / 1e6);
    BenchSupport::verdict(r, "gallery decode vs bare parse", "BM_GalleryDecode", "BM_BareParse", "<=", 2);
})
