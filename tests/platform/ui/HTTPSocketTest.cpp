// The HTTP client's limits: a reply that takes too long or grows too large
// ends as a failed connection, whatever the server keeps sending.
#include "platform/ui/HTTPSocket.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A server on 127.0.0.1 that answers every request in one way.
class Server : public QTcpServer {
public:
    enum class Way {
        Body,     // a complete body of `size` bytes
        Endless,  // body bytes as fast as the client reads, never ending
        Trickle,  // one body byte every 20 ms, never ending
        Silent,   // accepts and says nothing
    };

    Server(Way way, qint64 size = 0) : way_(way), size_(size)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->setProperty("request", socket->property("request").toByteArray() + socket->readAll());
                    if (socket->property("request").toByteArray().contains("\r\n\r\n") &&
                        !socket->property("answered").toBool()) {
                        socket->setProperty("answered", true);
                        Answer(socket);
                    }
                });
            }
        });
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(serverPort()) + "/v.txt"; }

private:
    void Answer(QTcpSocket* socket)
    {
        if (way_ == Way::Silent)
            return;
        if (way_ == Way::Body) {
            socket->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(size_) + "\r\n\r\n" +
                          QByteArray(size_, 'x'));
            socket->disconnectFromHost();
            return;
        }
        socket->write("HTTP/1.0 200 OK\r\n\r\n");
        auto* more = new QTimer(socket);
        const bool endless = way_ == Way::Endless;
        connect(more, &QTimer::timeout, socket, [socket, endless] {
            if (socket->bytesToWrite() < 64 * 1024)
                socket->write(QByteArray(endless ? 16 * 1024 : 1, 'x'));
        });
        more->start(endless ? 0 : 20);
    }

    Way way_;
    qint64 size_;
};

struct LimitedFetch {
    bool error = false;
    std::optional<std::size_t> page;  // the body's size when a page arrived
};

LimitedFetch FetchWithin(const std::string& url, int timeLimitMs = ui::HTTPSocket::kTimeLimitMs)
{
    ui::HTTPSocket socket;
    socket.SetLimits(timeLimitMs, ui::HTTPSocket::kSizeLimit);
    LimitedFetch outcome;
    socket.Error = [&](const std::string&) { outcome.error = true; };
    socket.PageReceived = [&](const std::string&, int, const ui::InternetHeaders&, const std::string& content) {
        outcome.page = content.size();
    };
    socket.Get(url);
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.error || outcome.page; }, 20000)) << "no outcome";
    return outcome;
}

TEST(HTTPSocket, AReplyPastSixtyFourKilobytesFailsLikeABrokenConnection)
{
    Server exact(Server::Way::Body, 64 * 1024);
    LimitedFetch o = FetchWithin(exact.Url());
    EXPECT_FALSE(o.error);
    EXPECT_EQ(o.page, std::optional<std::size_t>(64 * 1024));

    Server over(Server::Way::Body, 64 * 1024 + 1);
    o = FetchWithin(over.Url());
    EXPECT_TRUE(o.error);
    EXPECT_FALSE(o.page);

    Server endless(Server::Way::Endless);
    o = FetchWithin(endless.Url());
    EXPECT_TRUE(o.error);
    EXPECT_FALSE(o.page);
}

TEST(HTTPSocket, AReplyNotCompleteInTimeFailsEvenWhileBytesKeepComing)
{
    // The limit shortened from 30 s: it counts from Get, not from the last
    // byte, so a trickle ends as surely as silence.
    for (Server::Way way : {Server::Way::Trickle, Server::Way::Silent}) {
        Server server(way);
        const LimitedFetch o = FetchWithin(server.Url(), 400);
        EXPECT_TRUE(o.error);
        EXPECT_FALSE(o.page);
    }
}

} // namespace
