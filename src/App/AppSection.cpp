/*
 * Translates the section and create-tab enums to and from their text names. Both directions scan
 * the same table, so a value and its text cannot drift apart.
 */
#include "App/AppSection.h"

#include <array>
#include <utility>

namespace {
template<typename E, std::size_t N>
std::optional<E> lookup(const std::array<std::pair<E, const char *>, N> &table, const QString &raw)
{
    // The comparison is exact and case-sensitive: "home" gives Home, while "Home" or an empty text
    // gives nullopt.
    for (const auto &[value, text] : table) {
        if (raw == QLatin1StringView(text))
            return value;
    }
    return std::nullopt;
}

template<typename E, std::size_t N>
QString textOf(const std::array<std::pair<E, const char *>, N> &table, E value)
{
    for (const auto &[v, text] : table) {
        if (v == value)
            return QString::fromLatin1(text);
    }
    // A value without a table row yields a null string, not an error, so a new enumerator needs
    // its row below.
    return {};
}

// The count must equal the rows: a larger one would leave a pair with a null text.
constexpr std::array<std::pair<AppSection, const char *>, 5> kSections{{
    {AppSection::Home, "home"},
    {AppSection::Create, "create"},
    {AppSection::Copilot, "copilot"},
    {AppSection::Gallery, "gallery"},
    {AppSection::Profile, "profile"},
}};

constexpr std::array<std::pair<CreateTab, const char *>, 5> kTabs{{
    {CreateTab::Image, "image"},
    {CreateTab::Video, "video"},
    {CreateTab::Drama, "drama"},
    {CreateTab::Fold, "fold"},
    {CreateTab::Works, "works"},
}};
} // namespace

QString AppSections::rawValue(AppSection section)
{
    return textOf(kSections, section);
}

std::optional<AppSection> AppSections::fromRawValue(const QString &raw)
{
    return lookup(kSections, raw);
}

QString CreateTabs::rawValue(CreateTab tab)
{
    return textOf(kTabs, tab);
}

std::optional<CreateTab> CreateTabs::fromRawValue(const QString &raw)
{
    return lookup(kTabs, raw);
}
