#include "platform/ui/HTTPSocket.h"

#include "platform/ui/Dispatch.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace ui {

HTTPSocket::HTTPSocket()
    : manager_(std::make_unique<QNetworkAccessManager>()), context_(std::make_unique<QObject>())
{
    manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HTTPSocket::~HTTPSocket()
{
    context_.reset();
    // The socket may be going away from inside its own PageReceived, while
    // the reply is still emitting its signal; the manager and its replies
    // therefore go at the next turn of the event loop.
    if (QCoreApplication::instance())
        manager_.release()->deleteLater();
}

void HTTPSocket::Get(const std::string& url)
{
    const QUrl address(QString::fromStdString(url));
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != "http" && scheme != "https") || address.host().isEmpty()) {
        // Reported from the event loop, like every other outcome.
        QTimer::singleShot(0, context_.get(), [this, url] { Guarded([&] { Event_Error(url); }); });
        return;
    }
    QNetworkRequest request(address);
    QNetworkReply* reply = manager_->get(request);
    // Replies come from the toolkit: an exception of a handler goes to the
    // application's UnhandledException.
    QObject::connect(reply, &QNetworkReply::finished, context_.get(), [this, reply, url] { Guarded([&] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            Event_Error(url);
            return;
        }
        InternetHeaders headers;
        for (const auto& [name, value] : reply->rawHeaderPairs())
            headers.Append(name.toStdString(), value.toStdString());
        const QByteArray body = reply->readAll();
        Event_PageReceived(url, status.toInt(), headers, std::string(body.constData(), static_cast<std::size_t>(body.size())));
    }); });
}

void HTTPSocket::Event_PageReceived(const std::string& url, int status, const InternetHeaders& headers,
                                    const std::string& content)
{
    if (PageReceived)
        PageReceived(url, status, headers, content);
}

void HTTPSocket::Event_Error(const std::string& url)
{
    if (Error)
        Error(url);
}

} // namespace ui
