/*
 * Describes the video engines through constant tables and a rate switch, and checks a chosen
 * resolution and clip length against them. The engine's case selects the tables; priceLabel runs
 * the resolution table through ratePerSec, so the label follows the rates without a text of its
 * own. Resolution ids are compared exactly, and ratePerSec gives a rate even for an id that
 * isComboAllowed rejects, so a rate does not prove that a choice is valid.
 */
#include "Core/Models/VideoCatalog.h"

#include "Core/Brand/ModelBranding.h"

#include <algorithm>

namespace {
const QList<NRVideoResolution>& seedanceResolutions()
{
    static const QList<NRVideoResolution> resolutions {
        { QStringLiteral("480p"), QStringLiteral("480p 流畅") },
        { QStringLiteral("720p"), QStringLiteral("720p 标准") },
        { QStringLiteral("1080p"), QStringLiteral("1080p 高清") },
    };
    return resolutions;
}

// These ids end in a capital P, unlike the seedance ones. With this engine "1080p" is not a listed
// id and gets the rate 15 instead of 25.
const QList<NRVideoResolution>& hailuoResolutions()
{
    static const QList<NRVideoResolution> resolutions {
        { QStringLiteral("768P"), QStringLiteral("768P 标准") },
        { QStringLiteral("1080P"), QStringLiteral("1080P 高清（限 6s）") },
    };
    return resolutions;
}
} // namespace

std::optional<NRVideoModel> NRVideoModel::fromRawValue(const QString& rawValue)
{
    for (const NRVideoModel model : allCases()) {
        if (model.rawValue() == rawValue)
            return model;
    }
    return std::nullopt;
}

const QList<NRVideoModel>& NRVideoModel::allCases()
{
    // fromRawValue searches this list, so a new enum case must be added here to be found by its
    // id.
    static const QList<NRVideoModel> cases { seedance25, seedance20, hailuo23 };
    return cases;
}

QString NRVideoModel::rawValue() const
{
    switch (m_case) {
    case seedance25:
        return QStringLiteral("seedance-2.5");
    case seedance20:
        return QStringLiteral("seedance-2.0");
    case hailuo23:
        return QStringLiteral("minimax-hailuo-2.3");
    }
    Q_UNREACHABLE();
    return {};
}

QString NRVideoModel::displayName() const
{
    return brandedModelName(rawValue());
}

const QList<NRVideoResolution>& NRVideoModel::resolutions() const
{
    return m_case == hailuo23 ? hailuoResolutions() : seedanceResolutions();
}

const QList<qint64>& NRVideoModel::durations() const
{
    static const QList<qint64> seedance { 5, 10 };
    static const QList<qint64> hailuo { 6, 10 };
    return m_case == hailuo23 ? hailuo : seedance;
}

qint64 NRVideoModel::defaultDuration() const
{
    const QList<qint64>& all = durations();
    // Both lists are filled, so the result is 5 for seedance and 6 for hailuo; the literal 5 only
    // keeps first() from being called on an empty list.
    return all.isEmpty() ? 5 : all.first();
}

qint64 NRVideoModel::ratePerSec(const QString& resolution) const
{
    switch (m_case) {
    case seedance25:
        if (resolution == u"480p")
            return 20;
        if (resolution == u"1080p")
            return 110;
        // Covers 720p as well as unlisted ids; the other engines also end in such a fallback.
        return 45;
    case seedance20:
        if (resolution == u"480p")
            return 15;
        if (resolution == u"1080p")
            return 90;
        return 35;
    case hailuo23:
        if (resolution == u"1080P")
            return 25;
        return 15;
    }
    Q_UNREACHABLE();
    return 0;
}

QString NRVideoModel::priceLabel() const
{
    const QString unit = QStringLiteral(" 分/秒");
    const QList<NRVideoResolution>& all = resolutions();
    if (all.isEmpty())
        return QStringLiteral("0") + unit;
    // Starting from a real rate rather than 0 keeps the minimum right. For hailuo the rates 15 and
    // 25 give "15–25 分/秒"; equal ends would print one number.
    qint64 lo = ratePerSec(all.first().id);
    qint64 hi = lo;
    for (const NRVideoResolution& resolution : all) {
        lo = std::min(lo, ratePerSec(resolution.id));
        hi = std::max(hi, ratePerSec(resolution.id));
    }
    if (lo != hi)
        return QString::number(lo) + QChar(0x2013) + QString::number(hi) + unit;
    return QString::number(lo) + unit;
}

bool NRVideoModel::isComboAllowed(const QString& resolution, qint64 duration) const
{
    const QList<NRVideoResolution>& all = resolutions();
    const bool listed
        = std::any_of(all.begin(), all.end(), [&](const NRVideoResolution& r) { return r.id == resolution; });
    if (!listed || !durations().contains(duration))
        return false;
    // The tables alone cannot express this limit: 1080P and 10 are both listed for hailuo, yet the
    // pair is refused, while 1080P with 6 passes.
    if (m_case == hailuo23 && resolution == u"1080P")
        return duration == 6;
    return true;
}

#include "moc_VideoCatalog.cpp"
