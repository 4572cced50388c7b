// The real PANEL_Pelvane copied alone into an empty folder. Its version fetch
// goes through a loopback proxy that answers with an error, so the run stops at
// the version check's error box without any name lookup; by then conf.ini is
// final, and the test ends the process.
#include "platform/Services.h"
#include "support/FakeServices.h"
#include "support/FreshConf.h"
#include "support/LoopbackHttpServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::readFile;

class TstPanelProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void emptyFolder();
    void editedSettings();

private:
    // Copies the program into dir and starts it there.
    void start(const QTemporaryDir& dir);
    // Waits until conf.ini holds its last key.
    void waitForSettings(const QString& path);
    QString exe_;
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<testsupport::LoopbackHttpServer> proxy_;
    QString folder_;
};

void TstPanelProcess::initTestCase() {
    exe_ = qEnvironmentVariable("PANEL_PELVANE_EXE");
    if (exe_.isEmpty() || !QFile::exists(exe_))
        QSKIP("PANEL_Pelvane is not built (PANEL_PELVANE_EXE)");
}

void TstPanelProcess::cleanup() {
    if (process_) {
        process_->kill();
        process_->waitForFinished(10000);
        process_.reset();
    }
    proxy_.reset();
    // The killed panel could not remove its instance lock.
    if (!folder_.isEmpty())
        QFile::remove(platform::instanceLockPath(folder_));
}

void TstPanelProcess::start(const QTemporaryDir& dir) {
    folder_ = QDir(dir.path()).canonicalPath();
    const QString copy = folder_ + "/PANEL_Pelvane";
    QVERIFY(QFile::copy(exe_, copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The update server's name must never reach a name server: the fetch goes to the loopback proxy.
    proxy_ = std::make_unique<testsupport::LoopbackHttpServer>();
    proxy_->status = 503;
    for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY", "HTTP_PROXY"})
        env.remove(name);
    env.insert("http_proxy", "http://" + proxy_->hostPort());
    process_->setProcessEnvironment(env);
    process_->setWorkingDirectory(QDir::rootPath()); // the program must not rely on it
    process_->start(copy, {});
    QVERIFY2(process_->waitForStarted(10000), qPrintable(process_->errorString()));
}

void TstPanelProcess::waitForSettings(const QString& path) {
    QTRY_VERIFY_WITH_TIMEOUT(readFile(path).contains("FTPPass=vurk\n"), 30000);
    // The settings are written before the version fetch, which went only to the loopback proxy.
    QTRY_COMPARE_WITH_TIMEOUT(proxy_->requestedPaths,
                              QStringList{"http://" PANEL_UPDATE_HOST "/Pelvane/Pelvane_pnversion.txt"},
                              30000);
}

void TstPanelProcess::emptyFolder() {
    QTemporaryDir dir;
    start(dir);
    const QString ini = dir.filePath("conf.ini");
    waitForSettings(ini);
    QCOMPARE(readFile(ini), testsupport::kFreshConf);
    QVERIFY(process_->state() == QProcess::Running); // waiting in the error box
}

void TstPanelProcess::editedSettings() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("conf.ini");
    QVERIFY(testsupport::writeFile(ini, "[DB_SETTING]\nDBNAME=EDITED_DB\n[WORK_INFO]\nWorkCd=W-7\n"));
    start(dir);
    waitForSettings(ini);
    const QByteArray after = readFile(ini);
    QVERIFY(after.startsWith("[DB_SETTING]\nDBNAME=STOCK_PELVANE\nDBUSER=sa\n"));
    QVERIFY(after.contains("[WORK_INFO]\nWorkCd=W-7\n"));
    QVERIFY(!after.contains("EDITED_DB"));
}

QTEST_GUILESS_MAIN(TstPanelProcess)
#include "tst_panelprocess.moc"
