// The trial's platform services: the version check goes to the loopback
// server, and setting the clock moves only the panel's own clock.
#include "trial/TrialServices.h"
#include "trial/VersionServer.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtTest>

class tst_trialservices : public QObject {
    Q_OBJECT

private slots:
    void rewriteToLoopback_data();
    void rewriteToLoopback();
    void clockSetterMovesOnlyThePanelClock();
    void versionServedOnLoopback();
};

void tst_trialservices::rewriteToLoopback_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    QTest::newRow("host") << "http://updateserver/Pelvane/Pelvane_pnversion.txt"
                          << "http://127.0.0.1:8123/Pelvane/Pelvane_pnversion.txt";
    QTest::newRow("host and port") << "http://10.0.0.5:8080/Pelvane/Pelvane_pnversion.txt"
                                   << "http://127.0.0.1:8123/Pelvane/Pelvane_pnversion.txt";
    QTest::newRow("no scheme") << "updateserver/Pelvane/Pelvane_pnversion.txt"
                               << "http://127.0.0.1:8123/Pelvane/Pelvane_pnversion.txt";
    QTest::newRow("query kept") << "https://u.example/Pelvane/v.txt?x=1"
                                << "http://127.0.0.1:8123/Pelvane/v.txt?x=1";
}

void tst_trialservices::rewriteToLoopback() {
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(trial::LoopbackFetcher::rewrite(url, 8123), expected);
}

void tst_trialservices::clockSetterMovesOnlyThePanelClock() {
    trial::OffsetClock clock;
    const QDate target(2031, 5, 17);
    const QTime time(3, 4, 5);
    QVERIFY(clock.setDate(target));
    QVERIFY(clock.setTime(time));
    const QDateTime panel = clock.now();
    QCOMPARE(panel.date(), target);
    QVERIFY(qAbs(panel.time().msecsTo(time)) < 5000);
    // The machine's clock is where it was.
    QVERIFY(qAbs(QDateTime::currentDateTime().secsTo(QDateTime(target, time))) > 3600);
    QVERIFY(!clock.setDate(QDate()));
    QVERIFY(!clock.setTime(QTime(25, 0)));
    QCOMPARE(clock.now().date(), target);
}

namespace {
// A raw HTTP exchange with the server, answered through the event loop.
QByteArray get(quint16 port, const QByteArray& path) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000))
        return QByteArray();
    s.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray reply;
    QElapsedTimer t;
    t.start();
    while (s.state() == QAbstractSocket::ConnectedState && t.elapsed() < 5000) {
        QCoreApplication::processEvents();
        s.waitForReadyRead(20);
        reply += s.readAll();
    }
    return reply + s.readAll();
}
} // namespace

void tst_trialservices::versionServedOnLoopback() {
    trial::VersionServer server(QStringLiteral("/Pelvane/Pelvane_pnversion.txt"), "1.25");
    QString error;
    QVERIFY2(server.listen(&error), qPrintable(error));
    const QByteArray ok = get(server.port(), "/Pelvane/Pelvane_pnversion.txt");
    QVERIFY2(ok.startsWith("HTTP/1.1 200"), ok.constData());
    QVERIFY(ok.endsWith("\r\n\r\n1.25"));
    QVERIFY(get(server.port(), "/other.txt").startsWith("HTTP/1.1 404"));
}

QTEST_GUILESS_MAIN(tst_trialservices)
#include "tst_trialservices.moc"
