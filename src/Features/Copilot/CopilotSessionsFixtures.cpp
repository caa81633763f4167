/*
 * Supplies sample rows and a separate store for looking at the conversation list. The launch
 * switch is read in two halves: its beginning picks the presentation and what follows the first
 * dash picks the state. That state then decides which rows populate hands to the store's
 * showFixture, and whether in server or local mode.
 */
#include "Features/Copilot/CopilotSessionsFixtures.h"

#include "Core/Platform/LaunchOptions.h"
#include "Features/Copilot/CopilotStore.h"

namespace {
// Each call makes a new random id, so the sample messages differ in id from run to run.
CopilotMessage message(const QString& role, const QString& content)
{
    CopilotMessage m;
    m.id = QUuid::createUuid();
    m.role = role;
    m.content = content;
    return m;
}

// Builds a two-message conversation in which the title doubles as the user's message and `last` is
// the reply.
CopilotLocalSession local(
    const QString& id, const QString& title, const QString& last, const QString& stamp, bool archived = false)
{
    return CopilotLocalSession { id, title, archived, stamp,
        { message(QStringLiteral("user"), title), message(QStringLiteral("assistant"), last) } };
}
} // namespace

QString CopilotSessionsFixtures::presentationFromArguments()
{
    const QString named = LaunchOptions::current().sessionsHarness.value_or(QString());
    // Only the beginning counts, so "sheet-archived" gives "sheet"; a missing switch gives
    // "embedded".
    return named.startsWith(QLatin1String("sheet")) ? QStringLiteral("sheet") : QStringLiteral("embedded");
}

QString CopilotSessionsFixtures::stateFromArguments()
{
    const QString named = LaunchOptions::current().sessionsHarness.value_or(QString());
    // Takes everything after the first dash: "sheet-signedin" gives "signedin", while "sheet"
    // gives an empty suffix and so "guest".
    const QString suffix = named.section(u'-', 1);
    return suffix == QLatin1String("signedin") || suffix == QLatin1String("archived") ? suffix
                                                                                      : QStringLiteral("guest");
}

void CopilotSessionsFixtures::populate(CopilotStore* store, const QString& state)
{
    if (!store)
        return;
    // The rows include a title with markup characters, which must appear as typed, and an archived
    // conversation with an empty reply.
    const QList<CopilotLocalSession> guest {
        local(QStringLiteral("L1"), QStringLiteral("帮我写一段咖啡店开业文案"),
            QStringLiteral("好的！这里是三种风格的开业文案，你可以挑一种继续打磨……"),
            QStringLiteral("2026-03-05T06:07:08.123Z")),
        local(QStringLiteral("L2"), QStringLiteral("<b>不是粗体</b> 的标题"), QStringLiteral("标题按纯文本显示"),
            QStringLiteral("2026-03-01T10:00:00.000Z")),
        local(QStringLiteral("L3"), QStringLiteral("旧的海报想法"), QString(),
            QStringLiteral("2026-02-01T10:00:00.000Z"), true),
    };
    if (state == QLatin1String("signedin")) {
        // These cover an empty preview (S2) and an archived row whose time cannot be parsed (S3).
        const QList<CopilotSessionSummary> rows {
            { QStringLiteral("S1"), QStringLiteral("春季新品的短视频脚本"), false, 6,
                QStringLiteral("分镜一：清晨的咖啡吧台，蒸汽缓缓升起"), QStringLiteral("2026-03-06T08:30:00Z") },
            { QStringLiteral("S2"), QStringLiteral("会员日海报"), false, 2, QString(),
                QStringLiteral("2026-03-04T12:00:00Z") },
            { QStringLiteral("S3"), QStringLiteral("去年的年终总结"), true, 12, QStringLiteral("已归档的会话"),
                QStringLiteral("not a time") },
        };
        // Server mode still receives the guest records, which the store keeps apart from the
        // server's rows as local archives.
        store->showFixture(true, rows, guest);
        return;
    }
    if (state == QLatin1String("archived")) {
        // A copy, as `guest` is const; with every record archived, the unarchived group is empty.
        QList<CopilotLocalSession> archived = guest;
        for (CopilotLocalSession& s : archived)
            s.archived = true;
        store->showFixture(false, {}, archived);
        return;
    }
    store->showFixture(false, {}, guest);
}

CopilotStore* CopilotSessionsFixtures::harnessStore()
{
    // Created on first use and then reused. It has no application state, and as a child of this
    // object it is deleted with it.
    if (!m_store)
        m_store = new CopilotStore(nullptr, this);
    return m_store;
}

#include "moc_CopilotSessionsFixtures.cpp"
