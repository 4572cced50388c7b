#include "uikit/PanelDialogs.h"

#include "uikit/frmKey2.h"
#include "uikit/frm_MSG_001.h"
#include "uikit/frm_MSG_002.h"
#include "uikit/frm_MSG_005.h"

namespace paneldlg {

void notice(const QString& text) {
    frm_MSG_001 form;
    form.Lb_msg->setText(text);
    form.showModal();
}

QString confirmExit(const QString& question) {
    frm_MSG_002 form;
    if (!question.isEmpty())
        form.Lb_msg->setText(question);
    form.showModal();
    return frm_MSG_002::AA;
}

QString confirmFinish() {
    frm_MSG_005 form;
    form.showModal();
    return frm_MSG_005::AA;
}

void setFinishAnswerHook(std::function<void(const QString&)> hook) {
    frm_MSG_005::finishAnswerHook = std::move(hook);
}

QString keypad() {
    return frmKey2::showKeypad();
}

} // namespace paneldlg
