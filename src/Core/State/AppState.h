#pragma once

#include "Core/State/AccountService.h"
#include "Core/State/AppAppearance.h"
#include "Core/State/AppSection.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/SmsCooldowns.h"
#include "Shared/APIModels/Account.h"
#include "Shared/APIModels/Credits.h"
#include "Shared/LatestReply.h"

#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

/// Keys of the preferences AppState keeps in `Preferences`.
namespace PreferenceKey {
inline const QString appearance = QStringLiteral("nr.appearance");
inline const QString enterToSend = QStringLiteral("nr.enterToSend");
inline const QString copilotMemory = QStringLiteral("nr.copilot.memory");
inline const QString notifyOnCompletion = QStringLiteral("nr.notify.completion");
inline const QString notifySocial = QStringLiteral("nr.notify.social");
} // namespace PreferenceKey

/// The application's session and app-wide choices: the signed-in (or demo)
/// user with credits and statistics, navigation, the industry context, the
/// referral figures, the guest-conversation notice and five preferences. One
/// instance lives for the whole process, on the main thread; every page reads
/// it. The account calls (`account`) and the SMS-code cooldowns
/// (`smsCooldowns`) are objects of their own that it carries.
class AppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppState is created by the application")

    /// The signed-in or demo user (NRUser); null when signed out.
    Q_PROPERTY(QVariant user READ userValue NOTIFY userChanged)
    /// CreditSummary, or null.
    Q_PROPERTY(QVariant credits READ creditsValue NOTIFY creditsChanged)
    /// MeStats, or null.
    Q_PROPERTY(QVariant stats READ statsValue NOTIFY statsChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY userChanged)
    Q_PROPERTY(bool demoMode READ demoMode NOTIFY demoModeChanged)
    Q_PROPERTY(bool bootstrapped READ bootstrapped NOTIFY bootstrappedChanged)
    Q_PROPERTY(AppSections::AppSection section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(CreateTabs::CreateTab createTab READ createTab WRITE setCreateTab NOTIFY createTabChanged)
    /// The industry chosen for image creation (the industry record), or null.
    Q_PROPERTY(QVariant industryContext READ industryContext WRITE setIndustryContext NOTIFY industryContextChanged)
    /// ReferralStats, or null.
    Q_PROPERTY(QVariant referral READ referralValue NOTIFY referralChanged)
    /// Local conversations the notice announces; 0 means no notice.
    Q_PROPERTY(
        int guestSessionNotice READ guestSessionNotice WRITE setGuestSessionNotice NOTIFY guestSessionNoticeChanged)
    Q_PROPERTY(QString guestSessionNoticeMessage READ guestSessionNoticeMessage NOTIFY guestSessionNoticeChanged)
    Q_PROPERTY(AppAppearances::AppAppearance appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(bool enterToSend READ enterToSend WRITE setEnterToSend NOTIFY enterToSendChanged)
    Q_PROPERTY(bool copilotMemory READ copilotMemory WRITE setCopilotMemory NOTIFY copilotMemoryChanged)
    Q_PROPERTY(
        bool notifyOnCompletion READ notifyOnCompletion WRITE setNotifyOnCompletion NOTIFY notifyOnCompletionChanged)
    Q_PROPERTY(bool notifySocial READ notifySocial WRITE setNotifySocial NOTIFY notifySocialChanged)
    /// A one-shot request for the image page's demonstration submission.
    Q_PROPERTY(bool autoSubmitDemo READ autoSubmitDemo WRITE setAutoSubmitDemo NOTIFY autoSubmitDemoChanged)
    /// The sign-in and profile calls.
    Q_PROPERTY(AccountService* account READ account CONSTANT)
    Q_PROPERTY(SmsCooldowns* smsCooldowns READ smsCooldowns CONSTANT)

public:
    static const QString sessionExpiredText;

    /// Reads the preferences and starts observing session expiry. Writes nothing.
    explicit AppState(QObject* parent = nullptr);
    ~AppState() override;

    [[nodiscard]] const std::optional<NRUser>& user() const { return m_user; }
    [[nodiscard]] const std::optional<CreditSummary>& credits() const { return m_credits; }
    [[nodiscard]] const std::optional<MeStats>& stats() const { return m_stats; }
    [[nodiscard]] const std::optional<ReferralStats>& referral() const { return m_referral; }
    [[nodiscard]] QVariant userValue() const;
    [[nodiscard]] QVariant creditsValue() const;
    [[nodiscard]] QVariant statsValue() const;
    [[nodiscard]] QVariant referralValue() const;
    [[nodiscard]] bool signedIn() const { return m_user.has_value(); }
    [[nodiscard]] bool demoMode() const { return m_demoMode; }
    [[nodiscard]] bool bootstrapped() const { return m_bootstrapped; }
    [[nodiscard]] AccountService* account() const { return m_account; }
    [[nodiscard]] SmsCooldowns* smsCooldowns() const { return m_smsCooldowns; }
    /// Current until the session ends or demo mode begins: work started in an
    /// older session applies nothing.
    [[nodiscard]] LatestReply::Ticket sessionTicket() const { return m_sessions.watch(); }
    /// The letter avatar's text for `user`: the first user-perceived character
    /// of the nickname, else of the username, in upper case; "N" with neither
    /// name, and nothing for an empty one.
    [[nodiscard]] static QString avatarInitial(const std::optional<NRUser>& user);
    /// The referral figures, as the account calls load them.
    void setReferral(const std::optional<ReferralStats>& referral);

    [[nodiscard]] AppSection section() const { return m_section; }
    void setSection(AppSection section);
    [[nodiscard]] CreateTab createTab() const { return m_createTab; }
    void setCreateTab(CreateTab tab);
    [[nodiscard]] QVariant industryContext() const
    {
        return m_industryContext.isValid() ? m_industryContext : QVariant::fromValue(nullptr);
    }
    void setIndustryContext(const QVariant& industry);
    [[nodiscard]] int guestSessionNotice() const { return m_guestSessionNotice; }
    void setGuestSessionNotice(int count);
    [[nodiscard]] QString guestSessionNoticeMessage() const;
    [[nodiscard]] bool autoSubmitDemo() const { return m_autoSubmitDemo; }
    void setAutoSubmitDemo(bool on);

    // Preferences: every assignment writes its key, equal value or not.
    [[nodiscard]] AppAppearance appearance() const { return m_appearance; }
    void setAppearance(AppAppearance appearance);
    [[nodiscard]] bool enterToSend() const { return m_enterToSend; }
    void setEnterToSend(bool on);
    [[nodiscard]] bool copilotMemory() const { return m_copilotMemory; }
    void setCopilotMemory(bool on);
    [[nodiscard]] bool notifyOnCompletion() const { return m_notifyOnCompletion; }
    void setNotifyOnCompletion(bool on);
    [[nodiscard]] bool notifySocial() const { return m_notifySocial; }
    void setNotifySocial(bool on);

    // Session -------------------------------------------------------------

    /// Start-up: one refreshMe (its failure ignored), then `bootstrapped`.
    QCoro::Task<> bootstrap();
    /// Fetches the session and stores it. In demo mode nothing is sent and the
    /// demo figures are answered. A reply that arrives after the session ended
    /// or after a newer reply was stored is returned but not stored.
    QCoro::Task<MeResponse> refreshMe();
    /// Signs out; never fails. In demo mode only demo mode ends.
    QCoro::Task<> logout();
    /// Installs the demo user, credits and referral figures, without a request.
    Q_INVOKABLE void enterDemoMode();
    /// Carries an industry record (slug, presetModel, presetSize) into image creation.
    template<typename Industry> void enterIndustry(const Industry& industry, CreateDraft& draft)
    {
        setIndustryContext(QVariant::fromValue(industry));
        draft.applyIndustry(industry.slug, industry.presetModel, industry.presetSize);
        setCreateTab(CreateTab::Image);
        setSection(AppSection::Create);
    }
    /// Closes the guest-conversation notice for good.
    Q_INVOKABLE void dismissGuestSessionNotice();

    /// Fire-and-forget forms for views; none of these can fail.
    Q_INVOKABLE void startBootstrap();
    Q_INVOKABLE void startLogout();

Q_SIGNALS:
    void userChanged();
    void creditsChanged();
    void statsChanged();
    void demoModeChanged();
    void bootstrappedChanged();
    void sectionChanged();
    void createTabChanged();
    void industryContextChanged();
    void referralChanged();
    void guestSessionNoticeChanged();
    void appearanceChanged();
    void enterToSendChanged();
    void copilotMemoryChanged();
    void notifyOnCompletionChanged();
    void notifySocialChanged();
    void autoSubmitDemoChanged();
    /// A message for the app-wide toast.
    void toastRequested(const QString& text, bool isError);

private:
    void handleSessionExpired();
    /// Drops user, credits, stats and referral, and every reply still on its way.
    void clearLocalSession();
    void setUser(const std::optional<NRUser>& user);
    void setCredits(const std::optional<CreditSummary>& credits);
    void setStats(const std::optional<MeStats>& stats);
    void setDemoMode(bool on);
    void showToast(const QString& text, bool isError);

    std::optional<NRUser> m_user;
    std::optional<CreditSummary> m_credits;
    std::optional<MeStats> m_stats;
    bool m_demoMode = false;
    bool m_bootstrapped = false;
    AppSection m_section = AppSection::Home;
    CreateTab m_createTab = CreateTab::Image;
    QVariant m_industryContext;
    std::optional<ReferralStats> m_referral;
    int m_guestSessionNotice = 0;
    AppAppearance m_appearance = AppAppearance::System;
    bool m_enterToSend = true;
    bool m_copilotMemory = true;
    bool m_notifyOnCompletion = true;
    bool m_notifySocial = true;
    bool m_autoSubmitDemo = false;
    SmsCooldowns* m_smsCooldowns;
    AccountService* m_account;

    // Late replies: the session's tickets end whenever the session ends or demo
    // mode begins; the sequence numbers keep an older reply from replacing a
    // newer one. They are no LatestReply: a reply overtaken by a later request
    // still counts while that request is in flight, since it is newer than
    // what shows; only one older than what already applied is dropped.
    LatestReply m_sessions;
    quint64 m_meIssued = 0;
    quint64 m_meApplied = 0;
};
