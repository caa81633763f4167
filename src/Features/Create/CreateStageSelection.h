#pragma once

#include "Shared/APIModels/Jobs.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class CreatePageController;

/// Which frame of the image page's stage is on show: the user's choice, a
/// job that has just succeeded taking the stage over, the reset when the page
/// is left, and the detail sheet a tap on a finished job opens. The frames
/// themselves are the page's `stage` model.
class CreateStageSelection : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the image page's controller")
    /// The chosen frame; empty means "the first frame".
    Q_PROPERTY(QString selectedFrameId READ selectedFrameId NOTIFY selectionChanged)
    /// The frame on show: the chosen one if it exists, else the first; empty without frames.
    Q_PROPERTY(QString currentFrameId READ currentFrameId NOTIFY selectionChanged)
    Q_PROPERTY(QStringList sessionGenIds READ sessionGenIds NOTIFY sessionGenIdsChanged)
    /// The job whose detail sheet is open (Generation), or null.
    Q_PROPERTY(QVariant detailGen READ detailGenValue NOTIFY detailGenChanged)

public:
    explicit CreateStageSelection(CreatePageController& page);
    ~CreateStageSelection() override;

    [[nodiscard]] QString selectedFrameId() const { return m_selectedFrameId; }
    [[nodiscard]] QString currentFrameId() const;
    [[nodiscard]] QStringList sessionGenIds() const { return m_sessionGenIds; }
    [[nodiscard]] const std::optional<Generation>& detailGen() const { return m_detailGen; }
    [[nodiscard]] QVariant detailGenValue() const;

    /// The film strip asks to select a frame.
    Q_INVOKABLE void selectFrame(const QString& frameId);
    /// A strip tile was tapped (after its selection): opens a finished job.
    Q_INVOKABLE void frameTapped(const QString& frameId);
    Q_INVOKABLE void closeDetail();
    /// Forgets the jobs of this visit and shows the first frame again.
    void resetSessionStage();
    /// The start of the page: the first frame is chosen when nothing is.
    void selectFirstFrameIfNone();
    /// A job submitted from the page goes on show.
    void showSubmitted(const Generation& job);

    /// The page's job store or application state changed.
    void wireGenStore();
    void wireAppState();

Q_SIGNALS:
    void selectionChanged();
    void sessionGenIdsChanged();
    void detailGenChanged();

private:
    void generationsChanged();
    void handleGenerationsChange(const QStringList& oldSignatures);
    [[nodiscard]] QStringList signatures() const;
    [[nodiscard]] QList<Generation> jobs() const;
    void setSelectedFrameId(const QString& id);
    void syncStageSelection();
    void setDetailGen(const std::optional<Generation>& gen);

    CreatePageController& m_page;
    QList<QMetaObject::Connection> m_genStoreConnections;
    QList<QMetaObject::Connection> m_appStateConnections;
    QString m_selectedFrameId;
    QStringList m_sessionGenIds;
    QStringList m_lastSignatures;
    std::optional<Generation> m_detailGen;
};
