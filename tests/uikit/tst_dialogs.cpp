// The message dialogs: their texts, answers, the finish hook and modality.
#include "support/ModalDriver.h"
#include "uikit/PanelDialogs.h"
#include "uikit/TouchButton.h"
#include "uikit/Twips.h"
#include "uikit/frm_MSG_001.h"
#include "uikit/frm_MSG_002.h"
#include "uikit/frm_MSG_005.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using testsupport::ModalDriver;

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void noticeShowsEachText();
    void exitQuestionEachTime();
    void exitDefaultAfterOtherQuestion();
    void finishAnswers_data();
    void finishAnswers();
    void layout_data();
    void layout();
    void escapeDoesNotClose();
    void screenBehindIgnoresClicks();
};

void TestDialogs::cleanup() {
    paneldlg::setFinishAnswerHook({});
}

void TestDialogs::noticeShowsEachText() {
    ModalDriver driver;
    driver.next("frm_MSG_001", [](QWidget* d) { ModalDriver::click(d, "Command14"); });
    driver.next("frm_MSG_001", [](QWidget* d) { ModalDriver::click(d, "Command14"); });
    paneldlg::notice(QStringLiteral("저장 실패"));
    paneldlg::notice(QStringLiteral("취소할 작업이 없습니다."));
    QVERIFY2(driver.done(), qPrintable(driver.report()));
    QCOMPARE(driver.seen().at(0).texts.value("Lb_msg"), QStringLiteral("저장 실패"));
    QCOMPARE(driver.seen().at(1).texts.value("Lb_msg"), QStringLiteral("취소할 작업이 없습니다."));
}

void TestDialogs::exitQuestionEachTime() {
    ModalDriver driver;
    driver.next("frm_MSG_002", [](QWidget* d) { ModalDriver::click(d, "Command14"); });
    driver.next("frm_MSG_002", [](QWidget* d) { ModalDriver::click(d, "Command1"); });
    QCOMPARE(paneldlg::confirmExit(QStringLiteral("첫 번째 질문?")), QStringLiteral("Exit"));
    QCOMPARE(paneldlg::confirmExit(QStringLiteral("두 번째 질문?")), QStringLiteral("Cancel"));
    QVERIFY2(driver.done(), qPrintable(driver.report()));
    QCOMPARE(driver.seen().at(0).texts.value("Lb_msg"), QStringLiteral("첫 번째 질문?"));
    QCOMPARE(driver.seen().at(1).texts.value("Lb_msg"), QStringLiteral("두 번째 질문?"));
    QCOMPARE(frm_MSG_002::AA, QStringLiteral("Cancel")); // kept after closing
}

void TestDialogs::exitDefaultAfterOtherQuestion() {
    ModalDriver driver;
    driver.next("frm_MSG_002", [](QWidget* d) { ModalDriver::click(d, "Command1"); });
    driver.next("frm_MSG_002", [](QWidget* d) { ModalDriver::click(d, "Command1"); });
    paneldlg::confirmExit(QStringLiteral("다른 질문?"));
    QCOMPARE(paneldlg::confirmExit(), QStringLiteral("Cancel"));
    QVERIFY2(driver.done(), qPrintable(driver.report()));
    QCOMPARE(driver.seen().at(1).texts.value("Lb_msg"), QStringLiteral("정말로 종료하시겠습니까?"));
}

void TestDialogs::finishAnswers_data() {
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("aa");
    QTest::addColumn<QString>("lblFin");
    QTest::newRow("confirmed") << QStringList{"Command14"} << "Exit"
                               << "OK";
    QTest::newRow("confirmed then refused") << QStringList{"Command14", "Command1"} << "Cancel"
                                            << "";
    QTest::newRow("refused then confirmed") << QStringList{"Command1", "Command14"} << "Exit"
                                            << "OK";
}

void TestDialogs::finishAnswers() {
    QFETCH(QStringList, buttons);
    QFETCH(QString, aa);
    QFETCH(QString, lblFin);
    QLabel fin(QStringLiteral("stale"));
    paneldlg::setFinishAnswerHook([&fin](const QString& s) { fin.setText(s); });
    ModalDriver driver;
    for (const QString& b : buttons)
        driver.next("frm_MSG_005", [b](QWidget* d) { ModalDriver::click(d, b); });
    QString last;
    for (int i = 0; i < buttons.size(); ++i)
        last = paneldlg::confirmFinish();
    QVERIFY2(driver.done(), qPrintable(driver.report()));
    QCOMPARE(last, aa);
    QCOMPARE(frm_MSG_005::AA, aa);
    QCOMPARE(fin.text(), lblFin);
    QCOMPARE(driver.seen().at(0).texts.value("Lb_msg"), QStringLiteral("해당 작업을 완료하시겠습니까?"));
}

