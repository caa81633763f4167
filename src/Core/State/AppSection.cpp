/*
 * Maps sections and create tabs to their raw texts and back, and sections also to titles and
 * icons. Each enumeration has one table that serves both directions through the two templates, so
 * a raw text is written once. Titles and icons come from switches, so a new section needs a table
 * row and a case in both.
 */
#include "Core/State/AppSection.h"

#include <array>
#include <utility>

namespace {
// Scans the table from the top and compares exactly: "works" finds a tab on the fifth row, while
// "Works" or an empty text gives nothing, leaving the fallback to the caller.
template<typename E, std::size_t N>
std::optional<E> lookup(const std::array<std::pair<E, const char*>, N>& table, const QString& raw)
{
    for (const auto& [value, text] : table) {
        if (raw == QLatin1StringView(text))
            return value;
    }
    return std::nullopt;
}

template<typename E, std::size_t N> QString textOf(const std::array<std::pair<E, const char*>, N>& table, E value)
{
    for (const auto& [v, text] : table) {
        if (v == value)
            return QString::fromLatin1(text);
    }
    return {};
}

// Row order matters because allCases returns it as the sidebar order. The fixed size rejects a
// sixth row, but a missing one would compile and leave a null text.
constexpr std::array<std::pair<AppSection, const char*>, 5> kSections { {
    { AppSection::Home, "home" },
    { AppSection::Create, "create" },
    { AppSection::Copilot, "copilot" },
    { AppSection::Gallery, "gallery" },
    { AppSection::Profile, "profile" },
} };

constexpr std::array<std::pair<CreateTab, const char*>, 5> kTabs { {
    { CreateTab::Image, "image" },
    { CreateTab::Video, "video" },
    { CreateTab::Drama, "drama" },
    { CreateTab::Fold, "fold" },
    { CreateTab::Works, "works" },
} };
} // namespace

QString AppSections::rawValue(AppSection section)
{
    return textOf(kSections, section);
}

std::optional<AppSection> AppSections::fromRawValue(const QString& raw)
{
    return lookup(kSections, raw);
}

QString AppSections::title(AppSection section)
{
    switch (section) {
    case AppSection::Home:
        return QStringLiteral("首页");
    case AppSection::Create:
        return QStringLiteral("创作");
    case AppSection::Copilot:
        return QStringLiteral("阿澜");
    case AppSection::Gallery:
        return QStringLiteral("广场");
    case AppSection::Profile:
        return QStringLiteral("我的");
    }
    // Reached only by a value outside the enumeration, such as a bad cast.
    return {};
}

QString AppSections::icon(AppSection section)
{
    switch (section) {
    case AppSection::Home:
        return QStringLiteral("house");
    case AppSection::Create:
        return QStringLiteral("sparkles");
    case AppSection::Copilot:
        return QStringLiteral("bubble.left.and.text.bubble.right");
    case AppSection::Gallery:
        return QStringLiteral("square.grid.2x2");
    case AppSection::Profile:
        return QStringLiteral("person.crop.circle");
    }
    return {};
}

QList<AppSection> AppSections::allCases()
{
    QList<AppSection> cases;
    for (const auto& [value, text] : kSections)
        cases << value;
    return cases;
}

QString CreateTabs::rawValue(CreateTab tab)
{
    return textOf(kTabs, tab);
}

std::optional<CreateTab> CreateTabs::fromRawValue(const QString& raw)
{
    return lookup(kTabs, raw);
}

#include "moc_AppSection.cpp"
