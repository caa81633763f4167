/*
 * Derives the copy action and its words from an address and a kind. The address decides
 * `canCopyLink()`, the kind picks the texts, and `copyLink()` joins them: check, clipboard, toast.
 */
#include "Core/Media/MediaShare.h"

#include "Core/Design/ToastCenter.h"

#include <QClipboard>
#include <QGuiApplication>

MediaShare::MediaShare(QObject* parent)
    : QObject(parent)
{
}

void MediaShare::setUrl(const QUrl& url)
{
    if (m_url == url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
}

void MediaShare::setKind(Kind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    Q_EMIT kindChanged();
}

bool MediaShare::canCopyLink() const
{
    const QString scheme = m_url.scheme();
    return m_url.isValid() && !m_url.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

QString MediaShare::copyLinkTitle() const
{
    switch (m_kind) {
    case Kind::Image:
        return QStringLiteral("复制图片链接");
    case Kind::Video:
        return QStringLiteral("复制视频链接");
    case Kind::Document:
        return QStringLiteral("复制链接");
    }
    return {};
}

QString MediaShare::linkCopiedText() const
{
    switch (m_kind) {
    case Kind::Image:
        return QStringLiteral("图片链接已复制");
    case Kind::Video:
        return QStringLiteral("视频链接已复制");
    case Kind::Document:
        return QStringLiteral("链接已复制");
    }
    return {};
}

void MediaShare::copyLink()
{
    if (!canCopyLink())
        return;
    // A space is copied as `%20`, so the link does not break there where it is pasted.
    QGuiApplication::clipboard()->setText(m_url.toString(QUrl::FullyEncoded));
    ToastCenter::shared().show(linkCopiedText());
}

#include "moc_MediaShare.cpp"
