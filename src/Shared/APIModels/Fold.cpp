/*
 * Works out the panel order, progress, cover and labels of a fold project from the data the
 * service sent. The project methods read an absent panel list as empty and change nothing in the
 * project. The catalogue functions below them translate between modes, counts, status words and
 * display texts.
 */
#include "Shared/APIModels/Fold.h"

#include <algorithm>

QList<FoldPanel> FoldProject::panelList() const
{
    // Sorts a copy, so `panels` keeps the order it was sent in.
    QList<FoldPanel> list = panels.value_or(QList<FoldPanel> {});
    std::stable_sort(
        list.begin(), list.end(), [](const FoldPanel& a, const FoldPanel& b) { return a.index < b.index; });
    return list;
}

QString FoldProject::designModeLabel() const
{
    return designMode == QStringLiteral("ai") ? QStringLiteral("AI 全版面设计") : QStringLiteral("排版合成");
}

bool FoldProject::anyRendering() const
{
    if (!panels)
        return false;
    return std::any_of(panels->cbegin(), panels->cend(),
        [](const FoldPanel& p) { return p.imageStatus == QLatin1String("rendering"); });
}

qint64 FoldProject::doneCount() const
{
    if (!panels)
        return 0;
    // Counted as the tiles show them: a finished panel says so whether or not
    // its image address came along (the demo's panels have none).
    return std::count_if(
        panels->cbegin(), panels->cend(), [](const FoldPanel& p) { return p.imageStatus == QLatin1String("done"); });
}

std::optional<QString> FoldProject::coverUrl() const
{
    if (resultThumbUrl)
        return resultThumbUrl;
    if (!panels)
        return std::nullopt;
    // The first thumbnail in panel order; no need to sort the whole list for it.
    const FoldPanel* best = nullptr;
    for (const FoldPanel& p : *panels) {
        // The strict comparison lets the earlier panel win a tie. Panels without a thumbnail are
        // passed over: with indexes 0 (none), 2 and 1, the one at 1 is taken.
        if (p.thumbUrl && (!best || p.index < best->index))
            best = &p;
    }
    return best ? best->thumbUrl : std::nullopt;
}

bool FoldGenerateResponse::keptAsDraftForCredits() const
{
    // Each optional is tested before it is read, and an absent one gives false. A shortfall of 20
    // with `rendering` false gives true; the same shortfall with `rendering` absent doesn't.
    return billing && billing->shortfall && *billing->shortfall > 0 && billing->rendering && !*billing->rendering;
}

namespace FoldCatalog {

QList<DesignMode> allModes()
{
    return { DesignMode::Ai, DesignMode::Compose };
}

QString rawValue(DesignMode mode)
{
    return mode == DesignMode::Ai ? QStringLiteral("ai") : QStringLiteral("compose");
}

std::optional<DesignMode> fromRawValue(const QString& raw)
{
    // Compares against `rawValue()`, so the words stand in one place; a new mode must also be
    // listed in `allModes()` to be found.
    for (DesignMode mode : allModes()) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

QList<qint64> foldOptions()
{
    return { 3, 4, 5 };
}

QString foldOptionLabel(qint64 folds)
{
    QString numeral;
    switch (folds) {
    case 3:
        numeral = QStringLiteral("三");
        break;
    case 4:
        numeral = QStringLiteral("四");
        break;
    case 5:
        numeral = QStringLiteral("五");
        break;
    // Counts outside 3 to 5 land here, so a project with 6 folds reads "6折 · 12面".
    default:
        numeral = QString::number(folds);
        break;
    }
    // The saturating product avoids signed overflow, which is undefined, for a huge count.
    return numeral + QStringLiteral("折 · ") + QString::number(ModelSupport::saturatingMul(folds, 2))
        + QStringLiteral("面");
}

QString statusLabel(const QString& status)
{
    if (status == QLatin1String("draft"))
        return QStringLiteral("草稿");
    if (status == QLatin1String("composing"))
        return QStringLiteral("渲染中");
    if (status == QLatin1String("done"))
        return QStringLiteral("已完成");
    if (status == QLatin1String("failed"))
        return QStringLiteral("失败");
    return status;
}

} // namespace FoldCatalog
