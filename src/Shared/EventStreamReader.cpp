#include "Shared/EventStreamReader.h"

#include <algorithm>

namespace {

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 when none
// starts there (a stray or lead byte without its continuation, an overlong
// form, a surrogate, a code point beyond U+10FFFF).
qsizetype sequenceAt(const unsigned char* s, qsizetype at, qsizetype end)
{
    const unsigned char c = s[at];
    if (c < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (end - at < length || s[at + 1] < low || s[at + 1] > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (!isContinuation(s[at + i]))
            return 0;
    }
    return length;
}

// A line as text. Bytes that are not UTF-8 are left out: shown as U+FFFD
// they would only put boxes into a reply.
QString decodeLine(const char* data, qsizetype length)
{
    const QByteArrayView bytes(data, length);
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    QByteArray valid;
    valid.reserve(length);
    for (qsizetype at = 0; at < length;) {
        const qsizetype n = sequenceAt(s, at, length);
        if (n == 0) {
            ++at;
            continue;
        }
        valid.append(data + at, n);
        at += n;
    }
    return QString::fromUtf8(valid);
}

} // namespace

EventStreamReader::EventStreamReader(qsizetype maxLineBytes)
    : m_maxLineBytes(std::max<qsizetype>(0, maxLineBytes))
{
}

void EventStreamReader::append(QByteArrayView bytes)
{
    if (m_tooLong || m_finished || bytes.isEmpty())
        return;
    // Taken lines are dropped from the front only once they are at least as
    // long as what remains, so each byte is moved at most a bounded number of
    // times in all.
    if (m_lineStart > 0 && m_lineStart >= m_buffer.size() - m_lineStart) {
        m_buffer.remove(0, m_lineStart);
        m_scanFrom -= m_lineStart;
        m_lineStart = 0;
    }
    // Grown through realloc, which extends a long line's block in place
    // where it can; an append that outgrows the block would copy it whole.
    const qsizetype needed = m_buffer.size() + bytes.size();
    if (needed > m_buffer.capacity())
        m_buffer.reserve(std::max(needed, 2 * m_buffer.capacity()));
    m_buffer.append(bytes.data(), bytes.size());
}

void EventStreamReader::finish()
{
    m_finished = true;
}

void EventStreamReader::fail()
{
    m_tooLong = true;
    m_buffer = QByteArray();
    m_lineStart = 0;
    m_scanFrom = 0;
}

std::optional<QString> EventStreamReader::nextLine()
{
    if (m_tooLong)
        return std::nullopt;
    const char* data = m_buffer.constData();
    const qsizetype size = m_buffer.size();

    if (m_dropLineFeed && m_lineStart < size) {
        m_dropLineFeed = false;
        if (data[m_lineStart] == '\n') {
            ++m_lineStart;
            m_scanFrom = m_lineStart;
        }
    }

    // Only bytes not looked at before are scanned.
    const char* end = data + size;
    const char* from = data + std::max(m_scanFrom, m_lineStart);
    const char* lineBreak = std::find_if(from, end, [](char c) { return c == '\n' || c == '\r'; });
    const qsizetype breakAt = lineBreak - data;
    const qsizetype length = breakAt - m_lineStart;
    if (length > m_maxLineBytes) {
        fail();
        return std::nullopt;
    }
    if (lineBreak == end) {
        m_scanFrom = size;
        if (!m_finished || m_lineStart == size)
            return std::nullopt;
        // The last line needs no break.
        QString line = decodeLine(data + m_lineStart, length);
        m_lineStart = size;
        m_scanFrom = size;
        return line;
    }

    QString line = decodeLine(data + m_lineStart, length);
    m_lineStart = breakAt + 1;
    if (*lineBreak == '\r') {
        if (m_lineStart < size) {
            if (data[m_lineStart] == '\n')
                ++m_lineStart;
        } else {
            m_dropLineFeed = true; // its "\n" may come with the next piece
        }
    }
    m_scanFrom = m_lineStart;
    return line;
}
