/*
 * Fills the assistant page's store with ready-made conversations, one arrangement per state name.
 * A state comes in as a string, for instance from the launch options, and populate() turns it into
 * calls on the store: the session list first, then messages, attachments and the sending flags the
 * state needs. The small builders in the anonymous namespace make the messages, sessions and
 * actions from fixed text, so a state looks the same on every run apart from its message ids. A
 * state without a branch of its own gets the long conversation at the end of populate().
 */
#include "Features/Copilot/CopilotPageFixtures.h"

#include "Core/Platform/LaunchOptions.h"
#include "Core/State/PromptLibrary.h"
#include "Features/Copilot/CopilotStore.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace {

// Each call draws a new random id, so nothing may rely on the id of a fixture message from one run
// to the next. Streaming, actions and the engine keep their defaults until the caller sets them.
CopilotMessage message(const QString& role, const QString& content)
{
    CopilotMessage m;
    m.id = QUuid::createUuid();
    m.role = role;
    m.content = content;
    return m;
}

// The count and the time are constants, which keeps the session list steady between runs. The
// count is not taken from the messages a state shows: "empty" shows none and its session still
// says 6.
CopilotSessionSummary session(const QString& id, const QString& title, const QString& last)
{
    CopilotSessionSummary s;
    s.id = id;
    s.title = title;
    s.lastMessage = last;
    s.messageCount = 6;
    s.updatedAt = QStringLiteral("2026-01-05T06:30:00.000Z");
    return s;
}

// A small PNG drawn and encoded in memory, so that the attachment strip needs no image file on
// disk.
QByteArray picture()
{
    QImage image(96, 96, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 96, 96);
    gradient.setColorAt(0, QColor(0xd9, 0x48, 0x1c));
    gradient.setColorAt(1, QColor(0x1c, 0x3a, 0x6e));
    painter.fillRect(image.rect(), gradient);
    // Painting is finished before the image is encoded below, so that the PNG holds the whole
    // gradient.
    painter.end();
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which therefore has to outlive it; it must be open
    // for writing before the image is saved to it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

CopilotAction action(CopilotAction::Kind kind)
{
    CopilotAction a;
    a.kind = kind;
    return a;
}

CopilotWorkItem work(const QString& kind, const QString& url, const QString& prompt)
{
    // Filled by position, so the order of the struct's fields matters here; the third one stays
    // empty.
    return { kind, url, QString(), prompt };
}

/// One reply of every card kind, for pictures of the cards.
QList<CopilotMessage> cardMessages()
{
    using Kind = CopilotAction::Kind;
    // The cards of the first reply build on each other: `submitting` takes the draft's prompt, and
    // the two after it are copies of `submitting` that gain a task id. CopilotRounds reads a
    // GenerateImage action without a task id as a job not submitted yet, so the id is what sets
    // these cards apart.
    CopilotAction draft = action(Kind::DraftPrompt);
    draft.prompt = QStringLiteral("清晨的街角咖啡店，木质招牌，暖色晨光，胶片质感");
    draft.ratio = QStringLiteral("16:9");
    draft.note = QStringLiteral("偏暖色调，适合海报");
    CopilotAction submitting = action(Kind::GenerateImage);
    submitting.prompt = draft.prompt;
    submitting.ratio = QStringLiteral("1:1");
    submitting.model = QStringLiteral("seedream-pro");
    CopilotAction demoDone = submitting;
    demoDone.taskId = QStringLiteral("demo-done-1");
    CopilotAction syncing = submitting;
    // The copy keeps the prompt and the 1:1 ratio; the model and the task id are replaced, for a
    // card whose names match nothing else in these fixtures.
    syncing.model = QStringLiteral("unknown-engine");
    syncing.taskId = QStringLiteral("task-not-listed");
    CopilotMessage drafting
        = message(QStringLiteral("assistant"), QStringLiteral("咒语写好了，**比例**可以在下面换，也可以直接 `生成`："));
    drafting.actions = { draft, submitting, syncing, demoDone };

    CopilotAction balance = action(Kind::QueryBalance);
    balance.balance = 120;
    balance.frozen = 30;
    // Its list stays empty on purpose: this is the works card with nothing to show, next to the
    // filled one.
    CopilotAction noWorks = action(Kind::QueryWorks);
    CopilotAction works = action(Kind::QueryWorks);
    // One item of each kind, and a third with no kind at all, for the case where the item does not
    // say what it is.
    works.items = { work(QStringLiteral("image"), QStringLiteral("demo://work-1"), QStringLiteral("霓虹企鹅")),
        work(QStringLiteral("video"), QStringLiteral("demo://work-2"), QStringLiteral("海浪延时")),
        work(QString(), QStringLiteral("demo://work-3"), QStringLiteral("酸橙冰山")) };
    CopilotAction navigate = action(Kind::Navigate);
    navigate.to = QStringLiteral("/pricing");
    navigate.label = QStringLiteral("去看看会员方案");
    CopilotAction drama = action(Kind::CreateDrama);
    drama.projectId = QStringLiteral("p1");
    drama.title = QStringLiteral("雨夜咖啡店");
    CopilotMessage account = message(QStringLiteral("assistant"), QStringLiteral("你的账户和作品："));
    account.actions = { balance, works, noWorks, navigate, drama };

    // The finished task carries two pictures and a video together, so that one card shows both
    // sorts of result; the failed and the running one have a status only.
    CopilotAction done = action(Kind::TaskResult);
    done.status = QStringLiteral("succeeded");
    done.images = { QStringLiteral("demo://result-1"), QStringLiteral("demo://result-2") };
    done.videoUrl = QStringLiteral("http://127.0.0.1:9/result.mp4");
    CopilotAction failed = action(Kind::TaskResult);
    failed.status = QStringLiteral("failed");
    CopilotAction running = action(Kind::TaskResult);
    running.status = QStringLiteral("processing");
    CopilotMessage results = message(QStringLiteral("assistant"), QStringLiteral("最近三个任务："));
    results.actions = { done, failed, running };

    return { message(QStringLiteral("user"), QStringLiteral("帮我写个产品图咒语")), drafting,
        message(QStringLiteral("user"), QStringLiteral("查一下积分和作品")), account,
        message(QStringLiteral("user"), QStringLiteral("任务怎么样了")), results };
}

} // namespace

