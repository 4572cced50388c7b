#include "uikit/PanelDialog.h"

#include "uikit/Fonts.h"

#include <QCloseEvent>

PanelDialog::PanelDialog(bool topmost, QWidget* parent) : QDialog(parent) {
    uikit::installFontSubstitutes();
    Qt::WindowFlags flags = Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool;
    if (topmost)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    setAutoFillBackground(true);
}

void PanelDialog::showModal() {
    finishing_ = false;
    exec();
}

void PanelDialog::finish() {
    finishing_ = true;
    done(QDialog::Accepted);
}

void PanelDialog::reject() {
    if (finishing_)
        QDialog::reject();
}

void PanelDialog::closeEvent(QCloseEvent* event) {
    if (finishing_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
