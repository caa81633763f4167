#pragma once

// The video engines the client knows: resolutions, clip lengths, per-second
// rates and which combinations are allowed. Static data and pure functions.

#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

/// One resolution choice of a video engine.
struct NRVideoResolution {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString label MEMBER label)
public:
    /// The value a request carries in `resolution`, such as "720p".
    QString id;
    QString label;

    bool operator==(const NRVideoResolution&) const = default;
};

inline size_t qHash(const NRVideoResolution& resolution, size_t seed = 0)
{
    return qHashMulti(seed, resolution.id, resolution.label);
}

/// A video engine. Its raw value is the engine id of requests and jobs.
class NRVideoModel
{
public:
    enum Case { seedance25, seedance20, hailuo23 };

    constexpr NRVideoModel(Case value)
        : m_case(value)
    {
    }

    /// The engine whose id equals `rawValue` exactly, or none.
    static std::optional<NRVideoModel> fromRawValue(const QString& rawValue);
    static const QList<NRVideoModel>& allCases();

    [[nodiscard]] constexpr Case value() const { return m_case; }
    [[nodiscard]] QString rawValue() const;
    /// The branded engine name.
    [[nodiscard]] QString displayName() const;
    [[nodiscard]] const QList<NRVideoResolution>& resolutions() const;
    [[nodiscard]] const QList<qint64>& durations() const;
    [[nodiscard]] qint64 defaultDuration() const;
    /// Credits per second at `resolution` (exact id); an unlisted id takes the
    /// engine's standard rate.
    [[nodiscard]] qint64 ratePerSec(const QString& resolution) const;
    /// The engine's range of per-second rates, such as "20–110 分/秒".
    [[nodiscard]] QString priceLabel() const;
    [[nodiscard]] bool isComboAllowed(const QString& resolution, qint64 duration) const;

    constexpr bool operator==(const NRVideoModel&) const = default;

private:
    Case m_case;
};

inline size_t qHash(NRVideoModel model, size_t seed = 0)
{
    return qHash(int(model.value()), seed);
}
