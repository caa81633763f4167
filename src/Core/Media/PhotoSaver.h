#pragma once

#include "Core/Media/WholeFileWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <exception>
#include <string>

/// The one export of generated images and videos to files the user picks in
/// the save panel (`FilePanels::shared()`). Holds no state; main thread only.
///
/// Files are written atomically: the data goes to a temporary file in the
/// chosen folder that then replaces the target in one step, so an export
/// that fails (or a crash while writing) never destroys the file it was to
/// replace and never leaves half a file behind.
class PhotoSaver
{
public:
    /// Why an export did not happen. Callers show `description()`, except for
    /// `Cancelled`, which they pass over in silence.
    class SaveError : public std::exception
    {
    public:
        enum class Kind {
            UnsupportedImage, ///< the bytes are no image, or it cannot be encoded as JPEG
            Cancelled, ///< the panel was closed without a file
            FileFailure, ///< writing or copying failed; the reason, as the user reads it
        };

        SaveError(Kind kind, QString fileSystemText = {});

        [[nodiscard]] Kind kind() const { return m_kind; }
        [[nodiscard]] QString description() const;
        [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

        static const QString unsupportedImageText;
        static const QString cancelledText;

    private:
        Kind m_kind;
        QString m_fileSystemText;
        std::string m_what;
    };

    PhotoSaver() = delete;

    /// Exports image bytes as a JPEG file: JPEG bytes unchanged, any other
    /// image re-encoded at quality 92 and its own size. Decoding happens
    /// before the panel opens. Throws SaveError.
    static QCoro::Task<> save(QByteArray imageData);

    /// Copies a local video file (a file URL) to a file the user picks; the
    /// source stays where it is. Throws SaveError.
    static QCoro::Task<> saveVideo(QUrl source);

    /// Writes `bytes` to `path` atomically: the file there is replaced only
    /// once the new one is whole. Throws SaveError (FileFailure) with the
    /// reason of the failure (`SaveFailure`), as `place` words it.
    static void writeFile(
        const QString& path, const QByteArray& bytes, WholeFileWriter::Place place = WholeFileWriter::Place::Chosen);
    /// Copies `sourcePath` to `targetPath` the same way.
    static void copyFile(const QString& sourcePath, const QString& targetPath);

    /// At least four bytes, beginning FF D8 FF.
    [[nodiscard]] static bool isJPEG(const QByteArray& data);
    /// "norrik-" + the local time as "yyyyMMdd-HHmmss" + "." + extension.
    [[nodiscard]] static QString suggestedName(const QDateTime& moment, const QString& extension);
};
