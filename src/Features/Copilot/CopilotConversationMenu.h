#pragma once

#include "Features/Copilot/CopilotPageContext.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/// The assistant page's conversation menu (new, rename, archive, delete of
/// the open conversation) with its rename and delete dialogs.
class CopilotConversationMenu : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the assistant page's controller")

    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY menuChanged)
    /// [{title, icon, op, destructive}] in menu order.
    Q_PROPERTY(QVariantList menuItems READ menuItems NOTIFY menuChanged)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY menuChanged)
    Q_PROPERTY(bool showRename READ showRename WRITE setShowRename NOTIFY showRenameChanged)
    Q_PROPERTY(QString renameText READ renameText WRITE setRenameText NOTIFY renameTextChanged)
    Q_PROPERTY(bool showDeleteCurrent READ showDeleteCurrent WRITE setShowDeleteCurrent NOTIFY showDeleteCurrentChanged)

public:
    explicit CopilotConversationMenu(const CopilotPageContext* context, QObject* parent = nullptr);

    [[nodiscard]] QString currentTitle() const;
    [[nodiscard]] QVariantList menuItems() const;
    [[nodiscard]] QString deleteTitle() const;
    [[nodiscard]] bool showRename() const { return m_showRename; }
    void setShowRename(bool show);
    [[nodiscard]] QString renameText() const { return m_renameText; }
    void setRenameText(const QString& text);
    [[nodiscard]] bool showDeleteCurrent() const { return m_showDeleteCurrent; }
    void setShowDeleteCurrent(bool show);

    /// A menu item by its op: "new", "rename", "archive", "delete".
    Q_INVOKABLE void menuAction(const QString& op);
    /// "保存" of the rename alert.
    Q_INVOKABLE void saveRename();
    /// "删除" of the delete confirmation.
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void newConversation();

Q_SIGNALS:
    /// The open conversation or its title may have changed.
    void menuChanged();
    void showRenameChanged();
    void renameTextChanged();
    void showDeleteCurrentChanged();

private:
    const CopilotPageContext* m_context;
    bool m_showRename = false;
    QString m_renameText;
    bool m_showDeleteCurrent = false;
};
