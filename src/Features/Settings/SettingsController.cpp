/*
 * Backs the settings page: it holds the cache figures, counts taps on the version row and passes
 * the other actions on to the application state or the link opener. `measure` is the one place
 * that changes the figures, and `clearCache` goes through it, so `cacheText` and `canClearCache`
 * follow a single signal.
 */
#include "Features/Settings/SettingsController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Platform/LinkOpener.h"
#include "Core/Platform/NRAppInfo.h"
#include "Core/State/AppState.h"
#include "Shared/Clock.h"
#include "Shared/Network.h"

#include <QVariantMap>

const QString SettingsController::cacheClearedText = QStringLiteral("缓存已清理");
const QString SettingsController::demoEnteredText = QStringLiteral("已进入演示模式，退出登录即可恢复真实账户");

SettingsController::SettingsController(QObject* parent)
    : QObject(parent)
{
}

void SettingsController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    Q_EMIT appStateChanged();
}

QString SettingsController::byteText(qint64 bytes)
{
    // The unit switches at 1048576 bytes, which gives "1.0 MB"; one byte less rounds to "1024 KB",
    // and 512 bytes round to "0 KB".
    const double kib = double(bytes) / 1024;
    const double mib = kib / 1024;
    return mib >= 1 ? QString::asprintf("%.1f MB", mib) : QString::asprintf("%.0f KB", kib);
}

QString SettingsController::cacheText() const
{
    return QStringLiteral("磁盘 ") + byteText(m_diskUsage) + QStringLiteral(" · 内存 ") + byteText(m_memoryUsage);
}

bool SettingsController::canClearCache() const
{
    return m_diskUsage > 0 || m_memoryUsage > 0;
}

QString SettingsController::versionText()
{
    return NRAppInfo::versionBuildText();
}

QVariantList SettingsController::appearanceChoices()
{
    const auto choice = [](AppAppearance value, const char* icon, const char* label) {
        return QVariantMap { { QStringLiteral("value"), int(value) },
            { QStringLiteral("icon"), QString::fromUtf8(icon) },
            { QStringLiteral("label"), QString::fromUtf8(label) } };
    };
    return { choice(AppAppearance::System, "circle.lefthalf.filled", "跟随系统"),
        choice(AppAppearance::Light, "sun.max.fill", "浅色"), choice(AppAppearance::Dark, "moon.fill", "深色") };
}

bool SettingsController::linksAvailable()
{
    return LinkOpener::servicePage().isValid();
}

void SettingsController::measure()
{
    // The cache lives on disk only; nothing of it is held in memory.
    const qint64 disk = Network::urlCacheDiskUsage();
    // Unchanged figures emit nothing, so measuring on every visit does not disturb the bindings.
    if (disk == m_diskUsage && m_memoryUsage == 0)
        return;
    m_diskUsage = disk;
    m_memoryUsage = 0;
    Q_EMIT usageChanged();
}

void SettingsController::clearCache()
{
    // Clearing comes first so that `measure` reads the figures left afterwards.
    Network::clearUrlCache();
    measure();
    ToastCenter::shared().show(cacheClearedText);
}

void SettingsController::registerVersionTap()
{
    const qint64 now = Clock::shared().monotonicMs();
    // The minimum value means no tap yet; testing it first also keeps the subtraction from
    // overflowing. The gap counts from the previous tap, not the first: taps at 0, 2900, 5800,
    // 8700 and 11600 ms still form one series of five.
    if (m_lastVersionTapMs == std::numeric_limits<qint64>::min() || now - m_lastVersionTapMs > versionTapGapMs)
        m_versionTapCount = 0;
    m_lastVersionTapMs = now;
    if (++m_versionTapCount < versionTapsForDemo)
        return;
    // Starts over, so entering again takes five more taps.
    m_versionTapCount = 0;
    if (m_appState)
        m_appState->enterDemoMode();
    ToastCenter::shared().show(demoEnteredText);
}

void SettingsController::chooseAppearance(int appearance)
{
    // The number is expected to be a `value` from `appearanceChoices`, converted back to the enum
    // here.
    if (m_appState)
        m_appState->setAppearance(AppAppearance(appearance));
}

void SettingsController::openWebsite()
{
    LinkOpener::shared().openServicePage();
}

void SettingsController::openTerms()
{
    LinkOpener::shared().openServicePage(QStringLiteral("/legal/terms"));
}

void SettingsController::openPrivacy()
{
    LinkOpener::shared().openServicePage(QStringLiteral("/legal/privacy"));
}

void SettingsController::logout()
{
    // The `QPointer` reads null once the application state is destroyed, and the call then does
    // nothing.
    if (m_appState)
        m_appState->logout();
}

#include "moc_SettingsController.cpp"
