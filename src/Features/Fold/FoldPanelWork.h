#pragma once

#include "Shared/APIModels/Fold.h"
#include "Shared/CallOutcome.h"
#include "Shared/LatestReply.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class FoldOpenProject;
class FoldProjectList;

/// Saving one panel's texts and rendering one panel again, on the project
/// open now, one of each at a time. Part of the fold store. The demo
/// project's edits stay here and in the list; nothing is sent for it.
///
/// A reply that answers after its project stopped being the open one writes
/// nothing and shows nothing; its flag comes down only while it is its own.
class FoldPanelWork : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the fold store")

    Q_PROPERTY(QVariant savingPanel READ savingPanelValue NOTIFY savingPanelChanged)
    Q_PROPERTY(QVariant regeneratingPanel READ regeneratingPanelValue NOTIFY regeneratingPanelChanged)

public:
    /// Time-out of the regenerate call, in seconds.
    static constexpr double longTimeout = 280;

    static const QString savedRecomposedText;
    static const QString savedText;
    static const QString saveFailedToastText;
    static const QString saveFailedText;
    static const QString regeneratedText;
    static const QString regenerateBackgroundText;
    static const QString regenerateFailedToastText;
    static const QString regenerateFailedText;

    FoldPanelWork(FoldOpenProject* project, FoldProjectList* list, QObject* parent = nullptr);
    ~FoldPanelWork() override;

    [[nodiscard]] const std::optional<qint64>& savingPanel() const { return m_savingPanel; }
    [[nodiscard]] const std::optional<qint64>& regeneratingPanel() const { return m_regeneratingPanel; }
    [[nodiscard]] QVariant savingPanelValue() const;
    [[nodiscard]] QVariant regeneratingPanelValue() const;

    /// Saves one panel's texts. The reply: false when nothing was sent (no
    /// open project, or a panel save is running). A failure is toasted and
    /// is the outcome's error.
    QCoro::Task<CallOutcome<bool>> savePanel(FoldPanelPatch patch);
    /// Renders one panel again. The reply: false when nothing was sent (no
    /// open project, or a regenerate is running). A lost reply is no failure:
    /// the work goes on in the background and is followed by polling. Any
    /// other failure is the outcome's error, toasted unless a credit
    /// shortage (the caller's to show).
    QCoro::Task<CallOutcome<bool>> regeneratePanel(qint64 index);

    /// Session end: lowers both flags; replies still on their way change nothing.
    void stop();

Q_SIGNALS:
    void savingPanelChanged();
    void regeneratingPanelChanged();

private:
    /// The demo project's panel save: the texts change here, nothing is sent.
    void applyDemoPatch(const FoldPanelPatch& patch);
    void setSavingPanel(const std::optional<qint64>& index);
    void setRegeneratingPanel(const std::optional<qint64>& index);

    QPointer<FoldOpenProject> m_project;
    QPointer<FoldProjectList> m_list;
    std::optional<qint64> m_savingPanel;
    std::optional<qint64> m_regeneratingPanel;

    /// Of the saves and regenerates, only the newest of its kind lowers its
    /// flag (one that outlived `stop` leaves a newer one's up).
    LatestReply m_saves;
    LatestReply m_regenerates;
};
