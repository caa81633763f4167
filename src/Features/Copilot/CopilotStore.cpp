#include "Features/Copilot/CopilotStore.h"

#include "Core/Assistant/CopilotService.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Platform/Preferences.h"
#include "Core/State/AppState.h"
#include "Core/State/LocalConversationFile.h"
#include "Features/Copilot/CopilotLocalWriter.h"
#include "Shared/APIError.h"
#include "Shared/APIModels/ModelSupport.h"
#include "Shared/CallOutcome.h"
#include "Shared/Clock.h"
#include "Shared/NotificationCenter.h"
#include "Shared/PrivateFiles.h"

#include <algorithm>

const QString CopilotStore::localSessionsKey = QStringLiteral("nr.copilot.sessions.v2");
const QString CopilotStore::oldUnreadableKey = QStringLiteral("nr.copilot.sessions.v2.bak");
const QString CopilotStore::legacyMessagesKey = QStringLiteral("nr.copilot.messages");
const QString CopilotStore::defaultTitle = QStringLiteral("新对话");
const QString CopilotStore::napText = QStringLiteral("副驾打了个盹，请再试一次 🐾");
const QString CopilotStore::networkFailureText = QStringLiteral("网络连接失败，请检查网络后重试");
const QString CopilotStore::replyTooLongText = QStringLiteral("回复过长，已停止接收");

namespace {
QString newRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Row order: not archived first, then the newer stamp first.
int compareRows(const CopilotSessionSummary& a, const CopilotSessionSummary& b)
{
    if (a.archived != b.archived)
        return a.archived ? 1 : -1;
    if (a.updatedAt != b.updatedAt)
        return a.updatedAt > b.updatedAt ? -1 : 1;
    return 0;
}
} // namespace

CopilotStore::CopilotStore(AppState* appState, QObject* parent)
    : QObject(parent)
    , m_appState(appState)
    , m_writerChannel(CopilotLocalWriter::newChannel())
{
    loadLocalSessions();
    NotificationCenter::shared().observe(NRNotification::sessionTerminated, this, [this] { onSessionTerminated(); });
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(&m_messages, signal, this, &CopilotStore::updateCanRetryLast);
    connect(&m_messages, &QAbstractItemModel::modelReset, this, &CopilotStore::updateCanRetryLast);
    connect(this, &CopilotStore::sendingChanged, this, &CopilotStore::updateCanRetryLast);
    connect(this, &CopilotStore::viewingLocalArchiveChanged, this, &CopilotStore::updateCanRetryLast);
    m_streamedTextTimer.setSingleShot(true);
    m_streamedTextTimer.setTimerType(Qt::PreciseTimer);
    m_streamedTextTimer.setInterval(streamedTextFrameMs);
    connect(&m_streamedTextTimer, &QTimer::timeout, this, &CopilotStore::flushStreamedText);
}

CopilotStore::~CopilotStore()
{
    cancelStreamTask();
    CopilotLocalWriter::closeChannel(m_writerChannel);
    // Saves already handed over finish before the program goes.
    CopilotLocalWriter::waitForDone();
}

QList<CopilotLocalSession> CopilotStore::localSessions() const
{
    return recordValues();
}

QList<CopilotLocalSession> CopilotStore::recordValues() const
{
    QList<CopilotLocalSession> out;
    out.reserve(m_localSessions.size());
    for (const auto& record : m_localSessions)
        out.append(*record);
    return out;
}

// State ------------------------------------------------------------------------

void CopilotStore::setMessages(const QList<CopilotMessage>& messages)
{
    m_messages.setList(messages);
}

void CopilotStore::setCurrentSessionId(const std::optional<QString>& id)
{
    if (id == m_currentSessionId)
        return;
    m_currentSessionId = id;
    Q_EMIT currentSessionIdChanged();
}

void CopilotStore::setSending(bool sending)
{
    if (sending == m_sending)
        return;
    m_sending = sending;
    Q_EMIT sendingChanged();
}

void CopilotStore::setStreaming(bool streaming)
{
    if (streaming == m_streaming)
        return;
    m_streaming = streaming;
    Q_EMIT streamingChanged();
}

