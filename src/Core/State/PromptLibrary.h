#pragma once

#include "Shared/APIModels/Gallery.h"
#include "Shared/APIModels/Jobs.h"

#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AppState;
class CreateDraft;

/// The ready-made prompt cards: the service's short list, or cards made on
/// the machine (demo mode, or the service out of reach).
class PromptLibrary
{
public:
    /// What stands in for the service's cards when the request fails:
    /// `demoCards` (with the built-in cards when no job succeeded), or the
    /// jobs' cards alone. Demo mode always gets `demoCards`.
    enum class Fallback { BuiltIn, JobsOnly };

    PromptLibrary() = delete;

    /// The service's cards (at most eight), in its order, even none; in demo
    /// mode `demoCards`; on any failure the local cards of `fallback`,
    /// silently. Never throws.
    static QCoro::Task<QList<PromptCard>> fetch(
        bool demo, QList<Generation> generations, Fallback fallback = Fallback::BuiltIn);
    /// One card per succeeded job, in order; none when no job succeeded.
    [[nodiscard]] static QList<PromptCard> jobCards(const QList<Generation>& generations);
    /// One card per succeeded job, in order; the two built-in cards when none.
    [[nodiscard]] static QList<PromptCard> demoCards(const QList<Generation>& generations);
    [[nodiscard]] static QList<PromptCard> builtInCards();
};

/// What a prompt card does: fill the image draft, copy the prompt, and the
/// sizes and labels its views show. Also a QML singleton.
class PromptCardActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static const QString usedText;
    static const QString copiedText;

    using QObject::QObject;

    /// The card into the image draft, the window to the image tab of Create, then the toast.
    static void use(const PromptCard& card, CreateDraft* draft, AppState* appState);
    /// The prompt onto the clipboard as plain text, then the toast.
    static void copyPrompt(const PromptCard& card);
    /// Height of the preview sheet's example picture: 300 / max(ratio, 0.6), at most 240.
    [[nodiscard]] static double previewImageHeight(const PromptCard& card);
    /// The card's `engine`, else the branded name of its engine id.
    [[nodiscard]] static QString engineLabel(const PromptCard& card);

    Q_INVOKABLE static void useCard(const QVariant& card, CreateDraft* draft, AppState* appState);
    Q_INVOKABLE static void copyCard(const QVariant& card);
    Q_INVOKABLE static double previewImageHeightOf(const QVariant& card);
    Q_INVOKABLE static QString engineLabelOf(const QVariant& card);
    /// The example picture's address, or an empty URL for the placeholder.
    Q_INVOKABLE static QUrl thumbUrlOf(const QVariant& card);
    /// Any stored media location (a text, or null) as an address to load.
    Q_INVOKABLE static QUrl mediaUrlOf(const QVariant& location);
};
