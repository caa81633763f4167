/*
 * Carries out what the user picks on a reply by acting on the objects in the page's context: the
 * image draft, the app state, the store and the generation store. The context is read anew on each
 * call, because the page can set those objects after this one is made, and each may be null.
 * handleAction() is the centre: handleActionOf() finds an action in the store and passes it there,
 * and adjustInCreate() builds one for it. Copying goes through messageText(), which also supplies
 * the words without the cut note.
 */
#include "Features/Copilot/CopilotReplyActions.h"

#include "Core/Assistant/CopilotService.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Features/Copilot/CopilotRowKit.h"
#include "Features/Copilot/CopilotStore.h"
#include "Shared/APIClient.h"
#include "Shared/CallOutcome.h"

#include <QClipboard>
#include <QGuiApplication>

// repolish() puts this directly before the prompt, so the colon at its end is all that separates
// the two.
const QString CopilotReplyActions::repolishPrefix = QStringLiteral("帮我把这句咒语再润色一次：");

namespace {

// Without `seconds` an invalid QVariant is passed on, so no duration is named here.
void toast(const QString& text, bool isError = false, const QVariant& seconds = {})
{
    ToastCenter::shared().show(text, isError, seconds);
}

} // namespace

// The context is borrowed and has to outlive this object. CopilotPageController ensures that by
// declaring its context before its parts, as members are destroyed in reverse order.
CopilotReplyActions::CopilotReplyActions(const CopilotPageContext* context, QObject* parent)
    : QObject(parent)
    , m_context(context)
{
}

void CopilotReplyActions::setSection(AppSection section)
{
    AppState* appState = m_context->appState;
    if (appState && appState->section() != section)
        appState->setSection(section);
}

// The query is cut off before the comparison: "/pricing?from=chat" gives "/pricing" and so
// Profile. The rest must match exactly, so "/studio/1" has no section. An empty path leaves no
// pieces, is compared as it is and matches nothing.
std::optional<AppSection> CopilotReplyActions::sectionForWebPath(const QString& path)
{
    const QStringList pieces = path.split(QLatin1Char('?'), Qt::SkipEmptyParts);
    const QString key = pieces.isEmpty() ? path : pieces.first();
    if (key == QLatin1String("/studio"))
        return AppSection::Create;
    if (key == QLatin1String("/prompts") || key == QLatin1String("/templates") || key == QLatin1String("/gallery"))
        return AppSection::Gallery;
    static const QStringList profile { QStringLiteral("/drama"), QStringLiteral("/canvas"), QStringLiteral("/pricing"),
        QStringLiteral("/dashboard"), QStringLiteral("/login") };
    if (profile.contains(key))
        return AppSection::Profile;
    return std::nullopt;
}

QString CopilotReplyActions::webHost()
{
    const QUrl base = APIClient::shared().baseUrl();
    QString host = base.host();
    // QUrl gives -1 when the address names no port. Otherwise the port is added, as in
    // "localhost:8080".
    if (base.port() != -1)
        host += QLatin1Char(':') + QString::number(base.port());
    return host;
}

void CopilotReplyActions::handleAction(const CopilotAction& action)
{
    using Kind = CopilotAction::Kind;
    AppState* appState = m_context->appState;
    switch (action.kind) {
    case Kind::DraftPrompt:
        // The draft is filled and the image tab chosen before the section changes, so that the
        // create page comes up with the prompt in place. No model is given here, unlike in
        // CopilotRounds::runImageGeneration, which passes one.
        if (m_context->createDraft)
            m_context->createDraft->applyPromptRatio(action.prompt, action.ratio, std::nullopt);
        if (appState && appState->createTab() != CreateTab::Image)
            appState->setCreateTab(CreateTab::Image);
        setSection(AppSection::Create);
        toast(QStringLiteral("咒语已填入创作台"));
        break;
    case Kind::CreateDrama:
        setSection(AppSection::Profile);
        toast(
            QStringLiteral("已创建《") + action.title + QStringLiteral("》：到「我的 → 漫剧工坊」查看，编辑请到网页版"),
            false, 3.6);
        break;
    case Kind::Navigate: {
        // A path without a section, such as "/blog", changes nothing in the window; the toast
        // names the web host followed by the path instead.
        const std::optional<AppSection> section = sectionForWebPath(action.to);
        if (!section)
            toast(QStringLiteral("该页面请前往网页版 ") + webHost() + action.to, true, 3.0);
        else
            setSection(*section);
        break;
    }
    case Kind::QueryBalance:
        // Demo mode has no account to ask the service about, so the balance is refreshed outside
        // it only.
        if (appState && !appState->demoMode())
            quietly(appState->refreshMe());
        break;
    // Nothing happens for these kinds here; a draft card starts its job through generate(). They
    // are listed rather than left to a default, so that compiler warnings can point out a kind
    // added later.
    case Kind::QueryWorks:
    case Kind::TaskResult:
    case Kind::GenerateImage:
        break;
    }
}

