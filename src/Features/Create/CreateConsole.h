#pragma once

// Texts and rules of the image page's prompt console and parameter panels
// that depend only on their inputs.

#include "Core/Models/ModelCatalog.h"
#include "Shared/APIError.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace CreateConsole {

inline constexpr int promptLimit = 4000;

extern const QString defaultPlaceholder;
extern const QString promptTooLongText;
extern const QString submitFailedText;

/// The number of user-perceived characters (grapheme clusters) in `text`.
[[nodiscard]] int graphemeCount(const QString& text);

/// The size capsule's title: "3:2 · 1536×1024" on gpt-image-2.5 (the id alone
/// when its table lacks it), else "<ratio> · <clarity>".
[[nodiscard]] QString sizeSummary(
    const QString& engineId, const QString& sizeId, const QString& ratio, const QString& clarity);
/// "1024x1024" as "1024×1024".
[[nodiscard]] QString timesSize(const QString& sizeId);
/// "参考 ×3", or "参考图" without references.
[[nodiscard]] QString referenceTitle(int count);
[[nodiscard]] QString countTitle(int n);
/// "选填，最多 <L> 张，图生图 +10 分/张".
[[nodiscard]] QString referenceHint(int limit);
/// The override, else the industry's placeholder, else the default.
[[nodiscard]] QString placeholder(
    const std::optional<QString>& override, const std::optional<QString>& industryPlaceholder);
/// Shows a refused submit: nothing when the session ended under it, a credit
/// shortage through `showShortage` (the credits alert), anything else through
/// `showError` and as a toast (`fallbackText` when no reply said why).
void reportSubmitRefusal(const std::optional<APIError>& error, const QString& fallbackText,
    const std::function<void(const QString&)>& showShortage, const std::function<void(const QString&)>& showError);
/// The trimmed prompt and `phrase`, joined by "，" unless the prompt is blank.
[[nodiscard]] QString appendStyle(const QString& prompt, const QString& phrase);
/// More than the widest capsule shows of its one line, in units of layout
/// cost (DrawCost): sixty emoji, or thousands of plain characters.
inline constexpr qsizetype capsuleTitleCost = 6000;
/// "负面词" or "负面词：<trimmed text>"; of a long text only as much as its
/// capsule's line shows, then "…": laying all of it out at every change
/// (of thousands of emoji) would stall the window.
[[nodiscard]] QString negativeCapsuleTitle(const QString& negativePrompt);
[[nodiscard]] QString negativeCapsuleAccessibleName(const QString& negativePrompt);
/// The engine-change notice, or nothing when the old ratio is still offered.
[[nodiscard]] std::optional<QString> engineChangeNotice(const QString& oldEngineId, const QString& oldSizeId,
    const QString& oldRatio, const QString& newEngineId, const QString& newSizeId, const QString& newRatio);
/// Of `offered` ratios ("w:h"), the one whose shape is nearest `ratio`'s
/// (closest on a logarithmic scale, so 2:1 and 1:2 are as far from 1:1);
/// the earlier one on a tie; empty when `ratio` is no ratio or none is offered.
[[nodiscard]] QString nearestRatio(const QStringList& offered, const QString& ratio);
/// The size row of `engineId` with the nearest ratio to `ratio`, in
/// `clarity` when the engine has that ratio in it, else its first row of
/// that ratio; nothing when there is none.
[[nodiscard]] std::optional<NRSize> nearestSize(const QString& engineId, const QString& ratio, const QString& clarity);
/// The ratio of the engine's row `sizeId`, or `fallback` when it has none.
[[nodiscard]] QString ratioOfSize(const QString& engineId, const QString& sizeId, const QString& fallback);
/// The stage side for a stage area of `width` × `height`.
[[nodiscard]] double stageSide(double width, double height);
/// The console column's width beside the stage, for a page `width` wide.
[[nodiscard]] double consoleColumnWidth(double width);

} // namespace CreateConsole
