#include "uikit/frm_MSG_001.h"

#include "uikit/MessageForms.h"
#include "uikit/Twips.h"

using uikit::tw;

frm_MSG_001::frm_MSG_001(QWidget* parent) : PanelDialog(true, parent) {
    setObjectName(QStringLiteral("frm_MSG_001"));
    setFixedSize(tw(7710), tw(1965));
    uikit::setBackground(this, QColor(255, 128, 128));
    Lb_msg = uikit::messageLabel(this, QStringLiteral("======================"), 360, 165, 4695, 1455);
    Command14 = new PictureButton(PictureButton::Confirm, this);
    Command14->setObjectName(QStringLiteral("Command14"));
    Command14->setGeometry(tw(5280), tw(240), tw(2220), tw(1500));
    connect(Command14, &QAbstractButton::clicked, this, [this] { finish(); });
    // One third of the 19200 x 15360 reference layout.
    move(tw(6400), tw(5120));
}
