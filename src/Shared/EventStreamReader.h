#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

/// Cuts a text/event-stream body into lines while its bytes arrive, however
/// the transfer cuts them:
///
///     reader.append(reply->readAll());          // as often as data comes
///     while (std::optional<QString> line = reader.nextLine())
///         handle(*line);
///     if (reader.lineTooLong())
///         ... the stream has failed ...
///     // at the end of the body: reader.finish(), then take the last lines
///
/// A line ends at "\n", "\r" or "\r\n" (also when the "\r" and the "\n" come
/// in different pieces) and comes out without its break, decoded from UTF-8
/// as a whole, so a character cut between two pieces is never split; bytes
/// that are not UTF-8 are left out. A last
/// line without a break counts once `finish` is called.
///
/// Each byte is looked at once, so reading is linear in the body's length
/// whatever the length of its lines. A line longer than the limit, finished
/// or not, fails the stream as soon as it is seen: `nextLine` answers nothing
/// from then on, `lineTooLong` is true, and the reader holds no more bytes.
/// Lines before it still come out, so the result never depends on the cuts.
class EventStreamReader
{
public:
    /// Far beyond any line of a stream whose events carry no long text;
    /// anything longer is a broken or hostile stream whose unfinished line
    /// would otherwise grow without end. A stream of long texts sizes its
    /// limit from the longest text it takes.
    static constexpr qsizetype defaultMaxLineBytes = qsizetype(1) << 20;

    explicit EventStreamReader(qsizetype maxLineBytes = defaultMaxLineBytes);

    /// Adds the next bytes of the body.
    void append(QByteArrayView bytes);
    /// The body has ended: an unfinished last line is complete.
    void finish();

    /// The next complete line, or nothing while none is complete (or after
    /// the stream failed).
    std::optional<QString> nextLine();

    /// A line exceeded the limit; the stream has failed for good.
    [[nodiscard]] bool lineTooLong() const { return m_tooLong; }
    /// `finish` was called and every line has been taken.
    [[nodiscard]] bool atEnd() const { return m_finished && m_lineStart == m_buffer.size(); }
    [[nodiscard]] qsizetype maxLineBytes() const { return m_maxLineBytes; }

private:
    void fail();

    QByteArray m_buffer;
    qsizetype m_lineStart = 0; // first byte of the line not yet taken
    qsizetype m_scanFrom = 0; // bytes before this one hold no line break of the current line
    qsizetype m_maxLineBytes;
    bool m_finished = false;
    bool m_tooLong = false;
    bool m_dropLineFeed = false; // the last line ended in "\r": a "\n" right after belongs to that break
};
