#pragma once

#include "Shared/APIModels/Gallery.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AppState;
class CreateDraft;

/// The logic of a gallery work's full-window detail: its texts and picture
/// locations, saving the picture, "复刻这句咒语", and dragging it away.
class GalleryDetailController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    /// The work shown (a GalleryWork).
    Q_PROPERTY(QVariant work READ workValue WRITE setWorkValue NOTIFY workChanged)
    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY environmentChanged)
    Q_PROPERTY(CreateDraft* draft READ draft WRITE setDraft NOTIFY environmentChanged)

    Q_PROPERTY(QString numberText READ numberText NOTIFY workChanged)
    Q_PROPERTY(QString authorText READ authorText NOTIFY workChanged)
    Q_PROPERTY(QString engineLabel READ engineLabel NOTIFY workChanged)
    /// The picture of the detail; empty when the placeholder shows.
    Q_PROPERTY(QUrl detailImageUrl READ detailImageUrl NOTIFY workChanged)
    /// The address shared and downloaded; empty when there is none (no share, no download).
    Q_PROPERTY(QUrl mediaUrl READ mediaUrl NOTIFY workChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    /// Vertical offset of the picture while it is dragged.
    Q_PROPERTY(double dragOffset READ dragOffset NOTIFY dragOffsetChanged)
    /// Factor of the backdrop's darkness for the current drag: 1 down to 0.25.
    Q_PROPERTY(double backdropFactor READ backdropFactor NOTIFY dragOffsetChanged)

public:
    static constexpr double dragMinimum = 12;
    static constexpr double verticalDominance = 1.2;
    static constexpr double dismissDistance = 130;
    static constexpr double dismissPredicted = 300;
    /// How far a drag's velocity carries it (seconds of travel) in the prediction.
    static constexpr double predictionSeconds = 0.25;

    explicit GalleryDetailController(QObject* parent = nullptr);

    [[nodiscard]] const GalleryWork& work() const { return m_work; }
    void setWork(const GalleryWork& work);
    [[nodiscard]] QVariant workValue() const { return QVariant::fromValue(m_work); }
    void setWorkValue(const QVariant& value);
    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] CreateDraft* draft() const { return m_draft; }
    void setDraft(CreateDraft* draft);

    [[nodiscard]] QString numberText() const;
    [[nodiscard]] QString authorText() const;
    [[nodiscard]] QString engineLabel() const;
    [[nodiscard]] QUrl detailImageUrl() const;
    [[nodiscard]] QUrl mediaUrl() const;
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] double dragOffset() const { return m_dragOffset; }
    [[nodiscard]] double backdropFactor() const;

    /// A drag moved by (dx, dy) from where it began.
    Q_INVOKABLE void dragChanged(double dx, double dy);
    /// The drag ended at (dx, dy) with vertical velocity `vy` (points per
    /// second). True: the detail closes; false: the picture springs back.
    Q_INVOKABLE bool dragEnded(double dx, double dy, double vy);
    /// Puts the picture back (the spring's end, or the closing).
    Q_INVOKABLE void resetDrag();
    /// Saves the picture to a file the user picks (`SaveToFile::savePicture`).
    Q_INVOKABLE void download();
    /// "复刻这句咒语": the work's prompt, engine and size into the draft, then
    /// the image tab of Create; `closeRequested` follows at once.
    Q_INVOKABLE void replicate();

    QCoro::Task<> runDownload(QUrl url);

Q_SIGNALS:
    void workChanged();
    void environmentChanged();
    void savingChanged();
    void dragOffsetChanged();
    /// The overlay goes at once, without its own fade.
    void closeRequested();

private:
    void setSaving(bool on);
    void setDragOffset(double offset);

    GalleryWork m_work;
    QPointer<AppState> m_appState;
    QPointer<CreateDraft> m_draft;
    bool m_saving = false;
    double m_dragOffset = 0;
};
