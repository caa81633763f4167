#pragma once

#include "Shared/APIModels/Industry.h"
#include "Shared/Cancellation.h"
#include "Shared/LatestReply.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AppState;

/// The industry presets the service offers, in the service's order, or the
/// built-in demo presets in demo mode. A list from the service is loaded once
/// and kept; a demo list is replaced by the next load outside demo mode. A
/// failed load is silent: the list empties unless it came from the service.
class IndustryStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The industry store is created by the application")
    /// NRIndustry records.
    Q_PROPERTY(QVariantList industries READ industriesValue NOTIFY industriesChanged)
    /// True once any list has been installed.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    /// Where the installed list came from.
    enum class Source { None, Service, Demo };

    explicit IndustryStore(AppState* appState, QObject* parent = nullptr);

    [[nodiscard]] const QList<NRIndustry>& industries() const { return m_industries; }
    [[nodiscard]] QVariantList industriesValue() const;
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] Source source() const { return m_source; }

    /// Installs the demo presets (`demo`), or loads the list unless one from
    /// the service is already in place and `force` is false. Never throws.
    /// Of overlapping loads only the newest is applied; a cancelled load
    /// changes nothing.
    QCoro::Task<> fetch(bool demo, bool force);

    /// `fetch` with the application's demo flag, not forced; the outcome
    /// arrives as `refreshFinished`.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void industriesChanged();
    void loadedChanged();
    /// The outcome of `refresh` (a load overtaken by a newer one reports nothing).
    void refreshFinished(bool ok, QString errorMessage);

private:
    struct Outcome {
        enum Kind { Installed, Failed, Dropped } kind = Dropped;
        QString message;
        static Outcome make(Kind kind, QString message = {})
        {
            Outcome o;
            o.kind = kind;
            o.message = std::move(message);
            return o;
        }
    };
    QCoro::Task<Outcome> load(bool demo, bool force);
    QCoro::Task<> runRefresh(bool demo);
    void install(const QList<NRIndustry>& industries, Source source);
    void setLoaded(bool on);

    QPointer<AppState> m_appState;
    QList<NRIndustry> m_industries;
    bool m_loaded = false;
    Source m_source = Source::None;
    LatestReply m_loads;
    CancelSource m_loadCancel;
};
