/*
 * Drives the progress page of one fold project and the list of its panel tiles. The store's open
 * project is the source: its change signal reaches `onDetailChanged`, which updates the tiles and
 * then emits `detailChanged`, on which bindings read the getters again; these compute from the
 * project each time and cache nothing. Store, project ID and active flag may be set in any order,
 * since each setter calls `openIfReady`, which acts only when all three are there. `m_opened`
 * remembers that this page has a project to close.
 */
#include "Features/Fold/FoldProgressController.h"

#include "Core/Design/RechargeCenter.h"
#include "Features/Fold/FoldStore.h"
#include "Shared/Connections.h"
#include "Shared/CreditShortage.h"
#include "Shared/MediaLocation.h"

#include <algorithm>

const QString FoldProgressController::defaultTitle = QStringLiteral("折页进度");
const QString FoldProgressController::hintText = QStringLiteral("逐面顺序出图，通常需要几分钟，可先去忙别的，回来再看");

// Tiles ----------------------------------------------------------------------------

FoldPanelListModel::FoldPanelListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

// Turns a panel's status into everything the tile shows. Fields a branch leaves alone keep the
// defaults of `Tile`: plain tone, clock face, not interactive.
FoldPanelListModel::Tile FoldPanelListModel::tileOf(const FoldPanel& panel)
{
    Tile tile;
    tile.index = panel.index;
    tile.label = panel.label;
    tile.imageStatus = panel.imageStatus;
    const QString& s = panel.imageStatus;
    if (s == QLatin1String("done")) {
        tile.statusWord = QStringLiteral("完成");
        tile.tone = Done;
        // A present thumbnail wins even when empty: then there is nothing to load.
        const std::optional<QString> location = panel.thumbUrl ? panel.thumbUrl : panel.imageUrl;
        tile.thumbUrl = MediaLocation::urlOf(location);
        // A finished panel without a usable address still shows as finished, by a check mark in
        // place of its picture.
        tile.face = tile.thumbUrl.isValid() && !tile.thumbUrl.isEmpty() ? Thumbnail : Checkmark;
        tile.interactive = true;
    } else if (s == QLatin1String("rendering")) {
        tile.statusWord = QStringLiteral("渲染中");
        tile.face = Sparkles;
    } else if (s == QLatin1String("failed")) {
        tile.statusWord = QStringLiteral("失败");
        tile.tone = Danger;
        tile.face = Warning;
        tile.interactive = true;
    } else {
        // Every other status lands here, an unknown one included: it reads as queued and can't be
        // edited.
        tile.statusWord = QStringLiteral("排队中");
        tile.face = Clock;
    }
    return tile;
}

// Compares by position, not by panel index, and never resets the model. Going from 3 tiles to 5,
// `common` is 3: rows 0 to 2 are compared and rows 3 to 4 inserted. Going from 6 to 4, rows 0 to 3
// are compared and rows 4 to 5 removed.
void FoldPanelListModel::setPanels(const QList<FoldPanel>& panels)
{
    QList<Tile> next;
    next.reserve(panels.size());
    for (const FoldPanel& panel : panels)
        next.append(tileOf(panel));

    const int common = int(std::min(m_tiles.size(), next.size()));
    for (int row = 0; row < common; ++row) {
        if (m_tiles[row] == next[row])
            continue;
        m_tiles[row] = next[row];
        const QModelIndex at = index(row);
        // No roles are named, so views reread them all, including the accessible name that `data`
        // puts together.
        Q_EMIT dataChanged(at, at);
    }
    if (next.size() > m_tiles.size()) {
        // Qt wants the begin call before the list changes, and its last row is inclusive, hence
        // the minus one.
        beginInsertRows({}, common, int(next.size()) - 1);
        for (int row = common; row < next.size(); ++row)
            m_tiles.append(next[row]);
        endInsertRows();
    } else if (next.size() < m_tiles.size()) {
        beginRemoveRows({}, common, int(m_tiles.size()) - 1);
        m_tiles.resize(common);
        endRemoveRows();
    }
}

int FoldPanelListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant FoldPanelListModel::data(const QModelIndex& index, int role) const
{
    // Turns away invalid, foreign and out-of-range indexes, so the `at` below stays within the
    // list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Tile& tile = m_tiles.at(index.row());
    switch (role) {
    case PanelIndexRole:
        return tile.index;
    case LabelRole:
        return tile.label;
    case ImageStatusRole:
        return tile.imageStatus;
    case StatusWordRole:
        return tile.statusWord;
    case ToneRole:
        return int(tile.tone);
    case FaceRole:
        return int(tile.face);
    case ThumbUrlRole:
        return tile.thumbUrl;
    case InteractiveRole:
        return tile.interactive;
    case AccessibleNameRole:
        // Label and status in one phrase: a label "P1" on a finished panel gives "P1，完成".
        return tile.label + QStringLiteral("，") + tile.statusWord;
    default:
        return {};
    }
}

QHash<int, QByteArray> FoldPanelListModel::roleNames() const
{
    // QML delegates reach the values by these names, so renaming one means changing the delegates
    // too.
    return { { PanelIndexRole, "panelIndex" }, { LabelRole, "label" }, { ImageStatusRole, "imageStatus" },
        { StatusWordRole, "statusWord" }, { ToneRole, "tone" }, { FaceRole, "face" }, { ThumbUrlRole, "thumbUrl" },
        { InteractiveRole, "interactive" }, { AccessibleNameRole, "accessibleName" } };
}

// The page ---------------------------------------------------------------------------

FoldProgressController::FoldProgressController(QObject* parent)
    : QObject(parent)
{
}

FoldProgressController::~FoldProgressController()
{
    // A page dropped while on screen still gives its project back.
    if (m_opened && m_store)
        m_store->project()->closeDetail();
}

void FoldProgressController::setStore(FoldStore* store)
{
    if (m_store == store)
        return;
    // Without this the former store's project would go on driving the page.
    Connections::disconnectAll(m_connections);
    m_store = store;
    if (m_store) {
        const FoldOpenProject* project = m_store->project();
        m_connections << connect(
            project, &FoldOpenProject::detailChanged, this, &FoldProgressController::onDetailChanged);
        // Loading affects only `state`, so this signal is passed straight on and the tiles are not
        // compared again.
        m_connections << connect(
            project, &FoldOpenProject::detailLoadingChanged, this, &FoldProgressController::detailChanged);
        m_connections << connect(
            project, &FoldOpenProject::resumingChanged, this, &FoldProgressController::resumingChanged);
    }
    Q_EMIT storeChanged();
    // The new store may already hold a project whose signals have passed, so its present value is
    // read by hand. With no store this empties the tiles. The connections above must stand before
    // `openIfReady`, or changes made while opening would be missed.
    onDetailChanged();
    Q_EMIT resumingChanged();
    openIfReady();
}

void FoldProgressController::setProjectID(const QString& id)
{
    if (m_projectID == id)
        return;
    m_projectID = id;
    Q_EMIT projectIDChanged();
    openIfReady();
}

// Going inactive closes only a project marked as opened by this page; otherwise the store's
// project is left alone.
void FoldProgressController::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    if (m_active) {
        openIfReady();
    } else if (m_opened) {
        // Covered by the result page, or gone: the project closes and is loaded anew on return.
        m_opened = false;
        if (m_store)
            m_store->project()->closeDetail();
    }
}

void FoldProgressController::openIfReady()
{
    if (!m_active || m_opened || !m_store || m_projectID.isEmpty())
        return;
    // Set before the call, so that a signal raised inside `openDetail` and leading back here can't
    // open the project twice.
    m_opened = true;
    m_store->project()->openDetail(m_projectID); // never throws
}

