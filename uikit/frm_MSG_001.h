#pragma once
// The notice dialog: shows Lb_msg and waits for the confirming button.
#include "uikit/PanelDialog.h"
#include "uikit/PictureButton.h"

#include <QLabel>

class frm_MSG_001 : public PanelDialog {
    Q_OBJECT
public:
    explicit frm_MSG_001(QWidget* parent = nullptr);

    QLabel* Lb_msg = nullptr;
    PictureButton* Command14 = nullptr;
};
