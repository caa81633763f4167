/*
 * Holds the fields of the next image request and keeps engine, size and credit estimate in step as
 * they change. Setters compare, store, then emit; those whose field feeds the price end in
 * `updateEstimate`, which emits only when the number moved. Assigning the engine also runs
 * `engineChanged`, so the operations that fill several fields set the engine first and pick a size
 * row afterwards. `makeSubmitBody` turns the state into a request body, and `clearSubmitted` later
 * empties what still equals the sent values.
 */
#include "Core/State/CreateDraft.h"

#include "Core/Models/IndustryCatalog.h"
#include "Core/Platform/LaunchOptions.h"
#include "Shared/APIModels/ModelSupport.h"

const QString CreateDraft::editPlaceholder = QStringLiteral("描述你想修改的地方，如：把背景换成海边");

CreateDraft::CreateDraft(QObject* parent)
    : QObject(parent)
{
    // Written straight to the member: nothing can be connected to a signal during construction.
    if (const std::optional<QString>& prompt = LaunchOptions::current().demoPrompt)
        m_prompt = *prompt;
    // Starts from the price of the default fields. Left at 0, the first call of `updateEstimate`
    // could announce a change although the price had not moved.
    m_estimate = estimatedCredits();
}

std::optional<QString> CreateDraft::demoPromptArgument(const QStringList& arguments)
{
    return LaunchOptions::parse(arguments).demoPrompt;
}

QString CreateDraft::dataUrl(const QByteArray& bytes)
{
    // These four leading bytes alone decide the type. An empty array therefore counts as jpeg and
    // gives a URL with nothing after the comma.
    static const QByteArray pngSignature("\x89PNG", 4);
    const char* kind = bytes.startsWith(pngSignature) ? "png" : "jpeg";
    return QStringLiteral("data:image/") + QLatin1String(kind) + QStringLiteral(";base64,")
        + QString::fromLatin1(bytes.toBase64());
}

std::optional<EncodedImage> CreateDraft::prepareReferenceImage(const QImage& image)
{
    return NRImageEncoding::nrUploadImageData(image, 2048, 0.85);
}

bool CreateDraft::sameImages(const QList<EncodedImage>& a, const QList<EncodedImage>& b)
{
    // Keeps `b[i]` in range below. Order counts too: A, B against B, A is a difference, while two
    // empty lists are equal.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].data != b[i].data || a[i].mimeType != b[i].mimeType)
            return false;
    }
    return true;
}

// Fields -------------------------------------------------------------------

void CreateDraft::setPrompt(const QString& prompt)
{
    if (m_prompt == prompt)
        return;
    m_prompt = prompt;
    Q_EMIT promptChanged();
}

void CreateDraft::setEngine(NRModel model)
{
    if (!(m_model == model)) {
        m_model = model;
        Q_EMIT modelChanged();
    }
    // Needed for an equal engine as well: `setSizeId` stores any string, and this is where a size
    // missing from the engine's table gets replaced.
    engineChanged();
    // `engineChanged` reprices only if it replaces the size. A size that stays can cost something
    // else under the new engine, so the estimate is compared once more.
    updateEstimate();
}

void CreateDraft::setModel(const QString& engineId)
{
    if (const std::optional<NRModel> model = NRModel::fromRawValue(engineId))
        setEngine(*model);
}

void CreateDraft::setSelectedRatio(const QString& ratio)
{
    // Stores the choice only. The price and the request read `sizeId`, which follows once
    // `applyRatioClarity` has found the matching row.
    if (m_selectedRatio == ratio)
        return;
    m_selectedRatio = ratio;
    Q_EMIT selectedRatioChanged();
}

void CreateDraft::setSelectedClarity(const QString& clarity)
{
    if (m_selectedClarity == clarity)
        return;
    m_selectedClarity = clarity;
    Q_EMIT selectedClarityChanged();
}

