#pragma once

#include "Shared/Json.h"
#include "Shared/LatestReply.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

/// One engine's health as the service reports it.
struct NREngineStatus {
    QString engine;
    bool ok = false;
    std::optional<qint64> latencyMs;
    /// An internet date-time; shown only when it reads with a zone.
    std::optional<QString> checkedAt;
    /// A fraction (at most 1) or already a percentage.
    std::optional<double> successRate24h;

    static auto jsonFields()
    {
        using E = NREngineStatus;
        return std::tuple { Json::required("engine", &E::engine), Json::required("ok", &E::ok),
            Json::optional("latencyMs", &E::latencyMs), Json::optional("checkedAt", &E::checkedAt),
            Json::optional("successRate24h", &E::successRate24h) };
    }
    bool operator==(const NREngineStatus&) const = default;

    /// "98.7%": a fraction times 100, a percentage as it is, one decimal.
    [[nodiscard]] static QString rateText(double rate);
};

struct NRServiceStatus {
    QList<NREngineStatus> engines;
    static auto jsonFields() { return std::tuple { Json::required("engines", &NRServiceStatus::engines) }; }
    bool operator==(const NRServiceStatus&) const = default;
};

/// The service status page's state: the engines' health, fetched from
/// "<base>/api/status" with a plain request (none of the client's envelope
/// rules, no sign-out on 401). Nothing is kept between visits.
class ServiceStatusStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum class Phase { Idle, Loading, Loaded, Failed };
    Q_ENUM(Phase)

private:
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    /// The text of the `Failed` phase.
    Q_PROPERTY(QString message READ message NOTIFY phaseChanged)
    Q_PROPERTY(bool allFine READ allFine NOTIFY phaseChanged)
    Q_PROPERTY(QString summaryTitle READ summaryTitle NOTIFY phaseChanged)
    /// "拉取于 " and how long ago the reply came, as of the last `refresh`
    /// or `retell`.
    Q_PROPERTY(QString fetchedText READ fetchedText NOTIFY phaseChanged)
    /// One map per engine, in the reply's order: engine, ok, stateText,
    /// latencyText, rateText, checkedText (empty parts are left out).
    Q_PROPERTY(QVariantList engineRows READ engineRows NOTIFY phaseChanged)

public:
    static const QString fetchFailedText;

    explicit ServiceStatusStore(QObject* parent = nullptr);

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] const NRServiceStatus& status() const { return m_status; }
    [[nodiscard]] QDateTime fetchedAt() const { return m_fetchedAt; }
    [[nodiscard]] bool allFine() const;
    [[nodiscard]] QString summaryTitle() const;
    [[nodiscard]] QString fetchedText() const;
    [[nodiscard]] QVariantList engineRows() const;

    /// Fetches again; outcomes land in `phase`. Of overlapping refreshes only
    /// the newest one's outcome is applied.
    QCoro::Task<> refresh();
    Q_INVOKABLE void startRefresh() { refresh(); }
    /// Recomputes the relative times (they do not tick by themselves).
    Q_INVOKABLE void retell() { Q_EMIT phaseChanged(); }

    /// Reads a reply body of any HTTP status: an envelope with `ok` true and
    /// `data`, a bare status, or a failure {ok: false, error}; throws APIError.
    [[nodiscard]] static NRServiceStatus readReply(qint64 httpStatus, const QByteArray& body);

Q_SIGNALS:
    void phaseChanged();

private:
    static QCoro::Task<NRServiceStatus> fetch();
    void setPhase(Phase phase, const QString& message = {});

    Phase m_phase = Phase::Idle;
    QString m_message;
    NRServiceStatus m_status;
    QDateTime m_fetchedAt;
    LatestReply m_refreshes;
};
