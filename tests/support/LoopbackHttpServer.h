#pragma once
// A tiny HTTP server on 127.0.0.1 for tests: answers every GET with one body.
// It runs in the test's thread; a client waiting in a local event loop is served.
//
//   testsupport::LoopbackHttpServer server;   // listens on a free port
//   server.body = "1.10";
//   fetch("http://" + server.hostPort() + "/Pelvane/Pelvane_pnversion.txt");
#include <QByteArray>
#include <QStringList>
#include <QTcpServer>

namespace testsupport {

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    LoopbackHttpServer();
    // "127.0.0.1:port"
    QString hostPort() const;
    // A "127.0.0.1:port" where nothing listens (connections are refused).
    static QString refusingHostPort();

    QByteArray body;
    int status = 200;
    QStringList requestedPaths;

private:
    void serve();
    QTcpServer server_;
};

} // namespace testsupport
