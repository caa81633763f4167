/*
 * Offers the openings of an empty conversation: fixed texts, tiles, and a random card from the
 * prompt library. A tile's op leads either to one of the starter texts, sent through the page
 * context, or to the inspiration wall. The wall fetches its cards once, keeps them in this object
 * and announces a pick with cardPicked. The context is used without a null check and must outlive
 * this object.
 */
#include "Features/Copilot/CopilotStarters.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/PromptLibrary.h"
#include "Shared/CallOutcome.h"
#include "Shared/ScopeGuard.h"

#include <QPointer>
#include <QRandomGenerator>

CopilotStarters::CopilotStarters(const CopilotPageContext* context, QObject* parent)
    : QObject(parent)
    , m_context(context)
{
}

QStringList CopilotStarters::starters()
{
    // The order matters: quickAction picks these texts by position.
    return { QStringLiteral("帮我写个产品图咒语"), QStringLiteral("我想做漫剧"), QStringLiteral("积分怎么用") };
}

QVariantList CopilotStarters::quickActions()
{
    const auto tile = [](const QString& icon, const QString& title, const QString& subtitle, const QString& op) {
        return QVariantMap { { QStringLiteral("icon"), icon }, { QStringLiteral("title"), title },
            { QStringLiteral("subtitle"), subtitle }, { QStringLiteral("op"), op } };
    };
    return { tile(QStringLiteral("wand.and.stars"), QStringLiteral("写咒语"), QStringLiteral("一句话成图"),
                 QStringLiteral("prompt")),
        tile(QStringLiteral("film.stack"), QStringLiteral("建漫剧"), QStringLiteral("分镜自动起"),
            QStringLiteral("drama")),
        tile(QStringLiteral("bolt.fill"), QStringLiteral("查积分"), QStringLiteral("余额与冻结"),
            QStringLiteral("credits")),
        tile(QStringLiteral("flame"), QStringLiteral("灵感墙"), QStringLiteral("随机热门咒语"),
            QStringLiteral("inspiration")) };
}

void CopilotStarters::quickAction(const QString& op)
{
    // "prompt", "drama" and "credits" stand for positions 0, 1 and 2; an unknown op does nothing.
    const QStringList texts = starters();
    if (op == QLatin1String("prompt"))
        m_context->sendText(texts.at(0));
    else if (op == QLatin1String("drama"))
        m_context->sendText(texts.at(1));
    else if (op == QLatin1String("credits"))
        m_context->sendText(texts.at(2));
    else if (op == QLatin1String("inspiration"))
        showInspiration();
}

void CopilotStarters::showInspiration()
{
    quietly(runInspiration());
}

QCoro::Task<> CopilotStarters::runInspiration()
{
    // Members may only be touched after the await if this pointer still holds.
    QPointer<CopilotStarters> self(this);
    // An empty result is not remembered as a finished fetch, so the next tap tries again.
    if (m_inspirationCards.isEmpty()) {
        // A tap while the first fetch is still out waits for that one.
        if (m_fetching)
            co_return;
        // Set before the await, so that a second tap meanwhile returns above and only the first
        // one picks a card.
        const BusyFlag fetching(this, &CopilotStarters::setFetching);
        // The demo mode and the jobs are read before suspending, so the fetch works on the state
        // at the time of the tap.
        const bool demo = m_context->appState && m_context->appState->demoMode();
        const QList<Generation> jobs = m_context->genStore ? m_context->genStore->generations() : QList<Generation>();
        QList<PromptCard> cards = co_await PromptLibrary::fetch(demo, jobs, PromptLibrary::Fallback::JobsOnly);
        if (!self)
            co_return;
        m_inspirationCards = std::move(cards);
    }
    if (m_inspirationCards.isEmpty()) {
        ToastCenter::shared().show(QStringLiteral("咒语库正在筹备中"), true);
        co_return;
    }
    // bounded(n) gives 0 to n - 1, so 4 cards give an index from 0 to 3. The check above keeps n
    // from being 0, where no index would be valid.
    const int pick = int(QRandomGenerator::global()->bounded(quint32(m_inspirationCards.size())));
    Q_EMIT cardPicked(m_inspirationCards.at(pick));
}

#include "moc_CopilotStarters.cpp"
