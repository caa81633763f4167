#pragma once

#include "Core/State/AppSection.h"
#include "Features/Copilot/CopilotPageContext.h"
#include "Shared/APIModels/Copilot.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// What the assistant page does with a reply: its action cards (fill the
/// image draft, go to a section, refresh the balance), its draft card's
/// buttons, and the row menu's copy, retry and transcription.
class CopilotReplyActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the assistant page's controller")

public:
    static const QString repolishPrefix;

    explicit CopilotReplyActions(const CopilotPageContext* context, QObject* parent = nullptr);

    /// The window section of a path of the web site; none when the client has none.
    [[nodiscard]] static std::optional<AppSection> sectionForWebPath(const QString& path);
    /// The host (and port, when it is not the default) of the web site.
    [[nodiscard]] static QString webHost();

    void handleAction(const CopilotAction& action);
    /// The action at `actionIndex` of the message with `messageId`.
    Q_INVOKABLE void handleActionOf(const QString& messageId, int actionIndex);
    Q_INVOKABLE void repolish(const QString& prompt);
    /// A ratio chosen on a draft card: the image draft takes prompt and ratio.
    Q_INVOKABLE void ratioChanged(const QString& prompt, const QString& ratio);
    /// "去创作台调整" of a draft card, with the ratio the card shows.
    Q_INVOKABLE void adjustInCreate(const QString& prompt, const QString& ratio);
    /// "生成" on a draft card: a job with the image draft's engine.
    Q_INVOKABLE void generate(const QString& prompt, const QString& ratio);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void copyText(const QString& text);
    /// The row menu's "复制": the message with `messageId`, whole, without
    /// the note a cut to the chat's cap put under it.
    Q_INVOKABLE void copyMessage(const QString& messageId);
    struct MessageWords {
        /// What copying or sharing gives (see `copyMessage`).
        QString text;
        /// What views say of the part lost to the chat's cap, or "".
        QString cutNote;
    };
    /// The words of the message with `messageId`; nothing when there is no
    /// such message.
    [[nodiscard]] std::optional<MessageWords> messageText(const QString& messageId) const;
    Q_INVOKABLE void transcribe(const QString& messageId, const QString& fileName);

private:
    void setSection(AppSection section);

    const CopilotPageContext* m_context;
};
