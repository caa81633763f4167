/*
 * Holds the submit feedback a page binds to, an inline error line and an optional credits alert,
 * and hands toasts, charge notices and the recharge sheet to shared centers. Both setters store
 * and signal only on a real change, and the other members change the state through them. A derived
 * submit flow reports a refusal when no job was taken and announces the charge once one was.
 */
#include "Features/Create/CreateSubmitFeedback.h"

#include "Core/Design/ChargeNoticeCenter.h"
#include "Core/Design/RechargeCenter.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Features/Create/CreateConsole.h"
#include "Shared/APIError.h"

CreateSubmitFeedback::CreateSubmitFeedback(QObject* parent)
    : QObject(parent)
{
}

CreateSubmitFeedback::~CreateSubmitFeedback() = default;

void CreateSubmitFeedback::setErrorText(const QString& text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}

void CreateSubmitFeedback::setInsufficientCreditsText(const std::optional<QString>& text)
{
    // An optional with an empty string differs from nullopt, so an alert with a blank message
    // still counts as open.
    if (m_insufficientCreditsText == text)
        return;
    m_insufficientCreditsText = text;
    Q_EMIT insufficientCreditsTextChanged();
}

void CreateSubmitFeedback::refuseLocally(const QString& text)
{
    setErrorText(text);
    ToastCenter::shared().show(text, true);
}

void CreateSubmitFeedback::reportRefusal(const std::optional<APIError>& error, const QString& fallbackText)
{
    CreateConsole::reportSubmitRefusal(
        error, fallbackText, [this](const QString& text) { setInsufficientCreditsText(text); },
        [this](const QString& text) { setErrorText(text); });
}

QCoro::Task<> CreateSubmitFeedback::announceCharge(
    QStringList subline, qint64 credits, bool demo, QPointer<AppState> appState)
{
    if (demo)
        subline << QStringLiteral("登录后按价扣积分");
    ChargeNoticeCenter::Notice notice;
    // In demo mode a subline of "A" and "B" becomes "A · B · 登录后按价扣积分".
    notice.subline = subline.join(QStringLiteral(" · "));
    notice.demo = demo;
    if (demo) {
        notice.title = QStringLiteral("演示模式");
        notice.headline = QStringLiteral("不扣积分");
    } else {
        notice.title = QStringLiteral("已加入成像槽");
        notice.headline = QStringLiteral("本次消耗 %1 积分").arg(credits);
    }
    ChargeNoticeCenter::shared().show(notice, 2.2);

    // The notice is already up, so a slow or failed balance read does not delay it.
    if (!demo && appState) {
        try {
            co_await appState->refreshMe();
        } catch (...) {
            // The balance stays as it was; the job is submitted either way.
        }
    }
}

void CreateSubmitFeedback::goRecharge()
{
    setInsufficientCreditsText(std::nullopt);
    RechargeCenter::shared().open();
}

void CreateSubmitFeedback::dismissInsufficientCredits()
{
    setInsufficientCreditsText(std::nullopt);
}

#include "moc_CreateSubmitFeedback.cpp"
