#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

/// The logic of the share action of a detail view (this platform's stand-in
/// for a share sheet): copy the media's address, or save it to a file. It
/// knows nothing of jobs: it takes the address of one picture, video or
/// document and its kind. Saving is the host's own flow (its progress and
/// messages), which the share menu asks for through `ShareMenuButton.saveRequested`.
class MediaShare : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    /// The media's address: a web address, or a local file (a downloaded document).
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    /// Only a web address can be passed on as a link.
    Q_PROPERTY(bool canCopyLink READ canCopyLink NOTIFY urlChanged)
    /// "复制图片链接", "复制视频链接" or "复制链接".
    Q_PROPERTY(QString copyLinkTitle READ copyLinkTitle NOTIFY kindChanged)
    Q_PROPERTY(QString saveTitle READ saveTitle CONSTANT)

public:
    enum class Kind { Image, Video, Document };
    Q_ENUM(Kind)

    explicit MediaShare(QObject* parent = nullptr);

    [[nodiscard]] QUrl url() const { return m_url; }
    void setUrl(const QUrl& url);
    [[nodiscard]] Kind kind() const { return m_kind; }
    void setKind(Kind kind);

    [[nodiscard]] bool canCopyLink() const;
    [[nodiscard]] QString copyLinkTitle() const;
    [[nodiscard]] static QString saveTitle() { return QStringLiteral("存储为文件…"); }
    /// The toast after a copy: "图片链接已复制", "视频链接已复制" or "链接已复制".
    [[nodiscard]] QString linkCopiedText() const;

    /// Puts the address on the clipboard and says so; nothing for an address
    /// that is no web address.
    Q_INVOKABLE void copyLink();

Q_SIGNALS:
    void urlChanged();
    void kindChanged();

private:
    QUrl m_url;
    Kind m_kind = Kind::Image;
};
