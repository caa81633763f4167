#pragma once

#include "Shared/APIModels/Drama.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// The navigation item that opens one project's board; equal exactly when
/// the ids are equal. The drama home page and the account hub's project list
/// push the board for it.
struct DramaOpenTarget {
    QString id;

    bool operator==(const DramaOpenTarget&) const = default;
};

[[nodiscard]] inline size_t qHash(const DramaOpenTarget& target, size_t seed = 0)
{
    return qHash(target.id, seed);
}

/// What the drama pages show for a project or a shot, without the pixels:
/// card lines, the shot card's actions and chips, and where media lives.
/// Pure functions over the records, shared by the home page, the board and
/// the account hub's project list.
class DramaPageKit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// The address of a frame, video or episode location: an http(s)
    /// address as given, a path on the service joined to its address; none
    /// for an absent, empty or unreadable text and for demo markers.
    [[nodiscard]] static QUrl mediaUrl(const std::optional<QString>& location);
    Q_INVOKABLE QUrl locationUrl(const QVariant& location) const;

    // Project card.
    [[nodiscard]] static QString cardTitle(const DramaProject& project);
    /// "N 个分镜" and the style ("未定画风" when absent or empty).
    [[nodiscard]] static QString cardShotCount(const DramaProject& project);
    [[nodiscard]] static QString cardStyle(const DramaProject& project);
    [[nodiscard]] static QString cardAccessibleName(const DramaProject& project);
    [[nodiscard]] static bool hasEpisode(const DramaProject& project);
    [[nodiscard]] static QString coverPrompt(const DramaProject& project);
    Q_INVOKABLE QString projectTitle(const DramaProject& project) const { return cardTitle(project); }
    Q_INVOKABLE QString projectShotCount(const DramaProject& project) const { return cardShotCount(project); }
    Q_INVOKABLE QString projectStyle(const DramaProject& project) const { return cardStyle(project); }
    Q_INVOKABLE QString projectAccessibleName(const DramaProject& project) const { return cardAccessibleName(project); }
    Q_INVOKABLE bool projectHasEpisode(const DramaProject& project) const { return hasEpisode(project); }
    Q_INVOKABLE QString projectCoverPrompt(const DramaProject& project) const { return coverPrompt(project); }
    Q_INVOKABLE QUrl projectCoverUrl(const DramaProject& project) const { return mediaUrl(project.coverFrameUrl()); }

    // Shot card.
    /// "重抽" once the step is done, else the step's own name.
    [[nodiscard]] static QString frameActionTitle(const DramaShot& shot);
    [[nodiscard]] static QString videoActionTitle(const DramaShot& shot);
    [[nodiscard]] static bool frameActionEnabled(const DramaShot& shot, bool busy);
    [[nodiscard]] static bool videoActionEnabled(const DramaShot& shot, bool busy);
    /// The dark layer with the spinner over the frame.
    [[nodiscard]] static bool frameOverlay(const DramaShot& shot, bool busy);
    /// Without a frame address: the demo's art for a done frame, else the numbered placeholder.
    [[nodiscard]] static bool frameDemoArt(const DramaShot& shot, bool demo);
    /// "镜3", "6s", and "▶" only for a done video (empty otherwise).
    [[nodiscard]] static QStringList frameBadges(const DramaShot& shot);
    /// The dialogue line under the scene: the dialogue in 「」, or as it is
    /// when it carries corner quotes of its own; empty without dialogue.
    [[nodiscard]] static QString dialogueLine(const DramaShot& shot);
    /// The menu's entries in order; "-" is the divider.
    [[nodiscard]] static QStringList menuEntries(bool canMoveUp, bool canMoveDown);
    /// A step status word as the chip says it, and its tone
    /// ("done", "rendering", "failed" or "pending").
    [[nodiscard]] static QString chipWord(const QString& status);
    [[nodiscard]] static QString chipTone(const QString& status);
    Q_INVOKABLE QString shotFrameTitle(const DramaShot& shot) const { return frameActionTitle(shot); }
    Q_INVOKABLE QString shotVideoTitle(const DramaShot& shot) const { return videoActionTitle(shot); }
    Q_INVOKABLE bool shotFrameEnabled(const DramaShot& shot, bool busy) const { return frameActionEnabled(shot, busy); }
    Q_INVOKABLE bool shotVideoEnabled(const DramaShot& shot, bool busy) const { return videoActionEnabled(shot, busy); }
    Q_INVOKABLE bool shotOverlay(const DramaShot& shot, bool busy) const { return frameOverlay(shot, busy); }
    Q_INVOKABLE bool shotDemoArt(const DramaShot& shot, bool demo) const { return frameDemoArt(shot, demo); }
    Q_INVOKABLE QStringList shotBadges(const DramaShot& shot) const { return frameBadges(shot); }
    Q_INVOKABLE QString shotDialogue(const DramaShot& shot) const { return dialogueLine(shot); }
    Q_INVOKABLE QStringList shotMenu(bool canMoveUp, bool canMoveDown) const
    {
        return menuEntries(canMoveUp, canMoveDown);
    }
    Q_INVOKABLE QUrl shotFrameUrl(const DramaShot& shot) const { return mediaUrl(shot.frameUrl); }
    Q_INVOKABLE QString statusWord(const QString& status) const { return chipWord(status); }
    Q_INVOKABLE QString statusTone(const QString& status) const { return chipTone(status); }
    Q_INVOKABLE QString previewTitle(const DramaShot& shot) const
    {
        return QStringLiteral("镜 %1 · 静帧").arg(shot.order);
    }
};
