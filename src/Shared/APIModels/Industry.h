/*
 * Carries the industry presets of one reply as JSON-bound Qt gadgets. An IndustriesResponse holds
 * NRIndustry entries, and each of those holds its own NRIndustryFAQ list; the types are declared
 * from the inside out so that each is complete when the next one uses it. jsonFields() binds keys
 * to members, and the getters ending in Value turn optionals and lists of structs into QVariant
 * forms for the property system.
 */
#pragma once

// Industry presets offered on the image page.

#include "Shared/APIModels/ModelSupport.h"
#include "Shared/Json.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Entry of `NRIndustry::faqs`; both strings are declared required, so neither has a fallback.
struct NRIndustryFAQ {
    Q_GADGET
    Q_PROPERTY(QString q MEMBER q)
    Q_PROPERTY(QString a MEMBER a)
public:
    QString q;
    QString a;

    static auto jsonFields()
    {
        return std::tuple { Json::required("q", &NRIndustryFAQ::q), Json::required("a", &NRIndustryFAQ::a) };
    }

    bool operator==(const NRIndustryFAQ&) const = default;
};

/// One industry preset; its identity is `slug`.
struct NRIndustry {
    Q_GADGET
    Q_PROPERTY(QString slug MEMBER slug)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariant nameEn READ nameEnValue)
    Q_PROPERTY(QVariant tagline READ taglineValue)
    Q_PROPERTY(QVariant heroTitle READ heroTitleValue)
    Q_PROPERTY(QVariant heroSub READ heroSubValue)
    Q_PROPERTY(QStringList painPoints MEMBER painPoints)
    Q_PROPERTY(QVariantList faqs READ faqsValue)
    Q_PROPERTY(QVariant presetSize READ presetSizeValue)
    Q_PROPERTY(QVariant presetModel READ presetModelValue)
    Q_PROPERTY(qint64 templateCount MEMBER templateCount)
public:
    QString slug;
    QString name;
    std::optional<QString> nameEn;
    std::optional<QString> tagline;
    std::optional<QString> heroTitle;
    std::optional<QString> heroSub;
    QStringList painPoints;
    QList<NRIndustryFAQ> faqs;
    // Both presets are plain text here; nothing in this type checks them against known sizes or
    // models.
    std::optional<QString> presetSize;
    std::optional<QString> presetModel;
    qint64 templateCount = 0;

    // Only `slug` and `name` are required. The two lists and the count have empty or 0 as
    // fallback, while the other texts stay optionals, so an absent text can be told from an empty
    // one.
    static auto jsonFields()
    {
        using I = NRIndustry;
        return std::tuple { Json::required("slug", &I::slug), Json::required("name", &I::name),
            Json::optional("nameEn", &I::nameEn), Json::optional("tagline", &I::tagline),
            Json::optional("heroTitle", &I::heroTitle), Json::optional("heroSub", &I::heroSub),
            Json::defaulted("painPoints", &I::painPoints, QStringList {}),
            Json::defaulted("faqs", &I::faqs, QList<NRIndustryFAQ> {}), Json::optional("presetSize", &I::presetSize),
            Json::optional("presetModel", &I::presetModel),
            Json::defaulted("templateCount", &I::templateCount, qint64(0)) };
    }

    // Compares all members, so two presets with the same `slug` but different template counts are
    // unequal; match on `slug` to find one.
    bool operator==(const NRIndustry&) const = default;

    [[nodiscard]] QVariant nameEnValue() const { return ModelSupport::optionalValue(nameEn); }
    [[nodiscard]] QVariant taglineValue() const { return ModelSupport::optionalValue(tagline); }
    [[nodiscard]] QVariant heroTitleValue() const { return ModelSupport::optionalValue(heroTitle); }
    [[nodiscard]] QVariant heroSubValue() const { return ModelSupport::optionalValue(heroSub); }
    [[nodiscard]] QVariantList faqsValue() const { return ModelSupport::listValue(faqs); }
    [[nodiscard]] QVariant presetSizeValue() const { return ModelSupport::optionalValue(presetSize); }
    [[nodiscard]] QVariant presetModelValue() const { return ModelSupport::optionalValue(presetModel); }
};

// Wraps the preset list under the single required key "industries"; there are no paging fields.
struct IndustriesResponse {
    Q_GADGET
    Q_PROPERTY(QVariantList industries READ industriesValue)
public:
    QList<NRIndustry> industries;

    static auto jsonFields() { return std::tuple { Json::required("industries", &IndustriesResponse::industries) }; }

    bool operator==(const IndustriesResponse&) const = default;

    [[nodiscard]] QVariantList industriesValue() const { return ModelSupport::listValue(industries); }
};
