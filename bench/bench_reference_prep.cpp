// Preparing a reference image from a photo's bytes (decode, scale to at most
// 2048 pixels, encode), as every road of the reference intake does it. The
// decode happens at the reduced size, so a 48 MP photo should cost about what a
// 12 MP one does. For the record, the whole decode that the scaled one replaced.

#include "BenchSupport.h"

#include "Core/Design/ImageEncoding.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

namespace {

QByteArray encodeJpeg(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(88);
    writer.write(image);
    return out;
}

// A scene of soft gradients and overlapping shapes, with texture at three
// scales on top: detail everywhere, as a phone photo has, without pure noise.
QImage photoImage(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    {
        QPainter p(&image);
        QLinearGradient sky(0, 0, 0, height);
        sky.setColorAt(0, QColor(70, 120, 200));
        sky.setColorAt(0.55, QColor(230, 190, 150));
        sky.setColorAt(1, QColor(60, 80, 40));
        p.fillRect(image.rect(), sky);
        QRandomGenerator rng(seed);
        p.setPen(Qt::NoPen);
        const int shapes = width * height / 30000;
        const int reach = width / 13;
        for (int i = 0; i < shapes; ++i) {
            p.setBrush(QColor(rng.bounded(256), rng.bounded(256), rng.bounded(256), 90));
            p.drawEllipse(QPointF(rng.bounded(width), rng.bounded(height)), rng.bounded(reach / 15 + 1, reach),
                          rng.bounded(reach / 15 + 1, reach));
        }
    }
    // Luminance noise on a grid of `cell` pixels, interpolated in between.
    const auto addTexture = [&image](int cell, int amplitude, quint32 noiseSeed) {
        QRandomGenerator rng(noiseSeed);
        QImage noise(image.width() / cell + 1, image.height() / cell + 1, QImage::Format_Grayscale8);
        for (int y = 0; y < noise.height(); ++y) {
            uchar *line = noise.scanLine(y);
            for (int x = 0; x < noise.width(); ++x)
                line[x] = uchar(rng.bounded(256));
        }
        if (cell > 1)
            noise = noise.scaled(noise.width() * cell, noise.height() * cell, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            const uchar *n = noise.constScanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                const int d = (int(n[x]) - 128) * amplitude / 128;
                const QRgb c = line[x];
                line[x] = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255),
                               qBound(0, qBlue(c) + d, 255));
            }
        }
    };
    addTexture(24, 24, seed + 1);
    addTexture(6, 14, seed + 2);
    addTexture(2, 6, seed + 3);
    return image;
}

// Encoded once, before any measurement.
const QByteArray &photo12()
{
    static const QByteArray bytes = encodeJpeg(photoImage(4000, 3000, 12));
    return bytes;
}

const QByteArray &photo48()
{
    static const QByteArray bytes = encodeJpeg(photoImage(8000, 6000, 48));
    return bytes;
}

using Photo = const QByteArray &(*)();

void BM_ReferencePrep(benchmark::State &state, Photo photo)
{
    const QByteArray &bytes = photo();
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
void BM_WholeDecodePrep(benchmark::State &state, Photo photo)
{
    const QByteArray &bytes = photo();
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

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter &r) {
    std::printf("photos: 4000x3000 JPEG %.1f MB, 8000x6000 JPEG %.1f MB\n", photo12().size() / 1e6,
                photo48().size() / 1e6);
    BenchSupport::verdict(r, "reference prep 48 MP vs 12 MP photo", "BM_ReferencePrep/48mp",
                          "BM_ReferencePrep/12mp", "<=", 2);
    // For the record: what the whole decode cost for the same photos.
    const double whole = BenchSupport::find(r.times, "BM_WholeDecodePrep/48mp") /
                         BenchSupport::find(r.times, "BM_WholeDecodePrep/12mp");
    const double gain = BenchSupport::find(r.times, "BM_WholeDecodePrep/48mp") /
                        BenchSupport::find(r.times, "BM_ReferencePrep/48mp");
    std::printf("whole-decode prep 48 MP vs 12 MP photo: %.2fx (no target)\n", whole);
    std::printf("48 MP photo, whole vs scaled decode prep: %.2fx (no target)\n", gain);
})
