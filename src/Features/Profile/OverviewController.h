#pragma once

#include "Core/State/GenerationStore.h"
#include "Core/State/SectionRefresh.h"
#include "Core/State/VideoStore.h"
#include "Shared/APIModels/CheckIn.h"
#include "Shared/Cancellation.h"
#include "Shared/LatestReply.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;

/// The account overview without its pixels: the daily check-in (its state,
/// the action and its toasts), the six figures and the referral line. The
/// window's refresh command loads the check-in state again.
class OverviewController : public QObject, public SectionReloader
{
    Q_OBJECT
    Q_INTERFACES(SectionReloader)
    QML_ELEMENT

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(GenerationStore* genStore READ genStore WRITE setGenStore NOTIFY figuresChanged)
    Q_PROPERTY(VideoStore* videoStore READ videoStore WRITE setVideoStore NOTIFY figuresChanged)

    /// The check-in state is known.
    Q_PROPERTY(bool loaded READ loaded NOTIFY checkinChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(bool todayChecked READ todayChecked NOTIFY checkinChanged)
    /// The streak line, or the invitation while the state is unknown.
    Q_PROPERTY(QString summaryLine READ summaryLine NOTIFY checkinChanged)
    /// "再签 … 天里程碑 +… 积分", or empty.
    Q_PROPERTY(QString milestoneLine READ milestoneLine NOTIFY checkinChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY checkinChanged)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY buttonEnabledChanged)

    Q_PROPERTY(qint64 balance READ balance NOTIFY figuresChanged)
    Q_PROPERTY(qint64 frozen READ frozen NOTIFY figuresChanged)
    Q_PROPERTY(qint64 totalEarned READ totalEarned NOTIFY figuresChanged)
    Q_PROPERTY(qint64 totalSpent READ totalSpent NOTIFY figuresChanged)
    Q_PROPERTY(qint64 imageCount READ imageCount NOTIFY figuresChanged)
    Q_PROPERTY(qint64 videoCount READ videoCount NOTIFY figuresChanged)
    Q_PROPERTY(bool referralShown READ referralShown NOTIFY figuresChanged)
    Q_PROPERTY(QString referralLine READ referralLine NOTIFY figuresChanged)

public:
    static const QString checkInFailedText;
    static const QString checkInLoadFailedText;
    static constexpr double milestoneToastSeconds = 3.5;

    explicit OverviewController(QObject* parent = nullptr);
    ~OverviewController() override;

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] GenerationStore* genStore() const { return m_genStore; }
    void setGenStore(GenerationStore* store);
    [[nodiscard]] VideoStore* videoStore() const { return m_videoStore; }
    void setVideoStore(VideoStore* store);

    [[nodiscard]] const std::optional<CheckInStatus>& checkin() const { return m_checkin; }
    [[nodiscard]] bool loaded() const { return m_checkin.has_value(); }
    [[nodiscard]] bool checking() const { return m_checking; }
    [[nodiscard]] bool todayChecked() const { return m_checkin && m_checkin->todayChecked; }
    [[nodiscard]] QString summaryLine() const;
    [[nodiscard]] QString milestoneLine() const;
    [[nodiscard]] QString buttonText() const;
    [[nodiscard]] bool buttonEnabled() const { return !m_checking && !todayChecked(); }

    [[nodiscard]] qint64 balance() const;
    [[nodiscard]] qint64 frozen() const;
    [[nodiscard]] qint64 totalEarned() const;
    [[nodiscard]] qint64 totalSpent() const;
    [[nodiscard]] qint64 imageCount() const;
    [[nodiscard]] qint64 videoCount() const;
    [[nodiscard]] bool referralShown() const;
    [[nodiscard]] QString referralLine() const;

    /// The built-in check-in state of demo mode.
    [[nodiscard]] static std::optional<CheckInStatus> demoStatus(bool checked);

    /// The page's start: the demo state, or a session refresh and the
    /// check-in state. Belongs to the page.
    Q_INVOKABLE void start();
    /// "签到". Finishes (toast, reload, session refresh) even when the page goes.
    Q_INVOKABLE void checkIn();

    /// The refresh command: the check-in state again (the figures follow
    /// the session, which the command refreshes itself).
    QCoro::Task<RefreshOutcome> reloadSection() override;

Q_SIGNALS:
    void appStateChanged();
    void checkinChanged();
    void checkingChanged();
    void buttonEnabledChanged();
    void figuresChanged();

private:
    QCoro::Task<> runStart();
    /// Loads the check-in state; the failure's text, or nothing.
    QCoro::Task<std::optional<QString>> loadCheckIn();
    QCoro::Task<> doCheckIn();
    void setCheckin(const std::optional<CheckInStatus>& status);
    void setChecking(bool on);

    QPointer<AppState> m_appState;
    QPointer<GenerationStore> m_genStore;
    QPointer<VideoStore> m_videoStore;
    std::optional<CheckInStatus> m_checkin;
    bool m_checking = false;
    LatestReply m_loads;
    CancelSource m_life;
};