void CreateDraft::setSizeId(const QString& sizeId)
{
    // The id is not looked up in the engine's table, and ratio and clarity stay as they are;
    // `selectSizeRow` moves all three together.
    if (m_sizeId == sizeId)
        return;
    m_sizeId = sizeId;
    Q_EMIT sizeIdChanged();
    updateEstimate();
}

void CreateDraft::setN(int n)
{
    if (m_n == n)
        return;
    m_n = n;
    Q_EMIT nChanged();
    updateEstimate();
}

void CreateDraft::setReferenceImages(const QList<EncodedImage>& images)
{
    // Compares contents, so assigning an equal list does not make bindings encode all the data
    // URLs again.
    if (sameImages(m_referenceImages, images))
        return;
    m_referenceImages = images;
    Q_EMIT referenceImagesChanged();
    updateEstimate();
}

void CreateDraft::appendReferenceImage(const EncodedImage& image)
{
    // Works on a copy because `setReferenceImages` compares old with new: changed in place, the
    // list would equal itself and no signal would go out.
    QList<EncodedImage> images = m_referenceImages;
    images.append(image);
    setReferenceImages(images);
}

void CreateDraft::removeReferenceImage(int index)
{
    // `QList::removeAt` needs an existing index. An outdated one from a page, such as 2 in a list
    // of two, is ignored.
    if (index < 0 || index >= m_referenceImages.size())
        return;
    QList<EncodedImage> images = m_referenceImages;
    images.removeAt(index);
    setReferenceImages(images);
}

void CreateDraft::clearReferenceImages()
{
    setReferenceImages({});
}

QStringList CreateDraft::referenceDataUrls() const
{
    QStringList urls;
    urls.reserve(m_referenceImages.size());
    for (const EncodedImage& image : m_referenceImages)
        urls.append(dataUrl(image.data));
    return urls;
}

void CreateDraft::setWatermarkOff(bool on)
{
    if (m_watermarkOff == on)
        return;
    m_watermarkOff = on;
    Q_EMIT watermarkOffChanged();
}

void CreateDraft::setNegativePrompt(const QString& text)
{
    if (m_negativePrompt == text)
        return;
    m_negativePrompt = text;
    Q_EMIT negativePromptChanged();
}

void CreateDraft::setIndustrySlug(const std::optional<QString>& slug)
{
    if (m_industrySlug == slug)
        return;
    m_industrySlug = slug;
    Q_EMIT industrySlugChanged();
}

QVariant CreateDraft::industrySlugValue() const
{
    return ModelSupport::optionalValue(m_industrySlug);
}

void CreateDraft::setIsSubmitting(bool on)
{
    if (m_isSubmitting == on)
        return;
    m_isSubmitting = on;
    Q_EMIT isSubmittingChanged();
}

void CreateDraft::setLastIdentityAnchor(const std::optional<QString>& anchor)
{
    if (m_lastIdentityAnchor == anchor)
        return;
    m_lastIdentityAnchor = anchor;
    Q_EMIT lastIdentityAnchorChanged();
}

QVariant CreateDraft::lastIdentityAnchorValue() const
{
    return ModelSupport::optionalValue(m_lastIdentityAnchor);
}

void CreateDraft::setPromptPlaceholderOverride(const std::optional<QString>& text)
{
    if (m_promptPlaceholderOverride == text)
        return;
    m_promptPlaceholderOverride = text;
    Q_EMIT promptPlaceholderOverrideChanged();
}

QVariant CreateDraft::promptPlaceholderOverrideValue() const
{
    return ModelSupport::optionalValue(m_promptPlaceholderOverride);
}

void CreateDraft::setPromptPlaceholderOverrideValue(const QVariant& text)
{
    // A null and an invalid variant both clear the override; other values are stored as text, so
    // the number 5 becomes "5".
    setPromptPlaceholderOverride(
        text.isNull() || !text.isValid() ? std::nullopt : std::optional<QString>(text.toString()));
}

