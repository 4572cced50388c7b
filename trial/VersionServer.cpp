#include "trial/VersionServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace trial {

VersionServer::VersionServer(QString path, QByteArray body, QObject* parent)
    : QObject(parent), path_(std::move(path)), body_(std::move(body)), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_->nextPendingConnection()) {
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
        }
    });
}

bool VersionServer::listen(QString* error) {
    if (server_->listen(QHostAddress::LocalHost, 0))
        return true;
    *error = server_->errorString();
    return false;
}

quint16 VersionServer::port() const {
    return server_->serverPort();
}

void VersionServer::answer(QTcpSocket* socket) {
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    if (request.size() > 16384) { // not a version check
        socket->abort();
        return;
    }
    if (!request.contains("\r\n\r\n")) {
        socket->setProperty("request", request);
        return;
    }
    const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
    const bool found = first.size() >= 2 && first[0] == "GET" && first[1] == path_.toUtf8();
    const QByteArray body = found ? body_ : QByteArray("Not found\n");
    QByteArray reply = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
    reply += "Content-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
             QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket->write(reply);
    socket->disconnectFromHost();
}

} // namespace trial
