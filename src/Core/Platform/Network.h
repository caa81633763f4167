#pragma once

#include <QNetworkAccessManager>

namespace Network {

/// A network manager that shares the program's persistent cookie jar.
QNetworkAccessManager *makeManager(QObject *parent = nullptr);

} // namespace Network
