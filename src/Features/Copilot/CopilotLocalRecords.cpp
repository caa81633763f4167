/*
 * Keeps two stores of conversations in memory and hands their changes to a background writer.
 * CopilotLocalRecords holds whole conversations, projects them into sorted rows for the session
 * model, and sends the writer one full list first and then mostly single changes. Its setters and
 * startRecord change memory alone; save, which also updates the open record, writes what they
 * queued and brings the rows up to date. CopilotUnsentRecords holds one owner's unsent messages,
 * needs open to give it a file, and writes its whole list on each change.
 */
#include "Features/Copilot/CopilotLocalRecords.h"

#include "Core/Assistant/CopilotService.h"
#include "Core/Platform/Preferences.h"
#include "Core/State/LocalConversationFile.h"
#include "Features/Copilot/CopilotMarkdown.h"
#include "Shared/APIModels/ModelSupport.h"
#include "Shared/Clock.h"
#include "Shared/PrivateFiles.h"

#include <QHash>
#include <QPointer>
#include <QUuid>

#include <algorithm>

const QString CopilotLocalRecords::localSessionsKey = QStringLiteral("nr.copilot.sessions.v2");
const QString CopilotLocalRecords::oldUnreadableKey = QStringLiteral("nr.copilot.sessions.v2.bak");
const QString CopilotLocalRecords::legacyMessagesKey = QStringLiteral("nr.copilot.messages");
// Also the mark of a record not yet named: save replaces this title with the first user text once
// there is one.
const QString CopilotLocalRecords::defaultTitle = QStringLiteral("新对话");

namespace {

QString newRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Row order: not archived first, then the newer stamp first.
int compareRows(const CopilotSessionSummary& a, const CopilotSessionSummary& b)
{
    // Stamps are compared as text, which follows time because isoStamp writes them in UTC with a
    // fixed layout. A tie returns 0 and is left to the records' own order.
    if (a.archived != b.archived)
        return a.archived ? 1 : -1;
    if (a.updatedAt != b.updatedAt)
        return a.updatedAt > b.updatedAt ? -1 : 1;
    return 0;
}

/// The first user text of `messages`, if there is one.
std::optional<QString> firstUserText(const QList<CopilotMessage>& messages)
{
    const auto firstUser = std::find_if(
        messages.cbegin(), messages.cend(), [](const CopilotMessage& m) { return m.role == QLatin1String("user"); });
    if (firstUser == messages.cend())
        return std::nullopt;
    return firstUser->content;
}

/// What a record keeps of its conversation: the last messages, and every
/// earlier one the service never took (it waits there to be sent or deleted).
QList<CopilotMessage> keptOf(const QList<CopilotMessage>& messages)
{
    // The result can be longer than keepCount: with 5 messages too many, the first 5 are looked at
    // one by one and those still unsent stay in front of the rest.
    const qsizetype cut = messages.size() - CopilotLocalRecords::keepCount;
    if (cut <= 0)
        return messages;
    QList<CopilotMessage> kept;
    for (qsizetype i = 0; i < cut; ++i) {
        if (messages.at(i).unsent)
            kept.append(messages.at(i));
    }
    kept.append(messages.mid(cut));
    return kept;
}

} // namespace

CopilotLocalRecords::CopilotLocalRecords(CopilotSessionModel* rows, QObject* parent)
    : QObject(parent)
    , m_rows(rows)
    , m_writerChannel(CopilotLocalWriter::newChannel())
{
}

CopilotLocalRecords::~CopilotLocalRecords()
{
    CopilotLocalWriter::closeChannel(m_writerChannel);
    // Saves already handed over finish before the program goes.
    CopilotLocalWriter::waitForDone();
}

QList<CopilotLocalSession> CopilotLocalRecords::values() const
{
    QList<CopilotLocalSession> out;
    out.reserve(m_records.size());
    for (const auto& record : m_records)
        out.append(*record);
    return out;
}

