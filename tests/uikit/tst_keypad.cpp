// The numeric keypad driven through its keys, as the operator touches them.
#include "support/ModalDriver.h"
#include "uikit/PanelDialogs.h"
#include "uikit/Twips.h"
#include "uikit/frmKey2.h"

#include <QTest>

using testsupport::ModalDriver;

class TestKeypad : public QObject {
    Q_OBJECT
private slots:
    void sequences_data();
    void sequences();
    void secondShowStartsEmpty();
    void layout();
};

void TestKeypad::sequences_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("display"); // Text2 just before the closing key
    QTest::addColumn<QString>("answer");
    QTest::newRow("1 2 . 5 confirm") << QStringList{"cmd1", "cmd2", "cmdPeriod", "cmd5", "Command13"}
                                     << "12.5"
                                     << "12.5";
    QTest::newRow("7 BS BS confirm does nothing, then cancel")
        << QStringList{"cmd7", "cmdBackSpace", "cmdBackSpace", "Command13", "Command14"} << ""
        << "";
    QTest::newRow("period twice") << QStringList{"cmd3", "cmdPeriod", "cmdPeriod", "Command13"} << "3.."
                                  << "3..";
    QTest::newRow("cancel after digits") << QStringList{"cmd4", "cmd2", "Command14"} << "42"
                                         << "";
    QTest::newRow("clear then digits")
        << QStringList{"cmd9", "cmd9", "cmdCrea", "cmd0", "cmd8", "Command13"} << "08"
        << "08";
    QTest::newRow("no-action key") << QStringList{"cmd6", "Command19", "Command13"} << "6"
                                   << "6";
    QTest::newRow("every digit") << QStringList{"cmd1", "cmd2", "cmd3", "cmd4", "cmd5",     "cmd6",
                                                "cmd7", "cmd8", "cmd9", "cmd0", "Command13"}
                                 << "1234567890"
                                 << "1234567890";
}

void TestKeypad::sequences() {
    QFETCH(QStringList, keys);
    QFETCH(QString, display);
    QFETCH(QString, answer);
    frmKey2::KEYPAD_no = QStringLiteral("left over");
    ModalDriver driver;
    QString shown;
    bool stillOpen = false;
    driver.next("frmKey2", [&](QWidget* d) {
        auto* k = static_cast<frmKey2*>(d);
        for (int i = 0; i < keys.size() - 1; ++i)
            ModalDriver::click(d, keys.at(i));
        shown = k->Text2->text();
        stillOpen = k->isVisible();
        ModalDriver::click(d, keys.last());
    });
    QCOMPARE(paneldlg::keypad(), answer);
    QVERIFY2(driver.done(), qPrintable(driver.report()));
    QCOMPARE(shown, display);
    QVERIFY(stillOpen);
    QCOMPARE(frmKey2::KEYPAD_no, answer);
}

void TestKeypad::secondShowStartsEmpty() {
    ModalDriver driver;
    driver.next("frmKey2", ModalDriver::keys({"cmd5", "cmd5", "Command13"}));
    driver.next("frmKey2", ModalDriver::keys({"Command14"}));
    QCOMPARE(paneldlg::keypad(), QStringLiteral("55"));
    QCOMPARE(paneldlg::keypad(), QString());
    QVERIFY2(driver.done(), qPrintable(driver.report()));
    QCOMPARE(driver.seen().at(0).texts.value("Text2"), QString());
    QCOMPARE(driver.seen().at(1).texts.value("Text2"), QString());
}

void TestKeypad::layout() {
    using uikit::tw;
    frmKey2 k;
    QCOMPARE(k.size(), QSize(tw(9615), tw(9000)));
    QCOMPARE(k.pos(), QPoint(tw(795), tw(3000)));
    QCOMPARE(k.Text2->geometry(), QRect(tw(240), tw(600), tw(9015), tw(975)));
    QVERIFY(k.Text2->isReadOnly());
    QCOMPARE(k.Text2->font().pointSize(), 36);
    QVERIFY(k.Text2->font().bold());
    QCOMPARE(k.palette().color(QPalette::Window), QColor(19, 150, 227));
    QVERIFY(k.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!(k.windowFlags() & Qt::WindowStaysOnTopHint));
    QCOMPARE(k.cmd9->geometry(), QRect(tw(4800), tw(5160), tw(2100), tw(1500)));
    QCOMPARE(k.cmdPeriod->geometry(), QRect(tw(7080), tw(5160), tw(2100), tw(1485)));
    QCOMPARE(k.Command19->geometry(), QRect(tw(7080), tw(6720), tw(2100), tw(1500)));
    QCOMPARE(k.cmd7->accessibleName(), QStringLiteral("digit 7"));
    QCOMPARE(k.cmdCrea->accessibleName(), QStringLiteral("clear"));
    QCOMPARE(k.cmdBackSpace->accessibleName(), QStringLiteral("back-space"));
    QCOMPARE(k.cmdPeriod->accessibleName(), QStringLiteral("period"));
    QCOMPARE(k.Command13->accessibleName(), QStringLiteral("confirm"));
    QCOMPARE(k.Command14->accessibleName(), QStringLiteral("cancel"));
}

QTEST_MAIN(TestKeypad)
#include "tst_keypad.moc"
