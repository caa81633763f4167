#include "TestMain.h"

#include "Core/Design/ImageEncoding.h"

#include <QBuffer>
#include <QImageReader>

using namespace NRImageEncoding;

namespace {
QImage decode(const QByteArray &bytes, QByteArray *format = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (format)
        *format = reader.format();
    return reader.read();
}

QImage filled(int w, int h, QImage::Format format, QColor color)
{
    QImage image(w, h, format);
    image.fill(color);
    return image;
}
} // namespace

class ImageEncodingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void uploadScalingAndFormat_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QSize>("expectedSize");
        QTest::addColumn<QByteArray>("expectedFormat");
        QTest::newRow("landscape is scaled to 2048") << filled(4000, 3000, QImage::Format_RGB32, Qt::red)
                                                     << QSize(2048, 1536) << QByteArray("jpeg");
        QTest::newRow("portrait") << filled(3000, 4000, QImage::Format_RGB32, Qt::red) << QSize(1536, 2048)
                                  << QByteArray("jpeg");
        QTest::newRow("small is never enlarged") << filled(300, 200, QImage::Format_RGB888, Qt::blue)
                                                 << QSize(300, 200) << QByteArray("jpeg");
        // The format decides, not the pixels: an opaque picture with an alpha channel goes as PNG.
        QTest::newRow("opaque with alpha channel") << filled(50, 40, QImage::Format_ARGB32, Qt::green) << QSize(50, 40)
                                                   << QByteArray("png");
        QTest::newRow("thin strip keeps one pixel") << filled(5000, 2, QImage::Format_RGB32, Qt::red)
                                                    << QSize(2048, 1) << QByteArray("jpeg");
    }
    void uploadScalingAndFormat()
    {
        QFETCH(QImage, image);
        QFETCH(QSize, expectedSize);
        QFETCH(QByteArray, expectedFormat);
        const auto encoded = nrUploadImageData(image, 2048, 0.85);
        QVERIFY(encoded.has_value());
        QByteArray format;
        const QImage back = decode(encoded->data, &format);
        QCOMPARE(back.size(), expectedSize);
        QCOMPARE(format, expectedFormat);
        QCOMPARE(encoded->mimeType, QStringLiteral("image/") + QString::fromLatin1(expectedFormat));
    }

    void transparentPixelsSurviveAsPng()
    {
        QImage image = filled(20, 20, QImage::Format_ARGB32, Qt::transparent);
        const auto encoded = nrUploadImageData(image);
        QVERIFY(encoded);
        QCOMPARE(qAlpha(decode(encoded->data).pixel(10, 10)), 0);
    }

    void jpegDataScalesAndIgnoresAlpha()
    {
        const auto avatar = nrJPEGData(filled(1000, 800, QImage::Format_ARGB32, Qt::transparent), 512, 0.85);
        QVERIFY(avatar);
        QByteArray format;
        const QImage back = decode(*avatar, &format);
        QCOMPARE(format, QByteArray("jpeg"));
        QCOMPARE(back.size(), QSize(512, 409));
        // Transparent areas come out white, not black.
        QVERIFY(qGray(back.pixel(100, 100)) > 240);

        // The greatest finite side never scales.
        const auto export_ = nrJPEGData(filled(3000, 10, QImage::Format_RGB32, Qt::red), std::numeric_limits<double>::max(), 0.92);
        QVERIFY(export_);
        QCOMPARE(decode(*export_).size(), QSize(3000, 10));
    }

    void emptyImageIsNotEncoded()
    {
        QVERIFY(!nrUploadImageData(QImage()));
        QVERIFY(!nrUploadImageData(QImage(0, 10, QImage::Format_RGB32)));
        QVERIFY(!nrJPEGData(QImage(), 512, 0.85));
    }

    void qualityChangesJpegSize()
    {
        QImage noise(400, 300, QImage::Format_RGB32);
        quint32 seed = 7;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) | 0xff000000u);
        const auto high = nrJPEGData(noise, 2048, 0.95);
        const auto low = nrJPEGData(noise, 2048, 0.3);
        QVERIFY(high && low);
        QVERIFY(high->size() > low->size());
    }
};

SORVEX_TEST_MAIN(ImageEncodingTest)
#include "tst_imageencoding.moc"