void CopilotStore::setSessionsLoaded(bool loaded)
{
    if (loaded == m_sessionsLoaded)
        return;
    m_sessionsLoaded = loaded;
    Q_EMIT sessionsLoadedChanged();
}

void CopilotStore::setViewingLocalArchive(bool viewing)
{
    if (viewing == m_viewingLocalArchive)
        return;
    m_viewingLocalArchive = viewing;
    Q_EMIT viewingLocalArchiveChanged();
}

void CopilotStore::setUseServer(bool useServer)
{
    if (useServer == m_useServer)
        return;
    m_useServer = useServer;
    refreshLocalArchives();
    Q_EMIT useServerChanged();
}

void CopilotStore::refreshLocalArchives()
{
    m_localArchives.setList(m_useServer ? project(recordValues()) : QList<CopilotSessionSummary>());
}

void CopilotStore::cancelStreamTask()
{
    if (std::shared_ptr<CancelSource> task = std::exchange(m_streamTask, nullptr))
        task->cancel();
}

void CopilotStore::supersedeRound()
{
    ++m_round;
    cancelStreamTask();
    // Text of the superseded round no longer goes anywhere.
    m_streamedText.clear();
    m_streamedTextTimer.stop();
    setSending(false);
    setStreaming(false);
}

void CopilotStore::setUploadingAttachments(bool uploading)
{
    if (uploading == m_uploadingAttachments)
        return;
    m_uploadingAttachments = uploading;
    Q_EMIT uploadingAttachmentsChanged();
}

void CopilotStore::toastError(const QString& text)
{
    ToastCenter::shared().show(text, true);
}

// Local records ----------------------------------------------------------------

QString CopilotStore::isoStamp()
{
    return Clock::shared().now().toUTC().toString(Qt::ISODateWithMs);
}

CopilotSessionSummary CopilotStore::summarize(const CopilotLocalSession& s)
{
    return CopilotSessionSummary { s.id, s.title, s.archived, qint64(s.messages.size()),
        s.messages.isEmpty() ? QString() : ModelSupport::leftGraphemes(s.messages.constLast().content, previewLen),
        s.updatedAt };
}

QList<CopilotSessionSummary> CopilotStore::project(const QList<CopilotLocalSession>& sessions)
{
    QList<CopilotSessionSummary> rows;
    rows.reserve(sessions.size());
    for (const CopilotLocalSession& s : sessions)
        rows.append(summarize(s));
    std::stable_sort(rows.begin(), rows.end(),
        [](const CopilotSessionSummary& a, const CopilotSessionSummary& b) { return compareRows(a, b) < 0; });
    return rows;
}

void CopilotStore::loadLocalSessions()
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
                m_keepStoredBytes = true;
                prefs.report(Preferences::Problem::Unsaved, LocalConversationFile::path());
            } else {
                prefs.report(Preferences::Problem::UnreadableConversations, kept);
                rewrite = true;
            }
        }
        for (CopilotLocalSession& s : read.sessions)
            m_localSessions.append(std::make_shared<const CopilotLocalSession>(std::move(s)));
    }
    if (stored.fromSettings) {
        // Moved to a file of its own: the preference goes once the file holds the list.
        m_retireAfterWrite.append(localSessionsKey);
        rewrite = true;
    }
    // Earlier versions kept unreadable bytes in one slot of the settings,
    // which every preference write carried along: they move to a copy.
    const QVariant oldSlot = prefs.value(oldUnreadableKey);
    if (oldSlot.isValid()) {
        const QString kept
            = PrivateFiles::keepCopy(LocalConversationFile::path(), oldSlot.toByteArray(), Clock::shared().now());
        if (!kept.isEmpty()) {
            prefs.report(Preferences::Problem::UnreadableConversations, kept);
            prefs.remove(oldUnreadableKey);
        }
    }

    if (m_localSessions.isEmpty()) {
        const QVariant legacy = prefs.value(legacyMessagesKey);
        QList<CopilotMessage> messages;
        if (legacy.isValid()) {
            try {
                messages = Json::decode<QList<CopilotMessage>>(legacy.toByteArray());
            } catch (const Json::DecodeError&) {
                messages.clear();
            }
        }
        if (!messages.isEmpty()) {
            QString source = defaultTitle;
            const auto firstUser = std::find_if(messages.cbegin(), messages.cend(),
                [](const CopilotMessage& m) { return m.role == QLatin1String("user"); });
            if (firstUser != messages.cend())
                source = firstUser->content;
            CopilotLocalSession record { newRecordId(), ModelSupport::leftGraphemes(source, autoTitleLen), false,
                isoStamp(), messages };
            m_localSessions.append(std::make_shared<const CopilotLocalSession>(std::move(record)));
            // Stored in the file before the old key goes.
            m_retireAfterWrite.append(legacyMessagesKey);
            rewrite = true;
        }
    }
    if (rewrite)
        writeRecords();

    reprojectAll();
    setMessages({});
    setCurrentSessionId(std::nullopt);
}

