#pragma once

#include "Core/Design/ImageEncoding.h"
#include "Core/Models/ModelCatalog.h"
#include "Shared/APIModels/Industry.h"
#include "Shared/Json.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// The one editable description of the next image request. Pages read and
/// write its properties; other parts of the program fill it in one step
/// (`applyIndustry`, `startEdit`, `applyPromptRatio`, `replicate`). Every
/// setter announces a change only when the value differs; assigning the
/// engine re-checks the size against the engine's table every time.
class CreateDraft : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The image draft is created by the application")
    /// The prompt as typed, untrimmed.
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    /// Engine id ("seedream-lite", "seedream-pro", "gpt-image-2.5"); any other id is ignored.
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString selectedRatio READ selectedRatio WRITE setSelectedRatio NOTIFY selectedRatioChanged)
    Q_PROPERTY(QString selectedClarity READ selectedClarity WRITE setSelectedClarity NOTIFY selectedClarityChanged)
    /// Pixel size id that is sent, such as "1024x1024".
    Q_PROPERTY(QString sizeId READ sizeId WRITE setSizeId NOTIFY sizeIdChanged)
    Q_PROPERTY(int n READ n WRITE setN NOTIFY nChanged)
    Q_PROPERTY(int referenceCount READ referenceCount NOTIFY referenceImagesChanged)
    /// The reference images as data URLs, in draft order (for thumbnails).
    Q_PROPERTY(QStringList referenceDataUrls READ referenceDataUrls NOTIFY referenceImagesChanged)
    Q_PROPERTY(bool watermarkOff READ watermarkOff WRITE setWatermarkOff NOTIFY watermarkOffChanged)
    Q_PROPERTY(QString negativePrompt READ negativePrompt WRITE setNegativePrompt NOTIFY negativePromptChanged)
    /// Slug of the industry preset in force; null when none.
    Q_PROPERTY(QVariant industrySlug READ industrySlugValue NOTIFY industrySlugChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting WRITE setIsSubmitting NOTIFY isSubmittingChanged)
    /// Identity anchor of the last successful submit; null when none.
    Q_PROPERTY(QVariant lastIdentityAnchor READ lastIdentityAnchorValue NOTIFY lastIdentityAnchorChanged)
    /// Placeholder of the prompt field that wins over the others; null when none.
    Q_PROPERTY(QVariant promptPlaceholderOverride READ promptPlaceholderOverrideValue WRITE
            setPromptPlaceholderOverrideValue NOTIFY promptPlaceholderOverrideChanged)
    /// The client's own credit estimate of the draft.
    Q_PROPERTY(qint64 estimatedCredits READ estimatedCredits NOTIFY estimatedCreditsChanged)

