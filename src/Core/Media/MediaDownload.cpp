/*
 * Reads a whole body into memory over one shared network manager and turns each unsuccessful
 * outcome into `Failed`.
 */
#include "Core/Media/MediaDownload.h"

#include "Shared/Network.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace MediaDownload {

namespace {
constexpr int kTimeoutMs = 60 * 1000;

// The coroutine may resume from inside the reply's own signal, where a plain `delete` would
// destroy the sender.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};
} // namespace

QNetworkAccessManager* manager()
{
    static QNetworkAccessManager* manager = Network::makeManager(QCoreApplication::instance());
    return manager;
}

QCoro::Task<QByteArray> fetch(QUrl url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(manager()->get(request));
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply without an HTTP status, such as one for a file URL, fails too; a 204 passes with an
    // empty body.
    const bool ok = reply->error() == QNetworkReply::NoError && status.isValid() && status.toInt() >= 200
        && status.toInt() <= 299;
    if (!ok)
        throw Failed {};
    co_return reply->readAll();
}

} // namespace MediaDownload
