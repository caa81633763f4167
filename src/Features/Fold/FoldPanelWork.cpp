/*
 * Saves one panel's texts or has one panel drawn again for the project open now, and puts the
 * project from the reply back into it. Both coroutines go the same way: take the project's ticket,
 * turn down a second call of the same kind, answer the demo locally, raise the flag, wait, and
 * compare the ticket again before anything is written or toasted. The two flags are independent,
 * so a save and a regenerate may overlap.
 */
#include "Features/Fold/FoldPanelWork.h"

#include "Features/Fold/FoldCalls.h"
#include "Features/Fold/FoldOpenProject.h"
#include "Features/Fold/FoldProjectList.h"
#include "Shared/CreditShortage.h"

using namespace FoldCalls;

const QString FoldPanelWork::savedRecomposedText = QStringLiteral("已保存并重合成 ✨");
const QString FoldPanelWork::savedText = QStringLiteral("已保存，重抽该面后生效");
// The "ToastText" constants are shown to the user; the shorter ones beside them become the error
// in the outcome.
const QString FoldPanelWork::saveFailedToastText = QStringLiteral("保存失败，请检查网络后重试");
const QString FoldPanelWork::saveFailedText = QStringLiteral("保存失败");
const QString FoldPanelWork::regeneratedText = QStringLiteral("该面已重出 ✨");
const QString FoldPanelWork::regenerateBackgroundText = QStringLiteral("重抽耗时较长，已转后台渲染并轮询恢复");
const QString FoldPanelWork::regenerateFailedToastText = QStringLiteral("重抽失败，请检查网络后重试");
const QString FoldPanelWork::regenerateFailedText = QStringLiteral("重抽失败");

// Both pointers are kept in a QPointer: not owned, and null once their object is destroyed, hence
// the checks before use.
FoldPanelWork::FoldPanelWork(FoldOpenProject* project, FoldProjectList* list, QObject* parent)
    : QObject(parent)
    , m_project(project)
    , m_list(list)
{
}

FoldPanelWork::~FoldPanelWork() = default;

QVariant FoldPanelWork::savingPanelValue() const
{
    return ModelSupport::optionalValue(m_savingPanel);
}

QVariant FoldPanelWork::regeneratingPanelValue() const
{
    return ModelSupport::optionalValue(m_regeneratingPanel);
}

// An unchanged value emits nothing, so a call that ends after `stop` lowered its flag causes no
// second signal.
void FoldPanelWork::setSavingPanel(const std::optional<qint64>& index)
{
    if (m_savingPanel == index)
        return;
    m_savingPanel = index;
    Q_EMIT savingPanelChanged();
}

void FoldPanelWork::setRegeneratingPanel(const std::optional<qint64>& index)
{
    if (m_regeneratingPanel == index)
        return;
    m_regeneratingPanel = index;
    Q_EMIT regeneratingPanelChanged();
}

QCoro::Task<CallOutcome<bool>> FoldPanelWork::savePanel(FoldPanelPatch patch)
{
    // This copy lives in the coroutine's frame: after the wait `this` may be gone, and `m_project`
    // with it.
    QPointer<FoldOpenProject> project = m_project;
    const std::optional<FoldOpenProject::Ticket> mine = project ? project->ticket() : std::nullopt;
    // The flag blocks every panel, not just its own: while panel 2 is being saved, a save of panel
    // 3 returns false.
    if (!mine || m_savingPanel)
        co_return succeeded<bool>(false);
    if (project->isDemo()) {
        applyDemoPatch(patch);
        toast(savedText);
        co_return succeeded<bool>(true);
    }
    QPointer<FoldPanelWork> self(this);
    setSavingPanel(patch.index);
    // Must stay a named local: it lives until the coroutine ends, so each return below is covered
    // without lowering the flag by hand.
    const auto lowered = lowerIfNewest(m_saves.take(), [this] { setSavingPanel(std::nullopt); });

    FoldPanelPatchBody body;
    body.panels = { patch };
    const QString path = projectPath(mine->id);
    const auto [reply, failure] = co_await outcomeOf(APIClient::shared().patchJSON<FoldPatchResponse>(path, body));
    // Another project is open now: the save is nobody's news.
    if (!self || !project || !project->current(*mine))
        co_return succeeded<bool>(true);
    if (reply) {
        project->applyProject(reply->project);
        // A reply that leaves `recomposed` out counts as not recomposed.
        toast(reply->recomposed.value_or(false) ? savedRecomposedText : savedText);
        co_return succeeded<bool>(true);
    }
    if (failure) {
        toast(failure->message, true);
        co_return failed<bool>(*failure);
    }
    // Reached only when the call gave neither a reply nor a failure.
    toast(saveFailedToastText, true);
    co_return failed<bool>(APIError::refused(saveFailedText));
}

