#pragma once

#include <QByteArray>
#include <QString>

/// The file that keeps the assistant's conversations on this machine: JSON
/// bytes, in the preferences' data folder. Earlier versions kept the same
/// bytes in the preferences under "nr.copilot.sessions.v2"; they stay there
/// until the file has been written once (a start that finds both finishes
/// the move: the file is the newer).
namespace LocalConversationFile {

inline const QString fileName = QStringLiteral("copilot-sessions.json");
/// The preference the conversations were kept under before.
inline const QString settingsKey = QStringLiteral("nr.copilot.sessions.v2");

/// Where the file is, for the shared preferences.
[[nodiscard]] QString path();

struct Stored {
    QByteArray bytes;
    /// Something is stored (the file, or the old preference).
    bool present = false;
    /// The bytes come from the old preference: the file was never written.
    bool fromSettings = false;
};

/// What is stored: the file, or before its first write the old preference.
/// A preference cut off inside its value (which QSettings hands back as
/// text) still gives the bytes that are left; any other value that is not
/// bytes counts as nothing stored. An empty file or value holds nothing: it
/// is neither read nor damaged.
[[nodiscard]] Stored load();

/// Where the messages of the service's conversations that the service never
/// took are kept for the account `owner` (a user id), beside the file: one
/// file per account, so another account signed in here never sees them.
[[nodiscard]] QString unsentPath(const QString& owner);
/// The bytes of the file at `path`; empty when there is none or it does not open.
[[nodiscard]] QByteArray read(const QString& path);

} // namespace LocalConversationFile
