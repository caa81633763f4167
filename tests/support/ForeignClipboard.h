#pragma once

// Clipboard contents as another program offers a copied picture: its
// encoded bytes, and a decoded image on request, decoded in the thread that
// asks (as Qt's own clipboard does for contents of another program).

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QMimeData>
#include <QStringList>
#include <QThread>
#include <QVariant>

#include <atomic>

class ForeignPicture : public QMimeData
{
public:
    ForeignPicture(QByteArray bytes, QString format)
        : m_bytes(std::move(bytes))
        , m_format(std::move(format))
    {
    }

    [[nodiscard]] QStringList formats() const override
    {
        return { QStringLiteral("text/plain"), m_format, QStringLiteral("application/x-qt-image") };
    }
    [[nodiscard]] bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

    /// Decodes asked for on the main thread, where they stall the window.
    [[nodiscard]] int decodesOnMainThread() const { return m_mainThreadDecodes; }

protected:
    [[nodiscard]] QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (mimeType == m_format)
            return m_bytes;
        if (mimeType == QLatin1String("application/x-qt-image")) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++m_mainThreadDecodes;
            return QImage::fromData(m_bytes);
        }
        if (mimeType == QLatin1String("text/plain"))
            return QByteArray("picture.png");
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    QByteArray m_bytes;
    QString m_format;
    mutable std::atomic<int> m_mainThreadDecodes { 0 };
};
