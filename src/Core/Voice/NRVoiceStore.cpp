/*
 * Keeps voice clips as files in one folder, whose path is worked out anew on each call, and
 * answers microphone questions from whether an input device exists.
 */
#include "Core/Voice/NRVoiceStore.h"

#include "Core/Platform/LinkOpener.h"
#include "Core/Voice/AudioCapture.h"
#include "Shared/PrivateFiles.h"

#include <QFile>
#include <QStandardPaths>
#include <QUuid>

namespace {
// A change redirects later calls only; paths already handed out still point into the old folder.
QString g_base;
}

QString NRVoiceStore::directory()
{
    const QString base = g_base.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : g_base;
    const QString dir = base + QStringLiteral("/NRVoice");
    PrivateFiles::makeFolder(dir);
    return dir;
}

QString NRVoiceStore::path(const QString& fileName)
{
    return directory() + QLatin1Char('/') + fileName;
}

void NRVoiceStore::remove(const QString& fileName)
{
    // Tested before the path is built: an empty name would give the folder itself, and ".." its
    // parent.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))
        || fileName == QStringLiteral("..") || fileName == QStringLiteral("."))
        return;
    QFile::remove(path(fileName));
}

QString NRVoiceStore::newFileName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".m4a");
}

void NRVoiceStore::setBaseDirectory(const QString& base)
{
    g_base = base;
}

QCoro::Task<bool> NRVoicePermission::request()
{
    // Nothing is awaited here; the task only wraps the same device test as available().
    co_return available();
}

bool NRVoicePermission::available()
{
    return AudioCaptureProvider::shared().hasInput();
}

bool NRVoicePermission::canOpenSettings()
{
    return !LinkOpener::soundSettingsCommand().isEmpty();
}

void NRVoicePermission::openSettings()
{
    LinkOpener::shared().openSoundSettings();
}

#include "moc_NRVoiceStore.cpp"