QCoro::Task<CallOutcome<bool>> FoldPanelWork::regeneratePanel(qint64 index)
{
    QPointer<FoldOpenProject> project = m_project;
    const std::optional<FoldOpenProject::Ticket> mine = project ? project->ticket() : std::nullopt;
    if (!mine || m_regeneratingPanel)
        co_return succeeded<bool>(false);
    if (project->isDemo()) {
        // The demo's panels have no pictures to draw again.
        toast(regeneratedText);
        co_return succeeded<bool>(true);
    }
    QPointer<FoldPanelWork> self(this);
    setRegeneratingPanel(index);
    const auto lowered = lowerIfNewest(m_regenerates.take(), [this] { setRegeneratingPanel(std::nullopt); });

    const EmptyBody body;
    // For index 3 the project's path is followed by "/panels/3/regenerate".
    const QString path
        = projectPath(mine->id) + QStringLiteral("/panels/") + QString::number(index) + QStringLiteral("/regenerate");
    const std::optional<double> timeout = longTimeout;
    const auto [reply, failure]
        = co_await outcomeOf(APIClient::shared().post<FoldPanelRegenerateResponse>(path, body, timeout));
    if (!self || !project || !project->current(*mine))
        co_return succeeded<bool>(true);
    if (reply) {
        project->applyProject(reply->project);
        toast(regeneratedText);
        co_return succeeded<bool>(true);
    }
    // A credit shortage is the caller's to show, with its way to recharge.
    if (failure && isCreditShortage(*failure))
        co_return failed<bool>(*failure);
    // Must stand before the general failure branch, which would toast an error for work that may
    // still be going on.
    if (failure && failure->mayHaveGoneThrough()) {
        // The service keeps rendering after the wait ran out: follow it.
        toast(regenerateBackgroundText);
        // The flag stays up through this wait too, so another regenerate is refused until it ends
        // or `stop` is called.
        co_await project->followInBackground();
        co_return succeeded<bool>(true);
    }
    if (failure) {
        toast(failure->message, true);
        co_return failed<bool>(*failure);
    }
    toast(regenerateFailedToastText, true);
    co_return failed<bool>(APIError::refused(regenerateFailedText));
}

void FoldPanelWork::applyDemoPatch(const FoldPanelPatch& patch)
{
    if (!m_project || !m_project->detail() || !m_project->detail()->panels)
        return;
    // The edit is made on a copy, which then goes in whole through `applyProject`, as a service
    // reply does.
    FoldProject project = *m_project->detail();
    // What the patch leaves out stays as it was.
    const auto take = [](auto& field, const auto& edit) {
        if (edit)
            field = edit;
    };
    // Panels are matched by their own `index`, not by their place in the list.
    for (FoldPanel& panel : *project.panels) {
        if (panel.index != patch.index)
            continue;
        take(panel.title, patch.title);
        take(panel.subtitle, patch.subtitle);
        take(panel.body, patch.body);
        take(panel.footer, patch.footer);
        take(panel.stats, patch.stats);
        take(panel.designBrief, patch.designBrief);
    }
    m_project->applyProject(project);
    // The list keeps the edit for the next opening.
    if (m_list)
        m_list->replaceListed(project);
}

// Running calls are not cancelled. With the flags down new ones may start at once, which is why
// the older ones must not lower a flag that is no longer theirs.
void FoldPanelWork::stop()
{
    setSavingPanel(std::nullopt);
    setRegeneratingPanel(std::nullopt);
}

#include "moc_FoldPanelWork.cpp"
