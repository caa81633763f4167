// Preparing a reference image from a photo's bytes (decode, scale to at most
// 2048 pixels, encode), as every road of the reference intake does it. The
// decode happens at the reduced size, so a 48 MP photo should cost about what a
// 12 MP one does. For the record, the whole decode that the scaled one replaced.

#include "BenchSupport.h"
#include "PhotoFixtures.h"

#include "Core/Design/ImageEncoding.h"

#include <QImageReader>

namespace {

// Encoded once, before any measurement.
const QByteArray& photo12()
{
    static const QByteArray bytes = PhotoFixtures::encodeJpeg(PhotoFixtures::texturedPhoto(4000, 3000, 12));
    return bytes;
}

const QByteArray& photo48()
{
    static const QByteArray bytes = PhotoFixtures::encodeJpeg(PhotoFixtures::texturedPhoto(8000, 6000, 48));
    return bytes;
}

using Photo = const QByteArray& (*)();

void BM_ReferencePrep(benchmark::State& state, Photo photo)
{
    const QByteArray& bytes = photo();
    for (auto _ : state) {
        auto prepared = NRImageEncoding::nrUploadImageData(bytes, 2048, 0.85);
        if (!prepared) {
            state.SkipWithError("the photo was not prepared");
            break;
        }
        benchmark::DoNotOptimize(prepared->data.constData());
    }
}

// The old road: the whole picture decoded, then scaled while redrawing. Qt's
// allocation limit refuses a 48 MP photo this way, so it is lifted here.
void BM_WholeDecodePrep(benchmark::State& state, Photo photo)
{
    const QByteArray& bytes = photo();
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(0);
    for (auto _ : state) {
        const QImage whole = QImage::fromData(bytes);
        auto prepared = NRImageEncoding::nrUploadImageData(whole, 2048, 0.85);
        benchmark::DoNotOptimize(prepared);
    }
    QImageReader::setAllocationLimit(limit);
}

} // namespace

BENCHMARK_CAPTURE(BM_ReferencePrep, 12mp, &photo12)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_ReferencePrep, 48mp, &photo48)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_WholeDecodePrep, 12mp, &photo12)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_WholeDecodePrep, 48mp, &photo48)->Unit(benchmark::kMillisecond)->MinTime(2.0);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    std::printf(
        "photos: 4000x3000 JPEG %.1f MB, 8000x6000 JPEG %.1f MB\n", photo12().size() / 1e6, photo48().size() / 1e6);
    BenchSupport::verdict(
        r, "reference prep 48 MP vs 12 MP photo", "BM_ReferencePrep/48mp", "BM_ReferencePrep/12mp", "<=", 2);
    // For the record: what the whole decode cost for the same photos.
    const double whole = BenchSupport::find(r.times, "BM_WholeDecodePrep/48mp")
        / BenchSupport::find(r.times, "BM_WholeDecodePrep/12mp");
    const double gain
        = BenchSupport::find(r.times, "BM_WholeDecodePrep/48mp") / BenchSupport::find(r.times, "BM_ReferencePrep/48mp");
    std::printf("whole-decode prep 48 MP vs 12 MP photo: %.2fx (no target)\n", whole);
    std::printf("48 MP photo, whole vs scaled decode prep: %.2fx (no target)\n", gain);
})
