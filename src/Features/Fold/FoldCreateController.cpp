/*
 * Holds the state of the new fold form and carries a submit through to its end. Setters cut
 * incoming text to a limit counted in graphemes. Titles, counters and estimates are worked out on
 * reading, so a setter has to emit the notify signals of the values that depend on what it
 * changed. Whether a creation is running is not kept here: it is read from the store's list, whose
 * signal is passed on. A submit copies the trimmed fields, waits for the list to create the
 * project, then asks the sheet to close or reports the failure.
 */
#include "Features/Fold/FoldCreateController.h"

#include "Core/Design/RechargeCenter.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Features/Fold/FoldStore.h"
#include "Shared/CreditShortage.h"

#include <QTextBoundaryFinder>

const QString FoldCreateController::planningTitle = QStringLiteral("正在规划版面…");

namespace {

/// `text` cut to its first `limit` characters; unchanged when it fits.
QString cut(const QString& text, int limit)
{
    // Measured in graphemes rather than QString::size(), so an emoji made of several code units
    // counts once and is not split by the cut.
    if (FoldCreateController::characterCount(text) <= limit)
        return text;
    return ModelSupport::leftGraphemes(text, limit);
}

} // namespace

FoldCreateController::FoldCreateController(QObject* parent)
    : QObject(parent)
    , m_contentText(new DraftEditorText(contentRule(), QStringLiteral("创建时一并提交"), this))
{
    // The editor writes through setContent(), so its text gets the same cut as text set from
    // elsewhere.
    m_contentText->follow(
        this, &FoldCreateController::content, &FoldCreateController::setContent, &FoldCreateController::contentChanged);
}

int FoldCreateController::characterCount(const QString& text)
{
    // The finder starts at 0 and returns the end of each grapheme, then -1. "a👍🏽" is 5 UTF-16
    // units, but the boundaries are 1 and 5, so the count is 2; an empty text gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

void FoldCreateController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    // The former state must stop reporting here before it is replaced. On the first call the
    // connection is still empty and this does nothing.
    disconnect(m_creditsConnection);
    m_appState = appState;
    if (m_appState)
        m_creditsConnection
            = connect(m_appState, &AppState::creditsChanged, this, &FoldCreateController::balanceChanged);
    Q_EMIT appStateChanged();
    Q_EMIT balanceChanged();
}

void FoldCreateController::setStore(FoldStore* store)
{
    if (m_store == store)
        return;
    disconnect(m_creatingConnection);
    m_store = store;
    if (m_store) {
        // The submit button's state and its title both read creating(), so they change together
        // with it.
        m_creatingConnection = connect(m_store->list(), &FoldProjectList::creatingChanged, this, [this] {
            Q_EMIT creatingChanged();
            Q_EMIT canSubmitChanged();
            Q_EMIT submitTitleChanged();
        });
    }
    // The new store may already be creating, or there may be none, so everything read through the
    // store is announced anew.
    Q_EMIT storeChanged();
    Q_EMIT creatingChanged();
    Q_EMIT canSubmitChanged();
    Q_EMIT submitTitleChanged();
}

void FoldCreateController::setTheme(const QString& text)
{
    const QString value = cut(text, themeLimit);
    if (m_theme == value) {
        // The field may hold the uncut text: tell it to take the value back.
        if (value != text)
            Q_EMIT themeChanged();
        return;
    }
    // canSubmit() depends on the trimmed theme. Comparing before and after signals only a change
    // between blank and filled: going from "a" to "ab" emits nothing.
    const bool could = canSubmit();
    m_theme = value;
    Q_EMIT themeChanged();
    if (could != canSubmit())
        Q_EMIT canSubmitChanged();
}

void FoldCreateController::setBrand(const QString& text)
{
    const QString value = cut(text, brandLimit);
    // Returns only when nothing changed and nothing was cut. With 40 characters stored, typing a
    // 41st gives the same value but still emits, so that the field drops the extra character.
    if (m_brand == value && value == text)
        return;
    m_brand = value;
    Q_EMIT brandChanged();
}

