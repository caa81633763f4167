#include "Shared/EventStreamReader.h"

#include <algorithm>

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
        QString line = QString::fromUtf8(data + m_lineStart, length);
        m_lineStart = size;
        m_scanFrom = size;
        return line;
    }

    QString line = QString::fromUtf8(data + m_lineStart, length);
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
