#pragma once

#include "Shared/APIModels/Fold.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class FoldStore;

/// The tiles of a project's panels, in panel order. A new project value
/// changes only the rows that differ and adds or removes rows at the end,
/// so a poll that finishes one panel redraws one tile.
class FoldPanelListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the project page's controller")

public:
    enum Role {
        PanelIndexRole = Qt::UserRole + 1,
        LabelRole,
        ImageStatusRole,
        StatusWordRole,
        ToneRole,
        FaceRole,
        ThumbUrlRole,
        InteractiveRole,
        AccessibleNameRole,
    };
    /// The colour of the status word.
    enum Tone { Plain, Done, Danger };
    Q_ENUM(Tone)
    /// What the picture area shows.
    enum Face { Thumbnail, Checkmark, Sparkles, Warning, Clock };
    Q_ENUM(Face)

    /// One tile's values.
    struct Tile {
        qint64 index = 0;
        QString label;
        QString imageStatus;
        QString statusWord;
        Tone tone = Plain;
        Face face = Clock;
        QUrl thumbUrl;
        bool interactive = false;
        bool operator==(const Tile&) const = default;
    };

    explicit FoldPanelListModel(QObject* parent = nullptr);

    [[nodiscard]] static Tile tileOf(const FoldPanel& panel);
    /// Rows follow `panels` (already in panel order).
    void setPanels(const QList<FoldPanel>& panels);
    [[nodiscard]] const QList<Tile>& tiles() const { return m_tiles; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    QList<Tile> m_tiles;
};

/// The fold project page: which of its three states shows, the status card's
/// texts and bar, the draft and failed cards with their one resume, the
/// panel tiles, the done entry, the one automatic opening of the result, the
/// editor target and the credit-shortage alert. The page opens its project
/// while it is `active` (on screen and on top) and closes it when it stops
/// being so; it shows whatever project the store holds open.
class FoldProgressController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FoldStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString projectID READ projectID WRITE setProjectID NOTIFY projectIDChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(State state READ state NOTIFY detailChanged)
    Q_PROPERTY(QString title READ title NOTIFY detailChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY detailChanged)
    Q_PROPERTY(QString modeLine READ modeLine NOTIFY detailChanged)
    /// Spinner in the header and the hint line: composing, or a panel rendering.
    Q_PROPERTY(bool busy READ busy NOTIFY detailChanged)
    Q_PROPERTY(double progress READ progress NOTIFY detailChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY detailChanged)
    Q_PROPERTY(bool showDraftCard READ showDraftCard NOTIFY detailChanged)
    Q_PROPERTY(bool showFailedCard READ showFailedCard NOTIFY detailChanged)
    /// The failed project's message; empty: none shown.
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY detailChanged)
    Q_PROPERTY(bool showDoneEntry READ showDoneEntry NOTIFY detailChanged)
    Q_PROPERTY(bool resuming READ resuming NOTIFY resumingChanged)
    Q_PROPERTY(QString draftResumeTitle READ draftResumeTitle NOTIFY resumingChanged)
    Q_PROPERTY(QString failedResumeTitle READ failedResumeTitle NOTIFY resumingChanged)
    Q_PROPERTY(FoldPanelListModel* panels READ panels CONSTANT)
    /// The panel whose editor is open; -1: none.
    Q_PROPERTY(qint64 editTarget READ editTarget NOTIFY editTargetChanged)
    Q_PROPERTY(QString insufficientCreditsText READ insufficientCreditsText NOTIFY insufficientCreditsTextChanged)
    /// The project the result page shows (a FoldProject), or null while none is pushed.
    Q_PROPERTY(QVariant resultProject READ resultProjectValue NOTIFY resultProjectChanged)
    Q_PROPERTY(bool autoOpenedResult READ autoOpenedResult NOTIFY resultProjectChanged)

public:
    enum class State { Loading, Shown, Failed };
    Q_ENUM(State)

    static const QString defaultTitle;
    static const QString hintText;

    explicit FoldProgressController(QObject* parent = nullptr);
    ~FoldProgressController() override;

    [[nodiscard]] FoldStore* store() const { return m_store; }
    void setStore(FoldStore* store);
    [[nodiscard]] QString projectID() const { return m_projectID; }
    void setProjectID(const QString& id);
    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);

    [[nodiscard]] State state() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString statusLabel() const;
    [[nodiscard]] QString modeLine() const;
    [[nodiscard]] bool busy() const;
    [[nodiscard]] double progress() const;
    [[nodiscard]] QString progressText() const;
    [[nodiscard]] bool showDraftCard() const;
    [[nodiscard]] bool showFailedCard() const;
    [[nodiscard]] QString failureMessage() const;
    [[nodiscard]] bool showDoneEntry() const;
    [[nodiscard]] bool resuming() const;
    [[nodiscard]] QString draftResumeTitle() const;
    [[nodiscard]] QString failedResumeTitle() const;
    [[nodiscard]] FoldPanelListModel* panels() { return &m_panels; }
    [[nodiscard]] qint64 editTarget() const { return m_editTarget.value_or(-1); }
    [[nodiscard]] QString insufficientCreditsText() const { return m_insufficientCreditsText; }
    [[nodiscard]] const std::optional<FoldProject>& resultProject() const { return m_resultProject; }
    [[nodiscard]] QVariant resultProjectValue() const;
    [[nodiscard]] bool autoOpenedResult() const { return m_autoOpenedResult; }

    /// "重新加载" of the failure state.
    Q_INVOKABLE void reload();
    /// Either resume button (draft or failed card).
    Q_INVOKABLE void resume();
    QCoro::Task<> resumeTask();
    /// "查看成品（长图 / PDF）": the result page for the project as shown.
    Q_INVOKABLE void openResult();
    /// The result page was left.
    Q_INVOKABLE void resultClosed();
    /// A tile: only a finished or failed panel opens its editor.
    Q_INVOKABLE void editPanel(qint64 index);
    Q_INVOKABLE void closeEditor();
    /// "去充值" of the draft card or the alert.
    Q_INVOKABLE void openRecharge();
    /// Any way the shortage alert closed.
    Q_INVOKABLE void dismissShortageAlert();

Q_SIGNALS:
    void storeChanged();
    void projectIDChanged();
    void activeChanged();
    void detailChanged();
    void resumingChanged();
    void editTargetChanged();
    void insufficientCreditsTextChanged();
    void resultProjectChanged();
    /// The result page should be pushed for `resultProject`.
    void resultRequested();

private:
    [[nodiscard]] const std::optional<FoldProject>& detail() const;
    void onDetailChanged();
    void openIfReady();
    void setResultProject(const std::optional<FoldProject>& project);
    void setInsufficientCreditsText(const QString& text);

    QPointer<FoldStore> m_store;
    QList<QMetaObject::Connection> m_connections;
    QString m_projectID;
    bool m_active = false;
    /// The project is open on behalf of this page.
    bool m_opened = false;
    FoldPanelListModel m_panels;
    std::optional<qint64> m_editTarget;
    QString m_insufficientCreditsText;
    std::optional<FoldProject> m_resultProject;
    bool m_autoOpenedResult = false;
    /// The last status seen (outer: seen at all; inner: absent while no project).
    std::optional<std::optional<QString>> m_lastStatus;
};
