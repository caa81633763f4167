/*
 * Holds the edit form of one panel and turns it into the patch that a save sends. The panel is
 * looked up afresh in the store's open project whenever it is needed, while the form fields are a
 * private copy filled once and then changed only by edits. Store changes arrive as signals and are
 * passed on as panelChanged or busyChanged. Save and regenerate run as coroutines through the
 * store's panel work, which also supplies the busy state, so two editors on one store see each
 * other's calls only through its replies.
 */
#include "Features/Fold/FoldPanelEditor.h"

#include "Core/Design/RechargeCenter.h"
#include "Core/Design/ToastCenter.h"
#include "Features/Fold/FoldStore.h"
#include "Shared/Connections.h"
#include "Shared/CreditShortage.h"
#include "Shared/MediaLocation.h"

#include <QTextBoundaryFinder>
#include <QVariantMap>

const QString FoldPanelEditor::defaultTitle = QStringLiteral("面板编辑");
const QString FoldPanelEditor::failedDefaultText = QStringLiteral("该面渲染失败");
const QString FoldPanelEditor::savedNoteText = QStringLiteral("已保存 · 重出该面后才生效");
const QString FoldPanelEditor::otherSavingText = QStringLiteral("另一面正在保存，请稍后再试");
const QString FoldPanelEditor::otherRegeneratingText = QStringLiteral("另一面正在重出，请稍后再试");
const QString FoldPanelEditor::savedNoteUse = QStringLiteral("保存时一并提交");

