#pragma once

#include <QList>
#include <QString>

#include <memory>

class SpeechVoice;

/// The system's speech (Qt's), as the read-aloud speaker's voice.
namespace SystemSpeech {

/// A voice as a speech engine lists it.
struct VoiceInfo {
    QString name;
    /// The locale it is listed under ("zh_CN"; "C" for a language the locale
    /// database does not know: Qt files espeak-ng's Mandarin there), or the
    /// engine's own language tag ("cmn") where it gives one.
    QString language;
};

/// The voice to read a Chinese reply with, as an index into `voices`: one
/// listed under a Chinese locale (China's first); else one whose language or
/// name says Mandarin, else one whose language or name says Chinese; else -1,
/// for the engine's default voice.
qsizetype chineseVoice(const QList<VoiceInfo>& voices);

/// A voice over Qt's speech engine `engine` ("speechd", "flite"), or over
/// speech-dispatcher where it is installed and flite otherwise. Made, used and
/// destroyed on one thread: making it starts the speech daemon and reads its
/// voice list, seconds. It reads with `chineseVoice` of the engine's voices,
/// and reports `failed` at a reading where nothing can speak (no service, no
/// voice), or where the service did not take it or ended before it was read
/// (as the voice was made too: a daemon killed as it started).
std::unique_ptr<SpeechVoice> makeVoice(const QString& engine = {});

} // namespace SystemSpeech
