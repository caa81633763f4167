/*
 * Feeds images and encoded bytes to the upload, JPEG and decoding functions, then decodes the
 * results again to check size, format and colours. Most tests are driven by rows from a matching
 * _data slot. The expected sizes follow one rule: the longer side is capped, the other is scaled
 * by the same factor with its fraction cut off, and nothing is enlarged. Refusal shows as an empty
 * optional from the encoders and as a null image from the decoders.
 */
#include "TestMain.h"

#include "Core/Design/ImageEncoding.h"
#include "Core/Design/ThumbCache.h"
#include "ImageFixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>

using namespace NRImageEncoding;

namespace {
// Plain decoder for checking results. It leaves QImageReader's automatic transformation off, so it
// shows the pixels as stored and ignores any orientation tag. Unreadable bytes give a null image.
QImage decode(const QByteArray& bytes, QByteArray* format = nullptr)
{
    QBuffer buffer;
    // QBuffer ignores setData while it is open, so the data goes in first.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is asked for before read(), while the device still stands at the start of the
    // picture.
    if (format)
        *format = reader.format();
    return reader.read();
}

// A new QImage has uninitialised pixels, so the fill is what makes the content defined. Formats
// without alpha drop the colour's alpha.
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
        // The factor is 2048 / 4000 = 0.512, so 3000 becomes 1536.
        QTest::newRow("landscape is scaled to 2048")
            << filled(4000, 3000, QImage::Format_RGB32, Qt::red) << QSize(2048, 1536) << QByteArray("jpeg");
        QTest::newRow("portrait") << filled(3000, 4000, QImage::Format_RGB32, Qt::red) << QSize(1536, 2048)
                                  << QByteArray("jpeg");
        QTest::newRow("small is never enlarged")
            << filled(300, 200, QImage::Format_RGB888, Qt::blue) << QSize(300, 200) << QByteArray("jpeg");
        // The format decides, not the pixels: an opaque picture with an alpha channel goes as PNG.
        QTest::newRow("opaque with alpha channel")
            << filled(50, 40, QImage::Format_ARGB32, Qt::green) << QSize(50, 40) << QByteArray("png");
        // The factor 2048 / 5000 = 0.4096 turns a height of 2 into 0.8192. Cutting that off would
        // give 0 and an empty image, so one pixel has to remain.
        QTest::newRow("thin strip keeps one pixel")
            << filled(5000, 2, QImage::Format_RGB32, Qt::red) << QSize(2048, 1) << QByteArray("jpeg");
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
        // Qt's format names "jpeg" and "png" equal the MIME subtypes, so one column serves both
        // checks.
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
        // 800 * 512 / 1000 = 409.6, and the fraction is cut off rather than rounded up.
        QCOMPARE(back.size(), QSize(512, 409));
        // Transparent areas come out white, not black.
        QVERIFY(qGray(back.pixel(100, 100)) > 240);

