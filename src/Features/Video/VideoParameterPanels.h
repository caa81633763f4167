#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class VideoPageController;

/// The video page's parameter panels, one at a time in a sheet: the mode
/// (with the first frame), the engine, and duration, ratio and resolution.
/// Every choice edits the page's draft at once.
class VideoParameterPanels : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the video page's controller")
    /// "mode", "model", "params" or "" (no panel).
    Q_PROPERTY(QString activePanel READ activePanel WRITE setActivePanel NOTIFY activePanelChanged)
    Q_PROPERTY(QString panelTitle READ panelTitle NOTIFY activePanelChanged)
    Q_PROPERTY(QVariantList engines READ engines NOTIFY panelsChanged)
    Q_PROPERTY(QVariantList durations READ durations NOTIFY panelsChanged)
    Q_PROPERTY(QVariantList resolutions READ resolutions NOTIFY panelsChanged)
    Q_PROPERTY(QString ratioLabel READ ratioLabel NOTIFY panelsChanged)
    Q_PROPERTY(bool ratiosEnabled READ ratiosEnabled NOTIFY panelsChanged)

public:
    explicit VideoParameterPanels(VideoPageController& page);
    ~VideoParameterPanels() override;

    [[nodiscard]] QString activePanel() const { return m_activePanel; }
    /// Opens `panel` (closes the sheet for anything that names no panel).
    void setActivePanel(const QString& panel);
    [[nodiscard]] QString panelTitle() const;
    [[nodiscard]] QVariantList engines() const;
    [[nodiscard]] QVariantList durations() const;
    [[nodiscard]] QVariantList resolutions() const;
    [[nodiscard]] QString ratioLabel() const;
    [[nodiscard]] bool ratiosEnabled() const;

    Q_INVOKABLE void chooseMode(const QString& mode);
    Q_INVOKABLE void chooseEngine(const QString& id);
    /// A duration chip: the duration, and a resolution the engine allows with it.
    Q_INVOKABLE void chooseDuration(qint64 seconds);
    Q_INVOKABLE void chooseRatio(const QString& ratio);
    Q_INVOKABLE void chooseResolution(const QString& id);

    /// The page's draft changed.
    void wireDraft();

Q_SIGNALS:
    void activePanelChanged();
    void panelsChanged();

private:
    VideoPageController& m_page;
    QList<QMetaObject::Connection> m_draftConnections;
    QString m_activePanel;
};