void FoldCreateController::setContent(const QString& text)
{
    const QString value = cut(text, contentLimit);
    // As in setBrand(), a cut text is signalled even when the stored value stays the same.
    if (m_content == value && value == text)
        return;
    m_content = value;
    Q_EMIT contentChanged();
}

QString FoldCreateController::themeCounter() const
{
    return QStringLiteral("%1/%2").arg(characterCount(m_theme)).arg(themeLimit);
}

bool FoldCreateController::themeAtLimit() const
{
    return characterCount(m_theme) >= themeLimit;
}

QString FoldCreateController::contentCounter() const
{
    return QStringLiteral("%1/%2").arg(characterCount(m_content)).arg(contentLimit);
}

bool FoldCreateController::contentAtLimit() const
{
    return characterCount(m_content) >= contentLimit;
}

void FoldCreateController::setFolds(int folds)
{
    // A count the catalog does not offer is ignored, and the old one stays.
    if (!FoldCatalog::foldOptions().contains(folds) || m_folds == folds)
        return;
    m_folds = folds;
    Q_EMIT foldsChanged();
    Q_EMIT estimateChanged();
    Q_EMIT submitTitleChanged();
}

QVariantList FoldCreateController::foldChoices()
{
    QVariantList list;
    for (qint64 n : FoldCatalog::foldOptions())
        list << QVariantMap { { QStringLiteral("folds"), int(n) },
            { QStringLiteral("label"), FoldCatalog::foldOptionLabel(n) } };
    return list;
}

void FoldCreateController::setMode(const QString& raw)
{
    const std::optional<FoldCatalog::DesignMode> mode = FoldCatalog::fromRawValue(raw);
    // An unknown raw value gives no mode and leaves the current one in place.
    if (!mode || *mode == m_mode)
        return;
    m_mode = *mode;
    Q_EMIT modeChanged();
    Q_EMIT estimateChanged();
    Q_EMIT submitTitleChanged();
}

QVariantList FoldCreateController::modeCards()
{
    // The prices in these texts are fixed strings. The 100 credits a panel of the AI card agree
    // with estimate(), 200 a fold at 2 panels a fold; change both together.
    return {
        QVariantMap { { QStringLiteral("mode"), FoldCatalog::rawValue(FoldCatalog::DesignMode::Ai) },
            { QStringLiteral("title"), QStringLiteral("AI 全版面设计") },
            { QStringLiteral("description"), QStringLiteral("每面都是完整设计稿，效果最佳，100 积分/面") },
            { QStringLiteral("icon"), QStringLiteral("sparkles.rectangle.stack") },
            { QStringLiteral("recommended"), true } },
        QVariantMap { { QStringLiteral("mode"), FoldCatalog::rawValue(FoldCatalog::DesignMode::Compose) },
            { QStringLiteral("title"), QStringLiteral("排版合成") },
            { QStringLiteral("description"), QStringLiteral("文字精准零错字，版式简约，约 30 积分/面") },
            { QStringLiteral("icon"), QStringLiteral("rectangle.and.text.magnifyingglass") },
            { QStringLiteral("recommended"), false } },
    };
}

qint64 FoldCreateController::panels() const
{
    // A fold has two sides: the initial 3 folds make 6 panels.
    return ModelSupport::saturatingMul(m_folds, 2);
}

qint64 FoldCreateController::estimate() const
{
    // 3 folds give 600. The figure ignores the mode, so callers test for Compose first.
    return ModelSupport::saturatingMul(m_folds, 200);
}

QString FoldCreateController::estimateLead() const
{
    // Compose has no exact total, so the whole sentence is here and estimateFigure() stays empty.
    // The AI text ends in a space because the figure follows it.
    if (m_mode == FoldCatalog::DesignMode::Compose)
        return QStringLiteral("整册 %1 面 · 约 30 积分/面，以实际结算为准").arg(panels());
    return QStringLiteral("整册 %1 面 · 预估 ").arg(panels());
}