public:
    /// The body of POST /api/generate. Optional members that are absent are
    /// left out of the JSON object.
    struct SubmitBody {
        QString prompt;
        QString model;
        QString size;
        qint64 n = 1;
        QString mode;
        std::optional<QStringList> referenceImages;
        std::optional<bool> watermarkOff;
        std::optional<QString> negativePrompt;
        std::optional<QString> industrySlug;

        static auto jsonFields()
        {
            using B = SubmitBody;
            return std::tuple { Json::required("prompt", &B::prompt), Json::required("model", &B::model),
                Json::required("size", &B::size), Json::required("n", &B::n), Json::required("mode", &B::mode),
                Json::optional("referenceImages", &B::referenceImages),
                Json::optional("watermarkOff", &B::watermarkOff), Json::optional("negativePrompt", &B::negativePrompt),
                Json::optional("industrySlug", &B::industrySlug) };
        }

        bool operator==(const SubmitBody&) const = default;
    };

    /// The placeholder `startEdit` installs.
    static const QString editPlaceholder;

    /// Initial values; a "-demoPrompt <text>" launch argument fills the prompt.
    explicit CreateDraft(QObject* parent = nullptr);

    /// The text that follows the first "-demoPrompt" in `arguments` (the
    /// program first); none when there is no such switch or nothing follows it.
    [[nodiscard]] static std::optional<QString> demoPromptArgument(const QStringList& arguments);
    /// "data:image/png;base64,..." when the bytes carry the PNG signature, else "data:image/jpeg;base64,...".
    [[nodiscard]] static QString dataUrl(const QByteArray& bytes);
    /// Scales and encodes an image for upload (long side at most 2048 px; PNG
    /// with alpha, else JPEG 0.85); nothing when it cannot be encoded.
    [[nodiscard]] static std::optional<EncodedImage> prepareReferenceImage(const QImage& image);

    [[nodiscard]] QString prompt() const { return m_prompt; }
    void setPrompt(const QString& prompt);
    /// The engine (the `model` field).
    [[nodiscard]] NRModel engine() const { return m_model; }
    /// Runs the engine observer after every assignment, equal or not.
    void setEngine(NRModel model);
    /// The engine's id.
    [[nodiscard]] QString model() const { return m_model.rawValue(); }
    /// Assigns the engine with this id; any id that is not exactly one of the engines' ids is ignored.
    void setModel(const QString& engineId);
    [[nodiscard]] QString selectedRatio() const { return m_selectedRatio; }
    void setSelectedRatio(const QString& ratio);
    [[nodiscard]] QString selectedClarity() const { return m_selectedClarity; }
    void setSelectedClarity(const QString& clarity);
    [[nodiscard]] QString sizeId() const { return m_sizeId; }
    void setSizeId(const QString& sizeId);
    [[nodiscard]] int n() const { return m_n; }
    void setN(int n);
    [[nodiscard]] const QList<EncodedImage>& referenceImages() const { return m_referenceImages; }
    void setReferenceImages(const QList<EncodedImage>& images);
    void appendReferenceImage(const EncodedImage& image);
    Q_INVOKABLE void removeReferenceImage(int index);
    Q_INVOKABLE void clearReferenceImages();
    [[nodiscard]] int referenceCount() const { return int(m_referenceImages.size()); }
    [[nodiscard]] QStringList referenceDataUrls() const;
    [[nodiscard]] bool watermarkOff() const { return m_watermarkOff; }
    void setWatermarkOff(bool on);
    [[nodiscard]] QString negativePrompt() const { return m_negativePrompt; }
    void setNegativePrompt(const QString& text);
    [[nodiscard]] const std::optional<QString>& industrySlug() const { return m_industrySlug; }
    void setIndustrySlug(const std::optional<QString>& slug);
    [[nodiscard]] QVariant industrySlugValue() const;
    [[nodiscard]] bool isSubmitting() const { return m_isSubmitting; }
    void setIsSubmitting(bool on);
    [[nodiscard]] const std::optional<QString>& lastIdentityAnchor() const { return m_lastIdentityAnchor; }
    void setLastIdentityAnchor(const std::optional<QString>& anchor);
    [[nodiscard]] QVariant lastIdentityAnchorValue() const;
    [[nodiscard]] const std::optional<QString>& promptPlaceholderOverride() const
    {
        return m_promptPlaceholderOverride;
    }
    void setPromptPlaceholderOverride(const std::optional<QString>& text);
    [[nodiscard]] QVariant promptPlaceholderOverrideValue() const;
    void setPromptPlaceholderOverrideValue(const QVariant& text);

    [[nodiscard]] qint64 estimatedCredits() const;

    /// Fills the draft with an industry preset: its slug, its engine and size
    /// when they fit, and its negative prompt unless the user wrote one.
    void applyIndustry(const NRIndustry& industry);
    /// The same from the three members of a preset the draft reads.
    void applyIndustry(
        const QString& slug, const std::optional<QString>& presetModel, const std::optional<QString>& presetSize);
    /// Leaves industry mode; engine, size and negative prompt stay.
    Q_INVOKABLE void clearIndustry();
    /// Prepares the draft to edit an existing image with gpt-image-2.5.
    void startEdit(const EncodedImage& referenceImage, const std::optional<QString>& size);
    /// Selects the row of `selectedRatio` × `selectedClarity` (seedream engines only).
    Q_INVOKABLE void applyRatioClarity();
    /// The assistant's hand-off of a prompt with a wished ratio and, optionally, an engine.
    void applyPromptRatio(const QString& prompt, const QString& ratio, const std::optional<QString>& modelRaw);
    /// Copies a work's prompt, engine and size into the draft.
    Q_INVOKABLE void replicate(const QString& prompt, const QString& modelRaw, const QString& size);

    /// The request body of the draft as it is now; changes nothing.
    [[nodiscard]] SubmitBody makeSubmitBody() const;

    /// After a successful submit: clears the prompt and the references, each
    /// only while it still holds what was sent (`prompt` untrimmed), so that
    /// text typed during the wait survives.
    void clearSubmitted(const QString& sentPrompt, const QList<EncodedImage>& sentReferences);

    [[nodiscard]] static bool sameImages(const QList<EncodedImage>& a, const QList<EncodedImage>& b);

Q_SIGNALS:
    void promptChanged();
    void modelChanged();
    void selectedRatioChanged();
    void selectedClarityChanged();
    void sizeIdChanged();
    void nChanged();
    void referenceImagesChanged();
    void watermarkOffChanged();
    void negativePromptChanged();
    void industrySlugChanged();
    void isSubmittingChanged();
    void lastIdentityAnchorChanged();
    void promptPlaceholderOverrideChanged();
    void estimatedCreditsChanged();

private:
    void engineChanged();
    /// Selects the row `id` of the current engine's table; false when there is none.
    bool selectSizeRow(const QString& id);
    /// Announces the estimate when a field it depends on moved it.
    void updateEstimate();

    QString m_prompt;
    NRModel m_model = NRModel::seedreamLite;
    QString m_selectedRatio = QStringLiteral("1:1");
    QString m_selectedClarity = QStringLiteral("1K");
    QString m_sizeId = QStringLiteral("1024x1024");
    int m_n = 1;
    QList<EncodedImage> m_referenceImages;
    bool m_watermarkOff = false;
    QString m_negativePrompt;
    std::optional<QString> m_industrySlug;
    bool m_isSubmitting = false;
    std::optional<QString> m_lastIdentityAnchor;
    std::optional<QString> m_promptPlaceholderOverride;
    qint64 m_estimate = 0;
};
