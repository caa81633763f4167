#pragma once

#include "Features/Copilot/CopilotPageContext.h"
#include "Shared/APIModels/Gallery.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

/// What the assistant page offers before a conversation has messages: the
/// starter texts, the quick-action tiles, and the inspiration wall, whose
/// library cards are fetched on its first use of the visit.
class CopilotStarters : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the assistant page's controller")

    Q_PROPERTY(QStringList starters READ starters CONSTANT)
    /// [{icon, title, subtitle, op}] of the quick-action tiles, in order.
    Q_PROPERTY(QVariantList quickActions READ quickActions CONSTANT)

public:
    explicit CopilotStarters(const CopilotPageContext* context, QObject* parent = nullptr);

    [[nodiscard]] static QStringList starters();
    [[nodiscard]] static QVariantList quickActions();
    /// The inspiration wall's cards of this visit (fetched on its first use).
    [[nodiscard]] const QList<PromptCard>& inspirationCards() const { return m_inspirationCards; }

    /// A quick-action tile by its op: "prompt", "drama", "credits" send their
    /// text, "inspiration" shows the inspiration wall.
    Q_INVOKABLE void quickAction(const QString& op);
    /// A random library card (see cardPicked); the cards are fetched on the
    /// first use of the visit (and again while none came).
    Q_INVOKABLE void showInspiration();
    QCoro::Task<> runInspiration();

Q_SIGNALS:
    /// The inspiration wall picked `card` to show large.
    void cardPicked(const PromptCard& card);

private:
    void setFetching(bool fetching) { m_fetching = fetching; }

    const CopilotPageContext* m_context;
    QList<PromptCard> m_inspirationCards;
    bool m_fetching = false;
};