void CopilotStore::writeRecords()
{
    // The harness's rows are never stored, nor anything over bytes that
    // could not be kept aside.
    if (m_fixture || m_keepStoredBytes)
        return;
    CopilotLocalWriter::Job job;
    job.channel = m_writerChannel;
    if (!m_writerSynced) {
        m_writerSynced = true;
        m_pendingChanges.clear();
        job.changes.append({ CopilotLocalWriter::Change::Kind::Reset, 0, nullptr, m_localSessions });
    } else {
        job.changes = std::exchange(m_pendingChanges, {});
    }
    job.path = LocalConversationFile::path();
    // Each save carries what is to go once the list is on disk: whichever of
    // them the writer runs (the latest) does it.
    job.done = [self = QPointer<CopilotStore>(this), path = job.path, retire = m_retireAfterWrite](bool written) {
        Preferences& prefs = Preferences::shared();
        if (!written) {
            prefs.report(Preferences::Problem::Unsaved, path);
            return;
        }
        for (const QString& key : retire) {
            if (prefs.contains(key))
                prefs.remove(key);
        }
        if (self && !retire.isEmpty())
            self->m_retireAfterWrite.clear();
    };
    CopilotLocalWriter::submit(std::move(job));
}

qsizetype CopilotStore::recordIndex(const QString& id) const
{
    for (qsizetype i = 0; i < m_localSessions.size(); ++i) {
        if (m_localSessions.at(i)->id == id)
            return i;
    }
    return -1;
}

void CopilotStore::replaceRecord(qsizetype index, CopilotLocalSession record)
{
    auto shared = std::make_shared<const CopilotLocalSession>(std::move(record));
    m_localSessions[index] = shared;
    if (m_writerSynced)
        m_pendingChanges.append({ CopilotLocalWriter::Change::Kind::Replace, index, std::move(shared), {} });
}

void CopilotStore::prependRecord(CopilotLocalSession record)
{
    auto shared = std::make_shared<const CopilotLocalSession>(std::move(record));
    m_localSessions.prepend(shared);
    if (m_writerSynced)
        m_pendingChanges.append({ CopilotLocalWriter::Change::Kind::Prepend, 0, std::move(shared), {} });
}

void CopilotStore::removeRecords(const QString& id)
{
    if (m_localSessions.removeIf([&id](const auto& record) { return record->id == id; }) == 0)
        return;
    if (m_writerSynced)
        m_pendingChanges = { { CopilotLocalWriter::Change::Kind::Reset, 0, nullptr, m_localSessions } };
}

void CopilotStore::startLocalRecord()
{
    if (m_useServer)
        return;
    CopilotLocalSession record { newRecordId(), defaultTitle, false, isoStamp(), m_messages.list() };
    const QString id = record.id;
    prependRecord(std::move(record));
    m_projectionExact = false;
    setCurrentSessionId(id);
    persistLocal();
}

