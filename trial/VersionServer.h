#pragma once
// A tiny HTTP server on 127.0.0.1 that publishes the version file, so that the
// panel's version check runs as it would against the update server.
#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace trial {

class VersionServer : public QObject {
    Q_OBJECT
public:
    // Serves body for GET path; every other request gets 404.
    VersionServer(QString path, QByteArray body, QObject* parent = nullptr);
    // Listens on 127.0.0.1 on a free port; false with a reason.
    bool listen(QString* error);
    quint16 port() const;

private:
    void answer(QTcpSocket* socket);

    QString path_;
    QByteArray body_;
    QTcpServer* server_;
};

} // namespace trial
