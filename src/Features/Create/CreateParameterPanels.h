#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class CreatePageController;

/// The image page's parameter panels, one at a time in a sheet: engine,
/// size, count and options, reference images (and the industry presets,
/// whose content is industry mode's). Every choice edits the page's draft at
/// once; there is nothing to apply or cancel.
class CreateParameterPanels : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the image page's controller")
    /// "model", "size", "count", "reference", "industry"; empty: no panel.
    Q_PROPERTY(QString activePanel READ activePanel WRITE setActivePanel NOTIFY activePanelChanged)
    Q_PROPERTY(QString activePanelTitle READ activePanelTitle NOTIFY activePanelChanged)
    Q_PROPERTY(QVariantList engineCards READ engineCards NOTIFY panelsChanged)
    Q_PROPERTY(bool usesSizeList READ usesSizeList NOTIFY panelsChanged)
    /// gpt-image-2.5: [{id, title, selected}].
    Q_PROPERTY(QVariantList sizeOptions READ sizeOptions NOTIFY panelsChanged)
    Q_PROPERTY(QStringList ratioOptions READ ratioOptions NOTIFY panelsChanged)
    Q_PROPERTY(QStringList clarityOptions READ clarityOptions NOTIFY panelsChanged)
    Q_PROPERTY(QString outputSizeText READ outputSizeText NOTIFY panelsChanged)
    Q_PROPERTY(bool showWatermarkSwitch READ showWatermarkSwitch NOTIFY panelsChanged)
    Q_PROPERTY(int referenceLimit READ referenceLimit NOTIFY panelsChanged)
    Q_PROPERTY(QString referenceHint READ referenceHint NOTIFY panelsChanged)
    Q_PROPERTY(bool canAddReference READ canAddReference NOTIFY panelsChanged)

public:
    explicit CreateParameterPanels(CreatePageController& page);
    ~CreateParameterPanels() override;

    [[nodiscard]] QString activePanel() const { return m_activePanel; }
    /// Opens `panel` (closes the sheet for anything that names no panel).
    void setActivePanel(const QString& panel);
    [[nodiscard]] QString activePanelTitle() const;

    [[nodiscard]] QVariantList engineCards() const;
    [[nodiscard]] bool usesSizeList() const;
    [[nodiscard]] QVariantList sizeOptions() const;
    [[nodiscard]] QStringList ratioOptions() const;
    [[nodiscard]] QStringList clarityOptions() const;
    [[nodiscard]] QString outputSizeText() const;
    [[nodiscard]] bool showWatermarkSwitch() const;
    [[nodiscard]] int referenceLimit() const;
    [[nodiscard]] QString referenceHint() const;
    [[nodiscard]] bool canAddReference() const;

    Q_INVOKABLE void openPanel(const QString& panel) { setActivePanel(panel); }
    Q_INVOKABLE void closePanel() { setActivePanel({}); }
    Q_INVOKABLE void selectEngine(const QString& engineId);
    Q_INVOKABLE void selectRatio(const QString& ratio);
    Q_INVOKABLE void selectClarity(const QString& clarity);
    Q_INVOKABLE void selectSize(const QString& sizeId);
    Q_INVOKABLE void setCount(int n);
    Q_INVOKABLE void setWatermarkOff(bool on);
    Q_INVOKABLE void removeReference(int index);
    /// The engine panel came on screen.
    Q_INVOKABLE void loadPricing();

    /// The page's draft or application state changed.
    void wireDraft();
    void wireAppState();

Q_SIGNALS:
    void activePanelChanged();
    void panelsChanged();

private:
    CreatePageController& m_page;
    QList<QMetaObject::Connection> m_draftConnections;
    QList<QMetaObject::Connection> m_appStateConnections;
    QString m_activePanel;
};