QString FoldCreateController::estimateFigure() const
{
    if (m_mode == FoldCatalog::DesignMode::Compose)
        return {};
    return QStringLiteral("%1 积分").arg(estimate());
}

QString FoldCreateController::balanceText() const
{
    if (!m_appState || !m_appState->credits())
        return {};
    return QStringLiteral("余额 %1").arg(m_appState->credits()->balance);
}

QString FoldCreateController::submitTitle() const
{
    // A running creation wins over the mode. The title thus depends on creating, mode and folds,
    // and a change of any of them must emit submitTitleChanged.
    if (creating())
        return planningTitle;
    if (m_mode == FoldCatalog::DesignMode::Compose)
        return QStringLiteral("生成折页");
    return QStringLiteral("生成折页 · 预估 %1 积分").arg(estimate());
}

QString FoldCreateController::estimateAccessibility() const
{
    if (m_mode == FoldCatalog::DesignMode::Compose)
        return QStringLiteral("约 30 积分每面");
    return QStringLiteral("预估 %1 积分").arg(estimate());
}

bool FoldCreateController::creating() const
{
    return m_store && m_store->list()->creating();
}

bool FoldCreateController::canSubmit() const
{
    // A theme of spaces counts as empty; brand and content may be left blank.
    return m_store && !creating() && !m_theme.trimmed().isEmpty();
}

void FoldCreateController::setLocalError(const QString& text)
{
    if (m_localError == text)
        return;
    m_localError = text;
    Q_EMIT localErrorChanged();
}

void FoldCreateController::setInsufficientCreditsText(const QString& text)
{
    // Closing the alert empties this text, so a second shortage with the same message is again a
    // change and shows again.
    if (m_insufficientCreditsText == text)
        return;
    m_insufficientCreditsText = text;
    Q_EMIT insufficientCreditsTextChanged();
}

void FoldCreateController::submit()
{
    if (!canSubmit())
        return;
    // The task is dropped, not awaited: the coroutine runs on by itself, and its results arrive
    // through signals and the toast.
    submitTask(); // never throws
}

QCoro::Task<> FoldCreateController::submitTask()
{
    // Checked again because submitTask() is public and can be called without submit().
    if (!canSubmit())
        co_return;
    setLocalError(QString());
    // The sheet can be destroyed while the call is awaited, so members are reached through this
    // pointer afterwards.
    QPointer<FoldCreateController> self(this);
    QPointer<FoldStore> store = m_store;
    // Copies are taken before the wait, so later edits of the form do not reach the running
    // creation.
    const QString theme = m_theme.trimmed();
    const QString brand = m_brand.trimmed();
    const QString content = m_content.trimmed();
    const qint64 folds = m_folds;
    const FoldCatalog::DesignMode mode = m_mode;
    const CallOutcome<void> created = co_await store->list()->createProject(theme, brand, content, folds, mode);
    if (!created.error) {
        // Closed on every normal return, whoever took the new id meanwhile:
        // a filled sheet must not invite a second paid creation.
        if (self)
            Q_EMIT self->dismissRequested();
        co_return;
    }
    const APIError& failure = *created.error;
    // A shortage goes to the alert alone, with neither toast nor inline error, and is dropped if
    // the sheet is gone.
    if (isCreditShortage(failure)) {
        if (self)
            self->setInsufficientCreditsText(failure.message);
        co_return;
    }
    // The toast is seen even when the sheet was closed meanwhile.
    ToastCenter::shared().show(failure.message, true);
    if (self)
        self->setLocalError(failure.message);
}

void FoldCreateController::closeShortageAlert()
{
    setInsufficientCreditsText(QString());
}

void FoldCreateController::openRecharge()
{
    // Emptied first, so the alert is closed before the recharge sheet opens.
    setInsufficientCreditsText(QString());
    RechargeCenter::shared().open();
}

#include "moc_FoldCreateController.cpp"
