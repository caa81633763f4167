#pragma once

#include "Shared/Cancellation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class QJSEngine;
class QQmlEngine;

/// A speech synthesiser: reads one utterance at a time. `started` reports the
/// utterance of `token` began to sound, `ended` that it finished or was
/// cancelled (our own token: the system engine has no utterance ids).
/// `failed` comes before the `ended` of an utterance that could not sound.
class SpeechEngine : public QObject
{
    Q_OBJECT
public:
    /// Why an utterance could not sound.
    enum class Failure {
        /// No speech service is installed here.
        NoService,
        /// The speech service has no voice.
        NoVoice,
        /// The service did not take the utterance or ended before it was
        /// read (restarted, killed, an audio error): another may.
        Reading,
        /// The service is installed, but none answers where it is sought
        /// (the user's address, another machine) and none could be started
        /// there: it may answer later.
        Unreachable,
    };

    using QObject::QObject;
    /// Reads `text` in Mandarin at `rate` (−1…1, 0 normal). Returns at once;
    /// the sound may begin much later (the first time, once the engine is made).
    virtual void speak(const QString& text, double rate, quint64 token) = 0;
    /// Stops at once; the current utterance reports `ended`.
    virtual void stop() = 0;
    /// Stops an utterance that never began to sound in time, as `stop`; an
    /// engine whose speech service stopped answering leaves it behind and
    /// reads the next utterance afresh.
    virtual void giveUp() { stop(); }
Q_SIGNALS:
    void started(quint64 token);
    void ended(quint64 token);
    void failed(quint64 token, SpeechEngine::Failure why);
};

/// Reads assistant replies aloud, one at a time, for the read-aloud buttons.
class NRSpeechSpeaker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString speakingMessageID READ speakingMessageID NOTIFY speakingMessageIDChanged)
    Q_PROPERTY(bool preparing READ preparing NOTIFY preparingChanged)
    Q_PROPERTY(double rate READ rate CONSTANT)

public:
    /// 0.52 on a 0…1 scale whose normal is 0.5: +0.04 on the engine's −1…1.
    static constexpr double kRate = 0.04;
    static constexpr int kMaxCharacters = 500;
    /// How long a reading may take to begin to sound before it counts as
    /// stuck in the speech service. The first reading starts the speech
    /// daemon and reads its voice list: up to 5.5 s measured with three
    /// programs starting at once, and up to 12 s on a machine loaded far
    /// beyond that; a reading still silent after 15 s waits on a daemon that
    /// no longer answers.
    static constexpr int kBeginDeadlineMs = 15000;
    /// How long a reading that began to sound may take to end: the speech
    /// daemon reports no progress within a reading, only its end, and one that
    /// stopped answering never reports that. espeak-ng reads Mandarin at a
    /// little under three characters a second (110 in 40 s measured): twice
    /// that time, and as long again as a reading may take to begin, before it
    /// counts as stuck.
    static constexpr int kEndDeadlineBaseMs = kBeginDeadlineMs;
    static constexpr int kEndDeadlineMsPerCharacter = 700;
    /// The error toast where nothing on this machine can speak (no service,
    /// no voice): at every tap, which tries again.
    static const QString unavailableText;
    /// The error toast of a speech service that does not answer and could
    /// not be started: at every tap that meets it.
    static const QString unreachableText;
    /// The error toast of a reading the speech service did not take.
    static const QString readingFailedText;
    /// The error toast of a reading that did not begin, or end, in time.
    static const QString noResponseText;
    /// The toast of a reply with no word to read (emoji, marks alone): the
    /// speech service would stay silent on it.
    static const QString nothingToReadText;

    // No default argument: QML must take the shared instance through create().
    explicit NRSpeechSpeaker(QObject* parent);

    static NRSpeechSpeaker& shared();
    static NRSpeechSpeaker* create(QQmlEngine*, QJSEngine*);

    /// The message being read, or empty. Set from the tap on, while the
    /// reading is still being prepared too.
    [[nodiscard]] QString speakingMessageID() const { return m_speaking; }
    /// Whether the reading of `speakingMessageID` has not begun to sound yet
    /// (the first time, the speech engine is still being made).
    [[nodiscard]] bool preparing() const { return m_preparing; }
    [[nodiscard]] double rate() const { return kRate; }

    Q_INVOKABLE void toggle(const QString& messageID, const QString& text);
    Q_INVOKABLE void speak(const QString& messageID, const QString& text);

    /// Replaces the engine (tests script one); null restores the system's.
    /// The new engine is taken to speak until it reports otherwise.
    void setEngine(SpeechEngine* engine);
    /// The text made fit for speech: marks removed, whitespace folded, at
    /// most 500 user-perceived characters. What the speech service cannot
    /// take is gone too: control characters (a NUL among them) count as
    /// whitespace, and half surrogate pairs and noncharacters are dropped.
    /// Only as much of a long text is read as those characters need.
    static QString scrub(const QString& text);
    /// Whether `words` hold anything a voice reads: a letter or a digit.
    static bool hasSpeakableWords(QStringView words);
    /// How long the reading of `words` (scrubbed) may sound before it counts
    /// as stuck.
    static int endDeadlineMs(const QString& words);

Q_SIGNALS:
    void speakingMessageIDChanged();
    void preparingChanged();

private:
    SpeechEngine& engine();
    void attach(SpeechEngine* engine);
    void setSpeaking(const QString& id);
    void setPreparing(bool preparing);
    void endReading();
    void tell(SpeechEngine::Failure why);
    void startDeadline(int ms);
    QCoro::Task<> giveUpAtDeadline(quint64 token, int ms, CancelToken cancel);

    QPointer<SpeechEngine> m_engine;
    SpeechEngine* m_systemEngine = nullptr;
    QString m_speaking;
    bool m_preparing = false;
    // Not a LatestReply: the engine names the utterance that ended by number,
    // in a signal, so each reading gets a number the engine can hand back.
    quint64 m_token = 0;
    quint64 m_readingToken = 0;
    // The deadline of the reading's end, from when its sound began.
    int m_endDeadlineMs = 0;
    // Ends the current reading's wait for its sound to begin, then to end.
    CancelSource m_deadline;
};