// The reference points into the store's project, or to a lasting empty value when there is no
// store. Don't keep it across a call that may change or close the project.
const std::optional<FoldProject>& FoldProgressController::detail() const
{
    static const std::optional<FoldProject> none;
    return m_store ? m_store->project()->detail() : none;
}

void FoldProgressController::onDetailChanged()
{
    const std::optional<FoldProject>& d = detail();
    // The tiles change before the signal goes out, so its receivers find tiles and getters in
    // agreement.
    m_panels.setPanels(d ? d->panelList() : QList<FoldPanel>());
    Q_EMIT detailChanged();

    const std::optional<QString> status = d ? std::optional<QString>(d->status) : std::nullopt;
    // No project counts as a value of its own: a page that first saw none and then gets a project
    // already "done" sees a change.
    if (!m_lastStatus) {
        // The first value the page sees is no trigger.
        m_lastStatus = status;
        return;
    }
    if (*m_lastStatus == status)
        return;
    // Stored before the checks below, so a "done" they pass over is not looked at again until the
    // status changes.
    m_lastStatus = status;
    // `m_autoOpenedResult` is never set back: the result opens by itself at most once in the
    // controller's life.
    if (!m_active || status != QStringLiteral("done") || m_autoOpenedResult)
        return;
    if (!d || !d->resultUrl)
        return;
    // Set first because the `autoOpenedResult` property has no signal of its own and is announced
    // by the one `setResultProject` emits.
    m_autoOpenedResult = true;
    // Stores a copy, which outlasts the closing of the project once the result page covers this
    // one. It must be in place before `resultRequested`, whose receiver reads it.
    setResultProject(*d);
    Q_EMIT resultRequested();
}

// A project at hand wins over a running load, so a reload doesn't hide what is shown. Neither of
// the two means failed, which also holds for a page without a store.
FoldProgressController::State FoldProgressController::state() const
{
    if (detail())
        return State::Shown;
    if (m_store && m_store->project()->detailLoading())
        return State::Loading;
    return State::Failed;
}

QString FoldProgressController::title() const
{
    const std::optional<FoldProject>& d = detail();
    return d && !d->title.isEmpty() ? d->title : defaultTitle;
}

QString FoldProgressController::statusLabel() const
{
    const std::optional<FoldProject>& d = detail();
    return d ? FoldCatalog::statusLabel(d->status) : QString();
}

QString FoldProgressController::modeLine() const
{
    const std::optional<FoldProject>& d = detail();
    if (!d)
        return {};
    return d->designModeLabel() + QStringLiteral(" · ") + QString::number(d->panelCount()) + QStringLiteral(" 面");
}

bool FoldProgressController::busy() const
{
    const std::optional<FoldProject>& d = detail();
    return d && (d->status == QLatin1String("composing") || d->anyRendering());
}

double FoldProgressController::progress() const
{
    const std::optional<FoldProject>& d = detail();
    // Keeps the division below from a zero count. With 6 panels, 3 done give 0.5, and 7 done would
    // be held at 1.0.
    if (!d || d->panelCount() < 1)
        return 0;
    // More finished panels than the leaflet has (a service slip) still fills the bar only once.
    return std::clamp(double(d->doneCount()) / double(d->panelCount()), 0.0, 1.0);
}

QString FoldProgressController::progressText() const
{
    const std::optional<FoldProject>& d = detail();
    if (!d)
        return {};
    return QStringLiteral("已完成 %1/%2 面").arg(d->doneCount()).arg(d->panelCount());
}

bool FoldProgressController::showDraftCard() const
{
    const std::optional<FoldProject>& d = detail();
    return d && d->status == QLatin1String("draft");
}

bool FoldProgressController::showFailedCard() const
{
    const std::optional<FoldProject>& d = detail();
    return d && d->status == QLatin1String("failed");
}

QString FoldProgressController::failureMessage() const
{
    const std::optional<FoldProject>& d = detail();
    return d && d->errorMsg ? *d->errorMsg : QString();
}

