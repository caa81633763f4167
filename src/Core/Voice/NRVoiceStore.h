#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

/// The outcome of one kept recording.
struct NRVoiceResult {
    Q_GADGET
    QML_VALUE_TYPE(nrVoiceResult)
    Q_PROPERTY(QString fileName MEMBER fileName)
    Q_PROPERTY(double duration MEMBER duration)
    Q_PROPERTY(QString transcript MEMBER transcript)
public:
    QString fileName;
    double duration = 0;
    QString transcript;
    bool operator==(const NRVoiceResult&) const = default;
};

/// The folder of voice clips: "NRVoice" in the app data folder. Clips never
/// leave the machine; a clip is referred to by its file name only.
class NRVoiceStore
{
public:
    /// The folder, created first when missing (failures are not reported);
    /// readable by the user only.
    static QString directory();
    /// The full path of a clip.
    static QString path(const QString& fileName);
    /// Removes a clip; a missing file or a failure is ignored. Names with a
    /// folder part are refused, so nothing outside the folder is touched.
    static void remove(const QString& fileName);
    /// A fresh clip name: an upper-case UUID and ".m4a".
    static QString newFileName();
    /// The folder that holds "NRVoice" (for tests); empty restores the app data folder.
    static void setBaseDirectory(const QString& base);
};

/// The permission gate. No prompt exists here: the microphone counts as
/// granted when an input device exists, speech recognition as authorised.
class NRVoicePermission
{
public:
    static QCoro::Task<bool> request();
    /// The synchronous test the composer uses before switching to voice input.
    static bool available();
    /// Whether the desktop has settings to lead the user to.
    static bool canOpenSettings();
    /// Opens the desktop's sound settings, where the microphone is chosen and
    /// switched on; nothing where there are none.
    static void openSettings();
};

/// `NRVoicePermission.openSettings()` for QML.
class NRVoicePermissionForQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(NRVoicePermission)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void openSettings() { NRVoicePermission::openSettings(); }
    Q_INVOKABLE bool canOpenSettings() const { return NRVoicePermission::canOpenSettings(); }
    Q_INVOKABLE bool available() const { return NRVoicePermission::available(); }
};
