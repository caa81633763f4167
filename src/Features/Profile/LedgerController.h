#pragma once

#include "Core/State/SectionRefresh.h"
#include "Shared/APIModels/Credits.h"
#include "Shared/Cancellation.h"
#include "Shared/LatestReply.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;

/// The credits ledger without its pixels: one page of entries at a time from
/// the service (or the built-in entries in demo mode), the page bar and the
/// summary figures. The window's refresh command loads the page shown again.
class LedgerController : public QObject, public SectionReloader
{
    Q_OBJECT
    Q_INTERFACES(SectionReloader)
    QML_ELEMENT

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    /// Entries per page; at least 1.
    Q_PROPERTY(int pageSize READ pageSize WRITE setPageSize NOTIFY pageChanged)
    Q_PROPERTY(qint64 page READ page NOTIFY pageChanged)
    Q_PROPERTY(qint64 pageCount READ pageCount NOTIFY pageChanged)
    /// The numbers of the page bar: at most seven around the current page.
    Q_PROPERTY(QVariantList pageNumbers READ pageNumbersValue NOTIFY pageChanged)
    /// The rows shown: [{ id, typeText, badge, detail, amountText, negative }].
    Q_PROPERTY(QVariantList rows READ rows NOTIFY pageChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY pageChanged)
    /// The last failed load's text; empty otherwise.
    Q_PROPERTY(QString error READ error NOTIFY pageChanged)
    /// "共 <n> 条"; empty until the list has loaded once (a failed list has no count).
    Q_PROPERTY(QString countText READ countText NOTIFY pageChanged)
    Q_PROPERTY(qint64 balance READ balance NOTIFY creditsChanged)
    /// The frozen amount when there is one to show, else 0.
    Q_PROPERTY(qint64 frozen READ frozen NOTIFY creditsChanged)

public:
    static constexpr int demoEntryCount = 46;
    static const QString loadFailedText;

    explicit LedgerController(QObject* parent = nullptr);
    ~LedgerController() override;

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] int pageSize() const { return m_pageSize; }
    void setPageSize(int size);
    [[nodiscard]] qint64 page() const { return m_page; }
    [[nodiscard]] qint64 recordCount() const;
    [[nodiscard]] qint64 pageCount() const;
    [[nodiscard]] QList<qint64> pageNumbers() const;
    [[nodiscard]] QVariantList pageNumbersValue() const;
    /// The entries of the current page.
    [[nodiscard]] QList<LedgerEntry> pageEntries() const;
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString countText() const;
    [[nodiscard]] qint64 balance() const;
    [[nodiscard]] qint64 frozen() const;

    /// "+5", "0", "-15".
    [[nodiscard]] static QString amountText(qint64 amount);
    /// The seven-number window of the page bar.
    [[nodiscard]] static QList<qint64> pageNumbers(qint64 page, qint64 pageCount);
    /// The 46 built-in entries, newest first.
    [[nodiscard]] static QList<LedgerEntry> demoEntries();
    /// The row the page draws for an entry.
    [[nodiscard]] static QVariantMap rowOf(const LedgerEntry& entry);

    /// Loads the current page (each time the page comes on screen).
    Q_INVOKABLE void load();
    /// Moves to page `n` within bounds; outside demo mode it loads that page.
    Q_INVOKABLE void goToPage(qint64 n);

    /// The refresh command: the page shown, loaded again.
    QCoro::Task<RefreshOutcome> reloadSection() override;

Q_SIGNALS:
    void appStateChanged();
    void pageChanged();
    void creditsChanged();

private:
    [[nodiscard]] bool demo() const;
    QCoro::Task<> fetch(qint64 page);
    void setLoading(bool on);

    QPointer<AppState> m_appState;
    int m_pageSize = 20;
    qint64 m_page = 1;
    qint64 m_total = 0;
    /// A load has succeeded since the page opened: `m_total` is the service's.
    bool m_loaded = false;
    QList<LedgerEntry> m_entries;
    bool m_loading = false;
    QString m_error;
    // Declared before the tickets, so destroyed after them: the page's end
    // outdates its loads before it cancels them, and a cancelled load
    // touches nothing.
    CancelSource m_life;
    LatestReply m_loads;
};
