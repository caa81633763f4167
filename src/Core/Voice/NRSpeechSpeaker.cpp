#include "Core/Voice/NRSpeechSpeaker.h"

#include "Core/Voice/ThreadedSpeechEngine.h"

#include <QCoreApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextToSpeech>

namespace {

// Qt's speech: speech-dispatcher with a Mandarin voice, flite where it is
// missing. Made, used and destroyed on the speech engine's thread: making it
// starts the speech daemon and reads its voice list, seconds.
class SystemSpeechVoice final : public SpeechVoice
{
public:
    SystemSpeechVoice()
    {
        const QStringList engines = QTextToSpeech::availableEngines();
        const QString name = engines.contains(QStringLiteral("speechd")) ? QStringLiteral("speechd")
            : engines.contains(QStringLiteral("flite"))                  ? QStringLiteral("flite")
                                                                         : QString();
        m_tts = name.isEmpty() ? new QTextToSpeech(this) : new QTextToSpeech(name, this);
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        if (m_tts->availableLocales().contains(chinese))
            m_tts->setLocale(chinese);
        connect(m_tts, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
            if (state == QTextToSpeech::Speaking) {
                if (!std::exchange(m_seenSpeaking, true))
                    Q_EMIT began();
            } else if ((state == QTextToSpeech::Ready || state == QTextToSpeech::Error) && m_seenSpeaking) {
                // Only a reading that really began can end; the stop of an
                // earlier one, reported late, is not this reading's end.
                m_seenSpeaking = false;
                Q_EMIT finished();
            }
        });
    }

    void say(const QString& text, double rate) override
    {
        m_seenSpeaking = false;
        if (m_tts->state() == QTextToSpeech::Error) {
            // No engine to speak with (no daemon, no voice): the reading
            // ends here instead of waiting for a sound that never comes.
            Q_EMIT finished();
            return;
        }
        m_tts->setRate(rate);
        m_tts->say(text);
    }
    void stop() override
    {
        m_seenSpeaking = false;
        m_tts->stop();
    }

private:
    QTextToSpeech* m_tts = nullptr;
    bool m_seenSpeaking = false;
};

} // namespace

NRSpeechSpeaker::NRSpeechSpeaker(QObject* parent)
    : QObject(parent)
{
}

NRSpeechSpeaker& NRSpeechSpeaker::shared()
{
    static NRSpeechSpeaker* instance = new NRSpeechSpeaker(qApp);
    return *instance;
}

NRSpeechSpeaker* NRSpeechSpeaker::create(QQmlEngine*, QJSEngine*)
{
    NRSpeechSpeaker* s = &shared();
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

SpeechEngine& NRSpeechSpeaker::engine()
{
    if (!m_engine) {
        if (!m_systemEngine)
            m_systemEngine = new ThreadedSpeechEngine([] { return std::make_unique<SystemSpeechVoice>(); }, this);
        attach(m_systemEngine);
    }
    return *m_engine;
}

void NRSpeechSpeaker::attach(SpeechEngine* engine)
{
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    m_engine = engine;
    if (m_engine) {
        // A late report of a replaced reading leaves the current one alone.
        connect(m_engine, &SpeechEngine::started, this, [this](quint64 token) {
            if (token && token == m_readingToken)
                setPreparing(false);
        });
        connect(m_engine, &SpeechEngine::ended, this, [this](quint64 token) {
            if (token && token == m_readingToken)
                endReading();
        });
    }
}

void NRSpeechSpeaker::setEngine(SpeechEngine* engine)
{
    if (m_engine)
        m_engine->stop();
    endReading();
    attach(engine);
}

void NRSpeechSpeaker::toggle(const QString& messageID, const QString& text)
{
    if (!m_speaking.isEmpty() && m_speaking == messageID) {
        // Stops a reading still being prepared as well: it never sounds.
        m_readingToken = 0;
        engine().stop();
        endReading();
        return;
    }
    speak(messageID, text);
}

void NRSpeechSpeaker::speak(const QString& messageID, const QString& text)
{
    const QString words = scrub(text);
    if (words.isEmpty())
        return;
    SpeechEngine& e = engine();
    m_readingToken = 0;
    e.stop();
    m_readingToken = ++m_token;
    setSpeaking(messageID);
    // Until the engine reports the sound began (at once, or seconds later
    // when it is still being made).
    setPreparing(true);
    e.speak(words, kRate, m_readingToken);
}

QString NRSpeechSpeaker::scrub(const QString& text)
{
    QString t = text;
    for (const char* mark : { "**", "__", "`", "## ", "# ", "> " })
        t.remove(QString::fromLatin1(mark));
    t.remove(QChar(0x258D));
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    t.replace(spaces, QStringLiteral(" "));
    t = t.trimmed();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, t);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == kMaxCharacters) {
            const qsizetype end = finder.position();
            return t.left(end);
        }
    }
    return t;
}

void NRSpeechSpeaker::endReading()
{
    m_readingToken = 0;
    setSpeaking(QString());
    setPreparing(false);
}

void NRSpeechSpeaker::setPreparing(bool preparing)
{
    if (m_preparing == preparing)
        return;
    m_preparing = preparing;
    Q_EMIT preparingChanged();
}

void NRSpeechSpeaker::setSpeaking(const QString& id)
{
    if (m_speaking == id)
        return;
    m_speaking = id;
    Q_EMIT speakingMessageIDChanged();
}

#include "moc_NRSpeechSpeaker.cpp"
