#pragma once

#include <QNetworkAccessManager>

class QQmlEngine;

namespace Network {

/// A network manager that shares the program's persistent cookie jar.
QNetworkAccessManager* makeManager(QObject* parent = nullptr);

/// Makes the engine's own loads (pictures of `Image` items) go through
/// network managers that share the program's cookie jar, so a picture the
/// service serves to signed-in users only loads like any other request.
void useForQml(QQmlEngine* engine);

} // namespace Network
