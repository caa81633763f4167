/*
 * Fills one row list from either of two endpoints, and m_kind decides which, along with the page's
 * texts and icons. In demo mode a load builds the rows at once from fixtures; otherwise it takes a
 * ticket, raises the loading flag, waits for the reply and stores either new rows or an error
 * text. Boards and orders are flattened into maps with the same keys, so one row layout can show
 * both. Rows, loading and error share a single change signal, so a listener must reread all three.
 */
#include "Features/Profile/AccountListController.h"

#include "Core/State/AppState.h"
#include "Shared/APIClient.h"
#include "Shared/APIError.h"
#include "Shared/APIModels/ModelSupport.h"
#include "Shared/CallOutcome.h"
#include "Shared/Json.h"
#include "Shared/NRFormat.h"

const QString AccountListController::loadFailedText = QStringLiteral("加载失败");

namespace {

// The host alone, without scheme or path, taken from the address the API client uses, so the hints
// name the same server.
QString siteHost()
{
    return APIClient::shared().baseUrl().host();
}

} // namespace

AccountListController::AccountListController(QObject* parent)
    : QObject(parent)
{
}

AccountListController::~AccountListController() = default;

void AccountListController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    Q_EMIT appStateChanged();
}

void AccountListController::setKind(const QString& kind)
{
    if (m_kind == kind)
        return;
    // Switches the texts and icons only. The rows change with the next load(), so the kind has to
    // be set before it.
    m_kind = kind;
    Q_EMIT kindChanged();
}

QString AccountListController::title() const
{
    return isOrders() ? QStringLiteral("我的订单") : QStringLiteral("我的画板");
}

QString AccountListController::footer() const
{
    return isOrders() ? QStringLiteral("充值与发票请在网页版进行") : QStringLiteral("画板编辑请在网页版进行");
}

QString AccountListController::rowIcon() const
{
    return isOrders() ? QStringLiteral("creditcard.fill") : QStringLiteral("rectangle.on.rectangle.angled");
}

QString AccountListController::emptyIcon() const
{
    return isOrders() ? QStringLiteral("creditcard") : QStringLiteral("rectangle.on.rectangle.angled");
}

QString AccountListController::emptyText() const
{
    return isOrders() ? QStringLiteral("还没有订单") : QStringLiteral("还没有画板");
}

QString AccountListController::emptyHint() const
{
    return isOrders() ? QStringLiteral("充值请在网页版 %1 进行").arg(siteHost())
                      : QStringLiteral("画板编辑请在网页版 %1 进行").arg(siteHost());
}

QString AccountListController::channelLabel(const QString& channel)
{
    if (channel == QLatin1String("wechat_native") || channel == QLatin1String("wechat_jsapi"))
        return QStringLiteral("微信支付");
    if (channel == QLatin1String("alipay"))
        return QStringLiteral("支付宝");
    // An unknown channel is shown under its raw identifier rather than left blank.
    return channel;
}

