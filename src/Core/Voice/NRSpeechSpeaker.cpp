#include "Core/Voice/NRSpeechSpeaker.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Voice/SystemSpeechVoice.h"
#include "Core/Voice/ThreadedSpeechEngine.h"
#include "Shared/ApplicationEnd.h"
#include "Shared/Clock.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QTextBoundaryFinder>

const QString NRSpeechSpeaker::unavailableText = QStringLiteral("无法朗读：本机没有可用的语音合成服务");
const QString NRSpeechSpeaker::unreachableText = QStringLiteral("无法朗读：无法连接语音合成服务，请确认它已启动后重试");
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
    // A cause that may pass is told at every tap that meets it.
    if (why == SpeechEngine::Failure::Reading) {
        ToastCenter::shared().show(readingFailedText, true);
        return;
    }
    if (why == SpeechEngine::Failure::Unreachable) {
        ToastCenter::shared().show(unreachableText, true);
        return;
    }
    // Nothing here can speak: said at every tap too, which tries again (a
    // service may have been installed meanwhile); a tap is never left
    // unanswered.
    ToastCenter::shared().show(unavailableText, true);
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

namespace {

// `text` scrubbed whole: the marks removed; then each run of whitespace, and
// of characters the speech service cannot take (control characters count as
// whitespace: the speech library stops at a NUL, and a text it stops at
// before its first character leaves it out of step with the daemon; half a
// surrogate pair and noncharacters are dropped), one space; trimmed.
QString scrubbedWhole(QStringView text)
{
    QString marked = text.toString();
    for (const char* mark : { "**", "__", "`", "## ", "# ", "> " })
        marked.remove(QLatin1String(mark));
    marked.remove(QChar(0x258D));
    QString scrubbed;
    scrubbed.reserve(marked.size());
    bool space = false;
    const qsizetype size = marked.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar unit = marked.at(i);
        qsizetype units = 1;
        char32_t character = unit.unicode();
        if (unit.isHighSurrogate() && i + 1 < size && marked.at(i + 1).isLowSurrogate()) {
            character = QChar::surrogateToUcs4(unit, marked.at(i + 1));
            units = 2;
        } else if (unit.isSurrogate()) {
            continue;
        }
        if (QChar::isSpace(character) || QChar::category(character) == QChar::Other_Control) {
            space = true;
        } else if (!QChar::isNonCharacter(character)) {
            if (space && !scrubbed.isEmpty())
                scrubbed += QLatin1Char(' ');
            space = false;
            scrubbed.append(marked.constData() + i, units);
        }
        i += units - 1;
    }
    return scrubbed;
}

} // namespace

QString NRSpeechSpeaker::scrub(const QString& text)
{
    // A beginning of the text scrubs as the whole does, but for its last few
    // characters (a mark or a surrogate pair it cuts, a space it trims): the
    // characters read are taken from a beginning that yields more than them
    // and those few, twice as long each time it does not. A reply of
    // millions of characters costs what its first thousands do.
    constexpr qsizetype kUnsettled = 64;
    for (qsizetype length = 4 * kMaxCharacters;; length *= 2) {
        const bool whole = length >= text.size();
        const QString scrubbed = scrubbedWhole(QStringView(text).first(std::min(length, text.size())));
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, scrubbed);
        int count = 0;
        while (finder.toNextBoundary() != -1) {
            if (++count == kMaxCharacters)
                break;
        }
        const qsizetype end = count == kMaxCharacters ? finder.position() : -1;
        if (end >= 0 && (whole || end <= scrubbed.size() - kUnsettled))
            return scrubbed.left(end);
        if (whole)
            return scrubbed;
    }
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
