/*
 * Builds the rows of the conversation menu, runs the op that was chosen and holds the state of the
 * rename and delete dialogs. Each row carries an op string that menuAction matches by hand, so a
 * new row needs a branch there too. New and archive act on the store at once, while rename and
 * delete open a dialog that saveRename or confirmDelete finishes. The open conversation is read
 * from the store at each step, not remembered, so a dialog acts on the one open when it is
 * confirmed.
 */
#include "Features/Copilot/CopilotConversationMenu.h"

#include "Features/Copilot/CopilotStore.h"

#include <QVariantMap>

namespace {

QVariantMap menuItem(const QString& title, const QString& icon, const QString& op, bool destructive = false)
{
    return { { QStringLiteral("title"), title }, { QStringLiteral("icon"), icon }, { QStringLiteral("op"), op },
        { QStringLiteral("destructive"), destructive } };
}

} // namespace

CopilotConversationMenu::CopilotConversationMenu(const CopilotPageContext* context, QObject* parent)
    : QObject(parent)
    , m_context(context)
{
}

QString CopilotConversationMenu::currentTitle() const
{
    const CopilotStore* store = m_context->store;
    if (store && store->currentSessionId()) {
        const QString& id = *store->currentSessionId();
        for (const CopilotSessionSummary& s : store->sessions()) {
            if (s.id == id)
                return s.title;
        }
    }
    // Reached with no store, with no open conversation, or when the open id has no row in the
    // session list.
    return CopilotLocalRecords::defaultTitle;
}

QVariantList CopilotConversationMenu::menuItems() const
{
    QVariantList items { menuItem(
        QStringLiteral("新对话（清空上下文）"), QStringLiteral("plus.bubble"), QStringLiteral("new")) };
    // The other items act on the open conversation, so the menu has either one row or four.
    if (m_context->store && m_context->store->currentSessionId()) {
        items << menuItem(QStringLiteral("重命名当前会话"), QStringLiteral("pencil.line"), QStringLiteral("rename"))
              << menuItem(QStringLiteral("归档当前会话"), QStringLiteral("archivebox"), QStringLiteral("archive"))
              << menuItem(QStringLiteral("删除当前会话"), QStringLiteral("trash"), QStringLiteral("delete"), true);
    }
    return items;
}

QString CopilotConversationMenu::deleteTitle() const
{
    return QStringLiteral("删除会话「") + currentTitle() + QStringLiteral("」？");
}

void CopilotConversationMenu::setShowRename(bool show)
{
    if (m_showRename == show)
        return;
    m_showRename = show;
    Q_EMIT showRenameChanged();
}

void CopilotConversationMenu::setRenameText(const QString& text)
{
    if (m_renameText == text)
        return;
    m_renameText = text;
    Q_EMIT renameTextChanged();
}

void CopilotConversationMenu::setShowDeleteCurrent(bool show)
{
    if (m_showDeleteCurrent == show)
        return;
    m_showDeleteCurrent = show;
    Q_EMIT showDeleteCurrentChanged();
}

void CopilotConversationMenu::menuAction(const QString& op)
{
    CopilotStore* store = m_context->store;
    if (!store)
        return;
    if (op == QLatin1String("new")) {
        newConversation();
    } else if (op == QLatin1String("rename")) {
        // The text is filled in before the dialog shows, so the field starts from the current
        // title and not from what was typed last time.
        setRenameText(currentTitle());
        setShowRename(true);
    } else if (op == QLatin1String("archive")) {
        if (store->currentSessionId())
            store->startArchiveSession(*store->currentSessionId(), true);
    } else if (op == QLatin1String("delete")) {
        setShowDeleteCurrent(true);
    }
}

void CopilotConversationMenu::saveRename()
{
    setShowRename(false);
    // The store trims, refuses an empty title and keeps the first 60 characters.
    CopilotStore* store = m_context->store;
    if (store && store->currentSessionId())
        store->startRenameSession(*store->currentSessionId(), m_renameText);
}

void CopilotConversationMenu::confirmDelete()
{
    // The dialog closes in any case, even when no conversation is open any more and nothing is
    // deleted.
    setShowDeleteCurrent(false);
    CopilotStore* store = m_context->store;
    if (store && store->currentSessionId())
        store->startDeleteSession(*store->currentSessionId());
}

void CopilotConversationMenu::newConversation()
{
    if (m_context->store)
        m_context->store->newConversation();
}

#include "moc_CopilotConversationMenu.cpp"
