#include "uikit/frm_MSG_005.h"

#include "uikit/MessageForms.h"
#include "uikit/Twips.h"

using uikit::tw;

QString frm_MSG_005::AA;
std::function<void(const QString&)> frm_MSG_005::finishAnswerHook;

frm_MSG_005::frm_MSG_005(QWidget* parent) : PanelDialog(true, parent) {
    setObjectName(QStringLiteral("frm_MSG_005"));
    setFixedSize(tw(5955), tw(2820));
    uikit::setBackground(this, QColor(19, 150, 227));
    Lb_msg = uikit::messageLabel(this, QStringLiteral("해당 작업을 완료하시겠습니까?"), 240, 480, 5655, 615);
    Command14 = new PictureButton(PictureButton::Confirm, this);
    Command14->setObjectName(QStringLiteral("Command14"));
    Command14->setGeometry(tw(600), tw(1320), tw(2100), tw(1000));
    Command1 = new PictureButton(PictureButton::Cancel, this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(tw(3240), tw(1320), tw(2100), tw(1000));
    connect(Command14, &QAbstractButton::clicked, this,
            [this] { answer(QStringLiteral("Exit"), QStringLiteral("OK")); });
    connect(Command1, &QAbstractButton::clicked, this,
            [this] { answer(QStringLiteral("Cancel"), QString()); });
    // 0.35 of the 19200 x 15360 reference layout.
    move(tw(6720), tw(5376));
}

void frm_MSG_005::answer(const QString& aa, const QString& fin) {
    AA = aa;
    if (finishAnswerHook)
        finishAnswerHook(fin);
    finish();
}
