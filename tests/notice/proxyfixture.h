#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// A small HTTP proxy on the loopback address, run by the test process
// itself: it takes requests in the form a client sends a proxy
// (GET http://host/path), keeps their addresses as they arrived on the wire,
// and passes each on to the one server it stands before, whatever host the
// address names, handing the answer back.
class ProxyFixture : public QTcpServer
{
public:
    QList<QByteArray> requests; // the whole addresses asked for

    explicit ProxyFixture(quint16 serverPort) : m_serverPort(serverPort)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = nextPendingConnection())
                serve(client);
        });
    }

    QByteArray address() const { return "http://127.0.0.1:" + QByteArray::number(serverPort()); }

private:
    void serve(QTcpSocket *client)
    {
        auto *upstream = new QTcpSocket(client);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::abort);
        connect(upstream, &QTcpSocket::readyRead, client,
                [client, upstream] { client->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, client, [client, upstream] {
            if (client->state() != QAbstractSocket::ConnectedState)
                return;
            client->write(upstream->readAll());
            client->disconnectFromHost();
        });
        // The client's request as it comes in, and whether it went on to the
        // server.
        auto seen = std::make_shared<QByteArray>();
        auto passedOn = std::make_shared<bool>(false);
        connect(client, &QTcpSocket::readyRead, client, [this, client, upstream, seen, passedOn] {
            if (*passedOn) { // the rest follows the request
                upstream->write(client->readAll());
                return;
            }
            *seen += client->readAll();
            if (!seen->contains("\r\n\r\n"))
                return;
            // GET http://host:port/path HTTP/1.1 goes on as GET /path HTTP/1.1.
            const qsizetype lineEnd = seen->indexOf("\r\n");
            const QList<QByteArray> line = seen->left(lineEnd).split(' ');
            const QByteArray target = line.value(1);
            requests << target;
            const qsizetype pathAt = target.indexOf('/', target.indexOf("://") + 3);
            const QByteArray path = pathAt < 0 ? QByteArray("/") : target.mid(pathAt);
            const QByteArray request
                = line.value(0) + ' ' + path + ' ' + line.value(2) + seen->mid(lineEnd);
            *passedOn = true;
            connect(upstream, &QTcpSocket::connected, upstream,
                    [upstream, request] { upstream->write(request); });
            upstream->connectToHost(QHostAddress::LocalHost, m_serverPort);
        });
    }

    quint16 m_serverPort;
};
