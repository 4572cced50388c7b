// Touch buttons, the form resizer and the Korean font names.
#include "uikit/ActiveSizer.h"
#include "uikit/Fonts.h"
#include "uikit/SpreadGrid.h"
#include "uikit/TouchButton.h"
#include "uikit/Twips.h"

#include <QFontInfo>
#include <QLabel>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>

class TestFormKit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void touchButtonClick();
    void sizerFitsScreen_data();
    void sizerFitsScreen();
    void koreanFonts_data();
    void koreanFonts();
};

void TestFormKit::initTestCase() {
    uikit::installFontSubstitutes();
}

void TestFormKit::touchButtonClick() {
    TouchButton b(QStringLiteral("작업추가"));
    b.resize(120, 60);
    b.setBackColor(QColor(0, 192, 0));
    QSignalSpy spy(&b, &TouchButton::Click);
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(spy.size(), 1);
    b.setEnabled(false);
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(b.caption(), QStringLiteral("작업추가"));
    QCOMPARE(b.backColor(), QColor(0, 192, 0));
}

void TestFormKit::sizerFitsScreen_data() {
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1920x1080") << QSize(1920, 1080);
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("design size") << QSize(1280, 1024);
}

void TestFormKit::sizerFitsScreen() {
    QFETCH(QSize, screen);
    using uikit::tw;
    // A form with controls up to the design's right and bottom edges.
    QWidget form;
    form.resize(1280, 1024);
    auto* exitBtn = new TouchButton(QStringLiteral("종료"), &form);
    exitBtn->setGeometry(tw(17520), tw(120), tw(1560), tw(780));
    auto* title = new QLabel(QStringLiteral("펠베인 설비 리스트"), &form);
    QFont tf(QStringLiteral("맑은 고딕"), 26);
    title->setFont(tf);
    title->setGeometry(tw(120), tw(1080), tw(18960), tw(900));
    auto* grid = new SpreadGrid(&form);
    grid->setGeometry(tw(60), tw(2100), tw(19076), tw(11760));
    auto* panel = new QWidget(&form);
    panel->setGeometry(0, tw(14160), 1280, tw(1200));
    auto* start = new TouchButton(QStringLiteral("작업수량등록"), panel);
    start->setGeometry(1100, 0, 180, tw(1200));
    ActiveSizer sizer(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(screen);
    const QRect inside = form.rect();
    for (QWidget* w :
         {static_cast<QWidget*>(exitBtn), static_cast<QWidget*>(title), static_cast<QWidget*>(grid), panel}) {
        QVERIFY2(inside.contains(w->geometry()), qPrintable(w->metaObject()->className()));
    }
    QVERIFY(panel->rect().contains(start->geometry()));
    // The controls grow with the screen: nothing keeps its design size on a larger screen.
    const double sx = screen.width() / 1280.0, sy = screen.height() / 1024.0;
    QVERIFY(std::abs(exitBtn->geometry().right() + 1 - (tw(17520) + tw(1560)) * sx) <= 1);
    QVERIFY(std::abs(grid->geometry().bottom() + 1 - (tw(2100) + tw(11760)) * sy) <= 1);
    QCOMPARE(title->font().pointSizeF(), 26 * std::min(sx, sy));
    QCOMPARE(grid->zoom(), std::min(sx, sy));
    // Back to the design size gives the design back.
    form.resize(1280, 1024);
    QCOMPARE(exitBtn->geometry(), QRect(tw(17520), tw(120), tw(1560), tw(780)));
    QCOMPARE(title->font().pointSizeF(), 26.0);
}

void TestFormKit::koreanFonts_data() {
    QTest::addColumn<QString>("family");
    QTest::newRow("굴림") << QStringLiteral("굴림");
    QTest::newRow("맑은 고딕") << QStringLiteral("맑은 고딕");
    QTest::newRow("arial") << QStringLiteral("arial");
}

void TestFormKit::koreanFonts() {
    QFETCH(QString, family);
    QFont f(family, 18);
    f.setBold(true);
    const QRawFont raw = QRawFont::fromFont(f);
    QVERIFY2(raw.isValid(), qPrintable(QFontInfo(f).family()));
    for (QChar c : QStringLiteral("정말로 종료하시겠습니까"))
        if (!c.isSpace())
            QVERIFY2(raw.supportsCharacter(c), qPrintable(QFontInfo(f).family() + QLatin1Char(' ') + c));
}

QTEST_MAIN(TestFormKit)
#include "tst_formkit.moc"