void CopilotStore::persistLocal()
{
    if (m_useServer)
        return;
    qsizetype index = -1;
    if (m_currentSessionId) {
        // The open record is usually where the last save found it.
        if (m_openHint >= 0 && m_openHint < m_localSessions.size()
            && m_localSessions.at(m_openHint)->id == *m_currentSessionId)
            index = m_openHint;
        else
            index = recordIndex(*m_currentSessionId);
        m_openHint = index;
    }
    if (index >= 0) {
        CopilotLocalSession record = *m_localSessions.at(index);
        const QList<CopilotMessage>& all = m_messages.list();
        record.messages = all.size() > keepCount ? all.mid(all.size() - keepCount) : all;
        record.updatedAt = isoStamp();
        if (record.title == defaultTitle) {
            const auto firstUser = std::find_if(
                all.cbegin(), all.cend(), [](const CopilotMessage& m) { return m.role == QLatin1String("user"); });
            if (firstUser != all.cend())
                record.title = ModelSupport::leftGraphemes(firstUser->content, autoTitleLen);
        }
        replaceRecord(index, std::move(record));
    }
    writeRecords();
    if (!(m_projectionExact && index >= 0 && reprojectOne(index)))
        reprojectAll();
}

void CopilotStore::reprojectAll()
{
    m_sessions.setList(project(recordValues()));
    m_projectionExact = true;
}

