#pragma once

#include "Core/Models/ModelCatalog.h"
#include "Shared/APIModels/Pricing.h"
#include "Shared/Cancellation.h"
#include "Shared/LatestReply.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class QQmlEngine;
class QJSEngine;

/// The process-wide price list: the service's, or the built-in one in demo
/// mode and whenever the service's cannot be had. It is loaded once from the
/// service; a built-in list stands only until a load from the service succeeds.
class PricingStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// PricingResponse, or null before any list is installed.
    Q_PROPERTY(QVariant pricing READ pricingValue NOTIFY pricingChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    /// Engine id to its price label ("10 分"), for the engines the list prices.
    Q_PROPERTY(QVariantMap costLabels READ costLabels NOTIFY pricingChanged)

public:
    /// Where the installed list came from.
    enum class Source { None, Service, Demo, Fallback };

    /// The built-in price list as JSON text.
    static const QByteArray demoPricingJson;
    /// The built-in price list, decoded once (an empty list if it would not decode).
    [[nodiscard]] static const PricingResponse& demoPricing();

    // No default argument: QML must take the shared instance through create().
    explicit PricingStore(QObject* parent);

    static PricingStore& shared();
    static PricingStore* create(QQmlEngine*, QJSEngine*);

    [[nodiscard]] const std::optional<PricingResponse>& pricing() const { return m_pricing; }
    [[nodiscard]] QVariant pricingValue() const;
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] Source source() const { return m_source; }

    /// Installs the built-in list (`demo`), or loads the service's unless it is
    /// already in place and `force` is false, or a load is in flight. A failure
    /// installs the built-in list unless the service's is in place. Never throws.
    QCoro::Task<> fetch(bool demo, bool force);
    Q_INVOKABLE void startFetch(bool demo, bool force);

    /// The price label of an image engine: its row's `costLabel` and " 分".
    [[nodiscard]] std::optional<QString> costLabel(NRModel model) const;
    /// The same for an engine id; null when there is none.
    Q_INVOKABLE QVariant costLabel(const QString& modelId) const;
    [[nodiscard]] QVariantMap costLabels() const;

Q_SIGNALS:
    void pricingChanged();
    void loadedChanged();
    void loadingChanged();

private:
    void install(const PricingResponse& pricing, Source source);
    void setLoaded(bool on);
    void setLoading(bool on);

    std::optional<PricingResponse> m_pricing;
    bool m_loaded = false;
    bool m_loading = false;
    Source m_source = Source::None;
    LatestReply m_loads;
    CancelSource m_loadCancel;
};