qsizetype CopilotLocalRecords::indexOf(const QString& id) const
{
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (m_records.at(i)->id == id)
            return i;
    }
    return -1;
}

QString CopilotLocalRecords::isoStamp()
{
    return Clock::shared().now().toUTC().toString(Qt::ISODateWithMs);
}

CopilotSessionSummary CopilotLocalRecords::summarize(const CopilotLocalSession& s)
{
    return CopilotSessionSummary { s.id, s.title, s.archived, qint64(s.messages.size()),
        s.messages.isEmpty()
            ? QString()
            : ModelSupport::leftGraphemes(CopilotMarkdown::plainPreview(s.messages.constLast().content), previewLen),
        s.updatedAt };
}

QList<CopilotSessionSummary> CopilotLocalRecords::project(const QList<CopilotLocalSession>& sessions)
{
    QList<CopilotSessionSummary> rows;
    rows.reserve(sessions.size());
    for (const CopilotLocalSession& s : sessions)
        rows.append(summarize(s));
    // The sort has to be stable: rows that tie keep the order of the records, and reprojectOne
    // settles ties by that same order.
    std::stable_sort(rows.begin(), rows.end(),
        [](const CopilotSessionSummary& a, const CopilotSessionSummary& b) { return compareRows(a, b) < 0; });
    return rows;
}

// Reads the conversation file first, then clears up what older settings keys hold, and takes the
// legacy messages only if no record was found. A rewrite is put off to the end, so that one write
// covers all of it.
void CopilotLocalRecords::load()
{
    Preferences& prefs = Preferences::shared();
    const LocalConversationFile::Stored stored = LocalConversationFile::load();
    bool rewrite = false;
    if (stored.present) {
        CopilotLocalSessions::ReadResult read = CopilotLocalSessions::read(stored.bytes);
        if (!read.clean) {
            // What did not read stays on disk, in a copy of its own, and the
            // list is written again from what did.
            const QString kept
                = PrivateFiles::keepCopy(LocalConversationFile::path(), stored.bytes, Clock::shared().now());
            if (kept.isEmpty()) {
                // From here on write() returns at once, so the damaged file keeps its bytes and
                // later changes live in memory only.
                m_keepStoredBytes = true;
                prefs.report(Preferences::Problem::Unsaved, LocalConversationFile::path());
            } else {
                prefs.report(Preferences::Problem::UnreadableConversations, kept);
                rewrite = true;
            }
        }
        for (CopilotLocalSession& s : read.sessions) {
            // Shown as the service's history is: a message far too long to
            // show is cut as a live reply would have been.
            CopilotChatStream::capStoredMessages(s.messages);
            m_records.append(std::make_shared<const CopilotLocalSession>(std::move(s)));
        }
    }
    if (stored.fromSettings) {
        // Moved to a file of its own: the preference goes once the file holds the list.
        m_retireAfterWrite.append(localSessionsKey);
        // Needed even if the list is unchanged: the key is removed by a finished write, so without
        // one it would stay.
        rewrite = true;
    } else if (prefs.contains(localSessionsKey) && !m_keepStoredBytes) {
        // A move cut short after the file was written: the file was written
        // from the preference and has changed since, so the preference holds
        // nothing newer. It goes now (or with the rewrite of a damaged file,
        // whose original bytes are kept aside), finishing the move.
        if (rewrite)
            m_retireAfterWrite.append(localSessionsKey);
        else
            prefs.remove(localSessionsKey);
    }
    // Earlier versions kept unreadable bytes in one slot of the settings,
    // which every preference write carried along: they move to a copy.
    const QVariant oldSlot = prefs.value(oldUnreadableKey);
    if (oldSlot.isValid()) {
        const QString kept
            = PrivateFiles::keepCopy(LocalConversationFile::path(), oldSlot.toByteArray(), Clock::shared().now());
        // If no copy could be made the key stays, and the next load tries again.
        if (!kept.isEmpty()) {
            prefs.report(Preferences::Problem::UnreadableConversations, kept);
            prefs.remove(oldUnreadableKey);
        }
    }

    // This also holds when a file was present but none of it could be read. With any record
    // loaded, the legacy key is left as it is.
    if (m_records.isEmpty()) {
        const QVariant legacy = prefs.value(legacyMessagesKey);
        QList<CopilotMessage> messages;
        if (legacy.isValid()) {
            try {
                messages = Json::decode<QList<CopilotMessage>>(legacy.toByteArray());
            } catch (const Json::DecodeError&) {
                // Undecodable messages count as none: no record is made and the key is not
                // retired, so its bytes stay in the settings.
                messages.clear();
            }
        }
        if (!messages.isEmpty()) {
            CopilotChatStream::capStoredMessages(messages);
            CopilotLocalSession record { newRecordId(),
                ModelSupport::leftGraphemes(firstUserText(messages).value_or(defaultTitle), autoTitleLen), false,
                isoStamp(), messages };
            m_records.append(std::make_shared<const CopilotLocalSession>(std::move(record)));
            // Stored in the file before the old key goes.
            m_retireAfterWrite.append(legacyMessagesKey);
            rewrite = true;
        }
    }
    // Has to come after the keys are queued, since write() copies m_retireAfterWrite into its job.
    // If writing is blocked, the keys stay in the settings with their content.
    if (rewrite)
        write();
    reprojectAll();
}

