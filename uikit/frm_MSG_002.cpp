#include "uikit/frm_MSG_002.h"

#include "uikit/MessageForms.h"
#include "uikit/Twips.h"

using uikit::tw;

QString frm_MSG_002::AA;

QString frm_MSG_002::defaultQuestion() {
    return QStringLiteral("정말로 종료하시겠습니까?");
}

frm_MSG_002::frm_MSG_002(QWidget* parent) : PanelDialog(true, parent) {
    setObjectName(QStringLiteral("frm_MSG_002"));
    setFixedSize(tw(5955), tw(2820));
    uikit::setBackground(this, QColor(19, 150, 227));
    // Every load starts from the default question; a caller's text is set afterwards.
    Lb_msg = uikit::messageLabel(this, defaultQuestion(), 840, 240, 4575, 855);
    Command14 = new PictureButton(PictureButton::Confirm, this);
    Command14->setObjectName(QStringLiteral("Command14"));
    Command14->setGeometry(tw(600), tw(1320), tw(2100), tw(1000));
    Command1 = new PictureButton(PictureButton::Cancel, this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(tw(3240), tw(1320), tw(2100), tw(1000));
    connect(Command14, &QAbstractButton::clicked, this, [this] {
        AA = QStringLiteral("Exit");
        finish();
    });
    connect(Command1, &QAbstractButton::clicked, this, [this] {
        AA = QStringLiteral("Cancel");
        finish();
    });
    // 0.35 of the 19200 x 15360 reference layout.
    move(tw(6720), tw(5376));
}
