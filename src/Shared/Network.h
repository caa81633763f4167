#pragma once

#include <QNetworkAccessManager>

class QQmlEngine;

namespace Network {

/// A network manager that shares the program's persistent cookie jar and
/// the URL cache on disk.
QNetworkAccessManager* makeManager(QObject* parent = nullptr);

/// The folder of the URL cache shared by every manager: pictures and other
/// media the program loaded. Replies of the service's JSON interface are
/// never kept there.
QString urlCacheDirectory();
/// Points the URL cache at `directory` (tests); an empty text restores the
/// default. Affects managers made afterwards.
void setUrlCacheDirectory(const QString& directory);
/// Bytes the URL cache takes on disk now.
qint64 urlCacheDiskUsage();
/// Removes every cached response.
void clearUrlCache();

/// Makes the engine's own loads (pictures of `Image` items) go through
/// network managers that share the program's cookie jar, so a picture the
/// service serves to signed-in users only loads like any other request.
void useForQml(QQmlEngine* engine);

} // namespace Network
