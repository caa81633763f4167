#pragma once

#include "Features/Copilot/CopilotLocalWriter.h"
#include "Features/Copilot/CopilotModels.h"
#include "Shared/APIModels/Copilot.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

/// The conversations kept on this machine: read at start (and moved from
/// where earlier versions kept them), changed one record at a time, written
/// in the background, and shown as rows.
///
/// The rows go into a model the owner lends; while the owner shows other
/// rows there (the service's), `rowsReplaced` says so and the next save
/// builds them all again.
class CopilotLocalRecords : public QObject
{
    Q_OBJECT

public:
    /// The preference earlier versions kept the records under (now in
    /// `LocalConversationFile`); removed once the file has been written.
    static const QString localSessionsKey;
    /// Where earlier versions kept stored bytes that did not read.
    static const QString oldUnreadableKey;
    static const QString legacyMessagesKey;
    static const QString defaultTitle;
    static constexpr int keepCount = 20;
    static constexpr int autoTitleLen = 20;
    static constexpr int previewLen = 50;

    explicit CopilotLocalRecords(CopilotSessionModel* rows, QObject* parent = nullptr);
    ~CopilotLocalRecords() override;

    /// Reads the stored records, keeps a copy of what did not read, migrates
    /// the older places, and shows the rows.
    void load();

    [[nodiscard]] QList<CopilotLocalSession> values() const;
    /// The record with `id`, or -1.
    [[nodiscard]] qsizetype indexOf(const QString& id) const;
    [[nodiscard]] const CopilotLocalSession& at(qsizetype index) const { return *m_records.at(index); }

    /// A record holding `messages` at the front, under the default title; its id.
    QString startRecord(const QList<CopilotMessage>& messages);
    /// The open record `openId` (if any) takes `messages` (the last 20) and,
    /// while it has the default title, the first user text as its title;
    /// then the list is written and the rows follow.
    void save(const std::optional<QString>& openId, const QList<CopilotMessage>& messages);
    /// Changes of one record; the next `save` writes them and rebuilds the rows.
    void setArchived(qsizetype index, bool archived);
    void setTitle(qsizetype index, const QString& title);
    void remove(const QString& id);

    /// Rows of every record again.
    void reprojectAll();
    /// The lent model shows other rows now.
    void rowsReplaced() { m_projectionExact = false; }
    /// The development harness's records: from now on nothing is written.
    void showFixture(const QList<CopilotLocalSession>& records);

    /// Local records as rows: not archived before archived, then the newest
    /// `updatedAt` first; ties keep the records' order.
    [[nodiscard]] static QList<CopilotSessionSummary> project(const QList<CopilotLocalSession>& sessions);
    [[nodiscard]] static CopilotSessionSummary summarize(const CopilotLocalSession& session);
    /// The current time as "2025-03-05T06:07:08.123Z" (UTC, milliseconds).
    [[nodiscard]] static QString isoStamp();

private:
    using Records = CopilotLocalWriter::Records;

    // Every change of the records goes through these, so that the writer's
    // copy follows them.
    void replaceRecord(qsizetype index, CopilotLocalSession record);
    void prependRecord(CopilotLocalSession record);
    /// Hands the records to the writer; what they were migrated from goes
    /// once they are on disk.
    void write();
    /// Moves the row of the record at `index` to its place; false when it cannot tell.
    bool reprojectOne(qsizetype index);

    CopilotSessionModel* m_rows;
    Records m_records;
    /// The rows match the records except, at most, for the open record.
    bool m_projectionExact = false;
    /// Where the open record was found last (records only move by inserts and removals).
    qsizetype m_openHint = -1;
    /// The stored bytes did not read and could not be copied aside: nothing
    /// is written over them in this run.
    bool m_keepStoredBytes = false;
    /// Preferences to remove once a write has succeeded (a migration whose
    /// write failed is tried again with the next save).
    QStringList m_retireAfterWrite;
    /// The writer's channel, and the changes it has not been handed yet. A
    /// name the writer thread files this store's jobs under, not a reply
    /// ticket: nothing here is outdated by it.
    quint64 m_writerChannel = 0;
    bool m_writerSynced = false;
    QList<CopilotLocalWriter::Change> m_pendingChanges;
    /// Showing the harness's records: nothing is written.
    bool m_fixture = false;
};

/// What this machine keeps of the service's conversations: the messages the
/// service never took (`CopilotMessage::unsent`), per conversation, until
/// they are sent again or deleted; and conversations whose first message
/// never reached the service, which exist only here until one is sent. One
/// file per signed-in account, written in the background as the local
/// records are. Each conversation is kept as a local record is: its id (the
/// service's, or `localIdPrefix` and a fresh id for one only kept here), a
/// title and archived flag (used by the ones only kept here), its stamp and
/// the unsent messages in order.
class CopilotUnsentRecords
{
public:
    static const QString localIdPrefix;
    [[nodiscard]] static bool isLocalOnly(const QString& id) { return id.startsWith(localIdPrefix); }
    /// The unsent messages of `messages`, in order.
    [[nodiscard]] static QList<CopilotMessage> unsentOf(const QList<CopilotMessage>& messages);

    CopilotUnsentRecords();
    ~CopilotUnsentRecords();
    CopilotUnsentRecords(const CopilotUnsentRecords&) = delete;
    CopilotUnsentRecords& operator=(const CopilotUnsentRecords&) = delete;

    /// Reads what the account `owner` keeps here; an empty owner (no account)
    /// holds nothing and writes nothing.
    void open(const QString& owner);
    [[nodiscard]] bool contains(const QString& id) const { return indexOf(id) >= 0; }
    /// The unsent messages kept for conversation `id`, in order.
    [[nodiscard]] QList<CopilotMessage> of(const QString& id) const;
    /// Conversation `id` keeps the unsent messages of `messages` (a
    /// conversation only kept here and left without any is forgotten).
    /// False when nothing changed.
    bool keep(const QString& id, const QList<CopilotMessage>& messages);
    /// A conversation only kept here, holding the unsent messages of `messages`; its id.
    QString startLocalOnly(const QList<CopilotMessage>& messages);
    /// The conversation only kept here became the service's conversation `to`.
    void adopt(const QString& from, const QString& to);
    /// False when there was no such conversation.
    bool remove(const QString& id);
    bool setTitle(const QString& id, const QString& title);
    bool setArchived(const QString& id, bool archived);
    /// Rows of the conversations only kept here, newest first.
    [[nodiscard]] QList<CopilotSessionSummary> localOnlyRows() const;
    /// The development harness: nothing is kept or written.
    void showFixture();

private:
    [[nodiscard]] qsizetype indexOf(const QString& id) const;
    /// Changes the conversation `id` and writes; false when there is none.
    bool edit(const QString& id, const std::function<void(CopilotLocalSession&)>& change);
    void write();

    QString m_path;
    QList<CopilotLocalSession> m_records;
    quint64 m_writerChannel = 0;
    bool m_fixture = false;
};
