#include "Core/Voice/ClipWriter.h"

#include "Shared/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QMutexLocker>
#include <QStringList>

namespace {

// The module's file name without prefix and suffix: QLibrary adds those.
constexpr char kModuleName[] = "sorvex_clipencoder";

/// Loads the encoder module once per run, from the build tree first and then
/// from the installed program's library folder. Null (with one warning) when
/// neither holds a usable module.
ClipEncoderFactory encoderFactory()
{
    static const ClipEncoderFactory factory = []() -> ClipEncoderFactory {
        // Kept loaded for the rest of the run: the encoders made by it live on.
        static QLibrary library;
        QStringList tried;
        for (const char* dir : { SORVEX_CLIPENCODER_BUILD_DIR, SORVEX_CLIPENCODER_INSTALL_DIR }) {
            library.setFileName(QDir(QString::fromUtf8(dir)).filePath(QLatin1String(kModuleName)));
            if (library.load()) {
                if (auto made = reinterpret_cast<ClipEncoderFactory>(library.resolve(kClipEncoderFactoryName)))
                    return made;
                tried << library.errorString();
                library.unload();
            } else {
                tried << library.errorString();
            }
        }
        qWarning("Voice clips cannot be recorded, the clip encoder module did not load: %s",
            qPrintable(tried.join(QStringLiteral("; "))));
        return nullptr;
    }();
    return factory;
}

} // namespace

ClipWriter::~ClipWriter()
{
    abort();
}

bool ClipWriter::open(const QString& finalPath, int inputRate, int inputChannels)
{
    QMutexLocker lock(&m_mutex);
    if (m_open || inputRate <= 0 || inputChannels <= 0)
        return false;
    m_finalPath = finalPath;
    // Hidden beside the final name until finished; same extension for the muxer.
    const qsizetype slash = finalPath.lastIndexOf(QLatin1Char('/'));
    m_tempPath = finalPath.left(slash + 1) + QStringLiteral(".part-") + finalPath.mid(slash + 1);
    if (!m_encoder) {
        const ClipEncoderFactory factory = encoderFactory();
        if (!factory)
            return false;
        m_encoder.reset(factory());
        if (!m_encoder)
            return false;
    }
    if (!m_encoder->open(m_tempPath, inputRate, inputChannels)) {
        QFile::remove(m_tempPath);
        return false;
    }
    // The user's voice: readable by the user only, from the first byte on.
    PrivateFiles::restrictFile(m_tempPath);
    m_open = true;
    return true;
}

void ClipWriter::write(const float* interleaved, qsizetype frames)
{
    QMutexLocker lock(&m_mutex);
    if (!m_open)
        return;
    m_encoder->write(interleaved, frames);
}

bool ClipWriter::finish()
{
    QMutexLocker lock(&m_mutex);
    if (!m_open)
        return false;
    m_open = false;
    bool ok = m_encoder->finish();
    if (ok) {
        QFile::remove(m_finalPath);
        ok = QFile::rename(m_tempPath, m_finalPath);
    }
    if (!ok)
        QFile::remove(m_tempPath);
    return ok;
}

void ClipWriter::abort()
{
    QMutexLocker lock(&m_mutex);
    if (!m_open)
        return;
    m_open = false;
    m_encoder->abort();
    QFile::remove(m_tempPath);
}