void CopilotLocalRecords::write()
{
    // The harness's rows are never stored, nor anything over bytes that
    // could not be kept aside.
    if (m_fixture || m_keepStoredBytes)
        return;
    CopilotLocalWriter::Job job;
    job.channel = m_writerChannel;
    // The writer knows nothing of the list before the first job, so that one carries all records.
    // Changes queued earlier are already in them and are dropped.
    if (!m_writerSynced) {
        m_writerSynced = true;
        m_pendingChanges.clear();
        job.changes.append({ CopilotLocalWriter::Change::Kind::Reset, 0, nullptr, m_records });
    } else {
        // Later jobs carry just what changed since the last one, in the order it happened; the
        // exchange leaves the queue empty for the next.
        job.changes = std::exchange(m_pendingChanges, {});
    }
    job.path = LocalConversationFile::path();
    // Each save carries what is to go once the list is on disk: whichever of
    // them the writer runs (the latest) does it.
    job.done
        = [self = QPointer<CopilotLocalRecords>(this), path = job.path, retire = m_retireAfterWrite](bool written) {
              Preferences& prefs = Preferences::shared();
              // After a failure the keys stay in the settings and in m_retireAfterWrite, so the
              // next save carries them again.
              if (!written) {
                  prefs.report(Preferences::Problem::Unsaved, path);
                  return;
              }
              for (const QString& key : retire) {
                  if (prefs.contains(key))
                      prefs.remove(key);
              }
              // The store may be gone by the time this runs; the keys are removed either way. A
              // job that carried no keys leaves the queue alone, so keys added after it was handed
              // over are not lost.
              if (self && !retire.isEmpty())
                  self->m_retireAfterWrite.clear();
          };
    CopilotLocalWriter::submit(std::move(job));
}

// Swaps in a new object instead of altering the old one, which a job already handed over may still
// be reading. The index must be a valid one.
void CopilotLocalRecords::replaceRecord(qsizetype index, CopilotLocalSession record)
{
    auto shared = std::make_shared<const CopilotLocalSession>(std::move(record));
    m_records[index] = shared;
    // The index counts in the list as it stands at this point of the queue. A record replaced at
    // 0, then pushed down by a prepend, is replaced at 1 the next time, so the changes must be
    // applied in order.
    if (m_writerSynced)
        m_pendingChanges.append({ CopilotLocalWriter::Change::Kind::Replace, index, std::move(shared), {} });
}

