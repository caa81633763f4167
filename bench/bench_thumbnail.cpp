// The thumbnail path (cache miss: downsampled decode of a large photograph and
// the cache store) against a bare scaled decode of the same bytes, and a whole
// decode followed by scaling against the scaled decode.

#include "BenchSupport.h"

#include "Core/Design/ThumbCache.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QUrl>

namespace {
constexpr double target = 256;

// A 4000 × 3000 JPEG that compresses like a photograph: soft gradients,
// shapes and grain.
const QByteArray &photo()
{
    static const QByteArray bytes = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient sky(0, 0, 0, 3000);
        sky.setColorAt(0, QColor(70, 120, 200));
        sky.setColorAt(0.55, QColor(230, 190, 150));
        sky.setColorAt(1, QColor(60, 80, 40));
        p.fillRect(image.rect(), sky);
        QRandomGenerator rng(42);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 400; ++i) {
            p.setBrush(QColor(rng.bounded(256), rng.bounded(256), rng.bounded(256), 90));
            p.drawEllipse(QPointF(rng.bounded(4000), rng.bounded(3000)), rng.bounded(20, 300), rng.bounded(20, 300));
        }
        p.end();
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int n = int(rng.bounded(17)) - 8;
                const QRgb c = line[x];
                line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
            }
        }
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(88);
        writer.write(image);
        return out;
    }();
    return bytes;
}

void BM_ThumbnailPath(benchmark::State &state)
{
    const QByteArray &bytes = photo();
    NRThumbCache cache;
    const QUrl url(QStringLiteral("https://media.example/w/1.jpg"));
    for (auto _ : state) {
        cache.clear();
        if (!cache.find(url)) {
            QImage image = NRThumbCache::downsample(bytes, target);
            cache.insert(url, image);
        }
        benchmark::DoNotOptimize(cache.totalBytes());
    }
}

void BM_BareScaledDecode(benchmark::State &state)
{
    const QByteArray &bytes = photo();
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setScaledSize(QSize(256, 192));
        QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_WholeDecodeThenScale(benchmark::State &state)
{
    const QByteArray &bytes = photo();
    for (auto _ : state) {
        QImage whole = QImage::fromData(bytes, "jpeg");
        QImage image = whole.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_CacheHit(benchmark::State &state)
{
    NRThumbCache cache;
    const QUrl url(QStringLiteral("https://media.example/w/1.jpg"));
    cache.insert(url, NRThumbCache::downsample(photo(), target));
    for (auto _ : state) {
        auto hit = cache.find(url);
        benchmark::DoNotOptimize(hit);
    }
}
} // namespace

BENCHMARK(BM_ThumbnailPath)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BareScaledDecode)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WholeDecodeThenScale)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMillisecond)->MinTime(0.5);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter &r) {
    std::printf("photo: 4000x3000 JPEG, %.1f MB\n", photo().size() / 1e6);
    BenchSupport::verdict(r, "thumbnail path vs bare scaled decode", "BM_ThumbnailPath", "BM_BareScaledDecode", "<=", 1.25);
    BenchSupport::verdict(r, "thumbnail whole vs scaled decode", "BM_WholeDecodeThenScale", "BM_BareScaledDecode", ">=", 2);
    BenchSupport::verdict(r, "thumbnail cache hit vs scaled decode", "BM_CacheHit", "BM_BareScaledDecode", "<=", 0.001);
})
