#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

// A small HTTP server on the loopback address, run by the test process
// itself: it answers GET requests from a table of pages and keeps the
// request paths as they arrived on the wire.
class HttpFixture : public QTcpServer
{
public:
    struct Page
    {
        int status = 200;
        QByteArray body;
        bool silent = false; // accept the request and never answer
    };

    QHash<QByteArray, Page> pages; // by path; others get 404
    QList<QByteArray> requests;

    HttpFixture()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                serve(socket);
        });
    }

    QString baseAddress(const QString &folder = QStringLiteral("/notice/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(folder);
    }

private:
    void serve(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            QByteArray &seen = m_received[socket];
            seen += socket->readAll();
            if (!seen.contains("\r\n\r\n"))
                return;
            const QByteArray path = seen.left(seen.indexOf("\r\n")).split(' ').value(1);
            m_received.remove(socket); // a later socket may get the same address
            requests << path;
            const Page page = pages.value(path, Page {404, "not here"});
            if (page.silent)
                return;
            socket->write("HTTP/1.1 " + QByteArray::number(page.status) + " X\r\n"
                          "Content-Type: text/html\r\n"
                          "Content-Length: " + QByteArray::number(page.body.size()) + "\r\n"
                          "Connection: close\r\n\r\n" + page.body);
            socket->disconnectFromHost();
        });
    }

    QHash<QTcpSocket *, QByteArray> m_received;
};
