#pragma once

#include "Core/State/SectionRefresh.h"
#include "Shared/APIModels/Pricing.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AppState;
class PricingStore;

/// The price list without its pixels: the texts of the plans and rates of
/// the shared price list, the balance, and its fetches (the plain one when
/// the page is shown, the forced one of the refresh command).
class RechargeController : public QObject, public SectionReloader
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(SectionReloader)

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(qint64 balance READ balance NOTIFY balanceChanged)
    /// [{ id, name, tagline, total, bonusBadge, perks, price }]; empty before prices.
    Q_PROPERTY(QVariantList plans READ plans NOTIFY pricingChanged)
    /// [{ key, label, hint, value, divider }]
    Q_PROPERTY(QVariantList imageRows READ imageRows NOTIFY pricingChanged)
    Q_PROPERTY(QString image2imageText READ image2imageText NOTIFY pricingChanged)
    Q_PROPERTY(QVariantList videoRows READ videoRows NOTIFY pricingChanged)
    /// [{ label, value }]; empty without drama rates.
    Q_PROPERTY(QVariantList dramaRows READ dramaRows NOTIFY pricingChanged)
    Q_PROPERTY(QString footerText READ footerText CONSTANT)

public:
    explicit RechargeController(QObject* parent = nullptr);
    /// Reads `store` instead of the shared one (tests).
    explicit RechargeController(PricingStore* store, QObject* parent = nullptr);

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] qint64 balance() const;
    [[nodiscard]] QVariantList plans() const;
    [[nodiscard]] QVariantList imageRows() const;
    [[nodiscard]] QString image2imageText() const;
    [[nodiscard]] QVariantList videoRows() const;
    [[nodiscard]] QVariantList dramaRows() const;
    [[nodiscard]] static QString footerText();

    [[nodiscard]] static QVariantMap planOf(const NRCreditPlan& plan);

    /// The page came on screen: the prices unless they are already in place.
    Q_INVOKABLE void show();
    /// Asks the service again (the built-in list again in demo mode).
    Q_INVOKABLE void refresh();
    QCoro::Task<RefreshOutcome> reloadSection() override;

Q_SIGNALS:
    void appStateChanged();
    void balanceChanged();
    void pricingChanged();

private:
    [[nodiscard]] bool demo() const;
    [[nodiscard]] const std::optional<PricingResponse>& pricing() const;

    QPointer<AppState> m_appState;
    QPointer<PricingStore> m_store;
};
