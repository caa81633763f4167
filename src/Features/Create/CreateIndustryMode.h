#pragma once

#include "Core/Design/DraftEditorText.h"
#include "Shared/APIModels/Industry.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class CreatePageController;

/// Industry mode on the image page: it holds while the application state
/// carries an industry preset. The mode chip, the style chips and the
/// negative-prompt capsule of the console, the negative prompt sheet, and the
/// preset cards of the industry panel.
class CreateIndustryMode : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the image page's controller")
    Q_PROPERTY(bool industryActive READ industryActive NOTIFY industryChanged)
    Q_PROPERTY(QString industryName READ industryName NOTIFY industryChanged)
    Q_PROPERTY(QString industryChipAccessibleName READ industryChipAccessibleName NOTIFY industryChanged)
    Q_PROPERTY(QStringList styleChips READ styleChips NOTIFY industryChanged)
    /// [{slug, name, subtitle, engineLabel, templateText, current}] of the industry store.
    Q_PROPERTY(QVariantList industryCards READ industryCards NOTIFY industryChanged)
    /// The text shown instead of an empty preset list.
    Q_PROPERTY(QString industryListText READ industryListText NOTIFY industryChanged)
    Q_PROPERTY(QString negativeCapsuleTitle READ negativeCapsuleTitle NOTIFY negativeChanged)
    Q_PROPERTY(QString negativeCapsuleAccessibleName READ negativeCapsuleAccessibleName NOTIFY negativeChanged)
    Q_PROPERTY(bool negativeClearable READ negativeClearable NOTIFY negativeChanged)
    /// The draft's negative prompt as its editor holds it: the end of a long one.
    Q_PROPERTY(DraftEditorText* negativeText READ negativeText CONSTANT)
    Q_PROPERTY(bool editingNegative READ editingNegative WRITE setEditingNegative NOTIFY editingNegativeChanged)

public:
    static const QString clearedNegativeToast;
    static const QString industryExitToast;

    explicit CreateIndustryMode(CreatePageController& page);
    ~CreateIndustryMode() override;

    /// The active preset, if any.
    [[nodiscard]] std::optional<NRIndustry> industry() const;
    [[nodiscard]] bool industryActive() const { return industry().has_value(); }
    [[nodiscard]] QString industryName() const;
    [[nodiscard]] QString industryChipAccessibleName() const;
    [[nodiscard]] QStringList styleChips() const;
    [[nodiscard]] QVariantList industryCards() const;
    [[nodiscard]] QString industryListText() const;
    [[nodiscard]] QString negativeCapsuleTitle() const;
    [[nodiscard]] QString negativeCapsuleAccessibleName() const;
    [[nodiscard]] bool negativeClearable() const;
    [[nodiscard]] DraftEditorText* negativeText() const { return m_negativeText; }
    [[nodiscard]] bool editingNegative() const { return m_editingNegative; }
    void setEditingNegative(bool on);

    Q_INVOKABLE void appendStylePrompt(const QString& phrase);
    Q_INVOKABLE void enterIndustry(const QString& slug);
    /// The mode chip's exit button.
    Q_INVOKABLE void exitIndustry();
    /// The panel's general-mode card: the same, and the panel closes.
    Q_INVOKABLE void exitIndustryFromPanel();
    Q_INVOKABLE void openNegativeSheet() { setEditingNegative(true); }
    Q_INVOKABLE void clearNegativePrompt();
    /// The industry panel came on screen.
    Q_INVOKABLE void loadIndustries();

    /// The page's draft, application state or industry store changed.
    void wireDraft();
    void wireAppState();
    void wireIndustryStore();

Q_SIGNALS:
    void industryChanged();
    void negativeChanged();
    void editingNegativeChanged();

private:
    /// Leaves the mode; the prompt, engine, size and negative prompt stay.
    bool leave();

    CreatePageController& m_page;
    DraftEditorText* m_negativeText;
    QList<QMetaObject::Connection> m_draftConnections;
    QList<QMetaObject::Connection> m_appStateConnections;
    QList<QMetaObject::Connection> m_industryConnections;
    bool m_editingNegative = false;
};
