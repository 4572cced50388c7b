#pragma once
// The panel's own modal dialogs and the numeric keypad, as the screens use them.
// Each is a borderless, topmost, modal form created on use and destroyed on close.
#include <QString>
#include <functional>

class QWidget;

namespace paneldlg {

// frm_MSG_001: shows text in Lb_msg and waits for Command14.
void notice(const QString& text);

// frm_MSG_002: asks question (the default "정말로 종료하시겠습니까?" when empty);
// returns AA, "Exit" or "Cancel".
QString confirmExit(const QString& question = QString());

// frm_MSG_005: the finish confirmation; returns AA and writes lblFin through the hook.
QString confirmFinish();

// Where frm_MSG_005 writes its answer ("OK" or empty): the production screen's lblFin.
void setFinishAnswerHook(std::function<void(const QString&)> hook);

// frmKey2: shows the keypad modally and returns KEYPAD_no.
QString keypad();

} // namespace paneldlg
