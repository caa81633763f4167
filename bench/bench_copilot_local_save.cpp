// One save of the conversations kept on the machine, as the main thread sees
// it: the open record updated, the rows re-projected and the write handed to
// the background writer. Its cost must not grow with the number of records.

#include "BenchSupport.h"

#include "Core/Platform/Preferences.h"
#include "Features/Copilot/CopilotLocalRecords.h"
#include "Features/Copilot/CopilotLocalWriter.h"
#include "Features/Copilot/CopilotStore.h"

#include <QTemporaryDir>

namespace {

QByteArray storedRecords(int count)
{
    QList<CopilotLocalSession> records;
    for (int i = 0; i < count; ++i) {
        CopilotLocalSession s;
        s.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        s.title = QStringLiteral("会话 %1").arg(i);
        s.archived = i % 7 == 0;
        s.updatedAt = QStringLiteral("2025-01-01T00:00:%1.000Z").arg(i % 60, 2, 10, QLatin1Char('0'));
        for (int m = 0; m < 6; ++m) {
            CopilotMessage message;
            message.id = QUuid::createUuid();
            message.role = m % 2 ? QStringLiteral("assistant") : QStringLiteral("user");
            message.content = QStringLiteral("第 %1 条消息：帮我想一个咖啡店的开业海报标语").arg(m);
            s.messages.append(message);
        }
        records.append(s);
    }
    return CopilotLocalSessions::write(records);
}

void BM_LocalSave(benchmark::State& state, int conversations)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    Preferences::setShared(&prefs);
    prefs.setValue(CopilotLocalRecords::localSessionsKey, storedRecords(conversations));
    {
        CopilotStore store(nullptr);
        // A conversation from the middle of the list is open, with a full window of messages.
        const QString id = store.localSessions().at(conversations / 2).id;
        QList<CopilotMessage> messages;
        for (int m = 0; m < CopilotLocalRecords::keepCount; ++m) {
            CopilotMessage message;
            message.id = QUuid::createUuid();
            message.role = m % 2 ? QStringLiteral("assistant") : QStringLiteral("user");
            message.content = QStringLiteral("新的一轮 %1").arg(m);
            messages.append(message);
        }
        store.setCurrentSessionId(id);
        store.setMessages(messages);
        store.persistLocal(); // its row moves to the top once
        for (auto _ : state)
            store.persistLocal();
        if (store.sessions().constFirst().id != id)
            state.SkipWithError("the saved conversation is not the first row");
        CopilotLocalWriter::waitForDone();
    }
    Preferences::setShared(nullptr);
}

} // namespace

BENCHMARK_CAPTURE(BM_LocalSave, few, 50)->MinTime(0.5);
BENCHMARK_CAPTURE(BM_LocalSave, many, 5000)->MinTime(0.5);

SORVEX_BENCH_MAIN([](const BenchSupport::RecordingReporter& r) {
    BenchSupport::verdict(r, "local save 5000 vs 50 conversations", "BM_LocalSave/many", "BM_LocalSave/few", "<=", 3);
})
