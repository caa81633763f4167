#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

/// Opens links outside the program: web pages and the service's own pages in
/// the user's browser, mail addresses in the mail program. Every link that
/// leaves the program goes through `LinkOpener::shared()`, which tests
/// replace to see what would have been opened.
///
/// Only http(s) addresses with a host and mailto addresses are opened; any
/// other scheme (a file, a custom scheme that starts a local program) is
/// refused, whoever asks. The one program it starts is the desktop's own
/// sound settings, found by its known names on the search path.
class LinkOpener : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /// An http(s) address with a host, or a mailto address with an "@".
    [[nodiscard]] static bool isOpenable(const QUrl& url);

    /// Opens `url` when it is openable. False when it was refused or the
    /// system could not open it; `opened` is emitted only on success.
    bool open(const QUrl& url);
    /// Opens a page of the service: `path` below the service's address, or
    /// the site itself for an empty path.
    bool openServicePage(const QString& path = {});
    /// The address `openServicePage(path)` opens; invalid when there is none.
    [[nodiscard]] static QUrl servicePage(const QString& path = {});

    /// The desktop's sound settings program and its arguments, the first of
    /// the known ones found on the search path; empty when there is none.
    [[nodiscard]] static QStringList soundSettingsCommand();
    /// Starts the sound settings program; false when there is none or it did not start.
    bool openSoundSettings();

    /// The installed opener, or the one that asks the system.
    static LinkOpener& shared();
    /// Installs `opener` as the shared opener (for tests); null restores the default.
    static void setShared(LinkOpener* opener);

Q_SIGNALS:
    void opened(const QUrl& url);

protected:
    /// Hands an openable link to the system; tests override it.
    virtual bool openExternally(const QUrl& url);
    /// Starts a program of the desktop, detached; tests override it.
    virtual bool startProgram(const QString& program, const QStringList& arguments);
};

/// The shared opener for QML: `LinkOpener.open(url)`, `LinkOpener.openServicePage(path)`.
/// It forwards to whatever `LinkOpener::shared()` is at the time of the call.
class LinkOpenerForQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LinkOpener)
    QML_SINGLETON
public:
    using QObject::QObject;
    static LinkOpenerForQml* create(QQmlEngine*, QJSEngine*) { return new LinkOpenerForQml; }

    Q_INVOKABLE bool open(const QUrl& url) { return LinkOpener::shared().open(url); }
    Q_INVOKABLE bool openServicePage(const QString& path = {}) { return LinkOpener::shared().openServicePage(path); }
};
