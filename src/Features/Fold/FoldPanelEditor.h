#pragma once

#include "Core/Design/DraftEditorText.h"
#include "Shared/APIModels/Fold.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class FoldStore;

/// The panel editor sheet of the open fold project: the brief form ("ai")
/// or the five blocks, filled once from the panel when it is first there,
/// with their limits; the preview's address, the failed banner, save and
/// regenerate with their labels, and the credit-shortage alert.
///
/// Filling the form is not an edit: a stored text longer than its limit is
/// shown and sent back whole; only what the user types is cut. The brief's
/// and the body's editors hold them through an editor text each, which keeps
/// a long one whole while its editor shows only as much as it draws quickly;
/// editing starts at the text the form was filled with.
class FoldPanelEditor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FoldStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(qint64 panelIndex READ panelIndex WRITE setPanelIndex NOTIFY panelIndexChanged)
    Q_PROPERTY(bool hasPanel READ hasPanel NOTIFY panelChanged)
    Q_PROPERTY(QString navigationTitle READ navigationTitle NOTIFY panelChanged)
    Q_PROPERTY(bool isAIMode READ isAIMode NOTIFY panelChanged)
    Q_PROPERTY(QUrl previewUrl READ previewUrl NOTIFY panelChanged)
    Q_PROPERTY(QString placeholderSeed READ placeholderSeed NOTIFY panelChanged)
    Q_PROPERTY(bool showFailedBanner READ showFailedBanner NOTIFY panelChanged)
    Q_PROPERTY(QString failedText READ failedText NOTIFY panelChanged)

    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY formChanged)
    Q_PROPERTY(QString subtitle READ subtitle WRITE setSubtitle NOTIFY formChanged)
    Q_PROPERTY(QString bodyText READ bodyText WRITE setBodyText NOTIFY formChanged)
    Q_PROPERTY(QString footer READ footer WRITE setFooter NOTIFY formChanged)
    Q_PROPERTY(QString designBrief READ designBrief WRITE setDesignBrief NOTIFY formChanged)
    /// How each field takes a paste: cut as its text is.
    Q_PROPERTY(FieldRule titleRule READ titleRule CONSTANT)
    Q_PROPERTY(FieldRule subtitleRule READ subtitleRule CONSTANT)
    Q_PROPERTY(FieldRule bodyRule READ bodyRule CONSTANT)
    Q_PROPERTY(FieldRule footerRule READ footerRule CONSTANT)
    Q_PROPERTY(FieldRule briefRule READ briefRule CONSTANT)
    Q_PROPERTY(FieldRule statTextRule READ statTextRule CONSTANT)
    /// The brief's and the body's editors' texts: `designBrief` and `bodyText`, both ways.
    Q_PROPERTY(DraftEditorText* briefEditorText READ briefEditorText CONSTANT)
    Q_PROPERTY(DraftEditorText* bodyEditorText READ bodyEditorText CONSTANT)
    /// One map {num, label} per figure row.
    Q_PROPERTY(QVariantList stats READ statsValue NOTIFY formChanged)
    Q_PROPERTY(bool canAddStat READ canAddStat NOTIFY formChanged)
    Q_PROPERTY(QString briefCounter READ briefCounter NOTIFY formChanged)
    Q_PROPERTY(bool briefAtLimit READ briefAtLimit NOTIFY formChanged)
    Q_PROPERTY(QString bodyCounter READ bodyCounter NOTIFY formChanged)
    Q_PROPERTY(bool bodyAtLimit READ bodyAtLimit NOTIFY formChanged)
    Q_PROPERTY(bool seeded READ seeded NOTIFY formChanged)

    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
    Q_PROPERTY(bool regenerating READ regenerating NOTIFY busyChanged)
    /// Escape and clicks outside close the sheet only while neither runs.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY busyChanged)
    Q_PROPERTY(QString regenerateTitle READ regenerateTitle NOTIFY busyChanged)
    Q_PROPERTY(bool showSavedNote READ showSavedNote NOTIFY busyChanged)
    Q_PROPERTY(bool justSaved READ justSaved NOTIFY busyChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY panelChanged)
    Q_PROPERTY(QString confirmMessage READ confirmMessage CONSTANT)
    Q_PROPERTY(QString insufficientCreditsText READ insufficientCreditsText NOTIFY insufficientCreditsTextChanged)