void TestDialogs::layout_data() {
    using uikit::tw;
    QTest::addColumn<int>("which");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QColor>("back");
    QTest::addColumn<QRect>("label");
    QTest::addColumn<QRect>("confirm");
    QTest::newRow("frm_MSG_001") << 1 << QRect(tw(6400), tw(5120), tw(7710), tw(1965))
                                 << QColor(255, 128, 128) << QRect(tw(360), tw(165), tw(4695), tw(1455))
                                 << QRect(tw(5280), tw(240), tw(2220), tw(1500));
    QTest::newRow("frm_MSG_002") << 2 << QRect(tw(6720), tw(5376), tw(5955), tw(2820)) << QColor(19, 150, 227)
                                 << QRect(tw(840), tw(240), tw(4575), tw(855))
                                 << QRect(tw(600), tw(1320), tw(2100), tw(1000));
    QTest::newRow("frm_MSG_005") << 5 << QRect(tw(6720), tw(5376), tw(5955), tw(2820)) << QColor(19, 150, 227)
                                 << QRect(tw(240), tw(480), tw(5655), tw(615))
                                 << QRect(tw(600), tw(1320), tw(2100), tw(1000));
}

void TestDialogs::layout() {
    QFETCH(int, which);
    QFETCH(QRect, frame);
    QFETCH(QColor, back);
    QFETCH(QRect, label);
    QFETCH(QRect, confirm);
    std::unique_ptr<QDialog> d;
    if (which == 1)
        d = std::make_unique<frm_MSG_001>();
    else if (which == 2)
        d = std::make_unique<frm_MSG_002>();
    else
        d = std::make_unique<frm_MSG_005>();
    QCOMPARE(QRect(d->pos(), d->size()), frame);
    QCOMPARE(d->palette().color(QPalette::Window), back);
    auto* lb = d->findChild<QLabel*>("Lb_msg");
    QVERIFY(lb);
    QCOMPARE(lb->geometry(), label);
    QCOMPARE(lb->font().pointSize(), 18);
    QVERIFY(lb->font().bold());
    auto* ok = d->findChild<QAbstractButton*>("Command14");
    QVERIFY(ok);
    QCOMPARE(ok->geometry(), confirm);
    QCOMPARE(ok->accessibleName(), QStringLiteral("confirm"));
    if (auto* cancel = d->findChild<QAbstractButton*>("Command1")) {
        QCOMPARE(cancel->geometry(), confirm.translated(uikit::tw(3240) - uikit::tw(600), 0));
        QCOMPARE(cancel->accessibleName(), QStringLiteral("cancel"));
    }
    QVERIFY(d->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(d->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(d->isModal());
}

void TestDialogs::escapeDoesNotClose() {
    // No keyboard way out: the answer is never one left from an earlier show.
    frm_MSG_002::AA = QStringLiteral("Exit");
    ModalDriver driver;
    bool openAfterEscape = false;
    driver.next("frm_MSG_002", [&](QWidget* d) {
        QTest::keyClick(d, Qt::Key_Escape);
        d->close();
        openAfterEscape = d->isVisible();
        ModalDriver::click(d, "Command1");
    });
    QCOMPARE(paneldlg::confirmExit(), QStringLiteral("Cancel"));
    QVERIFY2(driver.done(), qPrintable(driver.report()));
    QVERIFY(openAfterEscape);
}

void TestDialogs::screenBehindIgnoresClicks() {
    QWidget screen;
    screen.setObjectName(QStringLiteral("screen"));
    screen.resize(1280, 1024);
    auto* btn = new TouchButton(QStringLiteral("종료"), &screen);
    btn->setGeometry(10, 10, 200, 80);
    QSignalSpy spy(btn, &TouchButton::Click);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // A click that does reach the button when nothing is open.
    QTest::mouseClick(screen.windowHandle(), Qt::LeftButton, {}, btn->geometry().center());
    QCOMPARE(spy.size(), 1);

    ModalDriver driver;
    driver.next("frm_MSG_001", [&](QWidget* d) {
        QTest::mouseClick(screen.windowHandle(), Qt::LeftButton, {}, btn->geometry().center());
        QCoreApplication::processEvents();
        ModalDriver::click(d, "Command14");
    });
    paneldlg::notice(QStringLiteral("저장 실패"));
    QVERIFY2(driver.done(), qPrintable(driver.report()));
    QCOMPARE(spy.size(), 1);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