// Gives "" when no fixture was named at launch. populate() does not treat "" as "show nothing": it
// would show the long conversation, so a caller has to check for it first.
QString CopilotPageFixtures::launchState()
{
    return LaunchOptions::current().chatFixture.value_or(QString());
}

// Each named branch returns when it is done. "rows", "rename", "delete", "share" and any unknown
// name run through to the conversation at the end. A null store is left alone.
void CopilotPageFixtures::populate(CopilotStore* store, const QString& state)
{
    if (!store)
        return;
    const QList<CopilotSessionSummary> sessions { session(QStringLiteral("s1"), QStringLiteral("咖啡店海报"),
                                                      QStringLiteral("帮我写个咖啡店海报咒语")),
        session(QStringLiteral("s2"), QStringLiteral("漫剧开场"), QStringLiteral("我想做漫剧")) };
    // Handled before the shared setup because it needs a local conversation in the fixture, while
    // the other states pass an empty list. The conversation is handed over first and then opened
    // by its id, "l1".
    if (state == QLatin1String("archive")) {
        CopilotLocalSession local;
        local.id = QStringLiteral("l1");
        local.title = QStringLiteral("游客时的对话");
        local.updatedAt = QStringLiteral("2025-12-01T08:00:00.000Z");
        local.messages = { message(QStringLiteral("user"), QStringLiteral("积分怎么用")),
            message(QStringLiteral("assistant"),
                QStringLiteral("生成图片和视频会消耗积分，登录后我可以帮你查实时余额。")) };
        store->showFixture(true, sessions, { local });
        store->openLocalArchive(QStringLiteral("l1"));
        return;
    }
    store->showFixture(true, sessions, {});
    store->setCurrentSessionId(QStringLiteral("s1"));
    if (state == QLatin1String("typing")) {
        // An empty reply marked as streaming, with both flags raised, is the state
        // CopilotRounds::runRound creates before the first text arrives.
        CopilotMessage reply = message(QStringLiteral("assistant"), QString());
        reply.streaming = true;
        store->setMessages({ message(QStringLiteral("user"), QStringLiteral("帮我写个产品图咒语")), reply });
        store->setSending(true);
        store->setStreaming(true);
        return;
    }
    if (state == QLatin1String("empty")) {
        store->setMessages({});
        return;
    }
    if (state == QLatin1String("cards")) {
        store->setMessages(cardMessages());
        return;
    }
    if (state == QLatin1String("strip")) {
        store->setMessages({ message(QStringLiteral("user"), QStringLiteral("看看这份方案")),
            message(QStringLiteral("assistant"), QStringLiteral("好的，把附件发来吧。")) });
        store->addImageAttachments({ picture() });
        // 2621440 bytes are 2.5 × 1024 × 1024, so the strip has a size in megabytes to show beside
        // the few bytes of the next file. The content is filler.
        store->addDocumentAttachment(
            QStringLiteral("活动方案.pdf"), QByteArray(2621440, 'x'), QStringLiteral("application/pdf"));
        store->addDocumentAttachment(QStringLiteral("readme.md"), QByteArray("# 要点\n"), QStringLiteral("text/plain"));
        return;
    }
    CopilotMessage byok = message(QStringLiteral("assistant"),
        QStringLiteral("可以试试这句：\n清晨的街角咖啡店，木质招牌，暖色晨光穿过玻璃窗，蒸汽从杯口升起，胶片质感。"));
    byok.engineVia = QStringLiteral("byok");
    CopilotMessage streaming = message(QStringLiteral("assistant"), QStringLiteral("再给你一个更简洁的版本，正在写"));
    streaming.streaming = true;
    // The rows cover the cases the drawing has to cope with: a system note, HTML and Markdown
    // typed by the user, a table whose last row has two cells under three headings, a message
    // without a role and one with an unknown role. The unfinished reply comes last, where a
    // running round would have it.
    store->setMessages({
        message(QStringLiteral("system"), QStringLiteral("已理解附件《品牌手册.pdf》：主色为墨绿与米白，字体偏手写。")),
        message(QStringLiteral("user"), QStringLiteral("帮我写个 **咖啡店** 海报咒语 `v2` <img src=\"x.png\">")),
        byok,
        message(QStringLiteral("assistant"),
            QStringLiteral("给你三个**方向**，都能直接用：\n"
                           "- 清晨：`暖色晨光`，木质招牌\n"
                           "- 午后：玻璃窗的反光\n"
                           "- 夜晚：霓虹与雨\n"
                           "\n"
                           "| 方向 | 比例 | 预估积分 |\n"
                           "|---|:-:|--:|\n"
                           "| 清晨 | 3:4 | 20 |\n"
                           "| 夜晚 | 16:9 |\n"
                           "\n"
                           "回复里的 <b>标签</b> 与 &lt; 原样显示。")),
        message(QString(), QStringLiteral("没有角色的消息按回复显示。")),
        message(QStringLiteral("tool"), QStringLiteral("未知角色也按回复显示。")),
        message(QStringLiteral("user"), QStringLiteral("再短一点")),
        streaming,
    });
    // The last reply is still streaming, so the flags are raised to match it, as they are during a
    // real round.
    store->setSending(true);
    store->setStreaming(true);
}

// Gives an invalid QVariant when the library has no cards, since first() must not be called on an
// empty list.
QVariant CopilotPageFixtures::sampleCard()
{
    const QList<PromptCard> cards = PromptLibrary::builtInCards();
    return cards.isEmpty() ? QVariant() : QVariant::fromValue(cards.first());
}

#include "moc_CopilotPageFixtures.cpp"