void CopilotLocalRecords::prependRecord(CopilotLocalSession record)
{
    auto shared = std::make_shared<const CopilotLocalSession>(std::move(record));
    m_records.prepend(shared);
    if (m_writerSynced)
        m_pendingChanges.append({ CopilotLocalWriter::Change::Kind::Prepend, 0, std::move(shared), {} });
}

void CopilotLocalRecords::remove(const QString& id)
{
    if (m_records.removeIf([&id](const auto& record) { return record->id == id; }) == 0)
        return;
    m_projectionExact = false;
    // A removal is sent as the whole remaining list. That makes the changes queued before it
    // needless, so it takes their place, and later changes follow it.
    if (m_writerSynced)
        m_pendingChanges = { { CopilotLocalWriter::Change::Kind::Reset, 0, nullptr, m_records } };
}

// Does not renew updatedAt, so archiving leaves the conversation's place in time alone. Nothing is
// written or shown until a write and a projection follow.
void CopilotLocalRecords::setArchived(qsizetype index, bool archived)
{
    CopilotLocalSession record = at(index);
    record.archived = archived;
    replaceRecord(index, std::move(record));
    // The rows no longer match the records, so the next save must rebuild them all instead of
    // moving one.
    m_projectionExact = false;
}

void CopilotLocalRecords::setTitle(qsizetype index, const QString& title)
{
    CopilotLocalSession record = at(index);
    record.title = title;
    replaceRecord(index, std::move(record));
    m_projectionExact = false;
}

// The messages are stored as given, without the trimming save does, and the new record goes to the
// front.
QString CopilotLocalRecords::startRecord(const QList<CopilotMessage>& messages)
{
    CopilotLocalSession record { newRecordId(), defaultTitle, false, isoStamp(), messages };
    const QString id = record.id;
    prependRecord(std::move(record));
    m_projectionExact = false;
    return id;
}

void CopilotLocalRecords::save(const std::optional<QString>& openId, const QList<CopilotMessage>& messages)
{
    qsizetype index = -1;
    // The hint is trusted only after its id is checked: a prepend or a removal shifts the records,
    // and then the list is searched again.
    if (openId) {
        // The open record is usually where the last save found it.
        if (m_openHint >= 0 && m_openHint < m_records.size() && m_records.at(m_openHint)->id == *openId)
            index = m_openHint;
        else
            index = indexOf(*openId);
        m_openHint = index;
    }
    if (index >= 0) {
        CopilotLocalSession record = at(index);
        record.messages = keptOf(messages);
        record.updatedAt = isoStamp();
        if (record.title == defaultTitle) {
            if (const std::optional<QString> first = firstUserText(messages))
                record.title = ModelSupport::leftGraphemes(*first, autoTitleLen);
        }
        replaceRecord(index, std::move(record));
    }
    // Written even when no open record was found, so that queued renames, archivings and removals
    // still reach the disk.
    write();
    // Moving one row is right only if all the others already match their records; otherwise, or if
    // the row is not in the model, everything is projected again.
    if (!(m_projectionExact && index >= 0 && reprojectOne(index)))
        reprojectAll();
}

void CopilotLocalRecords::reprojectAll()
{
    m_rows->setList(project(values()));
    m_projectionExact = true;
}

