/*
 * Answers what an image engine offers and what a request to it costs, from constant tables and
 * switches over the engine's case. An id string becomes an NRModel through fromRawValue; sizes
 * then picks one of two tables, and the ratios, clarities and label are derived from it on each
 * call. The pricing functions take the size as a plain string and do not look it up in the
 * engine's table. Both estimate and surchargeNotes rely on isHiRes for it, which keeps the price
 * and its explanation in agreement.
 */
#include "Core/Models/ModelCatalog.h"

#include "Shared/APIModels/ModelSupport.h"

#include <charconv>

namespace {
// The member pointer chooses the column, so one loop serves ratios and clarities. The linear
// search keeps first-seen order: the fifteen seedream rows give the clarities 1K, 2K, 4K.
QStringList distinct(const QList<NRSize>& sizes, QString NRSize::*member)
{
    QStringList out;
    for (const NRSize& size : sizes) {
        if (!out.contains(size.*member))
            out.append(size.*member);
    }
    return out;
}

// All rows share the clarity "high", so clarities() has one entry for this engine. The longest
// side is 1536, below the hi-res limit, so no listed size takes the surcharge.
const QList<NRSize>& gptImageSizes()
{
    static const QList<NRSize> sizes {
        { QStringLiteral("1024x1024"), QStringLiteral("1:1"), QStringLiteral("high") },
        { QStringLiteral("1536x1024"), QStringLiteral("3:2"), QStringLiteral("high") },
        { QStringLiteral("1024x1536"), QStringLiteral("2:3"), QStringLiteral("high") },
    };
    return sizes;
}

/// A base-10 integer with an optional sign and digits only; none on overflow.
std::optional<qint64> parseInteger(QStringView piece)
{
    // Must outlive the two pointers below, which point into its buffer.
    const QByteArray latin = piece.toLatin1();
    const char* begin = latin.constBegin();
    const char* end = latin.constEnd();
    // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over by hand.
    const bool plus = begin != end && *begin == '+';
    if (plus)
        ++begin;
    // Without the second test "+-5" would pass as -5 once its plus is skipped. The first rejects
    // an empty piece and a lone "+".
    if (begin == end || (plus && *begin == '-'))
        return std::nullopt;
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, 10);
    // The end check rejects trailing characters: "12px" parses 12 but stops early, so it yields
    // none.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}
} // namespace

std::optional<NRModel> NRModel::fromRawValue(const QString& rawValue)
{
    for (const NRModel model : allCases()) {
        if (model.rawValue() == rawValue)
            return model;
    }
    return std::nullopt;
}

const QList<NRModel>& NRModel::allCases()
{
    // Kept by hand beside the enum: fromRawValue searches this list, so a case left out here
    // cannot be found by its id.
    static const QList<NRModel> cases { seedreamLite, seedreamPro, gptImage };
    return cases;
}

const QList<NRSize>& NRModel::seedreamSizes()
{
    static const QList<NRSize> sizes {
        { QStringLiteral("1024x1024"), QStringLiteral("1:1"), QStringLiteral("1K") },
        { QStringLiteral("1024x1360"), QStringLiteral("3:4"), QStringLiteral("1K") },
        { QStringLiteral("1360x1024"), QStringLiteral("4:3"), QStringLiteral("1K") },
        { QStringLiteral("1344x768"), QStringLiteral("16:9"), QStringLiteral("1K") },
        { QStringLiteral("768x1344"), QStringLiteral("9:16"), QStringLiteral("1K") },
        { QStringLiteral("2048x2048"), QStringLiteral("1:1"), QStringLiteral("2K") },
        { QStringLiteral("1760x2336"), QStringLiteral("3:4"), QStringLiteral("2K") },
        { QStringLiteral("2336x1760"), QStringLiteral("4:3"), QStringLiteral("2K") },
        { QStringLiteral("2560x1440"), QStringLiteral("16:9"), QStringLiteral("2K") },
        { QStringLiteral("1440x2560"), QStringLiteral("9:16"), QStringLiteral("2K") },
        { QStringLiteral("4096x4096"), QStringLiteral("1:1"), QStringLiteral("4K") },
        { QStringLiteral("3072x4096"), QStringLiteral("3:4"), QStringLiteral("4K") },
        { QStringLiteral("4096x3072"), QStringLiteral("4:3"), QStringLiteral("4K") },
        { QStringLiteral("4096x2304"), QStringLiteral("16:9"), QStringLiteral("4K") },
        { QStringLiteral("2304x4096"), QStringLiteral("9:16"), QStringLiteral("4K") },
    };
    return sizes;
}

