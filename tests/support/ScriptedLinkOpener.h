#pragma once

#include "Core/Platform/LinkOpener.h"

#include <QList>
#include <QUrl>

/// A link opener that records what it was asked to open instead of asking
/// the system. Install with `ScopedLinkOpener`, or `LinkOpener::setShared`.
class ScriptedLinkOpener final : public LinkOpener
{
    Q_OBJECT
public:
    using LinkOpener::LinkOpener;

    /// What the system answers for each link (false: it could not open it).
    bool answer = true;
    /// Every link handed to the system, in order (refused links never get here).
    QList<QUrl> handedOver;
    /// Every program started, with its arguments, in order.
    QList<QStringList> started;

protected:
    bool openExternally(const QUrl& url) override
    {
        handedOver.append(url);
        return answer;
    }
    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        started.append(QStringList { program } + arguments);
        return answer;
    }
};

/// Installs a scripted opener as the shared one for the lifetime of the object.
class ScopedLinkOpener
{
public:
    ScopedLinkOpener() { LinkOpener::setShared(&opener); }
    ~ScopedLinkOpener() { LinkOpener::setShared(nullptr); }
    ScopedLinkOpener(const ScopedLinkOpener&) = delete;
    ScopedLinkOpener& operator=(const ScopedLinkOpener&) = delete;
    ScriptedLinkOpener opener;
};
