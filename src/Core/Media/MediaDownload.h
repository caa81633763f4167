#pragma once

#include <QByteArray>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <exception>

class QNetworkAccessManager;

/// Plain downloads of media for saving or sharing (a picture, a document).
/// Main thread only.
namespace MediaDownload {

/// The transfer failed, or the reply was not a whole 2xx reply.
struct Failed : std::exception {
    [[nodiscard]] const char* what() const noexcept override { return "download failed"; }
};

/// The manager every media download goes through.
[[nodiscard]] QNetworkAccessManager* manager();

/// The body of a GET of `url`. Anything but a whole 2xx reply throws
/// `Failed`: an error page must never be handed on as the media.
QCoro::Task<QByteArray> fetch(QUrl url);

} // namespace MediaDownload