// Puts one changed row in its place by binary search, which works because the other rows are
// already sorted. Returns false, changing nothing, if the model has no such row.
bool CopilotLocalRecords::reprojectOne(qsizetype index)
{
    const CopilotSessionSummary row = summarize(at(index));
    const QList<CopilotSessionSummary>& rows = m_rows->list();
    const int from = !rows.isEmpty() && rows.constFirst().id == row.id ? 0 : m_rows->indexOf(row.id);
    if (from < 0)
        return false;
    // Where the row belongs among the others: after every row that sorts
    // before it; on equal keys the records' order decides.
    const auto before = [&](qsizetype i) {
        // Positions are counted as if the moving row were taken out: with from at 2, position 1 is
        // row 1 and position 2 is row 3.
        const CopilotSessionSummary& other = rows.at(i < from ? i : i + 1);
        const int order = compareRows(other, row);
        if (order != 0)
            return order < 0;
        return indexOf(other.id) < index;
    };
    qsizetype lo = 0;
    // Without the moving row there are size - 1 others, so this is the place after the last of
    // them. With 4 rows and a row newer than the rest, hi goes 3, 1, 0 and the row lands in front.
    qsizetype hi = rows.size() - 1;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (before(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    m_rows->replaceAndMove(from, int(lo), row);
    return true;
}

// Fills the records without touching the row model; the flag makes write() return early from now
// on.
void CopilotLocalRecords::showFixture(const QList<CopilotLocalSession>& records)
{
    m_fixture = true;
    m_records.clear();
    for (const CopilotLocalSession& s : records)
        m_records.append(std::make_shared<const CopilotLocalSession>(s));
}

// ---------------------------------------------------------------------------

const QString CopilotUnsentRecords::localIdPrefix = QStringLiteral("local-");

QList<CopilotMessage> CopilotUnsentRecords::unsentOf(const QList<CopilotMessage>& messages)
{
    QList<CopilotMessage> out;
    for (const CopilotMessage& m : messages) {
        if (m.unsent)
            out.append(m);
    }
    return out;
}

CopilotUnsentRecords::CopilotUnsentRecords()
    : m_writerChannel(CopilotLocalWriter::newChannel())
{
}

CopilotUnsentRecords::~CopilotUnsentRecords()
{
    CopilotLocalWriter::closeChannel(m_writerChannel);
    CopilotLocalWriter::waitForDone();
}

// The old owner's records go before the path changes, so they cannot be written into the next
// owner's file. An empty owner leaves the path empty, and nothing is kept or written until another
// open.
void CopilotUnsentRecords::open(const QString& owner)
{
    m_records.clear();
    m_path = owner.isEmpty() || m_fixture ? QString() : LocalConversationFile::unsentPath(owner);
    if (m_path.isEmpty())
        return;
    // Whatever of the file reads is kept; the rest is lost with the next
    // write, as it could not be shown anyway.
    for (CopilotLocalSession& record : CopilotLocalSessions::read(LocalConversationFile::read(m_path)).sessions) {
        // Messages no longer marked unsent are dropped, and a record left with none is not taken
        // in; the file itself changes with the next write.
        record.messages = unsentOf(record.messages);
        if (!record.messages.isEmpty())
            m_records.append(std::move(record));
    }
}

qsizetype CopilotUnsentRecords::indexOf(const QString& id) const
{
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (m_records.at(i).id == id)
            return i;
    }
    return -1;
}

QList<CopilotMessage> CopilotUnsentRecords::of(const QString& id) const
{
    const qsizetype index = indexOf(id);
    return index < 0 ? QList<CopilotMessage>() : m_records.at(index).messages;
}

// Makes the record of `id` match what is unsent in `messages`: added, updated, or removed once
// nothing waits. Returns true only if something changed, which is also when it writes.
bool CopilotUnsentRecords::keep(const QString& id, const QList<CopilotMessage>& messages)
{
    if (m_path.isEmpty())
        return false;
    const QList<CopilotMessage> unsent = unsentOf(messages);
    const qsizetype index = indexOf(id);
    if (index < 0 && unsent.isEmpty())
        return false;
    // An unchanged record keeps its stamp, so saving the same messages again does not move its row
    // up.
    if (index >= 0 && m_records.at(index).messages == unsent)
        return false;
    if (unsent.isEmpty()) {
        // The index is valid here: no record together with nothing unsent has already returned
        // above.
        m_records.removeAt(index);
    } else if (index < 0) {
        m_records.append({ id, QString(), false, CopilotLocalRecords::isoStamp(), unsent });
    } else {
        m_records[index].messages = unsent;
        m_records[index].updatedAt = CopilotLocalRecords::isoStamp();
    }
    write();
    return true;
}

// Returns a usable id even when nothing is stored, which happens without a path or without an
// unsent message, so a returned id does not prove that a record exists.
QString CopilotUnsentRecords::startLocalOnly(const QList<CopilotMessage>& messages)
{
    const QString id = localIdPrefix + newRecordId();
    const QList<CopilotMessage> unsent = unsentOf(messages);
    const QString title = ModelSupport::leftGraphemes(
        firstUserText(unsent).value_or(CopilotLocalRecords::defaultTitle), CopilotLocalRecords::autoTitleLen);
    if (m_path.isEmpty() || unsent.isEmpty())
        return id;
    m_records.append({ id, title, false, CopilotLocalRecords::isoStamp(), unsent });
    write();
    return id;
}

// The record keeps its place, title and messages and changes only its id; an unknown `from` does
// nothing.
void CopilotUnsentRecords::adopt(const QString& from, const QString& to)
{
    edit(from, [&to](CopilotLocalSession& record) { record.id = to; });
}

bool CopilotUnsentRecords::remove(const QString& id)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return false;
    m_records.removeAt(index);
    write();
    return true;
}

