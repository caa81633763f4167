#pragma once

#include "WaitUntil.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>

/// Serves one clip over HTTP from a thread of its own. The media player opens
/// an address on the thread that asks for it and waits there for the first
/// bytes, so a server on that same thread (the fake service) would never get
/// to answer. Any other path answers 404.
class ClipServer
{
public:
    ClipServer(QString path, QByteArray body)
        : m_path(std::move(path))
        , m_body(std::move(body))
    {
        std::atomic<quint16> port { 0 };
        std::atomic<bool> ready { false };
        m_thread.reset(QThread::create([this, &port, &ready] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            port = server.serverPort();
            ready = true;
            while (!m_stop) {
                if (!server.waitForNewConnection(50))
                    continue;
                std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
                QByteArray request;
                while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(SORVEX_TEST_WAIT_MS))
                    request += socket->readAll();
                const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
                const bool found = words.size() >= 2 && words.at(1) == m_path.toUtf8();
                const QByteArray body = found ? m_body : QByteArray("not found");
                QByteArray reply = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
                reply += "Content-Type: application/octet-stream\r\nConnection: close\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\n\r\n";
                if (words.value(0) != "HEAD")
                    reply += body;
                socket->write(reply);
                socket->waitForBytesWritten(SORVEX_TEST_WAIT_MS);
                socket->disconnectFromHost();
                if (socket->state() != QAbstractSocket::UnconnectedState)
                    socket->waitForDisconnected(SORVEX_TEST_WAIT_MS);
            }
        }));
        m_thread->start();
        while (!ready)
            QThread::msleep(1);
        m_port = port;
    }
    ~ClipServer()
    {
        m_stop = true;
        m_thread->wait();
    }
    [[nodiscard]] QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }

private:
    QString m_path;
    QByteArray m_body;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop { false };
    quint16 m_port = 0;
};
