#include "Core/Voice/NRSpeechSpeaker.h"

#include <QCoreApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextToSpeech>

namespace {

// Qt's speech: speech-dispatcher with a Mandarin voice, flite where it is missing.
class SystemSpeechEngine final : public SpeechEngine
{
public:
    using SpeechEngine::SpeechEngine;

    void speak(const QString& text, double rate, quint64 token) override
    {
        QTextToSpeech* tts = speech();
        m_token = token;
        m_seenSpeaking = false;
        tts->setRate(rate);
        tts->say(text);
    }
    void stop() override
    {
        const quint64 token = std::exchange(m_token, 0);
        if (m_tts)
            m_tts->stop();
        if (token)
            Q_EMIT ended(token);
    }

private:
    QTextToSpeech* speech()
    {
        if (m_tts)
            return m_tts;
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
                m_seenSpeaking = true;
            } else if ((state == QTextToSpeech::Ready || state == QTextToSpeech::Error) && m_seenSpeaking && m_token) {
                // Only a reading that really began can end; the stop of an
                // earlier one, reported late, is not this reading's end.
                m_seenSpeaking = false;
                Q_EMIT ended(std::exchange(m_token, 0));
            }
        });
        return m_tts;
    }

    QTextToSpeech* m_tts = nullptr;
    // The reading that `ended` names, handed back by number as the speaker
    // expects; not a reply ticket.
    quint64 m_token = 0;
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
            m_systemEngine = new SystemSpeechEngine(this);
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
        connect(m_engine, &SpeechEngine::ended, this, [this](quint64 token) {
            // A late report of a replaced reading leaves the current one alone.
            if (token == m_readingToken)
                setSpeaking(QString());
        });
    }
}

void NRSpeechSpeaker::setEngine(SpeechEngine* engine)
{
    if (m_engine)
        m_engine->stop();
    m_readingToken = 0;
    setSpeaking(QString());
    attach(engine);
}

void NRSpeechSpeaker::toggle(const QString& messageID, const QString& text)
{
    if (!m_speaking.isEmpty() && m_speaking == messageID) {
        m_readingToken = 0;
        engine().stop();
        setSpeaking(QString());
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

void NRSpeechSpeaker::setSpeaking(const QString& id)
{
    if (m_speaking == id)
        return;
    m_speaking = id;
    Q_EMIT speakingMessageIDChanged();
}

#include "moc_NRSpeechSpeaker.cpp"