qint64 CreateDraft::estimatedCredits() const
{
    // Four inputs make the price: engine, size, count and whether there are references at all. The
    // setter of each must call `updateEstimate`. A second reference image does not alter the
    // result, the first one may.
    return NRPricing::estimate(m_model, m_sizeId, m_n, !m_referenceImages.isEmpty());
}

void CreateDraft::updateEstimate()
{
    // `m_estimate` is just the last announced value. The getter calculates afresh, so a forgotten
    // call here would leave bindings outdated while direct reads stay right.
    const qint64 estimate = estimatedCredits();
    if (estimate == m_estimate)
        return;
    m_estimate = estimate;
    Q_EMIT estimatedCreditsChanged();
}

// Operations -----------------------------------------------------------------

void CreateDraft::engineChanged()
{
    const QList<NRSize>& rows = m_model.sizes();
    for (const NRSize& row : rows) {
        // A size the new engine also offers stays, with its ratio and clarity.
        if (row.id == m_sizeId)
            return;
    }
    const QStringList clarities = m_model.clarities();
    // `m_model` is already the new engine here, so the repricing inside `setSizeId` combines the
    // new engine with the new size.
    setSizeId(QStringLiteral("1024x1024"));
    setSelectedRatio(QStringLiteral("1:1"));
    setSelectedClarity(clarities.isEmpty() ? QStringLiteral("1K") : clarities.first());
}

bool CreateDraft::selectSizeRow(const QString& id)
{
    for (const NRSize& row : m_model.sizes()) {
        if (row.id == id) {
            // All three values come from one row, which keeps the pair that `applyRatioClarity`
            // searches with in line with `sizeId`. Without a matching row nothing changes.
            setSizeId(row.id);
            setSelectedRatio(row.ratio);
            setSelectedClarity(row.clarity);
            return true;
        }
    }
    return false;
}

void CreateDraft::applyIndustry(const NRIndustry& industry)
{
    applyIndustry(industry.slug, industry.presetModel, industry.presetSize);
}

void CreateDraft::applyIndustry(
    const QString& slug, const std::optional<QString>& presetModel, const std::optional<QString>& presetSize)
{
    setIndustrySlug(slug);
    if (presetModel) {
        const std::optional<NRModel> model = NRModel::fromRawValue(*presetModel);
        // An unknown id yields no model and the present engine stays. An equal one is skipped, so
        // its size check does not run again.
        if (model && !(*model == m_model))
            setEngine(*model);
    }
    // Must follow the engine: the row is searched in the current engine's table. A size it lacks
    // leaves the selection alone.
    if (presetSize)
        selectSizeRow(*presetSize);
    // Text of nothing but spaces counts as blank and is replaced. A slug without an entry in the
    // catalog leaves the field as it is.
    if (m_negativePrompt.trimmed().isEmpty()) {
        const auto& prompts = IndustryCatalog::negativePrompts();
        const auto it = prompts.constFind(slug);
        if (it != prompts.cend())
            setNegativePrompt(*it);
    }
}

void CreateDraft::clearIndustry()
{
    setIndustrySlug(std::nullopt);
}

void CreateDraft::startEdit(const EncodedImage& referenceImage, const std::optional<QString>& size)
{
    setPrompt(QString());
    setNegativePrompt(QString());
    setIndustrySlug(std::nullopt);
    setReferenceImages({ referenceImage });
    setN(1);
    setEngine(NRModel::gptImage);
    // Comes after `setEngine`, which may itself fall back to 1024x1024. With no size given, or one
    // this engine lacks, the size that call left stands.
    if (size)
        selectSizeRow(*size);
    // Neither `clearSubmitted` nor `clearIndustry` removes the override, so it lasts until a
    // caller sets another value.
    setPromptPlaceholderOverride(editPlaceholder);
}