QString AccountListController::yuanText(qint64 fen)
{
    // Whole fen: a double quotient would round large amounts.
    const bool negative = fen < 0;
    // Negated as unsigned, because the smallest qint64 has no positive counterpart. 2900 gives 29
    // and 00, shown as ¥29.00; -5 gives 0 and 05, shown as ¥-0.05.
    const quint64 magnitude = negative ? quint64(0) - quint64(fen) : quint64(fen);
    return QStringLiteral("¥%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QVariantMap AccountListController::boardRow(const BoardSummary& board)
{
    const QString date = NRFormat::shortDate(board.updatedAt);
    // Without a date the detail stays empty instead of showing the label with nothing after it.
    // The order-only keys are filled with blanks so that both kinds of row have the same shape.
    return QVariantMap { { QStringLiteral("id"), board.id }, { QStringLiteral("title"), board.name },
        { QStringLiteral("detail"), date.isEmpty() ? QString() : QStringLiteral("更新于 ") + date },
        { QStringLiteral("channel"), QString() }, { QStringLiteral("date"), QString() },
        { QStringLiteral("amount"), QString() }, { QStringLiteral("status"), QString() },
        { QStringLiteral("paid"), false } };
}

QVariantMap AccountListController::orderRow(const NROrder& order)
{
    // A missing bonus counts as 0. The sum saturates, where a plain signed addition would be
    // undefined on overflow.
    const qint64 total = ModelSupport::saturatingAdd(order.credits, order.bonusCredits.value_or(0));
    const QString date = NRFormat::shortDate(order.createdAt);
    // The paid flag tests the raw status, not the display text, so rewording the label cannot
    // change it.
    return QVariantMap { { QStringLiteral("id"), order.id },
        { QStringLiteral("title"), QStringLiteral("%1 积分").arg(total) },
        { QStringLiteral("channel"), channelLabel(order.channel) }, { QStringLiteral("date"), date },
        { QStringLiteral("amount"), yuanText(order.amountFen) }, { QStringLiteral("status"), order.statusText() },
        { QStringLiteral("paid"), order.status == QLatin1String("paid") }, { QStringLiteral("detail"), QString() } };
}

QList<BoardSummary> AccountListController::demoBoards()
{
    return { BoardSummary { QStringLiteral("demo-b1"), QStringLiteral("霓虹企鹅系列"), std::nullopt, std::nullopt },
        BoardSummary { QStringLiteral("demo-b2"), QStringLiteral("品牌海报灵感"), std::nullopt, std::nullopt } };
}

QList<NROrder> AccountListController::demoOrders()
{
    // Written as JSON so the orders are built by the decoder. The rows come out as 400 积分 at
    // ¥29.00, paid, and 1600 积分 at ¥99.00, not paid.
    static const QByteArray fixture
        = R"([{"id":"demo-o1","channel":"wechat_native","amountFen":2900,"credits":400,"bonusCredits":0,)"
          R"("status":"paid","paidAt":null,"createdAt":null},)"
          R"({"id":"demo-o2","channel":"alipay","amountFen":9900,"credits":1600,"bonusCredits":0,)"
          R"("status":"pending","paidAt":null,"createdAt":null}])";
    // A fixture that no longer decodes gives an empty list; the exception must not escape through
    // load() into QML.
    try {
        return Json::decode<QList<NROrder>>(fixture);
    } catch (...) {
        return {};
    }
}

void AccountListController::load()
{
    if (m_appState && m_appState->demoMode()) {
        // Rebuilt from nothing, so showing the page again does not append the demo rows twice.
        m_rows.clear();
        if (isOrders()) {
            for (const NROrder& order : demoOrders())
                m_rows.append(orderRow(order));
        } else {
            for (const BoardSummary& board : demoBoards())
                m_rows.append(boardRow(board));
        }
        Q_EMIT listChanged();
        return;
    }
    fetch();
}

QCoro::Task<> AccountListController::fetch()
{
    // Taking a ticket outdates the ones before it, so a slow earlier reply cannot overwrite a
    // later one.
    const LatestReply::Ticket mine = m_loads.take();
    setLoading(true);
    const auto lowered = lowerIfNewest(mine, [this] { setLoading(false); });
    const auto loaded = co_await outcomeOf(fetchRows(isOrders(), m_life.token()));
    // The page's end outdates the ticket as well, so this one check also covers a destroyed
    // controller and must stay ahead of every member access.
    if (!mine.current())
        co_return;
    if (loaded.ok()) {
        m_rows = *loaded.reply;
        m_error.clear();
    } else {
        // The rows of the last good load are kept next to the error.
        m_error = loaded.failureText(loadFailedText);
    }
    // Loading is still true here. The guard lowers it as the coroutine ends, which emits the
    // signal a second time.
    Q_EMIT listChanged();
}

// Static, with all it needs passed by value, so it can stay suspended without depending on the
// controller. The rows gather in a local, and a call that throws leaves the shown list alone.
QCoro::Task<QVariantList> AccountListController::fetchRows(bool orders, CancelToken cancel)
{
    const QueryItems noQuery;
    QVariantList rows;
    if (orders) {
        const OrdersResponse reply = co_await APIClient::shared().get<OrdersResponse>(
            QStringLiteral("/api/orders"), noQuery, std::nullopt, false, cancel);
        for (const NROrder& order : reply.orders)
            rows.append(orderRow(order));
    } else {
        const BoardsResponse reply = co_await APIClient::shared().get<BoardsResponse>(
            QStringLiteral("/api/boards"), noQuery, std::nullopt, false, cancel);
        for (const BoardSummary& board : reply.boards)
            rows.append(boardRow(board));
    }
    co_return rows;
}

QCoro::Task<RefreshOutcome> AccountListController::reloadSection()
{
    // The demo rows are fixed, so there is nothing to fetch again.
    if (m_appState && m_appState->demoMode())
        co_return RefreshOutcome::done();
    const QPointer<AccountListController> self(this);
    co_await fetch();
    if (!self)
        co_return RefreshOutcome::cancelled();
    // The guard in fetch() has already run, so a loading flag still up means a newer load is under
    // way.
    co_return RefreshOutcome::ofPage(m_loading, m_error);
}

void AccountListController::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    Q_EMIT listChanged();
}

#include "moc_AccountListController.cpp"
