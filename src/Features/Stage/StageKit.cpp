/*
 * Gives QML access to the stage's caption and sample prompt functions, turning loosely typed
 * arguments into optionals on the way.
 */
#include "Features/Stage/StageKit.h"

#include "Features/Stage/StageFrame.h"

namespace {
// Only a variant that really holds a QString excludes anything; null, undefined or a number is not
// converted and means no exclusion.
std::optional<QString> optionalString(const QVariant& value)
{
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}
} // namespace

StageKit::StageKit(QObject* parent)
    : QObject(parent)
{
}

QString StageKit::monoStatus(const QString& status)
{
    return stageMonoStatus(status);
}

QString StageKit::randomSpell(const QVariant& excluding)
{
    return NRInspireSpells::random(optionalString(excluding));
}

QString StageKit::randomVideoSpell(const QVariant& excluding)
{
    return NRInspireSpells::randomVideo(optionalString(excluding));
}

#include "moc_StageKit.cpp"
