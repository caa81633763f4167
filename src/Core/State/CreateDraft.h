#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

/// The one editable description of the next image request. Pages read and
/// write its properties; other parts of the program fill it in one step.
class CreateDraft : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The image draft is created by the application")
    /// Engine id ("seedream-lite", "seedream-pro", "gpt-image-2.5").
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString selectedRatio READ selectedRatio WRITE setSelectedRatio NOTIFY selectedRatioChanged)
    Q_PROPERTY(QString selectedClarity READ selectedClarity WRITE setSelectedClarity NOTIFY selectedClarityChanged)
    /// Pixel size id that is sent, such as "1024x1024".
    Q_PROPERTY(QString sizeId READ sizeId WRITE setSizeId NOTIFY sizeIdChanged)
    Q_PROPERTY(QString negativePrompt READ negativePrompt WRITE setNegativePrompt NOTIFY negativePromptChanged)
    /// Slug of the industry preset in force; null when none.
    Q_PROPERTY(QVariant industrySlug READ industrySlugValue NOTIFY industrySlugChanged)

public:
    /// One row of an engine's size table.
    struct SizeRow {
        QString id;
        QString ratio;
        QString clarity;
    };

    /// What the draft asks of the engine and industry catalogs. The
    /// application installs lookups backed by the shared catalogs; until it
    /// does, a built-in copy of the tables answers.
    struct Catalog {
        /// The size table of an engine id, in table order; empty for an unknown id.
        std::function<QList<SizeRow>(const QString &engineId)> sizes;
        /// The negative prompt an industry brings, if it has one.
        std::function<std::optional<QString>(const QString &slug)> negativePrompt;
    };
    static void setCatalog(Catalog catalog);
    static const Catalog &catalog();
    static Catalog builtInCatalog();

    explicit CreateDraft(QObject *parent = nullptr);

    [[nodiscard]] QString model() const { return m_model; }
    /// Every assignment re-checks the size against the engine's table, equal or not.
    void setModel(const QString &engineId);
    [[nodiscard]] QString selectedRatio() const { return m_selectedRatio; }
    void setSelectedRatio(const QString &ratio);
    [[nodiscard]] QString selectedClarity() const { return m_selectedClarity; }
    void setSelectedClarity(const QString &clarity);
    [[nodiscard]] QString sizeId() const { return m_sizeId; }
    void setSizeId(const QString &sizeId);
    [[nodiscard]] QString negativePrompt() const { return m_negativePrompt; }
    void setNegativePrompt(const QString &text);
    [[nodiscard]] std::optional<QString> industrySlug() const { return m_industrySlug; }
    void setIndustrySlug(const std::optional<QString> &slug);
    [[nodiscard]] QVariant industrySlugValue() const;

    /// Fills the draft with an industry preset: its slug, its engine and size
    /// when they fit, and its negative prompt unless the user wrote one.
    void applyIndustry(const QString &slug, const std::optional<QString> &presetModel,
                       const std::optional<QString> &presetSize);
    /// The same for any industry record with `slug`, `presetModel` and `presetSize`.
    template<typename Industry>
    void applyIndustry(const Industry &industry)
    {
        applyIndustry(industry.slug, industry.presetModel, industry.presetSize);
    }

Q_SIGNALS:
    void modelChanged();
    void selectedRatioChanged();
    void selectedClarityChanged();
    void sizeIdChanged();
    void negativePromptChanged();
    void industrySlugChanged();

private:
    void engineChanged();
    /// Selects the row `id` of the current engine's table; false when there is none.
    bool selectSizeRow(const QString &id);

    QString m_model = QStringLiteral("seedream-lite");
    QString m_selectedRatio = QStringLiteral("1:1");
    QString m_selectedClarity = QStringLiteral("1K");
    QString m_sizeId = QStringLiteral("1024x1024");
    QString m_negativePrompt;
    std::optional<QString> m_industrySlug;
};
