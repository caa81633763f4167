/*
 * Holds the decoded price list as plain value types that QML can read. PricingResponse is the
 * root: its jsonFields() table, like those of most records below it, ties JSON keys to members,
 * while summary rows decode through their own fromJson(). On the way out, plain members are
 * exposed directly, and lists and optional members pass through ModelSupport, which turns them
 * into QML arrays and into a value or null. The records own their data and compare by value.
 */
#pragma once

// The price list: recharge plans, per-image and per-second rates, drama rates.
// Money is in fen.

#include "Shared/APIModels/ModelSupport.h"
#include "Shared/Json.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// A recharge plan. The three optional members are exposed through read-only getters, because QML
// is given a plain value or null instead of a std::optional.
struct NRCreditPlan {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(qint64 priceFen MEMBER priceFen)
    Q_PROPERTY(qint64 credits MEMBER credits)
    Q_PROPERTY(QVariant bonusCredits READ bonusCreditsValue)
    Q_PROPERTY(QVariant tagline READ taglineValue)
    Q_PROPERTY(QVariant perks READ perksValue)
    Q_PROPERTY(QString priceYuan READ priceYuan)
public:
    QString id;
    QString name;
    // In fen, so 2900 is 29 yuan; priceYuan() makes the text to show.
    qint64 priceFen = 0;
    qint64 credits = 0;
    // Empty and zero differ: an absent bonus reaches QML as null, a bonus of 0 as the number 0.
    std::optional<qint64> bonusCredits;
    std::optional<QString> tagline;
    std::optional<QStringList> perks;

    /// "¥29" for whole yuan, "¥9.90" otherwise.
    [[nodiscard]] QString priceYuan() const;

    // Pairs each JSON key with the member it fills. A new member needs its entry here as well as
    // its Q_PROPERTY, or it keeps its default value after decoding.
    static auto jsonFields()
    {
        using P = NRCreditPlan;
        return std::tuple { Json::required("id", &P::id), Json::required("name", &P::name),
            Json::required("priceFen", &P::priceFen), Json::required("credits", &P::credits),
            Json::optional("bonusCredits", &P::bonusCredits), Json::optional("tagline", &P::tagline),
            Json::optional("perks", &P::perks) };
    }

    // Compares member by member, so an absent bonus and a bonus of 0 make two plans unequal.
    bool operator==(const NRCreditPlan&) const = default;

    [[nodiscard]] QVariant bonusCreditsValue() const { return ModelSupport::optionalValue(bonusCredits); }
    [[nodiscard]] QVariant taglineValue() const { return ModelSupport::optionalValue(tagline); }
    [[nodiscard]] QVariant perksValue() const { return ModelSupport::optionalValue(perks); }
};

/// A credit amount: a fixed count, or a text such as "15–30". A value of an
/// unexpected kind reads as the text "—" instead of failing the price list.
struct NRCreditsValue {
    Q_GADGET
    Q_PROPERTY(bool isNumber READ isNumber)
    Q_PROPERTY(QString text READ text)
public:
    // Tells which of the two members below holds the amount.
    enum class Kind { number, range };

    // A default value is thus an empty range: isNumber() is false and text() is empty.
    Kind kind = Kind::range;
    qint64 number = 0;
    QString range;

    // Both makers reset the member they don't use, which keeps the comparison below meaningful:
    // two equal counts can't differ by a leftover text.
    static NRCreditsValue makeNumber(qint64 value) { return { Kind::number, value, {} }; }
    static NRCreditsValue makeRange(QString text) { return { Kind::range, 0, std::move(text) }; }

    [[nodiscard]] bool isNumber() const { return kind == Kind::number; }
    /// The number's decimal digits, or the range text unchanged.
    [[nodiscard]] QString text() const { return isNumber() ? QString::number(number) : range; }

    // A string is kept as it came and never parsed: "15" stays a range with isNumber() false,
    // while the integer 15 becomes a number.
    static NRCreditsValue fromJson(const QJsonValue& value);

    // The kind counts too, so the number 15 and the range "15" are unequal although text() gives
    // "15" for both.
    bool operator==(const NRCreditsValue&) const = default;
};

/// One per-image rate. The displayed label comes from `key`; `label` is the
/// service's own and is not shown.
struct NRPricingSummaryRow {
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(NRCreditsValue credits MEMBER credits)
    Q_PROPERTY(QString brandedLabel READ brandedLabel)
public:
    QString key;
    QString label;
    // The reason this record has fromJson() in place of a jsonFields() table: any JSON kind is
    // accepted here, as long as the key is present.
    NRCreditsValue credits;

    [[nodiscard]] QString brandedLabel() const;

    /// `credits` must be present, but any value under it reads (see NRCreditsValue).
    static NRPricingSummaryRow fromJson(const QJsonValue& value);

