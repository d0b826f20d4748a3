// A one-page HTTP server on 127.0.0.1 for tests: answers every request with
// the status and body it was given and closes the connection. It listens on
// a port the system picks and records the path of every request.
#pragma once

#include <QByteArray>
#include <QTcpServer>

#include <string>
#include <vector>

class LocalHttpServer : public QTcpServer {
public:
    LocalHttpServer(int status, QByteArray body);

    // http://127.0.0.1:<port> followed by path.
    std::string Url(const std::string& path) const;
    const std::vector<std::string>& RequestedPaths() const { return paths_; }

    // A URL on 127.0.0.1 where nothing listens: the port of a server that
    // was opened and closed again.
    static std::string UnusedUrl(const std::string& path);

private:
    int status_;
    QByteArray body_;
    std::vector<std::string> paths_;
};
