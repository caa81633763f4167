#pragma once

#include "Features/Fold/FoldOpenProject.h"
#include "Features/Fold/FoldPanelWork.h"
#include "Features/Fold/FoldProjectList.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The fold feature's one store, created by the application. It owns three
/// parts and wires them together: the project list with creation and
/// deletion (`list`), the one project open on the project page with its
/// poller (`project`), and the panel saves and regenerates on that project
/// (`panelWork`). Every fold call goes through a part; outcomes become part
/// state and toasts, and the failures the sheets must react to (credit
/// shortage, inline texts) are returned as call outcomes.
class FoldStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The fold store is created by the application")

    Q_PROPERTY(FoldProjectList* list READ list CONSTANT)
    Q_PROPERTY(FoldOpenProject* project READ project CONSTANT)
    Q_PROPERTY(FoldPanelWork* panelWork READ panelWork CONSTANT)

public:
    explicit FoldStore(QObject* parent = nullptr);
    ~FoldStore() override;

    [[nodiscard]] FoldProjectList* list() { return &m_list; }
    [[nodiscard]] const FoldProjectList* list() const { return &m_list; }
    [[nodiscard]] FoldOpenProject* project() { return &m_project; }
    [[nodiscard]] const FoldOpenProject* project() const { return &m_project; }
    [[nodiscard]] FoldPanelWork* panelWork() { return &m_panelWork; }
    [[nodiscard]] const FoldPanelWork* panelWork() const { return &m_panelWork; }

    /// Session end: stops following, forgets the open project and the list,
    /// lowers the busy flags (not the load flags) and drops every reply still
    /// on its way. Sends nothing.
    Q_INVOKABLE void stopAll();

Q_SIGNALS:
    void stopped();

private:
    FoldProjectList m_list { this };
    FoldOpenProject m_project { &m_list, this };
    FoldPanelWork m_panelWork { &m_project, &m_list, this };
};