    bool operator==(const NRPricingSummaryRow&) const = default;
};

// The price of one studio model: a base amount as a number, and beside it a cost text that is
// decoded separately, not computed from `base`.
struct NRStudioModelPricing {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(qint64 base MEMBER base)
    Q_PROPERTY(QString costLabel MEMBER costLabel)
public:
    QString id;
    qint64 base = 0;
    QString costLabel;

    // All three keys are listed as required; none has an optional form here.
    static auto jsonFields()
    {
        using S = NRStudioModelPricing;
        return std::tuple { Json::required("id", &S::id), Json::required("base", &S::base),
            Json::required("costLabel", &S::costLabel) };
    }

    bool operator==(const NRStudioModelPricing&) const = default;
};

/// One per-second video rate, such as key "seedance20-720p".
struct NRVideoPricingRow {
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(qint64 creditsPerSec MEMBER creditsPerSec)
    Q_PROPERTY(QString example MEMBER example)
    Q_PROPERTY(QString brandedLabel READ brandedLabel)
public:
    QString key;
    QString label;
    // A whole number of credits for one second, so a clip's cost scales with its length: at 20
    // credits, 5 seconds come to 100.
    qint64 creditsPerSec = 0;
    QString example;

    [[nodiscard]] QString brandedLabel() const;

    static auto jsonFields()
    {
        using V = NRVideoPricingRow;
        return std::tuple { Json::required("key", &V::key), Json::required("label", &V::label),
            Json::required("creditsPerSec", &V::creditsPerSec), Json::required("example", &V::example) };
    }

    bool operator==(const NRVideoPricingRow&) const = default;
};

// Drama rates, counted in two units: frames and voice per shot, video per second. A total
// therefore needs both the number of shots and the length in seconds.
struct NRDramaRates {
    Q_GADGET
    Q_PROPERTY(qint64 framePerShot MEMBER framePerShot)
    Q_PROPERTY(qint64 videoPerSec MEMBER videoPerSec)
    Q_PROPERTY(qint64 voicePerShot MEMBER voicePerShot)
public:
    qint64 framePerShot = 0;
    qint64 videoPerSec = 0;
    qint64 voicePerShot = 0;

    static auto jsonFields()
    {
        using D = NRDramaRates;
        return std::tuple { Json::required("framePerShot", &D::framePerShot),
            Json::required("videoPerSec", &D::videoPerSec), Json::required("voicePerShot", &D::voicePerShot) };
    }

    bool operator==(const NRDramaRates&) const = default;
};

/// The price list of GET /api/pricing.
struct PricingResponse {
    Q_GADGET
    Q_PROPERTY(QVariantList plans READ plansValue)
    Q_PROPERTY(QVariantList summary READ summaryValue)
    Q_PROPERTY(QVariantList studioModels READ studioModelsValue)
    Q_PROPERTY(qint64 image2imageExtra MEMBER image2imageExtra)
    Q_PROPERTY(QVariantList videoSummary READ videoSummaryValue)
    Q_PROPERTY(QVariant dramaRates READ dramaRatesValue)
public:
    QList<NRCreditPlan> plans;
    // In the order the rows were decoded into the list; summaryValue() keeps that order for QML.
    QList<NRPricingSummaryRow> summary;
    QList<NRStudioModelPricing> studioModels;
    qint64 image2imageExtra = 0;
    QList<NRVideoPricingRow> videoSummary;
    // Optional as a whole: without it QML sees null, not a record of zero rates, so a reader must
    // test for null before using a rate.
    std::optional<NRDramaRates> dramaRates;

    // Only dramaRates is optional; a list with no entries still has its key in the reply.
    static auto jsonFields()
    {
        using P = PricingResponse;
        return std::tuple { Json::required("plans", &P::plans), Json::required("summary", &P::summary),
            Json::required("studioModels", &P::studioModels), Json::required("image2imageExtra", &P::image2imageExtra),
            Json::required("videoSummary", &P::videoSummary), Json::optional("dramaRates", &P::dramaRates) };
    }

    bool operator==(const PricingResponse&) const = default;

    // The list getters build a new array of copies at each read. Changing an element in QML leaves
    // the stored record as it is, and a loop should read the property once and keep the result.
    [[nodiscard]] QVariantList plansValue() const { return ModelSupport::listValue(plans); }
    [[nodiscard]] QVariantList summaryValue() const { return ModelSupport::listValue(summary); }
    [[nodiscard]] QVariantList studioModelsValue() const { return ModelSupport::listValue(studioModels); }
    [[nodiscard]] QVariantList videoSummaryValue() const { return ModelSupport::listValue(videoSummary); }
    [[nodiscard]] QVariant dramaRatesValue() const { return ModelSupport::optionalValue(dramaRates); }
};
