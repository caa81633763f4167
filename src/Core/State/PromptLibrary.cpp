/*
 * Supplies prompt cards and carries out what a user does with them. Cards come from the service,
 * from the caller's succeeded jobs, or from two fixed samples, depending on demo mode, the outcome
 * of the request and the chosen fallback. The card actions come in two layers: typed functions do
 * the work, and the QML versions unpack a QVariant first and do nothing, or return a neutral
 * value, when it holds no card. Using or copying a card ends with a toast.
 */
#include "Core/State/PromptLibrary.h"

#include "Core/Brand/ModelBranding.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppSection.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Shared/APIClient.h"
#include "Shared/MediaLocation.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

const QString PromptCardActions::usedText = QStringLiteral("咒语已填入创作台");
const QString PromptCardActions::copiedText = QStringLiteral("咒语已复制");

namespace {

std::optional<PromptCard> cardFrom(const QVariant& value)
{
    // Both tests are needed: value() on a variant of another type would yield a default card,
    // which would then be used as if it were real.
    if (!value.canConvert<PromptCard>() || value.isNull())
        return std::nullopt;
    return value.value<PromptCard>();
}

PromptCard builtIn(
    const QString& id, const QString& title, const QString& prompt, const QString& engine, const QString& model)
{
    PromptCard card;
    card.id = id;
    card.title = title;
    card.prompt = prompt;
    card.engine = engine;
    card.model = model;
    card.size = QStringLiteral("1024x1024");
    card.ratio = QStringLiteral("1:1");
    card.demo = true;
    card.author = QStringLiteral("Sorvex创作者");
    return card;
}

} // namespace

// The jobs are taken by value because the coroutine suspends: its own copy is still there for the
// fallback when the caller's list has changed or gone.
QCoro::Task<QList<PromptCard>> PromptLibrary::fetch(bool demo, QList<Generation> generations, Fallback fallback)
{
    if (demo)
        co_return demoCards(generations);
    try {
        const QueryItems query { { QStringLiteral("pageSize"), QStringLiteral("8") } };
        const std::optional<double> noTimeout;
        const PromptLibraryResponse reply
            = co_await APIClient::shared().get<PromptLibraryResponse>(QStringLiteral("/api/prompts"), query, noTimeout);
        co_return reply.prompts;
    } catch (...) {
        // The library never fails its callers: the local cards stand in.
    }
    co_return fallback == Fallback::BuiltIn ? demoCards(generations) : jobCards(generations);
}

QList<PromptCard> PromptLibrary::demoCards(const QList<Generation>& generations)
{
    const QList<PromptCard> cards = jobCards(generations);
    return cards.isEmpty() ? builtInCards() : cards;
}

QList<PromptCard> PromptLibrary::jobCards(const QList<Generation>& generations)
{
    QList<PromptCard> cards;
    for (const Generation& gen : generations) {
        // Jobs that are pending or failed give no card.
        if (gen.status != QLatin1String("succeeded"))
            continue;
        PromptCard card;
        // The prefix sets these ids apart from the jobs' own: job "42" becomes card "seed-42".
        card.id = QStringLiteral("seed-") + gen.id;
        card.prompt = gen.prompt;
        card.engine = brandedModelName(gen.model);
        card.model = gen.model;
        card.size = gen.size;
        // The thumbnail is preferred, then the first full image; with neither, the card's thumb
        // stays unset.
        if (gen.thumbUrl)
            card.thumb = gen.thumbUrl;
        else if (!gen.images.isEmpty())
            card.thumb = gen.images.first();
        card.demo = gen.demo;
        card.author = QStringLiteral("Sorvex创作者");
        card.createdAt = gen.createdAt;
        cards.append(card);
    }
    return cards;
}

QList<PromptCard> PromptLibrary::builtInCards()
{
    return {
        builtIn(QStringLiteral("seed-local-1"), QStringLiteral("霓虹企鹅飞行员"),
            QStringLiteral("一只穿着飞行夹克的企鹅站在霓虹灯下，电影感光效，酸橙绿主色调"),
            QStringLiteral("Sorvex·Veyl Pro"), QStringLiteral("seedream-pro")),
        builtIn(QStringLiteral("seed-local-2"), QStringLiteral("酸橙冰山"),
            QStringLiteral("酸橙色冰山在海面漂浮，极简构图，冷冽光线"), QStringLiteral("Sorvex·Skarn Lite"),
            QStringLiteral("seedream-lite")),
    };
}

void PromptCardActions::use(const PromptCard& card, CreateDraft* draft, AppState* appState)
{
    // Either pointer may be null, and its step is then skipped. The draft and the tab are set
    // before the section changes, so whoever reacts to that change finds both ready.
    if (draft)
        draft->replicate(card.prompt, card.model, card.size);
    if (appState) {
        appState->setCreateTab(CreateTab::Image);
        appState->setSection(AppSection::Create);
    }
    ToastCenter::shared().show(usedText);
}

void PromptCardActions::copyPrompt(const PromptCard& card)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        auto* data = new QMimeData;
        data->setText(card.prompt);
        // The clipboard takes ownership of the data, so it is not deleted here.
        clipboard->setMimeData(data);
    }
    ToastCenter::shared().show(copiedText);
}

double PromptCardActions::previewImageHeight(const PromptCard& card)
{
    // Ratio 16:9 gives about 169; a square would give 300 and is cut to 240, as is any ratio below
    // 1.25. The floor of 0.6 keeps the divisor positive.
    return std::min(300.0 / std::max(card.aspectRatio(), 0.6), 240.0);
}

QString PromptCardActions::engineLabel(const PromptCard& card)
{
    // An engine text that is set but empty still wins over the branded name.
    return card.engine ? *card.engine : brandedModelName(card.model);
}

void PromptCardActions::useCard(const QVariant& card, CreateDraft* draft, AppState* appState)
{
    // Without a card nothing happens, and no toast appears.
    if (const auto c = cardFrom(card))
        use(*c, draft, appState);
}

void PromptCardActions::copyCard(const QVariant& card)
{
    if (const auto c = cardFrom(card))
        copyPrompt(*c);
}

double PromptCardActions::previewImageHeightOf(const QVariant& card)
{
    const auto c = cardFrom(card);
    // The default equals the cap, the height a square picture gets.
    return c ? previewImageHeight(*c) : 240.0;
}

QString PromptCardActions::engineLabelOf(const QVariant& card)
{
    const auto c = cardFrom(card);
    return c ? engineLabel(*c) : QString();
}

QUrl PromptCardActions::thumbUrlOf(const QVariant& card)
{
    const auto c = cardFrom(card);
    return c ? MediaLocation::urlOf(c->thumb) : QUrl();
}

QUrl PromptCardActions::mediaUrlOf(const QVariant& location)
{
    // A null location is turned away before the conversion, which could make an empty text of it.
    if (location.isNull() || !location.canConvert<QString>())
        return {};
    return MediaLocation::urlOf(location.toString());
}

#include "moc_PromptLibrary.cpp"
