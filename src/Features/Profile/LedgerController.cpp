/*
 * Feeds the credits ledger page from one of two sources. In demo mode the whole built-in list sits
 * in memory and is sliced per page; otherwise only the current page is held, and the service's
 * total drives the page bar. Moving to a page changes the page number at once and the rows when
 * the reply arrives. Each request takes a ticket, and a reply whose ticket is no longer the newest
 * is dropped before it can touch the entries, the total or the error.
 */
#include "Features/Profile/LedgerController.h"

#include "Core/State/AppState.h"
#include "Shared/APIClient.h"
#include "Shared/APIError.h"
#include "Shared/APIModels/ModelSupport.h"
#include "Shared/CallOutcome.h"
#include "Shared/Json.h"
#include "Shared/NRFormat.h"
#include "Shared/Pager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <array>

const QString LedgerController::loadFailedText = QStringLiteral("加载失败");

namespace {

struct DemoRow {
    qint64 amount;
    const char* type;
    const char16_t* remark;
};

constexpr std::array<DemoRow, 9> demoRows { {
    { 100, "REGISTER_BONUS", u"注册赠送" },
    { -15, "GENERATION_SETTLE", u"Sorvex·Veyl Pro 精绘" },
    { 50, "REFERRAL_BONUS", u"邀请奖励" },
    { -100, "GENERATION_SETTLE", u"Sorvex·Opalen Max 海报" },
    { 400, "RECHARGE", u"充值到账" },
    { -10, "GENERATION_SETTLE", u"Sorvex·Skarn Lite 速涂" },
    { 10, "CHECKIN", u"每日签到" },
    { 15, "GENERATION_RELEASE", u"失败退回" },
    { -15, "GENERATION_FREEZE", u"生成冻结" },
} };

QString shortUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(6);
}

LedgerEntry demoEntry(qint64 amount, const QString& type, const QString& remark)
{
    // Built as JSON and decoded like a service reply, so demo entries take the same route into
    // LedgerEntry as real ones. If decoding throws, the entry is filled by hand from the same
    // amount, type and remark.
    const QJsonObject object { { "id", QStringLiteral("demo-") + shortUuid() }, { "amount", amount }, { "type", type },
        { "balanceAfter", QJsonValue::Null }, { "frozenAfter", QJsonValue::Null }, { "remark", remark },
        { "createdAt", QJsonValue::Null } };
    try {
        return Json::decode<LedgerEntry>(QJsonValue(object));
    } catch (...) {
        LedgerEntry entry;
        entry.id = QStringLiteral("demo-fallback-") + shortUuid();
        entry.amount = amount;
        entry.type = type;
        entry.remark = remark;
        return entry;
    }
}

} // namespace

LedgerController::LedgerController(QObject* parent)
    : QObject(parent)
{
}

LedgerController::~LedgerController() = default;

void LedgerController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    // Cuts all signals from the old state to this object, or its credit changes would still be
    // announced here.
    if (m_appState)
        disconnect(m_appState, nullptr, this, nullptr);
    m_appState = appState;
    if (appState)
        connect(appState, &AppState::creditsChanged, this, &LedgerController::creditsChanged);
    Q_EMIT appStateChanged();
    // Balance and frozen amount are read from the state, so swapping it changes them even when the
    // new state sends no signal.
    Q_EMIT creditsChanged();
}

void LedgerController::setPageSize(int size)
{
    // pageCount() divides by this value, so it must not drop below 1.
    size = std::max(1, size);
    if (size == m_pageSize)
        return;
    m_pageSize = size;
    Q_EMIT pageChanged();
}

bool LedgerController::demo() const
{
    return m_appState && m_appState->demoMode();
}

qint64 LedgerController::recordCount() const
{
    // In demo mode m_entries is the whole list; otherwise it is a single page and the size would
    // be wrong as a total.
    return demo() ? m_entries.size() : m_total;
}

// An empty list still has one page. With 20 per page, 46 records give 45 / 20 + 1 = 3 pages, and
// 40 give 39 / 20 + 1 = 2.
qint64 LedgerController::pageCount() const
{
    const qint64 count = recordCount();
    // Rounded up without overflowing at the top of the range.
    return count <= 0 ? 1 : (count - 1) / m_pageSize + 1;
}

QList<qint64> LedgerController::pageNumbers(qint64 page, qint64 pageCount)
{
    QList<qint64> numbers;
    if (pageCount <= 7) {
        for (qint64 n = 1; n <= pageCount; ++n)
            numbers.append(n);
        return numbers;
    }
    // The window starts three before the current page and is pushed back inside the range at both
    // ends. Of 20 pages, page 10 gives 7 to 13, page 19 gives 14 to 20, and page 2 gives 1 to 7.
    const qint64 first = std::max<qint64>(1, std::min(pageCount - 6, page - 3));
    for (qint64 n = first; n < first + 7; ++n)
        numbers.append(n);
    return numbers;
}

QList<qint64> LedgerController::pageNumbers() const
{
    return pageNumbers(m_page, pageCount());
}

QVariantList LedgerController::pageNumbersValue() const
{
    QVariantList list;
    for (qint64 n : pageNumbers())
        list.append(n);
    return list;
}