QString NRModel::rawValue() const
{
    switch (m_case) {
    case seedreamLite:
        return QStringLiteral("seedream-lite");
    case seedreamPro:
        return QStringLiteral("seedream-pro");
    case gptImage:
        return QStringLiteral("gpt-image-2.5");
    }
    // The switch has no default, which lets the compiler warn about an unhandled new case.
    // Reaching this point is undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

const QList<NRSize>& NRModel::sizes() const
{
    return m_case == gptImage ? gptImageSizes() : seedreamSizes();
}

QStringList NRModel::ratios() const
{
    return distinct(sizes(), &NRSize::ratio);
}

QStringList NRModel::clarities() const
{
    return distinct(sizes(), &NRSize::clarity);
}

QString NRModel::supportedRatiosLabel() const
{
    const QString joined = ratios().join(QStringLiteral(" / "));
    return m_case == gptImage ? QStringLiteral("仅 ") + joined : joined;
}

namespace NRPricing {

qint64 baseCredits(NRModel model)
{
    switch (model.value()) {
    case NRModel::seedreamLite:
        return 10;
    case NRModel::seedreamPro:
        return 15;
    case NRModel::gptImage:
        return 100;
    }
    Q_UNREACHABLE();
    return 0;
}

qint64 hiResSurcharge(NRModel model)
{
    switch (model.value()) {
    case NRModel::seedreamLite:
        return 5;
    case NRModel::seedreamPro:
        return 15;
    case NRModel::gptImage:
        return 50;
    }
    Q_UNREACHABLE();
    return 0;
}

bool isHiRes(const QString& sizeId)
{
    // Pieces that are not integers are skipped, and count runs on past two so that "1x2x3" is not
    // mistaken for a width and height. For example "1024x1360" has the larger side 1360 and is not
    // hi-res, while "1760x2336" has 2336 and is.
    qint64 sides[2] = { 0, 0 };
    int count = 0;
    for (const QStringView piece : QStringView(sizeId).split(u'x', Qt::SkipEmptyParts)) {
        const std::optional<qint64> value = parseInteger(piece);
        if (!value)
            continue;
        if (count < 2)
            sides[count] = *value;
        ++count;
    }
    if (count == 2)
        return std::max(sides[0], sides[1]) > 2047;
    // Anything without exactly two numbers is compared as a class name, case-sensitively: "2k" is
    // not hi-res.
    return sizeId == u"2K" || sizeId == u"4K";
}

QStringList surchargeNotes(NRModel model, const QString& sizeId, qint64 n, bool hasReference)
{
    // The same clamp as in estimate, so a count of zero or less is explained as one image, as it
    // is priced.
    const qint64 m = n > 1 ? n : 1;
    QStringList notes;
    if (hasReference)
        notes.append(QStringLiteral("含图生图附加 +%1×%2").arg(referenceSurcharge).arg(m));
    if (isHiRes(sizeId))
        notes.append(QStringLiteral("含高清加价 +%1×%2").arg(hiResSurcharge(model)).arg(m));
    return notes;
}

qint64 estimate(NRModel model, const QString& sizeId, qint64 n, bool hasReference)
{
    qint64 perImage = baseCredits(model);
    if (isHiRes(sizeId))
        perImage = ModelSupport::saturatingAdd(perImage, hiResSurcharge(model));
    if (hasReference)
        perImage = ModelSupport::saturatingAdd(perImage, referenceSurcharge);
    // The count has no upper bound here, so this product is where a huge n could overflow.
    // Example: seedream-pro at "2048x2048" with a reference costs 15 + 15 + 10 = 40 per image, so
    // 80 for n = 2.
    return ModelSupport::saturatingMul(perImage, n > 1 ? n : 1);
}

} // namespace NRPricing

#include "moc_ModelCatalog.cpp"
