/*
 * Turns the console's plain inputs into the texts, ratios and lengths it displays, keeping no
 * state between calls. Capsule titles, hints and notices are built from the values passed in, with
 * engine tables looked up in the model catalog. Ratio matching goes through logShape(), which
 * nearestRatio() uses to compare shapes and nearestSize() builds on to pick a size row. The
 * exception to the pure functions is reportSubmitRefusal(), which calls the caller's callbacks and
 * shows a toast.
 */
#include "Features/Create/CreateConsole.h"

#include "Core/Brand/ModelBranding.h"
#include "Core/Design/DrawCost.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Models/ModelCatalog.h"
#include "Shared/APIError.h"
#include "Shared/CreditShortage.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace CreateConsole {

const QString defaultPlaceholder = QStringLiteral("写下此刻的灵感咒语…");
const QString promptTooLongText = QStringLiteral("prompt 超长（上限 4000 字符），请精简后重试");
const QString submitFailedText = QStringLiteral("提交失败，请重试");

int graphemeCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // The finder starts at position 0 and reports the end of the text as its last boundary, so the
    // boundaries found equal the clusters. For "e", a combining accent and "a" it stops at 2 and
    // 3, which counts 2.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString timesSize(const QString& sizeId)
{
    // QString::replace() works in place, so the change is made on a copy.
    QString out = sizeId;
    return out.replace(QLatin1Char('x'), QChar(0x00D7));
}

QString sizeSummary(const QString& engineId, const QString& sizeId, const QString& ratio, const QString& clarity)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    if (engineId == QLatin1String("gpt-image-2.5")) {
        // On this engine the ratio comes from the size's own row and the `ratio` argument is not
        // used; an id without a row is shown alone.
        for (const NRSize& row : NRModel(NRModel::gptImage).sizes()) {
            if (row.id == sizeId)
                return row.ratio + dot + timesSize(sizeId);
        }
        return timesSize(sizeId);
    }
    return ratio + dot + clarity;
}

QString referenceTitle(int count)
{
    return count > 0 ? QStringLiteral("参考 ×%1").arg(count) : QStringLiteral("参考图");
}

QString countTitle(int n)
{
    return QStringLiteral("%1 张").arg(n);
}

QString referenceHint(int limit)
{
    return QStringLiteral("选填，最多 %1 张，图生图 +10 分/张").arg(limit);
}

QString placeholder(const std::optional<QString>& override, const std::optional<QString>& industryPlaceholder)
{
    // Tests for presence, not for content: an override holding an empty text still wins over the
    // industry's placeholder.
    if (override)
        return *override;
    if (industryPlaceholder)
        return *industryPlaceholder;
    return defaultPlaceholder;
}

void reportSubmitRefusal(const std::optional<APIError>& error, const QString& fallbackText,
    const std::function<void(const QString&)>& showShortage, const std::function<void(const QString&)>& showError)
{
    if (error && error->cancelled)
        return; // the session ended under the submit
    // Handled before the general path so that a shortage reaches showShortage() alone, without the
    // inline error or the toast.
    if (error && isCreditShortage(*error)) {
        showShortage(error->message);
        return;
    }
    const QString message = error ? error->message : fallbackText;
    showError(message);
    ToastCenter::shared().show(message, true);
}

QString appendStyle(const QString& prompt, const QString& phrase)
{
    const QString base = prompt.trimmed();
    // Only the prompt is trimmed, so "cat " with the phrase "ink" gives "cat，ink", and a blank
    // prompt gives "ink" with no leading comma.
    return base.isEmpty() ? phrase : base + QStringLiteral("，") + phrase;
}

QString negativeCapsuleTitle(const QString& negativePrompt)
{
    const QString text = negativePrompt.trimmed();
    if (text.isEmpty())
        return QStringLiteral("负面词");
    // The cut is measured in layout cost, not in characters, so how many characters fit depends on
    // what they are. The ellipsis is added only when something was really cut off.
    const qsizetype shown = DrawCost::laidOutLength(text, capsuleTitleCost);
    return QStringLiteral("负面词：") + (shown < text.size() ? text.first(shown) + u'…' : text);
}