void CreateDraft::applyRatioClarity()
{
    if (m_model == NRModel::gptImage)
        return;
    // If no row has this pair, `sizeId` keeps its value.
    for (const NRSize& row : m_model.sizes()) {
        if (row.ratio == m_selectedRatio && row.clarity == m_selectedClarity) {
            setSizeId(row.id);
            return;
        }
    }
}

void CreateDraft::applyPromptRatio(const QString& prompt, const QString& ratio, const std::optional<QString>& modelRaw)
{
    setPrompt(prompt);
    if (modelRaw) {
        const std::optional<NRModel> model = NRModel::fromRawValue(*modelRaw);
        if (model && !(*model == m_model))
            setEngine(*model);
    }
    if (!(m_model == NRModel::gptImage)) {
        // A ratio this engine does not offer is dropped, but the prompt and engine set above
        // remain. An offered one is combined with the present clarity to find the size.
        if (m_model.ratios().contains(ratio)) {
            setSelectedRatio(ratio);
            applyRatioClarity();
        }
        return;
    }
    const QList<NRSize>& rows = m_model.sizes();
    for (const NRSize& row : rows) {
        if (row.ratio == ratio) {
            setSizeId(row.id);
            return;
        }
    }
    static const QStringList landscape { QStringLiteral("3:2"), QStringLiteral("4:3"), QStringLiteral("16:9") };
    // Reached when no row carries the wished ratio. "16:9" then tries 1536x1024 and "9:16" tries
    // 1024x1536; a candidate missing from the table ends as 1024x1024.
    const QString candidate = landscape.contains(ratio) ? QStringLiteral("1536x1024") : QStringLiteral("1024x1536");
    const bool offered = std::any_of(rows.begin(), rows.end(), [&](const NRSize& row) { return row.id == candidate; });
    setSizeId(offered ? candidate : QStringLiteral("1024x1024"));
}

void CreateDraft::replicate(const QString& prompt, const QString& modelRaw, const QString& size)
{
    setPrompt(prompt);
    if (const std::optional<NRModel> model = NRModel::fromRawValue(modelRaw))
        setEngine(*model);
    // The search covers the table of the engine just set. The fallback moves only `sizeId`, not
    // ratio or clarity.
    if (!selectSizeRow(size))
        setSizeId(QStringLiteral("1024x1024"));
}

CreateDraft::SubmitBody CreateDraft::makeSubmitBody() const
{
    SubmitBody body;
    body.prompt = m_prompt.trimmed();
    body.model = m_model.rawValue();
    body.size = m_sizeId;
    body.n = m_n;
    body.mode = m_referenceImages.isEmpty() ? QStringLiteral("text2image") : QStringLiteral("image2image");
    // Tests the same condition as `mode` above, so "image2image" goes with a list and "text2image"
    // with none.
    if (!m_referenceImages.isEmpty()) {
        QStringList urls;
        urls.reserve(m_referenceImages.size());
        for (const EncodedImage& image : m_referenceImages)
            urls.append(dataUrl(image.data));
        body.referenceImages = urls;
    }
    // Set only when on: an absent value is left out of the JSON, so the off state is never sent as
    // false.
    if (m_watermarkOff)
        body.watermarkOff = true;
    const QString negative = m_negativePrompt.trimmed();
    if (!negative.isEmpty())
        body.negativePrompt = negative;
    body.industrySlug = m_industrySlug;
    return body;
}

void CreateDraft::clearSubmitted(const QString& sentPrompt, const QList<EncodedImage>& sentReferences)
{
    // Compares untrimmed text. For a typed " cat " the body holds "cat", and passing that here
    // would leave the prompt standing.
    if (m_prompt == sentPrompt)
        setPrompt(QString());
    // The list counts as a whole: if A was sent and B was added during the wait, both stay.
    if (sameImages(m_referenceImages, sentReferences))
        setReferenceImages({});
}

#include "moc_CreateDraft.cpp"