        // The greatest finite side never scales.
        const auto export_
            = nrJPEGData(filled(3000, 10, QImage::Format_RGB32, Qt::red), std::numeric_limits<double>::max(), 0.92);
        QVERIFY(export_);
        QCOMPARE(decode(*export_).size(), QSize(3000, 10));
    }

    void emptyImageIsNotEncoded()
    {
        QVERIFY(!nrUploadImageData(QImage()));
        // A QImage with a zero side is null as well, whatever its other side.
        QVERIFY(!nrUploadImageData(QImage(0, 10, QImage::Format_RGB32)));
        QVERIFY(!nrJPEGData(QImage(), 512, 0.85));
    }

    // Picture bytes decode upright and no larger than the upload needs.
    void decodeForUpload_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("expectedSize");
        QTest::addColumn<QPointF>("red"); // where the stored left half must show, relative
        QTest::addColumn<QPointF>("blue");
        using namespace ImageFixtures;
        // Relative points at the middle of each half, well away from the border between the
        // colours, where scaling and JPEG blend them.
        const QPointF left(0.25, 0.5), right(0.75, 0.5), top(0.5, 0.25), bottom(0.5, 0.75);
        QTest::newRow("large JPEG decodes at 2048")
            << encode(halves(4000, 3000), "jpeg") << QSize(2048, 1536) << left << right;
        QTest::newRow("small JPEG keeps its size") << encode(halves(40, 20), "jpeg") << QSize(40, 20) << left << right;
        QTest::newRow("orientation 1") << jpegWithOrientation(halves(40, 20), 1) << QSize(40, 20) << left << right;
        QTest::newRow("orientation 3 is turned over")
            << jpegWithOrientation(halves(40, 20), 3) << QSize(40, 20) << right << left;
        // Turning clockwise brings the stored left edge to the top, so red shows above blue and 40
        // x 20 becomes 20 x 40.
        QTest::newRow("orientation 6 is turned clockwise")
            << jpegWithOrientation(halves(40, 20), 6) << QSize(20, 40) << top << bottom;
        QTest::newRow("orientation 8 is turned anticlockwise")
            << jpegWithOrientation(halves(40, 20), 8) << QSize(20, 40) << bottom << top;
        // The long side of the upright picture is the one capped at 2048.
        QTest::newRow("turned and scaled")
            << jpegWithOrientation(halves(3000, 1000), 6) << QSize(682, 2048) << top << bottom;
        QTest::newRow("large PNG") << encode(halves(3000, 1200), "png") << QSize(2048, 819) << left << right;
    }
    void decodeForUpload()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, expectedSize);
        QFETCH(QPointF, red);
        QFETCH(QPointF, blue);
        const QImage image = NRImageEncoding::decodeForUpload(bytes, 2048);
        // A wrong or null image ends the test here, before pixels are read from it.
        QCOMPARE(image.size(), expectedSize);
        const auto at
            = [&](QPointF p) { return image.pixelColor(int(p.x() * image.width()), int(p.y() * image.height())); };
        // Thresholds instead of exact colours, as JPEG and scaling shift the values slightly.
        QVERIFY2(at(red).red() > 200 && at(red).blue() < 60, qPrintable(at(red).name()));
        QVERIFY2(at(blue).blue() > 200 && at(blue).red() < 60, qPrintable(at(blue).name()));
        // Bytes that go up as a reference come out at the same size.
        const auto encoded = nrUploadImageData(bytes, 2048, 0.85);
        QVERIFY(encoded);
        // decode() ignores orientation tags, so a matching size means that the uploaded pixels
        // themselves are upright.
        QCOMPARE(decode(encoded->data).size(), expectedSize);
    }

    void uploadFromBytesKeepsAlphaAsPng()
    {
        // Called without limits, so this also covers the default arguments: 3000 x 2000 has to
        // come out as 2048 x 1365, from 1365.33.
        const auto encoded = nrUploadImageData(
            ImageFixtures::encode(filled(3000, 2000, QImage::Format_ARGB32, Qt::transparent), "png"));
        QVERIFY(encoded);
        QCOMPARE(encoded->mimeType, QStringLiteral("image/png"));
        const QImage back = decode(encoded->data);
        QCOMPARE(back.size(), QSize(2048, 1365));
        QCOMPARE(qAlpha(back.pixel(10, 10)), 0);
    }

    // A few hundred bytes declaring a gigantic picture decode to nothing,
    // without allocating it.
    void bombsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // 65500 x 65500 is about 4.29 billion pixels, or some 17 GB at four bytes each.
        QTest::newRow("JPEG 65500 x 65500") << ImageFixtures::bomb("jpeg", QSize(65500, 65500));
        QTest::newRow("JPEG 30000 x 30000") << ImageFixtures::bomb("jpeg", QSize(30000, 30000));
        QTest::newRow("PNG 100000 x 100000") << ImageFixtures::bomb("png", QSize(100000, 100000));
        QTest::newRow("PNG 20001 x 20001") << ImageFixtures::bomb("png", QSize(20001, 20001));
        QTest::newRow("no picture") << QByteArray("not an image");
        QTest::newRow("empty") << QByteArray();
    }
    void bombsAreRefused()
    {
        QFETCH(QByteArray, bytes);
        // Guards the fixture: only the declared size may be huge, not the input itself.
        QVERIFY(bytes.size() < 2000);
        QVERIFY(NRImageEncoding::decodeForUpload(bytes, 2048).isNull());
        QVERIFY(!nrUploadImageData(bytes, 2048, 0.85));
    }

    // Bytes from outside are decoded only as raster pictures: documents that
    // some image plugins can render (PDF, SVG) are no picture on any road.
    void onlyPictureFormatsAreDecoded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("picture");
        const QImage image = filled(40, 30, QImage::Format_RGB32, Qt::red);
        QTest::newRow("PNG") << ImageFixtures::encode(image, "png") << true;
        QTest::newRow("JPEG") << ImageFixtures::encode(image, "jpeg") << true;
        QTest::newRow("BMP") << ImageFixtures::encode(image, "bmp") << true;
        QTest::newRow("SVG document") << QByteArray(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
            "<rect width=\"40\" height=\"30\" fill=\"red\"/></svg>")
                                      << false;
        QByteArray pdf;
        {
            // The scope makes the document complete before it is used. Locals are destroyed in
            // reverse order, so the painter ends first, then the writer goes, and the buffer last,
            // since both write through it.
            QBuffer buffer(&pdf);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            QPainter painter(&writer);
            painter.fillRect(QRect(0, 0, 400, 300), Qt::red);
        }
        QTest::newRow("PDF document") << pdf << false;
        // What the fuzzer found: a PDF header in front of a PNG's chunks.
        QTest::newRow("PDF header before a PNG")
            << QByteArray("\n%PDF-") + ImageFixtures::encode(image, "png").mid(6) << false;
    }
    // Every row goes through four entry points, which must agree on what counts as a picture. In
    // the last row the six bytes of "\n%PDF-" replace the first six of the PNG's eight-byte
    // signature, so the chunks keep their offsets and only the start differs from a valid PNG.
    void onlyPictureFormatsAreDecoded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, picture);
        QCOMPARE(!NRImageEncoding::decodePicture(bytes).isNull(), picture);
        QCOMPARE(!NRImageEncoding::decodeForUpload(bytes, 2048).isNull(), picture);
        QCOMPARE(nrUploadImageData(bytes, 2048, 0.85).has_value(), picture);
        QCOMPARE(!NRThumbCache::downsample(bytes, 64).isNull(), picture);
    }

    void qualityChangesJpegSize()
    {
        // Noise has detail for the quality setting to discard; in a flat picture the two sizes
        // would hardly differ.
        QImage noise(400, 300, QImage::Format_RGB32);
        // A fixed seed gives the same pixels on each run. The unsigned arithmetic wraps by design,
        // and the mask makes the pixel opaque without changing the seed carried forward.
        quint32 seed = 7;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) | 0xff000000u);
        // The limit of 2048 is above the 400 pixel side, so neither call scales and quality is the
        // only difference.
        const auto high = nrJPEGData(noise, 2048, 0.95);
        const auto low = nrJPEGData(noise, 2048, 0.3);
        QVERIFY(high && low);
        QVERIFY(high->size() > low->size());
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in a source
// file, not in a header.
SORVEX_TEST_MAIN(ImageEncodingTest)
#include "tst_imageencoding.moc"