void CopilotReplyActions::handleActionOf(const QString& messageId, int actionIndex)
{
    if (!m_context->store)
        return;
    // Text that is not a UUID becomes the null id, which matches none of the messages made with a
    // random id.
    const QUuid id = QUuid::fromString(messageId);
    for (const CopilotMessage& m : m_context->store->messages()) {
        if (m.id == id) {
            // The index comes from the page and may be out of range, in which case nothing is
            // done. The search ends with this message either way.
            if (actionIndex >= 0 && actionIndex < m.actions.size())
                handleAction(m.actions.at(actionIndex));
            return;
        }
    }
}

void CopilotReplyActions::repolish(const QString& prompt)
{
    m_context->sendText(repolishPrefix + prompt);
}

// Updates the draft but stays on the page; the toast tells the user where to go on.
void CopilotReplyActions::ratioChanged(const QString& prompt, const QString& ratio)
{
    if (m_context->createDraft)
        m_context->createDraft->applyPromptRatio(prompt, ratio, std::nullopt);
    toast(QStringLiteral("预填比例已切到 ") + ratio + QStringLiteral("，点「去创作台调整」开工"));
}

// Goes through handleAction() as a DraftPrompt action, so the button and the card's own action
// fill the draft, switch the page and show the toast in the same way.
void CopilotReplyActions::adjustInCreate(const QString& prompt, const QString& ratio)
{
    CopilotAction action;
    action.kind = CopilotAction::Kind::DraftPrompt;
    action.prompt = prompt;
    action.ratio = ratio;
    handleAction(action);
}

void CopilotReplyActions::generate(const QString& prompt, const QString& ratio)
{
    CopilotStore* store = m_context->store;
    if (!store)
        return;
    // The model is the one chosen in the image draft, or empty without a draft. The nullopt below
    // stands for the source message: the job is not tied to an existing reply.
    const QString model = m_context->createDraft ? m_context->createDraft->model() : QString();
    quietly(store->runImageGeneration(prompt, ratio, model, std::nullopt, m_context->appState, m_context->genStore));
}

void CopilotReplyActions::retry()
{
    if (m_context->store)
        m_context->store->startRetryLast(m_context->genStore);
}

void CopilotReplyActions::copyText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    toast(QStringLiteral("已复制"));
}

std::optional<CopilotReplyActions::MessageWords> CopilotReplyActions::messageText(const QString& messageId) const
{
    if (!m_context->store)
        return std::nullopt;
    const QUuid id = QUuid::fromString(messageId);
    for (const CopilotMessage& m : m_context->store->messages()) {
        if (m.id != id)
            continue;
        // Gives the length of the content before the cut note. With 100 characters of which the
        // last 20 are the note, it is 80 and the first 80 are returned; without a note the content
        // is returned as it is.
        const qsizetype written = CopilotChatStream::lengthWithoutTooLongNote(m.content, m.role);
        return MessageWords { written == m.content.size() ? m.content : m.content.first(written),
            CopilotRowKit::cutNote(m.content, m.role) };
    }
    return std::nullopt;
}

void CopilotReplyActions::copyMessage(const QString& messageId)
{
    // When the message is gone, neither the clipboard nor the toast is touched.
    if (const std::optional<MessageWords> words = messageText(messageId))
        copyText(words->text);
}

void CopilotReplyActions::transcribe(const QString& messageId, const QString& fileName)
{
    if (m_context->store)
        m_context->store->startTranscribeVoiceMessage(messageId, fileName);
}

#include "moc_CopilotReplyActions.cpp"
