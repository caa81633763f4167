#pragma once

// The image engines the client knows, their size tables and the price rules
// of an image request. Static data and pure functions only.

#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

/// One row of an engine's size table.
struct NRSize {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString ratio MEMBER ratio)
    Q_PROPERTY(QString clarity MEMBER clarity)
public:
    /// Pixel size id, the value a request carries in `size`, such as "1024x1024".
    QString id;
    QString ratio;
    QString clarity;

    bool operator==(const NRSize&) const = default;
};

inline size_t qHash(const NRSize& size, size_t seed = 0)
{
    return qHashMulti(seed, size.id, size.ratio, size.clarity);
}

/// An image engine. Its raw value is the engine id of requests and jobs.
class NRModel
{
public:
    enum Case { seedreamLite, seedreamPro, gptImage };

    constexpr NRModel(Case value)
        : m_case(value)
    {
    }

    /// The engine whose id equals `rawValue` exactly, or none.
    static std::optional<NRModel> fromRawValue(const QString& rawValue);
    static const QList<NRModel>& allCases();
    /// The size table shared by both seedream engines.
    static const QList<NRSize>& seedreamSizes();

    [[nodiscard]] constexpr Case value() const { return m_case; }
    [[nodiscard]] QString rawValue() const;
    [[nodiscard]] const QList<NRSize>& sizes() const;
    /// Distinct ratios of `sizes`, in order of first appearance.
    [[nodiscard]] QStringList ratios() const;
    /// Distinct clarities of `sizes`, in order of first appearance.
    [[nodiscard]] QStringList clarities() const;
    /// "1:1 / 3:4 / ..."; the engine with a short list says "仅 " in front.
    [[nodiscard]] QString supportedRatiosLabel() const;

    constexpr bool operator==(const NRModel&) const = default;

private:
    Case m_case;
};

inline size_t qHash(NRModel model, size_t seed = 0)
{
    return qHash(int(model.value()), seed);
}

/// The credit price of an image request.
namespace NRPricing {

/// Extra credits per image when the request carries reference images.
inline constexpr qint64 referenceSurcharge = 10;

[[nodiscard]] qint64 baseCredits(NRModel model);
[[nodiscard]] qint64 hiResSurcharge(NRModel model);

/// Whether a size id is a high-resolution one: its larger side is at least
/// 2048 pixels, or it is the class name "2K" or "4K".
[[nodiscard]] bool isHiRes(const QString& sizeId);

/// The texts explaining what a request costs beyond the base price: the
/// reference surcharge first, then the hi-res surcharge, each "×" the count.
[[nodiscard]] QStringList surchargeNotes(NRModel model, const QString& sizeId, qint64 n, bool hasReference);

/// (base + hi-res surcharge when hi-res + reference surcharge when references
/// are given) × max(n, 1); saturates instead of overflowing.
[[nodiscard]] qint64 estimate(NRModel model, const QString& sizeId, qint64 n, bool hasReference);

} // namespace NRPricing