bool FoldProgressController::showDoneEntry() const
{
    const std::optional<FoldProject>& d = detail();
    return d && d->status == QLatin1String("done");
}

bool FoldProgressController::resuming() const
{
    return m_store && m_store->project()->resuming();
}

QString FoldProgressController::draftResumeTitle() const
{
    return resuming() ? QStringLiteral("正在续跑…") : QStringLiteral("续跑渲染");
}

QString FoldProgressController::failedResumeTitle() const
{
    return resuming() ? QStringLiteral("正在重试…") : QStringLiteral("重试渲染");
}

QVariant FoldProgressController::resultProjectValue() const
{
    return m_resultProject ? QVariant::fromValue(*m_resultProject) : QVariant();
}

// Emits even for an equal project, unlike the other setters, so opening the same result again is
// still announced.
void FoldProgressController::setResultProject(const std::optional<FoldProject>& project)
{
    m_resultProject = project;
    Q_EMIT resultProjectChanged();
}

// An empty text means no shortage to show. As dismissing clears it, the same message coming later
// counts as a change again.
void FoldProgressController::setInsufficientCreditsText(const QString& text)
{
    if (m_insufficientCreditsText == text)
        return;
    m_insufficientCreditsText = text;
    Q_EMIT insufficientCreditsTextChanged();
}

void FoldProgressController::reload()
{
    if (!m_store || m_projectID.isEmpty())
        return;
    // Only an active page takes on the later closing; a mark already set is kept.
    m_opened = m_opened || m_active;
    m_store->project()->openDetail(m_projectID); // never throws
}

void FoldProgressController::resume()
{
    resumeTask();
}

// Kept apart from `resume`, which starts it and drops the task, so that C++ callers can await the
// end.
QCoro::Task<> FoldProgressController::resumeTask()
{
    if (!m_store)
        co_return;
    // The page may be dropped during the wait, so members are reached only through `self`
    // afterwards.
    QPointer<FoldProgressController> self(this);
    const CallOutcome<void> resumed = co_await m_store->project()->resumeRender();
    // The store shows every other failure itself.
    if (self && resumed.error && isCreditShortage(*resumed.error))
        self->setInsufficientCreditsText(resumed.error->message);
}

// Leaves `m_autoOpenedResult` alone, so opening the result by hand doesn't use up the automatic
// opening.
void FoldProgressController::openResult()
{
    const std::optional<FoldProject>& d = detail();
    if (!d)
        return;
    setResultProject(*d);
    Q_EMIT resultRequested();
}

// Clears only the stored project. `m_autoOpenedResult` stays set, so returning to a finished
// project doesn't push the result page again.
void FoldProgressController::resultClosed()
{
    if (m_resultProject)
        setResultProject(std::nullopt);
}

void FoldProgressController::editPanel(qint64 index)
{
    // Asks the tiles as they are now. `index` is the panel's own index, not a row; one that
    // matches no tile, or a panel still queued or rendering, is ignored.
    const auto& tiles = m_panels.tiles();
    const bool reacts = std::any_of(
        tiles.begin(), tiles.end(), [index](const auto& tile) { return tile.index == index && tile.interactive; });
    if (!reacts || m_editTarget == index)
        return;
    m_editTarget = index;
    Q_EMIT editTargetChanged();
}

void FoldProgressController::closeEditor()
{
    if (!m_editTarget)
        return;
    m_editTarget.reset();
    Q_EMIT editTargetChanged();
}

void FoldProgressController::openRecharge()
{
    // Takes the alert down before the recharge page opens. A `dismissShortageAlert` that follows
    // finds the text already empty and emits nothing.
    setInsufficientCreditsText(QString());
    RechargeCenter::shared().open();
}

void FoldProgressController::dismissShortageAlert()
{
    setInsufficientCreditsText(QString());
}

#include "moc_FoldProgressController.cpp"
