/*
 * Filters links before they leave the program and passes those that qualify to the desktop. Both
 * open() and openServicePage() end in the same check, so a page address built from a path gets no
 * easier treatment than a link from elsewhere. Sound settings take a separate route: a program is
 * looked up on the search path and started detached. The two virtual calls at the end of these
 * routes are where a replacement opener steps in.
 */
#include "Core/Platform/LinkOpener.h"

#include "Shared/APIClient.h"
#include "Shared/MediaLocation.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace {
LinkOpener* g_installedOpener = nullptr;
} // namespace

bool LinkOpener::isOpenable(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // A mailto URL has no host; its address is in the path. One with just a query, such as a
    // subject, is refused.
    if (scheme == QLatin1String("mailto"))
        return url.path().contains(QLatin1Char('@'));
    return false;
}

bool LinkOpener::open(const QUrl& url)
{
    // The check must stay first: short-circuiting keeps a refused URL from ever reaching
    // openExternally().
    if (!isOpenable(url) || !openExternally(url))
        return false;
    Q_EMIT opened(url);
    return true;
}

QUrl LinkOpener::servicePage(const QString& path)
{
    const QUrl base = APIClient::shared().baseUrl();
    if (path.isEmpty() || path == QLatin1String("/"))
        return base;
    // A page of the site is joined to its address as a media path is; anything
    // that names another site or scheme gives no page.
    const MediaLocation page = MediaLocation::resolve(path, base);
    return page.kind() == MediaLocation::Kind::Web && page.url().host() == base.host() ? page.url() : QUrl();
}

bool LinkOpener::openServicePage(const QString& path)
{
    // When servicePage() gives an invalid URL, open() refuses it, so no check is needed here.
    return open(servicePage(path));
}

QStringList LinkOpener::soundSettingsCommand()
{
    // The sound pages of the common desktops' settings, then the stand-alone
    // mixers; the first one installed is the one opened.
    static const QList<QStringList> known {
        { QStringLiteral("gnome-control-center"), QStringLiteral("sound") },
        { QStringLiteral("systemsettings"), QStringLiteral("kcm_pulseaudio") },
        { QStringLiteral("systemsettings5"), QStringLiteral("kcm_pulseaudio") },
        { QStringLiteral("cinnamon-settings"), QStringLiteral("sound") },
        { QStringLiteral("budgie-control-center"), QStringLiteral("sound") },
        { QStringLiteral("mate-volume-control") },
        { QStringLiteral("pavucontrol") },
        { QStringLiteral("pavucontrol-qt") },
    };
    for (const QStringList& command : known) {
        const QString program = QStandardPaths::findExecutable(command.first());
        // The full path found replaces the bare name and the arguments follow. With pavucontrol as
        // the sole match, the result is its path alone.
        if (!program.isEmpty())
            return QStringList { program } + command.mid(1);
    }
    return {};
}

bool LinkOpener::openSoundSettings()
{
    const QStringList command = soundSettingsCommand();
    return !command.isEmpty() && startProgram(command.first(), command.mid(1));
}

bool LinkOpener::startProgram(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

LinkOpener& LinkOpener::shared()
{
    if (g_installedOpener)
        return *g_installedOpener;
    static LinkOpener* opener = new LinkOpener(QCoreApplication::instance());
    return *opener;
}

void LinkOpener::setShared(LinkOpener* opener)
{
    // Only the pointer is kept: the caller still owns the opener and must install null before
    // destroying it.
    g_installedOpener = opener;
}

bool LinkOpener::openExternally(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

#include "moc_LinkOpener.cpp"