bool CopilotStore::reprojectOne(qsizetype index)
{
    const CopilotSessionSummary row = summarize(*m_localSessions.at(index));
    const QList<CopilotSessionSummary>& rows = m_sessions.list();
    const int from = !rows.isEmpty() && rows.constFirst().id == row.id ? 0 : m_sessions.indexOf(row.id);
    if (from < 0)
        return false;
    // Where the row belongs among the others: after every row that sorts
    // before it; on equal keys the records' order decides.
    const auto before = [&](qsizetype i) {
        const CopilotSessionSummary& other = rows.at(i < from ? i : i + 1);
        const int order = compareRows(other, row);
        if (order != 0)
            return order < 0;
        return recordIndex(other.id) < index;
    };
    qsizetype lo = 0;
    qsizetype hi = rows.size() - 1;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (before(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    m_sessions.replaceAndMove(from, int(lo), row);
    return true;
}

void CopilotStore::showFixture(
    bool server, const QList<CopilotSessionSummary>& sessions, const QList<CopilotLocalSession>& local)
{
    m_fixture = true;
    resetShown();
    m_localSessions.clear();
    for (const CopilotLocalSession& s : local)
        m_localSessions.append(std::make_shared<const CopilotLocalSession>(s));
    m_useServer = !server;
    setUseServer(server);
    m_owner.reset();
    if (server) {
        m_sessions.setList(sessions);
        m_projectionExact = false;
    } else {
        reprojectAll();
    }
    setSessionsLoaded(true);
    if (!m_sessions.list().isEmpty() && !m_sessions.list().constFirst().archived)
        setCurrentSessionId(m_sessions.list().constFirst().id);
}

// Modes ------------------------------------------------------------------------

void CopilotStore::resetShown()
{
    // A round of what was shown before never writes into what comes next.
    supersedeRound();
    ++m_generation;
    ++m_openSerial;
    setCurrentSessionId(std::nullopt);
    setMessages({});
    setSessionsLoaded(false);
    setViewingLocalArchive(false);
}

void CopilotStore::onSessionTerminated()
{
    // A clean slate: nothing of the old account stays on screen, and no reply
    // still on its way for it is applied. The records on the machine stay.
    supersedeRound();
    resetShown();
    if (m_useServer) {
        m_sessions.setList({});
        m_projectionExact = false;
        m_owner.reset();
    }
}

QCoro::Task<> CopilotStore::bootstrap()
{
    QPointer<CopilotStore> self(this);
    const bool wantServer = m_appState && m_appState->user() && !m_appState->demoMode();
    const QString owner = wantServer ? m_appState->user()->id : QString();
    if (wantServer != m_useServer || m_owner != owner) {
        const bool accountChange = wantServer == m_useServer || (m_useServer && m_owner.has_value());
        if (accountChange && m_useServer) {
            // Another account's rows and round never reach this one.
            supersedeRound();
            m_sessions.setList({});
            m_projectionExact = false;
        }
        resetShown();
        setUseServer(wantServer);
        m_owner = owner;
    }
    if (m_sessionsLoaded)
        co_return;
    setSessionsLoaded(true);

    if (m_useServer) {
        const quint64 generation = m_generation;
        try {
            QList<CopilotSessionSummary> list = co_await CopilotService::fetchSessions();
            if (!self || generation != m_generation)
                co_return;
            m_sessions.setList(list);
            m_projectionExact = false;
        } catch (...) {
            if (!self || generation != m_generation)
                co_return;
            setSessionsLoaded(false);
        }
    } else {
        reprojectAll();
    }
    co_await restoreLatestSessionIfNeeded();
}

QCoro::Task<> CopilotStore::restoreLatestSessionIfNeeded()
{
    if (m_currentSessionId || !m_messages.list().isEmpty() || m_viewingLocalArchive)
        co_return;
    const QList<CopilotSessionSummary>& rows = m_sessions.list();
    const auto first
        = std::find_if(rows.cbegin(), rows.cend(), [](const CopilotSessionSummary& row) { return !row.archived; });
    if (first == rows.cend())
        co_return;
    const CopilotSessionSummary row = *first;
    if (m_useServer) {
        if (row.messageCount < 1) {
            setCurrentSessionId(row.id);
            co_return;
        }
        co_await openSession(row.id);
        co_return;
    }
    const qsizetype index = recordIndex(row.id);
    if (index < 0)
        co_return;
    setCurrentSessionId(row.id);
    setMessages(m_localSessions.at(index)->messages);
}

QCoro::Task<> CopilotStore::refreshServerSessions()
{
    if (!m_useServer)
        co_return;
    QPointer<CopilotStore> self(this);
    const quint64 generation = m_generation;
    try {
        QList<CopilotSessionSummary> list = co_await CopilotService::fetchSessions();
        if (!self || generation != m_generation)
            co_return;
        m_sessions.setList(list);
    } catch (...) {
        // The list stays as it was.
    }
}

QCoro::Task<> CopilotStore::refreshSessions()
{
    if (!m_useServer) {
        reprojectAll();
        Q_EMIT sessionsRefreshed(true, {});
        co_return;
    }
    QPointer<CopilotStore> self(this);
    const quint64 generation = m_generation;
    try {
        QList<CopilotSessionSummary> list = co_await CopilotService::fetchSessions();
        if (!self || generation != m_generation)
            co_return;
        m_sessions.setList(list);
        Q_EMIT sessionsRefreshed(true, {});
    } catch (const APIError& error) {
        if (self && generation == m_generation)
            Q_EMIT sessionsRefreshed(false, error.message);
    } catch (...) {
        if (self && generation == m_generation)
            Q_EMIT sessionsRefreshed(false, {});
    }
}

// Conversations ----------------------------------------------------------------

QCoro::Task<> CopilotStore::openSession(QString id)
{
    if (m_sending)
        co_return;
    setViewingLocalArchive(false);
    const quint64 serial = ++m_openSerial;
    if (!m_useServer) {
        const qsizetype index = recordIndex(id);
        if (index < 0)
            co_return;
        // A stopped round whose stream is still ending belongs to what was open.
        supersedeRound();
        setCurrentSessionId(id);
        setMessages(m_localSessions.at(index)->messages);
        co_return;
    }
    QPointer<CopilotStore> self(this);
    const quint64 generation = m_generation;
    const auto current = [&] { return self && generation == m_generation && serial == m_openSerial; };
    try {
        QList<CopilotMessage> messages = co_await CopilotService::fetchSessionMessages(id);
        if (!current())
            co_return;
        supersedeRound();
        setCurrentSessionId(id);
        setMessages(messages);
    } catch (const APIError& error) {
        if (current())
            toastError(error.message);
    } catch (...) {
        if (current())
            toastError(QStringLiteral("会话加载失败，请重试"));
    }
}

void CopilotStore::newConversation()
{
    supersedeRound();
    ++m_openSerial;
    setCurrentSessionId(std::nullopt);
    setMessages({});
    setViewingLocalArchive(false);
}

void CopilotStore::openLocalArchive(const QString& id)
{
    if (!m_useServer || m_sending)
        return;
    const qsizetype index = recordIndex(id);
    if (index < 0)
        return;
    supersedeRound();
    ++m_openSerial;
    setCurrentSessionId(std::nullopt);
    setMessages(m_localSessions.at(index)->messages);
    setViewingLocalArchive(true);
}

QCoro::Task<> CopilotStore::archiveSession(QString id, bool archived)
{
    QPointer<CopilotStore> self(this);
    const quint64 generation = m_generation;
    if (m_useServer) {
        try {
            co_await CopilotService::patchSession(id, std::nullopt, archived);
            if (!self || generation != m_generation)
                co_return;
            co_await refreshServerSessions();
        } catch (const APIError& error) {
            if (self && generation == m_generation)
                toastError(error.message);
        } catch (...) {
            if (self && generation == m_generation)
                toastError(archived ? QStringLiteral("归档失败，请检查网络后重试")
                                    : QStringLiteral("恢复失败，请检查网络后重试"));
        }
        if (!self || generation != m_generation)
            co_return;
    } else if (const qsizetype index = recordIndex(id); index >= 0) {
        CopilotLocalSession record = *m_localSessions.at(index);
        record.archived = archived;
        replaceRecord(index, std::move(record));
        m_projectionExact = false;
        persistLocal();
    }
    if (archived && m_currentSessionId == id)
        newConversation();
}

QCoro::Task<> CopilotStore::renameSession(QString id, QString title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QString cut = ModelSupport::leftGraphemes(trimmed, titleMaxLen);
    if (m_useServer) {
        QPointer<CopilotStore> self(this);
        const quint64 generation = m_generation;
        try {
            co_await CopilotService::patchSession(id, cut, std::nullopt);
            if (!self || generation != m_generation)
                co_return;
            co_await refreshServerSessions();
        } catch (const APIError& error) {
            if (self && generation == m_generation)
                toastError(error.message);
        } catch (...) {
            if (self && generation == m_generation)
                toastError(QStringLiteral("重命名失败，请检查网络后重试"));
        }
        co_return;
    }
    if (const qsizetype index = recordIndex(id); index >= 0) {
        CopilotLocalSession record = *m_localSessions.at(index);
        record.title = cut;
        replaceRecord(index, std::move(record));
        m_projectionExact = false;
        persistLocal();
    }
}

QCoro::Task<> CopilotStore::deleteSession(QString id)
{
    QPointer<CopilotStore> self(this);
    const quint64 generation = m_generation;
    if (m_useServer) {
        try {
            co_await CopilotService::deleteSession(id);
            if (!self || generation != m_generation)
                co_return;
            co_await refreshServerSessions();
        } catch (const APIError& error) {
            if (self && generation == m_generation)
                toastError(error.message);
        } catch (...) {
            if (self && generation == m_generation)
                toastError(QStringLiteral("删除失败，请检查网络后重试"));
        }
        if (!self || generation != m_generation)
            co_return;
    } else {
        removeRecords(id);
        m_projectionExact = false;
        persistLocal();
    }
    if (m_currentSessionId == id)
        newConversation();
}

// For QML ----------------------------------------------------------------------

void CopilotStore::startBootstrap()
{
    quietly(bootstrap());
}

void CopilotStore::startOpenSession(const QString& id)
{
    QPointer<CopilotStore> self(this);
    [](QPointer<CopilotStore> self, QString id) -> QCoro::Task<> {
        try {
            co_await self->openSession(id);
        } catch (...) {
        }
        if (self)
            Q_EMIT self->openSessionFinished(id);
    }(self, id);
}

void CopilotStore::startArchiveSession(const QString& id, bool archived)
{
    quietly(archiveSession(id, archived));
}

void CopilotStore::startRenameSession(const QString& id, const QString& title)
{
    quietly(renameSession(id, title));
}

void CopilotStore::startDeleteSession(const QString& id)
{
    quietly(deleteSession(id));
}
