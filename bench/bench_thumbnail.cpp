// The thumbnail path (cache miss: downsampled decode of a large photograph and
// the cache store) against a bare scaled decode of the same bytes, and a whole
// decode followed by scaling against the scaled decode.

#include "BenchSupport.h"
#include "PhotoFixtures.h"

#include "Core/Design/ThumbCache.h"

#include <QBuffer>
#include <QImageReader>
#include <QUrl>

namespace {
constexpr double target = 256;

// The pictures this program shows are the service's renders: detail and
// texture at every scale, but no sensor grain. This one has texture at three
// scales and compresses to about 1 bit per pixel at quality 88.
const QByteArray& photo()
{
    static const QByteArray bytes
        = [] { return PhotoFixtures::encodeJpeg(PhotoFixtures::texturedPhoto(4000, 3000, 6)); }();
    return bytes;
}

// The same scene with independent per-pixel grain on every pixel, the worst
// case for the entropy decoder that neither road can skip.
const QByteArray& grainyPhoto()
{
    static const QByteArray bytes = [] {
        QImage image = PhotoFixtures::scene(4000, 3000, 6);
        PhotoFixtures::addTexture(image, 1, 8, 10);
        return PhotoFixtures::encodeJpeg(image);
    }();
    return bytes;
}

QImage scaledDecode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setScaledSize(QSize(256, 192));
    return reader.read();
}

QImage wholeDecodeThenScale(const QByteArray& bytes)
{
    QImage whole = QImage::fromData(bytes, "jpeg");
    return whole.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void BM_ThumbnailPath(benchmark::State& state)
{
    const QByteArray& bytes = photo();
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

using Picture = const QByteArray& (*)();

void BM_BareScaledDecode(benchmark::State& state, Picture picture)
{
    const QByteArray& bytes = picture();
    for (auto _ : state)
        benchmark::DoNotOptimize(scaledDecode(bytes).constBits());
}

void BM_WholeDecodeThenScale(benchmark::State& state, Picture picture)
{
    const QByteArray& bytes = picture();
    for (auto _ : state)
        benchmark::DoNotOptimize(wholeDecodeThenScale(bytes).constBits());
}

void BM_CacheHit(benchmark::State& state)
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
BENCHMARK_CAPTURE(BM_BareScaledDecode, photo, &photo)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_WholeDecodeThenScale, photo, &photo)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_BareScaledDecode, grainy, &grainyPhoto)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_WholeDecodeThenScale, grainy, &grainyPhoto)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMillisecond)->MinTime(0.5);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    std::printf(
        "photo: 4000x3000 JPEG, %.1f MB; grainy photo: %.1f MB\n", photo().size() / 1e6, grainyPhoto().size() / 1e6);
    BenchSupport::verdict(
        r, "thumbnail path vs bare scaled decode", "BM_ThumbnailPath", "BM_BareScaledDecode/photo", "<=", 1.25);
    BenchSupport::verdict(
        r, "thumbnail whole vs scaled decode", "BM_WholeDecodeThenScale/photo", "BM_ThumbnailPath", ">=", 2);
    BenchSupport::verdict(
        r, "thumbnail cache hit vs scaled decode", "BM_CacheHit", "BM_BareScaledDecode/photo", "<=", 0.001);
    // For the record: with sensor grain on every pixel, entropy decoding (which
    // both roads pay in full) dominates and the gain of decoding small shrinks.
    const double grainy = BenchSupport::find(r.times, "BM_WholeDecodeThenScale/grainy")
        / BenchSupport::find(r.times, "BM_BareScaledDecode/grainy");
    std::printf("grainy photo, whole vs scaled decode: %.2fx (no target)\n", grainy);
})