// Alters the record in place and writes the whole list. The stamp is left to `change`, so a new
// title or archived state does not reorder the rows. An unknown id returns false without a write.
bool CopilotUnsentRecords::edit(const QString& id, const std::function<void(CopilotLocalSession&)>& change)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return false;
    change(m_records[index]);
    write();
    return true;
}

bool CopilotUnsentRecords::setTitle(const QString& id, const QString& title)
{
    return edit(id, [&title](CopilotLocalSession& record) { record.title = title; });
}

bool CopilotUnsentRecords::setArchived(const QString& id, bool archived)
{
    return edit(id, [archived](CopilotLocalSession& record) { record.archived = archived; });
}

QList<CopilotSessionSummary> CopilotUnsentRecords::localOnlyRows() const
{
    QList<CopilotLocalSession> only;
    // Keyed by id, since project sorts the rows and their positions no longer match the records.
    QHash<QString, QString> lastWords;
    for (const CopilotLocalSession& record : m_records) {
        if (!isLocalOnly(record.id))
            continue;
        only.append(record);
        // The row tells what waits: the user's last words, not the failure under them.
        for (auto m = record.messages.crbegin(); m != record.messages.crend(); ++m) {
            if (m->role == QLatin1String("user")) {
                lastWords.insert(record.id, m->content);
                break;
            }
        }
    }
    QList<CopilotSessionSummary> rows = CopilotLocalRecords::project(only);
    for (CopilotSessionSummary& row : rows) {
        // A record without a user message keeps the preview project made from its last message.
        if (const auto words = lastWords.constFind(row.id); words != lastWords.cend())
            row.lastMessage
                = ModelSupport::leftGraphemes(CopilotMarkdown::plainPreview(*words), CopilotLocalRecords::previewLen);
    }
    return rows;
}

// Clearing the path stops writes now, and the flag keeps a later open from setting one.
void CopilotUnsentRecords::showFixture()
{
    m_fixture = true;
    m_records.clear();
    m_path.clear();
}

void CopilotUnsentRecords::write()
{
    if (m_path.isEmpty())
        return;
    CopilotLocalWriter::Records all;
    // The writer gets copies, because keep and edit alter m_records in place and must not reach
    // into a job already handed over.
    for (const CopilotLocalSession& record : m_records)
        all.append(std::make_shared<const CopilotLocalSession>(record));
    CopilotLocalWriter::Job job;
    job.channel = m_writerChannel;
    // The list is small (only what waits to be sent): each save hands it whole.
    job.changes.append({ CopilotLocalWriter::Change::Kind::Reset, 0, nullptr, std::move(all) });
    job.path = m_path;
    // Captures the path and not the store, so it can still run after the store is gone.
    job.done = [path = m_path](bool written) {
        if (!written)
            Preferences::shared().report(Preferences::Problem::Unsaved, path);
    };
    CopilotLocalWriter::submit(std::move(job));
}

#include "moc_CopilotLocalRecords.cpp"
