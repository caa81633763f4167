/*
 * Turns the colour scheme choice into its stored text and back; reading goes through the writing
 * function, so the two directions cannot disagree.
 */
#include "Core/State/AppAppearance.h"

QString AppAppearances::rawValue(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::System:
        return QStringLiteral("system");
    case AppAppearance::Light:
        return QStringLiteral("light");
    case AppAppearance::Dark:
        return QStringLiteral("dark");
    }
    return QStringLiteral("system");
}

std::optional<AppAppearance> AppAppearances::fromRawValue(const QString& raw)
{
    // Matching is exact: "dark" gives Dark, while "Dark" gives nothing.
    for (const AppAppearance a : { AppAppearance::System, AppAppearance::Light, AppAppearance::Dark }) {
        if (rawValue(a) == raw)
            return a;
    }
    return std::nullopt;
}

#include "moc_AppAppearance.cpp"