public:
    static constexpr int briefLimit = 900;
    static constexpr int titleLimit = 24;
    static constexpr int subtitleLimit = 40;
    static constexpr int bodyLimit = 220;
    static constexpr int footerLimit = 40;
    static constexpr int statTextLimit = 12;
    static constexpr int maxStats = 4;

    static const QString defaultTitle;
    static const QString failedDefaultText;
    static const QString savedNoteText;
    static const QString otherSavingText;
    static const QString otherRegeneratingText;
    /// What becomes of the part of a long brief or body its editor does not show.
    static const QString savedNoteUse;

    explicit FoldPanelEditor(QObject* parent = nullptr);

    [[nodiscard]] FoldStore* store() const { return m_store; }
    void setStore(FoldStore* store);
    [[nodiscard]] qint64 panelIndex() const { return m_panelIndex; }
    void setPanelIndex(qint64 index);

    /// The panel edited, from the store's open project.
    [[nodiscard]] std::optional<FoldPanel> panel() const;
    [[nodiscard]] bool hasPanel() const { return panel().has_value(); }
    [[nodiscard]] QString navigationTitle() const;
    [[nodiscard]] bool isAIMode() const;
    [[nodiscard]] QUrl previewUrl() const;
    [[nodiscard]] QString placeholderSeed() const;
    [[nodiscard]] bool showFailedBanner() const;
    [[nodiscard]] QString failedText() const;

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString subtitle() const { return m_subtitle; }
    [[nodiscard]] QString bodyText() const { return m_bodyText; }
    [[nodiscard]] QString footer() const { return m_footer; }
    [[nodiscard]] QString designBrief() const { return m_designBrief; }
    [[nodiscard]] static FieldRule titleRule() { return FieldRule::cutAt(titleLimit); }
    [[nodiscard]] static FieldRule subtitleRule() { return FieldRule::cutAt(subtitleLimit); }
    [[nodiscard]] static FieldRule bodyRule() { return FieldRule::cutAt(bodyLimit); }
    [[nodiscard]] static FieldRule footerRule() { return FieldRule::cutAt(footerLimit); }
    [[nodiscard]] static FieldRule briefRule() { return FieldRule::cutAt(briefLimit); }
    [[nodiscard]] static FieldRule statTextRule() { return FieldRule::cutAt(statTextLimit); }
    [[nodiscard]] DraftEditorText* briefEditorText() const { return m_briefEditorText; }
    [[nodiscard]] DraftEditorText* bodyEditorText() const { return m_bodyEditorText; }
    /// What the user typed: cut to the field's limit.
    void setTitle(const QString& text);
    void setSubtitle(const QString& text);
    void setBodyText(const QString& text);
    void setFooter(const QString& text);
    void setDesignBrief(const QString& text);
    [[nodiscard]] const QList<FoldStat>& stats() const { return m_stats; }
    [[nodiscard]] QVariantList statsValue() const;
    [[nodiscard]] bool canAddStat() const { return m_stats.size() < maxStats; }
    [[nodiscard]] QString briefCounter() const;
    [[nodiscard]] bool briefAtLimit() const;
    [[nodiscard]] QString bodyCounter() const;
    [[nodiscard]] bool bodyAtLimit() const;
    [[nodiscard]] bool seeded() const { return m_seeded; }

    /// A figure row's number or label as typed (cut to 12); a row that is gone is ignored.
    Q_INVOKABLE void setStatNum(int row, const QString& text);
    Q_INVOKABLE void setStatLabel(int row, const QString& text);
    Q_INVOKABLE void addStat();
    Q_INVOKABLE void removeStat(int row);

    [[nodiscard]] bool saving() const;
    [[nodiscard]] bool regenerating() const;
    [[nodiscard]] bool busy() const { return saving() || regenerating(); }
    [[nodiscard]] QString saveTitle() const;
    [[nodiscard]] QString regenerateTitle() const;
    [[nodiscard]] bool showSavedNote() const { return m_justSaved && !regenerating(); }
    [[nodiscard]] bool justSaved() const { return m_justSaved; }
    [[nodiscard]] QString confirmTitle() const;
    [[nodiscard]] static QString confirmMessage() { return QStringLiteral("跨页对会整对重出一张，只计一面的费用"); }
    [[nodiscard]] QString insufficientCreditsText() const { return m_insufficientCreditsText; }

    /// The patch a save sends now.
    [[nodiscard]] FoldPanelPatch patch() const;

    Q_INVOKABLE void save();
    QCoro::Task<> saveTask();
    /// "确认重出" of the cost confirmation.
    Q_INVOKABLE void regenerate();
    QCoro::Task<> regenerateTask();
    Q_INVOKABLE void openRecharge();
    Q_INVOKABLE void dismissShortageAlert();

Q_SIGNALS:
    void storeChanged();
    void panelIndexChanged();
    void panelChanged();
    void formChanged();
    void busyChanged();
    void insufficientCreditsTextChanged();

private:
    void onDetailChanged();
    void seedIfNeeded();
    void setInsufficientCreditsText(const QString& text);

    QPointer<FoldStore> m_store;
    QList<QMetaObject::Connection> m_connections;
    qint64 m_panelIndex = -1;
    QString m_title;
    QString m_subtitle;
    QString m_bodyText;
    QString m_footer;
    QString m_designBrief;
    QList<FoldStat> m_stats;
    DraftEditorText* m_briefEditorText;
    DraftEditorText* m_bodyEditorText;
    bool m_seeded = false;
    bool m_justSaved = false;
    QString m_insufficientCreditsText;
};