QString negativeCapsuleAccessibleName(const QString& negativePrompt)
{
    const QString text = negativePrompt.trimmed();
    return text.isEmpty() ? QStringLiteral("负面提示词，点按填写")
                          : QStringLiteral("负面提示词：") + text + QStringLiteral("，点按编辑");
}

QString ratioOfSize(const QString& engineId, const QString& sizeId, const QString& fallback)
{
    const std::optional<NRModel> engine = NRModel::fromRawValue(engineId);
    // An unknown engine and an engine without that size row both end in the fallback, so callers
    // cannot tell the two apart.
    if (!engine)
        return fallback;
    for (const NRSize& row : engine->sizes()) {
        if (row.id == sizeId)
            return row.ratio;
    }
    return fallback;
}

namespace {
/// The natural logarithm of a "w:h" ratio's width over height; nothing for
/// a text that is no such ratio.
std::optional<double> logShape(const QString& ratio)
{
    const QStringList parts = ratio.split(u':');
    if (parts.size() != 2)
        return std::nullopt;
    bool wOk = false;
    bool hOk = false;
    const double w = parts.at(0).toDouble(&wOk);
    const double h = parts.at(1).toDouble(&hOk);
    if (!wOk || !hOk || !(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return std::nullopt;
    return std::log(w / h);
}
} // namespace

QString nearestRatio(const QStringList& offered, const QString& ratio)
{
    const std::optional<double> wanted = logShape(ratio);
    if (!wanted)
        return {};
    QString best;
    // Starting at infinity lets the first readable candidate win, and the strict comparison below
    // keeps the earlier one on a tie. For a wanted 3:2 (0.405), 4:3 (0.288) is 0.118 away and 16:9
    // (0.575) is 0.170 away, so 4:3 is chosen.
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const QString& candidate : offered) {
        const std::optional<double> shape = logShape(candidate);
        if (!shape)
            continue;
        const double distance = std::abs(*shape - *wanted);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<NRSize> nearestSize(const QString& engineId, const QString& ratio, const QString& clarity)
{
    const std::optional<NRModel> engine = NRModel::fromRawValue(engineId);
    if (!engine)
        return std::nullopt;
    const QString nearest = nearestRatio(engine->ratios(), ratio);
    // Remembers the first row of the right ratio in case no later row also has the wanted clarity;
    // a row with both returns at once.
    std::optional<NRSize> first;
    for (const NRSize& row : engine->sizes()) {
        if (row.ratio != nearest)
            continue;
        if (row.clarity == clarity)
            return row;
        if (!first)
            first = row;
    }
    return first;
}

std::optional<QString> engineChangeNotice(const QString& oldEngineId, const QString& oldSizeId, const QString& oldRatio,
    const QString& newEngineId, const QString& newSizeId, const QString& newRatio)
{
    const std::optional<NRModel> engine = NRModel::fromRawValue(newEngineId);
    if (!engine)
        return std::nullopt;
    // The ratio is read from the size row where there is one; the ratio passed in only stands in
    // for a missing row. The same holds for `after`, so the notice names the shape actually
    // selected.
    const QString before = ratioOfSize(oldEngineId, oldSizeId, oldRatio);
    if (engine->ratios().contains(before))
        return std::nullopt;
    const QString after = ratioOfSize(newEngineId, newSizeId, newRatio);
    return brandedModelName(newEngineId) + QStringLiteral(" 不支持 ") + before + QStringLiteral("，已切换到最接近的 ")
        + after + QStringLiteral(" 档");
}

double stageSide(double width, double height)
{
    // The smallest of the height less 88, the width less 32 and 620, but never under 180. An area
    // of 1000 × 600 gives min(512, 968, 620) = 512. The floor is applied last, so a height of 200
    // gives 180 and not 112, even though that is more than the height leaves.
    return std::max(180.0, std::min(height - 76 - 12, std::min(width - 32, 620.0)));
}

double consoleColumnWidth(double width)
{
    // Thirty percent of the page, held between 360 and 400: a width of 1000 gives 360, 1300 gives
    // 390 and 1400 gives 400.
    return std::max(360.0, std::min(width * 0.3, 400.0));
}

} // namespace CreateConsole
