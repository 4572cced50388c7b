#pragma once
// The finish confirmation: answers "Exit" or "Cancel" in AA and writes "OK" or
// "" to the production-entry screen's lblFin through the finish-answer hook.
#include "uikit/PanelDialog.h"
#include "uikit/PictureButton.h"

#include <QLabel>
#include <functional>

class frm_MSG_005 : public PanelDialog {
    Q_OBJECT
public:
    explicit frm_MSG_005(QWidget* parent = nullptr);

    // The last answer; keeps its value after the form has closed.
    static QString AA;
    // Receives "OK" or "" (the production-entry screen's lblFin); may be empty.
    static std::function<void(const QString&)> finishAnswerHook;

    QLabel* Lb_msg = nullptr;
    PictureButton* Command14 = nullptr; // confirm
    PictureButton* Command1 = nullptr;  // cancel

private:
    void answer(const QString& aa, const QString& fin);
};