QList<LedgerEntry> LedgerController::pageEntries() const
{
    if (!demo())
        return m_entries;
    // Demo slice: page 3 at 20 per page starts at 40 and ends at 46, so it has six rows. The
    // saturating arithmetic keeps huge page numbers or sizes from wrapping round to a wrong start.
    const qint64 start = ModelSupport::saturatingMul(m_page - 1, m_pageSize);
    // A page can lie past the end, for instance after the page size grew while a late page was
    // shown.
    if (start >= m_entries.size())
        return {};
    const qint64 end = std::min<qint64>(m_entries.size(), ModelSupport::saturatingAdd(start, m_pageSize));
    return m_entries.mid(start, end - start);
}

QVariantMap LedgerController::rowOf(const LedgerEntry& entry)
{
    QStringList detail;
    if (entry.remark)
        detail << *entry.remark;
    const QString date = NRFormat::shortDate(entry.createdAt);
    if (!date.isEmpty())
        detail << date;
    return QVariantMap { { QStringLiteral("id"), entry.id }, { QStringLiteral("typeText"), entry.typeText() },
        { QStringLiteral("badge"), entry.sourceBadge().value_or(QString()) },
        { QStringLiteral("remark"), entry.remark.value_or(QString()) }, { QStringLiteral("date"), date },
        { QStringLiteral("amountText"), amountText(entry.amount) }, { QStringLiteral("negative"), entry.amount < 0 } };
}

QVariantList LedgerController::rows() const
{
    QVariantList list;
    const QList<LedgerEntry> entries = pageEntries();
    list.reserve(entries.size());
    for (const LedgerEntry& entry : entries)
        list.append(rowOf(entry));
    return list;
}

QString LedgerController::countText() const
{
    // Nothing is known of a list that never loaded: "共 0 条" beside its
    // failure would say the account has no entries.
    if (!demo() && !m_loaded)
        return {};
    // The count the page bar is built from, not the rows of one page.
    return QStringLiteral("共 %1 条").arg(recordCount());
}

qint64 LedgerController::balance() const
{
    return m_appState && m_appState->credits() ? m_appState->credits()->balance : 0;
}

qint64 LedgerController::frozen() const
{
    // A negative frozen amount is shown as 0.
    return m_appState && m_appState->credits() ? std::max<qint64>(0, m_appState->credits()->frozen) : 0;
}

QString LedgerController::amountText(qint64 amount)
{
    return amount >= 1 ? QStringLiteral("+%1").arg(amount) : QString::number(amount);
}

QList<LedgerEntry> LedgerController::demoEntries()
{
    QList<LedgerEntry> entries;
    entries.reserve(demoEntryCount);
    for (int i = 0; i < demoEntryCount; ++i) {
        // The nine templates repeat in turn, while the number in the remark counts down from #46
        // at index 0 to #1 at index 45.
        const DemoRow& row = demoRows[i % demoRows.size()];
        entries.append(demoEntry(row.amount, QString::fromLatin1(row.type),
            QString::fromUtf16(row.remark) + QStringLiteral(" · #") + QString::number(demoEntryCount - i)));
    }
    return entries;
}

void LedgerController::load()
{
    if (demo()) {
        m_entries = demoEntries();
        Q_EMIT pageChanged();
        return;
    }
    fetch(m_page);
}

void LedgerController::goToPage(qint64 n)
{
    // Also ignores the page already shown, so a repeated click sends no second request; reloading
    // the same page goes through load() or reloadSection().
    if (n < 1 || n == m_page || n > pageCount())
        return;
    m_page = n;
    // Announced before the request: outside demo mode the bar moves now, while rows() still gives
    // the previous entries until the reply is stored.
    Q_EMIT pageChanged();
    if (!demo())
        fetch(n);
}

QCoro::Task<> LedgerController::fetch(qint64 page)
{
    // A reply for a page the user has left never shows under another number;
    // the spinner stays until the newest page asked for answers.
    const LatestReply::Ticket mine = m_loads.take();
    setLoading(true);
    const auto lowered = lowerIfNewest(mine, [this] { setLoading(false); });
    const QueryItems query = Pager::query(page, m_pageSize);
    const auto loaded = co_await outcomeOf(APIClient::shared().get<CreditsResponse>(
        QStringLiteral("/api/credits"), query, std::nullopt, false, m_life.token()));
    if (!mine.current())
        co_return;
    if (const auto& reply = loaded.reply) {
        m_entries = reply->ledger;
        // Without a total from the service, the number of rows received stands in for it.
        m_total = reply->total.value_or(reply->ledger.size());
        m_loaded = true;
        m_error.clear();
    } else {
        // Only the error text changes on failure; the earlier entries and total stay as they were.
        m_error = loaded.failureText(loadFailedText);
    }
    Q_EMIT pageChanged();
}

QCoro::Task<RefreshOutcome> LedgerController::reloadSection()
{
    if (demo())
        co_return RefreshOutcome::done();
    QPointer<LedgerController> self(this);
    co_await fetch(m_page);
    // The controller may be gone after the await, and the outcome below reads its members.
    if (!self)
        co_return RefreshOutcome::cancelled();
    co_return RefreshOutcome::ofPage(m_loading, m_error);
}

void LedgerController::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    Q_EMIT pageChanged();
}

#include "moc_LedgerController.cpp"
