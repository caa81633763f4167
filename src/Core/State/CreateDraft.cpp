#include "Core/State/CreateDraft.h"

#include <QHash>

namespace {

QList<CreateDraft::SizeRow> builtInSizes(const QString &engineId)
{
    static const QList<CreateDraft::SizeRow> seedream{
        {"1024x1024", "1:1", "1K"}, {"1024x1360", "3:4", "1K"},  {"1360x1024", "4:3", "1K"},
        {"1344x768", "16:9", "1K"}, {"768x1344", "9:16", "1K"},  {"2048x2048", "1:1", "2K"},
        {"1760x2336", "3:4", "2K"}, {"2336x1760", "4:3", "2K"},  {"2560x1440", "16:9", "2K"},
        {"1440x2560", "9:16", "2K"}, {"4096x4096", "1:1", "4K"}, {"3072x4096", "3:4", "4K"},
        {"4096x3072", "4:3", "4K"}, {"4096x2304", "16:9", "4K"}, {"2304x4096", "9:16", "4K"},
    };
    static const QList<CreateDraft::SizeRow> gptImage{
        {"1024x1024", "1:1", "high"}, {"1536x1024", "3:2", "high"}, {"1024x1536", "2:3", "high"}};
    if (engineId == QLatin1String("seedream-lite") || engineId == QLatin1String("seedream-pro"))
        return seedream;
    if (engineId == QLatin1String("gpt-image-2.5"))
        return gptImage;
    return {};
}

std::optional<QString> builtInNegativePrompt(const QString &slug)
{
    static const QHash<QString, QString> prompts{
        {QStringLiteral("ecommerce"), QStringLiteral("变形、模糊、水印、文字乱码")},
        {QStringLiteral("food"), QStringLiteral("灰暗、生冷色调、变形")},
        {QStringLiteral("media"), QStringLiteral("低清、噪点、构图歪斜")},
        {QStringLiteral("crossborder"), QStringLiteral("变形、模糊、水印、文字乱码、非白底")},
        {QStringLiteral("beauty"), QStringLiteral("手部畸形、指甲变形、模糊、廉价感")},
        {QStringLiteral("education"), QStringLiteral("文字乱码、模糊、呆板、拥挤排版")},
        {QStringLiteral("realestate"), QStringLiteral("透视错误、结构扭曲、昏暗、杂乱")},
        {QStringLiteral("fashion"), QStringLiteral("肢体畸形、布料塑料感、色差严重、模糊")},
    };
    const auto it = prompts.constFind(slug);
    if (it == prompts.cend())
        return std::nullopt;
    return *it;
}

CreateDraft::Catalog &installedCatalog()
{
    static CreateDraft::Catalog catalog = CreateDraft::builtInCatalog();
    return catalog;
}

} // namespace

CreateDraft::Catalog CreateDraft::builtInCatalog()
{
    return {builtInSizes, builtInNegativePrompt};
}

void CreateDraft::setCatalog(Catalog catalog)
{
    installedCatalog() = std::move(catalog);
}

const CreateDraft::Catalog &CreateDraft::catalog()
{
    return installedCatalog();
}

CreateDraft::CreateDraft(QObject *parent)
    : QObject(parent)
{
}

void CreateDraft::setModel(const QString &engineId)
{
    // Only the catalog's engines can be chosen; any other id is ignored.
    if (catalog().sizes(engineId).isEmpty())
        return;
    if (m_model != engineId) {
        m_model = engineId;
        Q_EMIT modelChanged();
    }
    engineChanged();
}

void CreateDraft::setSelectedRatio(const QString &ratio)
{
    if (m_selectedRatio == ratio)
        return;
    m_selectedRatio = ratio;
    Q_EMIT selectedRatioChanged();
}

void CreateDraft::setSelectedClarity(const QString &clarity)
{
    if (m_selectedClarity == clarity)
        return;
    m_selectedClarity = clarity;
    Q_EMIT selectedClarityChanged();
}

void CreateDraft::setSizeId(const QString &sizeId)
{
    if (m_sizeId == sizeId)
        return;
    m_sizeId = sizeId;
    Q_EMIT sizeIdChanged();
}

void CreateDraft::setNegativePrompt(const QString &text)
{
    if (m_negativePrompt == text)
        return;
    m_negativePrompt = text;
    Q_EMIT negativePromptChanged();
}

void CreateDraft::setIndustrySlug(const std::optional<QString> &slug)
{
    if (m_industrySlug == slug)
        return;
    m_industrySlug = slug;
    Q_EMIT industrySlugChanged();
}

QVariant CreateDraft::industrySlugValue() const
{
    return m_industrySlug ? QVariant(*m_industrySlug) : QVariant::fromValue(nullptr);
}

void CreateDraft::engineChanged()
{
    const QList<SizeRow> rows = catalog().sizes(m_model);
    for (const SizeRow &row : rows) {
        // A size the new engine also offers stays, with its ratio and clarity.
        if (row.id == m_sizeId)
            return;
    }
    setSizeId(QStringLiteral("1024x1024"));
    setSelectedRatio(QStringLiteral("1:1"));
    setSelectedClarity(rows.isEmpty() ? QStringLiteral("1K") : rows.first().clarity);
}

bool CreateDraft::selectSizeRow(const QString &id)
{
    for (const SizeRow &row : catalog().sizes(m_model)) {
        if (row.id == id) {
            setSizeId(row.id);
            setSelectedRatio(row.ratio);
            setSelectedClarity(row.clarity);
            return true;
        }
    }
    return false;
}

void CreateDraft::applyIndustry(const QString &slug, const std::optional<QString> &presetModel,
                                const std::optional<QString> &presetSize)
{
    setIndustrySlug(slug);
    if (presetModel && !presetModel->isEmpty() && !catalog().sizes(*presetModel).isEmpty() && *presetModel != m_model)
        setModel(*presetModel);
    if (presetSize)
        selectSizeRow(*presetSize);
    if (m_negativePrompt.trimmed().isEmpty()) {
        if (const std::optional<QString> preset = catalog().negativePrompt(slug))
            setNegativePrompt(*preset);
    }
}