namespace {

/// The characters a person sees (grapheme clusters).
int characterCount(const QString& text)
{
    // The finder starts at 0 and each call moves to the end of the next cluster, returning -1 when
    // there is none: "ab" gives 1, 2, -1 and counts 2, and an empty text counts 0. An emoji built
    // from several code units counts once, which QString::size() would not give.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

QString cut(const QString& text, int limit)
{
    if (characterCount(text) <= limit)
        return text;
    return ModelSupport::leftGraphemes(text, limit);
}

// The count may exceed the limit, because a stored text is not cut: a brief of 950 characters
// shows "950/900".
QString counter(const QString& text, int limit)
{
    return QStringLiteral("%1/%2").arg(characterCount(text)).arg(limit);
}

} // namespace

FoldPanelEditor::FoldPanelEditor(QObject* parent)
    : QObject(parent)
    , m_briefEditorText(new DraftEditorText(briefRule(), savedNoteUse, this))
    , m_bodyEditorText(new DraftEditorText(bodyRule(), savedNoteUse, this))
{
    // formChanged is shared by the whole form, so the signal handed over here also fires for edits
    // to other fields.
    m_briefEditorText->follow(
        this, &FoldPanelEditor::designBrief, &FoldPanelEditor::setDesignBrief, &FoldPanelEditor::formChanged);
    m_bodyEditorText->follow(
        this, &FoldPanelEditor::bodyText, &FoldPanelEditor::setBodyText, &FoldPanelEditor::formChanged);
}

void FoldPanelEditor::setStore(FoldStore* store)
{
    if (m_store == store)
        return;
    // The old store's connections go first, otherwise its project would keep triggering updates in
    // an editor that now shows another store.
    Connections::disconnectAll(m_connections);
    m_store = store;
    if (m_store) {
        const FoldPanelWork* work = m_store->panelWork();
        m_connections << connect(
            m_store->project(), &FoldOpenProject::detailChanged, this, &FoldPanelEditor::onDetailChanged);
        m_connections << connect(work, &FoldPanelWork::savingPanelChanged, this, &FoldPanelEditor::busyChanged);
        m_connections << connect(work, &FoldPanelWork::regeneratingPanelChanged, this, &FoldPanelEditor::busyChanged);
    }
    // Sent for a null store too, so bindings drop the old panel and busy state.
    Q_EMIT storeChanged();
    Q_EMIT busyChanged();
    onDetailChanged();
}

void FoldPanelEditor::setPanelIndex(qint64 index)
{
    if (m_panelIndex == index)
        return;
    m_panelIndex = index;
    Q_EMIT panelIndexChanged();
    Q_EMIT busyChanged();
    // Store and index may be set in either order: both setters end here, and the form is filled
    // once the two together lead to a panel.
    onDetailChanged();
}

void FoldPanelEditor::onDetailChanged()
{
    // Goes out for each detail change, so the preview and the failed banner follow the service
    // even after the form has been filled.
    Q_EMIT panelChanged();
    seedIfNeeded();
}

std::optional<FoldPanel> FoldPanelEditor::panel() const
{
    if (!m_store || !m_store->project()->detail())
        return std::nullopt;
    // Matches the panel's own `index` field, not its position in the list, and returns a copy that
    // a later refresh cannot change.
    for (const FoldPanel& p : m_store->project()->detail()->panelList()) {
        if (p.index == m_panelIndex)
            return p;
    }
    return std::nullopt;
}

void FoldPanelEditor::seedIfNeeded()
{
    // The detail is replaced repeatedly while the project is polled; filling the form again each
    // time would wipe out what the user has typed.
    if (m_seeded)
        return;
    const std::optional<FoldPanel> p = panel();
    if (!p)
        return;
    // Set before formChanged is emitted, because that signal also announces `seeded`.
    m_seeded = true;
    // Taken whole: filling the form is not typing, so nothing is cut here.
    m_title = p->title.value_or(QString());
    m_subtitle = p->subtitle.value_or(QString());
    m_bodyText = p->body.value_or(QString());
    m_footer = p->footer.value_or(QString());
    m_designBrief = p->designBrief.value_or(QString());
    m_stats = p->stats.value_or(QList<FoldStat>());
    Q_EMIT formChanged();
    // The editor texts restart only after the fields hold the panel's values, since those are what
    // editing starts from.
    m_briefEditorText->restart();
    m_bodyEditorText->restart();
}

QString FoldPanelEditor::navigationTitle() const
{
    const std::optional<FoldPanel> p = panel();
    return p ? p->label + QStringLiteral(" · ") + defaultTitle : defaultTitle;
}

bool FoldPanelEditor::isAIMode() const
{
    // False as well while no detail is there. The answer decides which fields patch() sends.
    return m_store && m_store->project()->detail() && m_store->project()->detail()->designMode == QStringLiteral("ai");
}

QUrl FoldPanelEditor::previewUrl() const
{
    const std::optional<FoldPanel> p = panel();
    if (!p)
        return {};
    // A present but empty full image gives nothing; the thumbnail stands in only when it is absent.
    return MediaLocation::urlOf(p->imageUrl ? p->imageUrl : p->thumbUrl);
}

QString FoldPanelEditor::placeholderSeed() const
{
    // A panel title that is present but empty is returned as it is; the project's title is used
    // only when the panel or its title is absent.
    const std::optional<FoldPanel> p = panel();
    if (p && p->title)
        return *p->title;
    return m_store && m_store->project()->detail() ? m_store->project()->detail()->title : QString();
}

bool FoldPanelEditor::showFailedBanner() const
{
    const std::optional<FoldPanel> p = panel();
    return p && p->imageStatus == QLatin1String("failed");
}

QString FoldPanelEditor::failedText() const
{
    const std::optional<FoldPanel> p = panel();
    // An empty error message is treated like a missing one, so the banner is never blank.
    return p && p->error && !p->error->isEmpty() ? *p->error : failedDefaultText;
}

// The form ----------------------------------------------------------------------------

#define FOLD_EDIT_SETTER(Name, member, limit)                                                                          \
    void FoldPanelEditor::Name(const QString& text)                                                                    \
    {                                                                                                                  \
        /* The field echoing the form's own value back is no edit. */                                                  \
        if (text == member)                                                                                            \
            return;                                                                                                    \
        member = cut(text, limit);                                                                                     \
        Q_EMIT formChanged();                                                                                          \
    }

// The equality test has to come before the cut. A stored title of 30 characters survives being
// echoed back by its field, but typing one more makes 31, which is cut to 24. The signal also goes
// out when the cut gives the old value again, as with a 25th character typed after 24, so the
// field can return to the kept text.
FOLD_EDIT_SETTER(setTitle, m_title, titleLimit)
FOLD_EDIT_SETTER(setSubtitle, m_subtitle, subtitleLimit)
FOLD_EDIT_SETTER(setBodyText, m_bodyText, bodyLimit)
FOLD_EDIT_SETTER(setFooter, m_footer, footerLimit)
FOLD_EDIT_SETTER(setDesignBrief, m_designBrief, briefLimit)

#undef FOLD_EDIT_SETTER

QVariantList FoldPanelEditor::statsValue() const
{
    QVariantList rows;
    for (const FoldStat& s : m_stats)
        rows.append(QVariantMap { { QStringLiteral("num"), s.num }, { QStringLiteral("label"), s.label } });
    return rows;
}

QString FoldPanelEditor::briefCounter() const
{
    return counter(m_designBrief, briefLimit);
}

bool FoldPanelEditor::briefAtLimit() const
{
    // At or above, not equal: a stored brief can already be longer than the limit.
    return characterCount(m_designBrief) >= briefLimit;
}

QString FoldPanelEditor::bodyCounter() const
{
    return counter(m_bodyText, bodyLimit);
}

bool FoldPanelEditor::bodyAtLimit() const
{
    return characterCount(m_bodyText) >= bodyLimit;
}

void FoldPanelEditor::setStatNum(int row, const QString& text)
{
    // The row may have been removed while its field was still delivering text, so an index out of
    // range is ignored. Unchanged text returns before the cut, which keeps a long stored number
    // whole.
    if (row < 0 || row >= m_stats.size() || m_stats[row].num == text)
        return;
    m_stats[row].num = cut(text, statTextLimit);
    Q_EMIT formChanged();
}

void FoldPanelEditor::setStatLabel(int row, const QString& text)
{
    if (row < 0 || row >= m_stats.size() || m_stats[row].label == text)
        return;
    m_stats[row].label = cut(text, statTextLimit);
    Q_EMIT formChanged();
}

void FoldPanelEditor::addStat()
{
    // With three rows a fourth is added; with four or more nothing happens. The limit applies to
    // adding only, so a longer stored list is kept.
    if (!canAddStat())
        return;
    m_stats.append(FoldStat {});
    Q_EMIT formChanged();
}

void FoldPanelEditor::removeStat(int row)
{
    if (row < 0 || row >= m_stats.size())
        return;
    m_stats.removeAt(row);
    Q_EMIT formChanged();
}

// Save and regenerate --------------------------------------------------------------------

bool FoldPanelEditor::saving() const
{
    // Compared with this editor's index, so a save of another panel does not show as saving here.
    // That is why savePanel() can still turn a save down after busy() was false.
    return m_store && m_store->panelWork()->savingPanel() == m_panelIndex;
}

bool FoldPanelEditor::regenerating() const
{
    return m_store && m_store->panelWork()->regeneratingPanel() == m_panelIndex;
}

QString FoldPanelEditor::saveTitle() const
{
    // A running save takes precedence over the mark of an earlier one.
    if (saving())
        return QStringLiteral("保存中…");
    return m_justSaved ? QStringLiteral("已保存") : QStringLiteral("保存");
}

QString FoldPanelEditor::regenerateTitle() const
{
    if (regenerating())
        return QStringLiteral("重出中…");
    return showFailedBanner() ? QStringLiteral("重试该面") : QStringLiteral("重出该面");
}

QString FoldPanelEditor::confirmTitle() const
{
    return isAIMode() ? QStringLiteral("重出该面将消耗约 100 积分")
                      : QStringLiteral("重出该面将消耗积分（以实际结算为准）");
}

// Builds the patch from the form as it stands, without applying the length limits. In AI mode it
// carries just the index and the brief, and a blank brief is left out altogether. Otherwise the
// four texts are set even when empty, so a field the user cleared is sent as cleared.
FoldPanelPatch FoldPanelEditor::patch() const
{
    FoldPanelPatch p;
    p.index = m_panelIndex;
    if (isAIMode()) {
        const QString brief = m_designBrief.trimmed();
        if (!brief.isEmpty())
            p.designBrief = brief;
        return p;
    }
    p.title = m_title.trimmed();
    p.subtitle = m_subtitle.trimmed();
    p.body = m_bodyText.trimmed();
    p.footer = m_footer.trimmed();
    QList<FoldStat> kept;
    for (const FoldStat& s : m_stats) {
        const FoldStat row { ModelSupport::trimBlanks(s.num), ModelSupport::trimBlanks(s.label) };
        // The number decides whether a row is kept: {"12", ""} is sent, {"", "kg"} is not. The
        // form itself keeps such a row, so one just added does not vanish on save.
        if (!row.num.isEmpty())
            kept.append(row);
    }
    p.stats = kept;
    return p;
}

void FoldPanelEditor::save()
{
    // Lets QML start the save without handling a task; the coroutine runs on after the returned
    // task is dropped.
    saveTask();
}

QCoro::Task<> FoldPanelEditor::saveTask()
{
    // busy() covers both operations, so a save cannot start while this panel is being regenerated,
    // nor the other way round.
    if (!m_store || busy())
        co_return;
    QPointer<FoldPanelEditor> self(this);
    // Taken before the wait: edits made while the save is running are not part of it.
    const FoldPanelPatch body = patch();
    const CallOutcome<bool> saved = co_await m_store->panelWork()->savePanel(body);
    // A failure was shown by the store; the form keeps the user's edits.
    if (!saved.ok())
        co_return;
    // The call can succeed and still carry false, so ok() alone does not mean the panel was saved.
    if (!*saved.reply) {
        // Another panel's save holds the store: nothing went out, nothing was saved.
        ToastCenter::shared().show(otherSavingText);
        co_return;
    }
    // The sheet may have been destroyed during the wait, so members are reached only through
    // `self`. The toasts above need no such check, as they use a shared object.
    if (self && !self->m_justSaved) {
        self->m_justSaved = true;
        // The save label, the saved note and `justSaved` are all announced by busyChanged, so it
        // is emitted although the busy state is not what changed here.
        Q_EMIT self->busyChanged();
    }
}

void FoldPanelEditor::regenerate()
{
    regenerateTask();
}

QCoro::Task<> FoldPanelEditor::regenerateTask()
{
    if (!m_store || busy())
        co_return;
    QPointer<FoldPanelEditor> self(this);
    // Copied so that the request keeps naming the panel it was started for.
    const qint64 index = m_panelIndex;
    const CallOutcome<bool> regenerated = co_await m_store->panelWork()->regeneratePanel(index);
    // Every other failure was shown by the store.
    if (regenerated.error && isCreditShortage(*regenerated.error)) {
        if (self)
            self->setInsufficientCreditsText(regenerated.error->message);
        co_return;
    }
    // False means that another panel's regeneration holds the store and this one was not started.
    if (regenerated.ok() && !*regenerated.reply)
        ToastCenter::shared().show(otherRegeneratingText);
}

void FoldPanelEditor::setInsufficientCreditsText(const QString& text)
{
    if (m_insufficientCreditsText == text)
        return;
    m_insufficientCreditsText = text;
    Q_EMIT insufficientCreditsTextChanged();
}

void FoldPanelEditor::openRecharge()
{
    // Empty text stands for no alert, so the alert is cleared before the recharge view opens.
    setInsufficientCreditsText(QString());
    RechargeCenter::shared().open();
}

void FoldPanelEditor::dismissShortageAlert()
{
    setInsufficientCreditsText(QString());
}

#include "moc_FoldPanelEditor.cpp"
