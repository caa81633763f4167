#include "Core/Media/PhotoSaver.h"

#include "Core/Design/ImageEncoding.h"
#include "Core/Media/SaveFailure.h"
#include "Core/Media/WholeFileWriter.h"
#include "Core/Platform/FilePanels.h"
#include "Shared/Clock.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QStandardPaths>

namespace {

constexpr int kJpegQuality = 92;
constexpr qint64 kCopyChunk = 1 << 20;

// The first Downloads folder the system reports; empty leaves the panel's
// starting place to the system.
QString downloadsFolder()
{
    return QStandardPaths::standardLocations(QStandardPaths::DownloadLocation).value(0);
}

/// The failure of a read of the source of a copy: no fault of the chosen
/// place, told in the general words with the system's own.
PhotoSaver::SaveError readFailure(const QFile& source)
{
    return { PhotoSaver::SaveError::Kind::FileFailure,
        SaveFailure::text(SaveFailure::Kind::Other, source.errorString()) };
}

QByteArray encodeJPEG(const QImage& image)
{
    // JPEG has no alpha: drawn into a premultiplied bitmap first, transparent
    // parts come out black, the same on every platform.
    const QImage opaque
        = image.convertToFormat(QImage::Format_ARGB32_Premultiplied).convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    if (opaque.isNull() || !writer.write(opaque))
        return {};
    return bytes;
}

QString chosenOrCancelled(const std::optional<QString>& path)
{
    if (!path || path->isEmpty())
        throw PhotoSaver::SaveError(PhotoSaver::SaveError::Kind::Cancelled);
    return *path;
}

} // namespace

void PhotoSaver::writeFile(const QString& path, const QByteArray& bytes, WholeFileWriter::Place place)
{
    WholeFileWriter file(path, place);
    file.write(bytes);
    file.commit();
}

void PhotoSaver::copyFile(const QString& sourcePath, const QString& targetPath)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        throw readFailure(source);
    WholeFileWriter target(targetPath);
    for (;;) {
        const QByteArray chunk = source.read(kCopyChunk);
        if (chunk.isEmpty()) {
            if (source.error() != QFileDevice::NoError)
                throw readFailure(source);
            break;
        }
        target.write(chunk);
    }
    target.commit();
}

const QString PhotoSaver::SaveError::unsupportedImageText = QStringLiteral("图片格式无法识别，保存失败");
const QString PhotoSaver::SaveError::cancelledText = QStringLiteral("已取消保存");

PhotoSaver::SaveError::SaveError(Kind kind, QString fileSystemText)
    : m_kind(kind)
    , m_fileSystemText(std::move(fileSystemText))
    , m_what(description().toStdString())
{
}

QString PhotoSaver::SaveError::description() const
{
    switch (m_kind) {
    case Kind::UnsupportedImage:
        return unsupportedImageText;
    case Kind::Cancelled:
        return cancelledText;
    case Kind::FileFailure:
        return m_fileSystemText;
    }
    return {};
}

bool PhotoSaver::isJPEG(const QByteArray& data)
{
    return data.size() >= 4 && quint8(data[0]) == 0xFF && quint8(data[1]) == 0xD8 && quint8(data[2]) == 0xFF;
}

QString PhotoSaver::suggestedName(const QDateTime& moment, const QString& extension)
{
    return QStringLiteral("norrik-") + moment.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
        + QLatin1Char('.') + extension;
}

QCoro::Task<> PhotoSaver::save(QByteArray imageData)
{
    const QImage image = NRImageEncoding::decodePicture(imageData);
    if (image.isNull())
        throw SaveError(SaveError::Kind::UnsupportedImage);
    const QByteArray bytes = isJPEG(imageData) ? imageData : encodeJPEG(image);
    if (bytes.isEmpty())
        throw SaveError(SaveError::Kind::UnsupportedImage);

    const QStringList filters { QStringLiteral("JPEG 图片 (*.jpg *.jpeg)") };
    const std::optional<QString> chosen = co_await FilePanels::shared().saveFile(QStringLiteral("保存生成的图片"),
        suggestedName(Clock::shared().now(), QStringLiteral("jpg")), filters, downloadsFolder());
    const QString path = chosenOrCancelled(chosen);
    writeFile(path, bytes);
}

QCoro::Task<> PhotoSaver::saveVideo(QUrl source)
{
    const QStringList filters { QStringLiteral("MPEG-4 视频 (*.mp4)") };
    const std::optional<QString> chosen = co_await FilePanels::shared().saveFile(QStringLiteral("保存生成的视频"),
        suggestedName(Clock::shared().now(), QStringLiteral("mp4")), filters, downloadsFolder());
    const QString path = chosenOrCancelled(chosen);
    // The copy replaces what is there only once it is complete: a missing
    // source or a failed copy leaves the existing file as it was.
    copyFile(source.isLocalFile() ? source.toLocalFile() : source.toString(), path);
}
