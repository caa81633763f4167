/*
 * Turns engine identifiers and price-list keys into display names by searching an ordered table of
 * patterns. The table is compiled once, on first use; a lookup walks it from the top and stops at
 * the first pattern found, or ends at one generic name. The label functions build on that lookup
 * and add a size or resolution, and the price rows at the end only pass their fields on to them.
 */
#include "Core/Brand/ModelBranding.h"

#include "Shared/APIModels/ModelSupport.h"
#include "Shared/APIModels/Pricing.h"

#include <QRegularExpression>

namespace {
struct CompiledRule {
    QRegularExpression expression;
    QString name;
};

// Compiled in the order of `platformModelRules()`, since the position of a rule decides which one
// wins.
const QList<CompiledRule>& compiledRules()
{
    static const QList<CompiledRule> rules = [] {
        QList<CompiledRule> out;
        for (const NRModelBrandRule& rule : platformModelRules())
            out.append({ QRegularExpression(rule.pattern, QRegularExpression::CaseInsensitiveOption), rule.name });
        return out;
    }();
    return rules;
}

const QString kMiddleDotSeparator = QString::fromUtf16(u" \u00B7 ");
} // namespace

const QList<NRModelBrandRule>& platformModelRules()
{
    // Narrow patterns stand before the broad ones that would swallow them: "seedance-2.5" also
    // contains "seedance", so swapping those two rules would name it S2. "minimax-hailuo-2.3"
    // passes the `minimax-?h?3` rule because an "a" follows the "h", and is caught by the next one
    // as M2.3.
    static const QList<NRModelBrandRule> rules {
        { QStringLiteral("seedream-5-0-lite|seedream-lite"), QString::fromUtf16(u"Sorvex\u00B7Skarn Lite") },
        { QStringLiteral("seedream-5-0-pro|seedream-pro"), QString::fromUtf16(u"Sorvex\u00B7Veyl Pro") },
        { QStringLiteral("gpt-image|halvern|Korvane"), QString::fromUtf16(u"Sorvex\u00B7Opalen Max") },
        { QStringLiteral("seedance-?2[.-]?5"), QString::fromUtf16(u"Sorvex\u00B7Tessik S2.5") },
        { QStringLiteral("seedance"), QString::fromUtf16(u"Sorvex\u00B7Tessik S2") },
        { QStringLiteral("minimax-?h?3"), QString::fromUtf16(u"Sorvex\u00B7Tessik M3") },
        { QString::fromUtf16(u"hailuo-?2[.-]?3|海螺"), QString::fromUtf16(u"Sorvex\u00B7Tessik M2.3") },
        { QStringLiteral("minimax|hailuo"), QString::fromUtf16(u"Sorvex\u00B7Tessik M") },
    };
    return rules;
}

QString fallbackBrandedModelName()
{
    return QStringLiteral("Sorvex引擎");
}

QString brandedModelName(const QString& engineId)
{
    if (engineId.isEmpty())
        return fallbackBrandedModelName();
    for (const CompiledRule& rule : compiledRules()) {
        if (rule.expression.match(engineId).hasMatch())
            return rule.name;
    }
    return fallbackBrandedModelName();
}

QString brandedSummaryLabel(const QString& key)
{
    // Compared exactly and case-sensitively, unlike the rules; a key that differs at all gets the
    // plain branded name without a suffix.
    if (key == u"upscale")
        return QString::fromUtf16(u"高清放大 \u00B7 4K");
    if (key == u"seedream-lite")
        return brandedModelName(key) + kMiddleDotSeparator + QStringLiteral("标准 1K");
    if (key == u"seedream-pro")
        return brandedModelName(key) + kMiddleDotSeparator + QStringLiteral("2K 高清精绘");
    if (key == u"gpt-image")
        return brandedModelName(key) + kMiddleDotSeparator + QStringLiteral("高端精编辑");
    return brandedModelName(key);
}

QString brandedVideoPricingLabel(const QString& key, const QString& label)
{
    // "X · 1080P" gives "1080P"; a label without a dot is used whole, and one that is empty or
    // only dots is kept as it came.
    const QStringList pieces = label.split(QChar(0x00B7), Qt::SkipEmptyParts);
    const QString resolution = pieces.isEmpty() ? label : ModelSupport::trimBlanks(pieces.last());

    // Price keys are mapped to identifiers the rules can tell apart: "minimax23" itself would only
    // match the broad `minimax` rule and read M, but as "minimax-hailuo-2.3" it reads M2.3. The
    // longer prefix is tested first, as "seedance20" also starts with "seedance". Other keys go to
    // the rules unchanged.
    QString engineId = key;
    if (key.startsWith(u"seedance20"))
        engineId = QStringLiteral("seedance-2.0");
    else if (key.startsWith(u"seedance"))
        engineId = QStringLiteral("seedance-2.5");
    else if (key.startsWith(u"minimax23"))
        engineId = QStringLiteral("minimax-hailuo-2.3");
    else if (key.startsWith(u"minimax"))
        engineId = QStringLiteral("minimax-h3");

    return brandedModelName(engineId) + kMiddleDotSeparator + resolution;
}

// The price-list records take their labels from here, next to the rules.
QString NRPricingSummaryRow::brandedLabel() const
{
    return brandedSummaryLabel(key);
}

QString NRVideoPricingRow::brandedLabel() const
{
    return brandedVideoPricingLabel(key, label);
}
