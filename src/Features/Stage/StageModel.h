#pragma once

#include "Features/Stage/StageFrame.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

/// The frames of a list of image jobs, for the film strip, with the selected
/// frame for the stage. Replacing the jobs updates the rows in place: a
/// changed frame emits dataChanged for its row only, new frames are inserted
/// and vanished ones removed, so the strip keeps its scroll position.
class StageModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int count READ count NOTIFY countChanged)
    /// The id of the selected frame; one that names no frame selects nothing.
    Q_PROPERTY(QString selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)
    /// The selected frame, or the null frame when there is none.
    Q_PROPERTY(StageFrame selectedFrame READ selectedFrame NOTIFY selectedFrameChanged)

public:
    enum Role {
        FrameRole = Qt::UserRole + 1,
        FrameIdRole,
        StatusRole,
        StateRole,
        PictureUrlRole,
        PlaceholderPromptRole,
        IsDemoPlaceholderRole,
    };

    explicit StageModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_frames.size()); }
    [[nodiscard]] const QList<Generation>& jobs() const { return m_jobs; }
    [[nodiscard]] const QList<StageFrame>& frames() const { return m_frames; }
    /// Derives the frames of `jobs` (in list order) and applies them to the rows.
    void setJobs(const QList<Generation>& jobs);
    /// Replaces the job with the same id, or puts it first when there is none.
    void applyJob(const Generation& job);
    /// The jobs are our own fixtures: their local picture files may load.
    void setLocalFixtures(bool on) { m_localFixtures = on; }

    [[nodiscard]] QString selectedId() const { return m_selectedId; }
    void setSelectedId(const QString& id);
    [[nodiscard]] StageFrame selectedFrame() const;

    Q_INVOKABLE [[nodiscard]] int indexOfId(const QString& id) const;
    Q_INVOKABLE [[nodiscard]] StageFrame frameAt(int row) const;

Q_SIGNALS:
    void countChanged();
    void selectedIdChanged();
    void selectedFrameChanged();

private:
    void applyFrames(QList<StageFrame> frames);

    QList<Generation> m_jobs;
    QList<StageFrame> m_frames;
    QString m_selectedId;
    bool m_localFixtures = false;
};
