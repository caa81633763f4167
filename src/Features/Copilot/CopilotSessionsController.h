#pragma once

#include "Features/Copilot/CopilotStore.h"

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

#include "Core/State/AppState.h"

/// The rows of one group of the conversation list (archived or not), in the
/// store's order.
class CopilotSessionFilter : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool archived READ archived WRITE setArchived NOTIFY archivedChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit CopilotSessionFilter(QObject* parent = nullptr);
    [[nodiscard]] bool archived() const { return m_archived; }
    void setArchived(bool archived);
    [[nodiscard]] int count() const { return rowCount(); }

Q_SIGNALS:
    void archivedChanged();
    void countChanged();

protected:
    [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool m_archived = false;
};

/// What the conversation list does, embedded beside the chat or as a sheet:
/// which groups and hints show, what a tap opens, the delete question. The
/// sheet closes (`closeRequested`) after opening or starting a conversation.
class CopilotSessionsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(CopilotStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY embeddedChanged)
    Q_PROPERTY(CopilotSessionFilter* activeSessions READ activeSessions CONSTANT)
    Q_PROPERTY(CopilotSessionFilter* archivedSessions READ archivedSessions CONSTANT)
    /// Shown to a guest and in demo mode: the conversations stay on this machine.
    Q_PROPERTY(bool showsLocalHint READ showsLocalHint NOTIFY modeChanged)
    Q_PROPERTY(bool confirmingDelete READ confirmingDelete NOTIFY confirmDeleteChanged)
    Q_PROPERTY(QString deleteQuestion READ deleteQuestion NOTIFY confirmDeleteChanged)
    Q_PROPERTY(QString deleteMessage READ deleteMessageText CONSTANT)

public:
    explicit CopilotSessionsController(QObject* parent = nullptr);

    [[nodiscard]] CopilotStore* store() const { return m_store; }
    void setStore(CopilotStore* store);
    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] bool embedded() const { return m_embedded; }
    void setEmbedded(bool embedded);
    [[nodiscard]] CopilotSessionFilter* activeSessions() { return &m_active; }
    [[nodiscard]] CopilotSessionFilter* archivedSessions() { return &m_archived; }
    [[nodiscard]] bool showsLocalHint() const;
    [[nodiscard]] bool confirmingDelete() const { return m_confirmDeleteId.has_value(); }
    [[nodiscard]] QString deleteQuestion() const;

    static const QString deleteMessage;
    /// Told when a conversation is chosen while a reply is coming in.
    static const QString busyText;
    [[nodiscard]] QString deleteMessageText() const { return deleteMessage; }

    /// "新建对话".
    Q_INVOKABLE void startNewConversation();
    /// A conversation row: opens it; the sheet closes once that is done.
    /// While a reply comes in nothing opens, and `busyText` says why.
    Q_INVOKABLE void openConversation(const QString& id);
    /// A guest-history row: shows it read-only (not while a reply comes in).
    Q_INVOKABLE void openHistory(const QString& id);
    /// Archives a row that is not archived, restores one that is.
    Q_INVOKABLE void toggleArchived(const QString& id, bool archived);
    /// Asks before deleting the row.
    Q_INVOKABLE void askDelete(const QString& id, const QString& title);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();

Q_SIGNALS:
    void storeChanged();
    void appStateChanged();
    void embeddedChanged();
    void modeChanged();
    void confirmDeleteChanged();
    void closeRequested();

private:
    QCoro::Task<> openThenClose(QString id);
    /// True, with a word to the user, when a reply coming in keeps `id` (a
    /// conversation, none for a guest-era one) from opening.
    bool refusedWhileReplying(const std::optional<QString>& id);

    QPointer<CopilotStore> m_store;
    QPointer<AppState> m_appState;
    bool m_embedded = false;
    CopilotSessionFilter m_active;
    CopilotSessionFilter m_archived;
    std::optional<QString> m_confirmDeleteId;
    QString m_confirmDeleteTitle;
    QMetaObject::Connection m_storeConnection;
    QMetaObject::Connection m_userConnection;
    QMetaObject::Connection m_demoConnection;
};
