#pragma once
// The exit confirmation: answers "Exit" or "Cancel" in AA.
#include "uikit/PanelDialog.h"
#include "uikit/PictureButton.h"

#include <QLabel>

class frm_MSG_002 : public PanelDialog {
    Q_OBJECT
public:
    explicit frm_MSG_002(QWidget* parent = nullptr);

    // The last answer; keeps its value after the form has closed.
    static QString AA;
    // The question shown when the caller sets none.
    static QString defaultQuestion();

    QLabel* Lb_msg = nullptr;
    PictureButton* Command14 = nullptr; // confirm
    PictureButton* Command1 = nullptr;  // cancel
};
