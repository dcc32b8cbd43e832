#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <memory>

// A small HTTP server on the loopback address, run by the test process
// itself: it answers GET requests from a table of pages, well or in one of
// the ways a hostile or broken server does, and keeps the request paths as
// they arrived on the wire.
class HttpFixture : public QTcpServer
{
public:
    enum class Manner {
        Answer, // the page with its length
        Chunked, // the page in chunks of three bytes
        UntilClosed, // no length: the page ends where the connection does
        CutShort, // announces more than it sends, then closes
        Silent, // takes the request and never answers
        EndlessHeaders, // header lines without end
        Trickle, // the answer, one byte a second
        EndlessBody, // a 200 answer whose body (the page, repeated) never ends
        Redirect, // the status, with the page as the address to go to instead
        Deflated, // the page compressed, as a client that accepts it gets it
    };

    struct Page
    {
        int status = 200;
        QByteArray body;
        Manner manner = Manner::Answer;
        std::chrono::milliseconds delay {0}; // before the answer starts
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

    // Connections the client has not closed yet.
    int openConnections() const { return m_open; }

private:
    void serve(QTcpSocket *socket)
    {
        ++m_open;
        connect(socket, &QTcpSocket::disconnected, this, [this] { --m_open; });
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
            if (page.manner != Manner::Silent)
                QTimer::singleShot(page.delay, socket, [socket, page] { answer(socket, page); });
        });
    }

    static void answer(QTcpSocket *socket, const Page &page)
    {
        const QByteArray status = "HTTP/1.1 " + QByteArray::number(page.status) + " X\r\n"
                                  "Content-Type: text/html\r\n";
        const QByteArray length = "Content-Length: " + QByteArray::number(page.body.size())
            + "\r\nConnection: close\r\n\r\n";
        switch (page.manner) {
        case Manner::Answer:
            socket->write(status + length + page.body);
            break;
        case Manner::Chunked: {
            QByteArray chunks;
            for (qsizetype at = 0; at < page.body.size(); at += 3) {
                const QByteArray chunk = page.body.mid(at, 3);
                chunks += QByteArray::number(chunk.size(), 16) + ";x=y\r\n" + chunk + "\r\n";
            }
            socket->write(status + "Transfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n");
            break;
        }
        case Manner::UntilClosed:
            socket->write(status + "\r\n" + page.body);
            break;
        case Manner::CutShort:
            socket->write(status + "Content-Length: " + QByteArray::number(page.body.size() + 100)
                          + "\r\n\r\n" + page.body);
            break;
        case Manner::Redirect:
            socket->write(status + "Location: " + page.body
                          + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            break;
        case Manner::Deflated: {
            const QByteArray deflated = qCompress(page.body).mid(4); // less Qt's length prefix
            socket->write(status + "Content-Encoding: deflate\r\nContent-Length: "
                          + QByteArray::number(deflated.size()) + "\r\nConnection: close\r\n\r\n"
                          + deflated);
            break;
        }
        case Manner::Silent:
            return;
        case Manner::EndlessHeaders:
            socket->write(status);
            keepWriting(socket,
                        QByteArray("X-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n").repeated(64));
            return;
        case Manner::Trickle: {
            auto left = std::make_shared<QByteArray>(status + length + page.body);
            const auto drop = [socket, left] {
                socket->write(left->left(1));
                left->remove(0, 1);
            };
            drop();
            auto *drip = new QTimer(socket);
            QObject::connect(drip, &QTimer::timeout, socket, drop);
            drip->start(std::chrono::seconds(1));
            return;
        }
        case Manner::EndlessBody:
            socket->write(status + "\r\n");
            keepWriting(socket, page.body.repeated(4096));
            return;
        }
        socket->disconnectFromHost();
    }

    // Writes the piece again and again, as fast as the client takes it.
    static void keepWriting(QTcpSocket *socket, const QByteArray &piece)
    {
        socket->write(piece);
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, piece] {
            if (socket->bytesToWrite() < piece.size())
                socket->write(piece);
        });
    }

    QHash<QTcpSocket *, QByteArray> m_received;
    int m_open = 0;
};
