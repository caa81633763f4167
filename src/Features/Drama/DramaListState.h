#pragma once

#include "Shared/Cancellation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class DramaProjectList;

/// What a page that lists the drama projects shows over the store's list,
/// and the loads it starts. The drama tab's home and the account pages'
/// project list each hold one. A list on screen stays while it reloads, and
/// when the reload fails. The loads belong to the page: when the state goes,
/// a load still under way ends without a word, its request aborted; of
/// overlapping loads, the list applies only the newest.
class DramaListState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the drama list pages")

public:
    enum class Content { SignedOut, Loading, Failed, Empty, Loaded };
    Q_ENUM(Content)

    explicit DramaListState(QObject* parent = nullptr);
    ~DramaListState() override;

    void setList(DramaProjectList* list);
    [[nodiscard]] DramaProjectList* list() const { return m_list; }
    /// Shown to someone signed out (the drama tab's home): `SignedOut` over anything else.
    void setSignedOut(bool signedOut);

    [[nodiscard]] Content content() const;
    /// The failed load's text; empty otherwise.
    [[nodiscard]] QString errorText() const;

    /// Loads the list for this page; the list's own guard keeps the newest.
    QCoro::Task<> load();

Q_SIGNALS:
    void changed();

private:
    QPointer<DramaProjectList> m_list;
    bool m_signedOut = false;
    /// Ends this page's loads when the page goes.
    CancelSource m_life;
};
