#include "Core/Voice/NRSpeechSpeaker.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Voice/SystemSpeechVoice.h"
#include "Core/Voice/ThreadedSpeechEngine.h"
#include "Shared/ApplicationEnd.h"
#include "Shared/Clock.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

const QString NRSpeechSpeaker::unavailableText = QStringLiteral("无法朗读：本机没有可用的语音合成服务");
const QString NRSpeechSpeaker::readingFailedText = QStringLiteral("朗读失败，请重试");
const QString NRSpeechSpeaker::noResponseText = QStringLiteral("朗读没有响应，请稍后重试");
const QString NRSpeechSpeaker::nothingToReadText = QStringLiteral("无法朗读：这条回复没有可朗读的文字");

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
            m_systemEngine = new ThreadedSpeechEngine([] { return SystemSpeech::makeVoice(); }, this);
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
            if (token && token == m_readingToken && m_preparing) {
                setPreparing(false);
                startDeadline(m_endDeadlineMs);
            }
        });
        connect(m_engine, &SpeechEngine::ended, this, [this](quint64 token) {
            if (token && token == m_readingToken)
                endReading();
        });
        connect(m_engine, &SpeechEngine::failed, this, [this](quint64 token, SpeechEngine::Failure why) {
            if (token && token == m_readingToken)
                tell(why);
        });
    }
}

void NRSpeechSpeaker::tell(SpeechEngine::Failure why)
{
    if (why == SpeechEngine::Failure::Reading) {
        ToastCenter::shared().show(readingFailedText, true);
        return;
    }
    // Nothing here can speak: said once for each cause, though every later
    // tap tries again (the daemon may have come back).
    if (m_told.contains(why))
        return;
    m_told.append(why);
    ToastCenter::shared().show(unavailableText, true);
}

void NRSpeechSpeaker::setEngine(SpeechEngine* engine)
{
    if (m_engine)
        m_engine->stop();
    endReading();
    m_told.clear();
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
    if (!hasSpeakableWords(words)) {
        // Said at once: the voice would never begin, and trying again cannot help.
        ToastCenter::shared().show(nothingToReadText, true);
        return;
    }
    SpeechEngine& e = engine();
    m_readingToken = 0;
    e.stop();
    m_readingToken = ++m_token;
    setSpeaking(messageID);
    // Until the engine reports the sound began (at once, or seconds later
    // when it is still being made).
    setPreparing(true);
    m_endDeadlineMs = endDeadlineMs(words);
    startDeadline(kBeginDeadlineMs);
    e.speak(words, kRate, m_readingToken);
}

int NRSpeechSpeaker::endDeadlineMs(const QString& words)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, words);
    int characters = 0;
    while (finder.toNextBoundary() != -1)
        ++characters;
    return kEndDeadlineBaseMs + characters * kEndDeadlineMsPerCharacter;
}

void NRSpeechSpeaker::startDeadline(int ms)
{
    m_deadline.cancel();
    m_deadline = CancelSource();
    giveUpAtDeadline(m_readingToken, ms, m_deadline.token());
}

QCoro::Task<> NRSpeechSpeaker::giveUpAtDeadline(quint64 token, int ms, CancelToken cancel)
{
    co_await Clock::shared().sleepForTimeLimit(std::chrono::milliseconds(ms), cancel);
    // Cancelled as the reading began or ended, and as the speaker went away.
    if (cancel.isCancelled() || !applicationRunning() || token != m_readingToken)
        co_return;
    m_readingToken = 0;
    engine().giveUp();
    endReading();
    ToastCenter::shared().show(noResponseText, true);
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

bool NRSpeechSpeaker::hasSpeakableWords(QStringView words)
{
    for (const char32_t c : words.toUcs4()) {
        if (QChar::isLetterOrNumber(c))
            return true;
    }
    return false;
}

void NRSpeechSpeaker::endReading()
{
    m_deadline.cancel();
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
