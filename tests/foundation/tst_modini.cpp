// conf.ini at start: built-in defaults written, then the ten values read.
#include "settings/Modini.h"
#include "support/FakeServices.h"
#include "support/FreshConf.h"

#include <QFile>
#include <QtTest>

using testsupport::FakeServices;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

void makeReadOnly(const QString& path) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}
} // namespace

class TstModini : public QObject {
    Q_OBJECT
private slots:
    void emptyFolderGetsTwoSectionsAndEightKeys();
    void editedKeysRestoredHandKeysSurvive();
    void readOnlyFileIsReadAsItStands();
    void missingFileGivesReadDefaults();
    void ftpPort_data();
    void ftpPort();
};

void TstModini::emptyFolderGetsTwoSectionsAndEightKeys() {
    FakeServices fake;
    WriteDefaultSettings();
    QCOMPARE(readFile(fake.folder->file("conf.ini")), testsupport::kFreshConf);
    ReadSettings();
    QCOMPARE(gsDBName, QString("STOCK_PELVANE"));
    QCOMPARE(gsDBUser, QString("sa"));
    QCOMPARE(gsDBPwd, QString("#352&fowdek"));
    QCOMPARE(gsIMIP, QString(PANEL_DB_HOST ",1433"));
    QCOMPARE(gsComGb, QString());
    QCOMPARE(gsWorkCd, QString());
    QCOMPARE(gsFTPServer, QString(PANEL_FTP_HOST ",13579"));
    QCOMPARE(glFTPPort, 21);
    QCOMPARE(gsFTPUser, QString(PANEL_FTP_USER));
    QCOMPARE(gsFTPPass, QString("vurk"));
}

void TstModini::editedKeysRestoredHandKeysSurvive() {
    FakeServices fake;
    const QString path = fake.folder->file("conf.ini");
    QVERIFY(writeFile(path, "[DB_SETTING]\r\nDBNAME=TEST_DB\r\nCOMGB=  02 \r\nDBUSER=sa\r\n\r\n"
                            "[WORK_INFO]\r\nWorkCd=K-17\r\n"));
    WriteDefaultSettings();
    ReadSettings();
    QCOMPARE(gsDBName, QString("STOCK_PELVANE"));
    QCOMPARE(gsComGb, QString("02"));
    QCOMPARE(gsWorkCd, QString("K-17"));
    QCOMPARE(readFile(path),
             QByteArray("[DB_SETTING]\r\nDBNAME=STOCK_PELVANE\r\nCOMGB=  02 \r\nDBUSER=sa\r\n"
                        "DBPWD=#352&fowdek\r\nIMIP=" PANEL_DB_HOST ",1433\r\n\r\n"
                        "[WORK_INFO]\r\nWorkCd=K-17\r\n"
                        "[FTP_SETTING]\r\nFTPServer=" PANEL_FTP_HOST ",13579\r\nFTPPort=21\r\n"
                        "FTPUser=" PANEL_FTP_USER "\r\nFTPPass=vurk\r\n"));
    // A second start changes nothing more.
    const QByteArray once = readFile(path);
    WriteDefaultSettings();
    QCOMPARE(readFile(path), once);
}

void TstModini::readOnlyFileIsReadAsItStands() {
    FakeServices fake;
    const QString path = fake.folder->file("conf.ini");
    const QByteArray own = "[DB_SETTING]\nDBNAME=PLANT\nDBUSER=panel\nDBPWD=pw\nIMIP=10.0.0.5,1433\n";
    QVERIFY(writeFile(path, own));
    makeReadOnly(path);
    WriteDefaultSettings();
    ReadSettings();
    QCOMPARE(readFile(path), own);
    QCOMPARE(gsDBName, QString("PLANT"));
    QCOMPARE(gsDBUser, QString("panel"));
    QCOMPARE(gsDBPwd, QString("pw"));
    QCOMPARE(gsIMIP, QString("10.0.0.5,1433"));
    QCOMPARE(gsFTPServer, QString());
    QCOMPARE(glFTPPort, 0);
}

void TstModini::missingFileGivesReadDefaults() {
    FakeServices fake;
    fake.folder->overridePath = fake.folder->file("missing");
    WriteDefaultSettings();
    ReadSettings();
    QVERIFY(!QFile::exists(fake.folder->file("missing/conf.ini")));
    QCOMPARE(gsDBName, QString("None"));
    QCOMPARE(gsDBUser, QString("None"));
    QCOMPARE(gsDBPwd, QString());
    QCOMPARE(gsIMIP, QString());
    QCOMPARE(glFTPPort, 0);
}

void TstModini::ftpPort_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("port");
    QTest::newRow("number") << QByteArray("8021") << 8021;
    QTest::newRow("spaces") << QByteArray("  8021  ") << 8021;
    QTest::newRow("not a number") << QByteArray("ftp") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("beyond 32 bits") << QByteArray("4294967296") << 0;
    QTest::newRow("negative") << QByteArray("-1") << -1;
}

void TstModini::ftpPort() {
    QFETCH(QByteArray, text);
    QFETCH(int, port);
    FakeServices fake;
    const QString path = fake.folder->file("conf.ini");
    QVERIFY(writeFile(path, "[FTP_SETTING]\nFTPPort=" + text + "\n"));
    makeReadOnly(path);
    glFTPPort = 12345;
    ReadSettings();
    QCOMPARE(glFTPPort, port);
}

QTEST_GUILESS_MAIN(TstModini)
#include "tst_modini.moc"
