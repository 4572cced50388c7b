#pragma once
// A touch key that shows a picture instead of a caption (keypad keys, dialog
// buttons). The pictures are drawn in code; each key has an accessible name
// saying what it does.
#include <QAbstractButton>
#include <QColor>

class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    enum Picture {
        Digit0,
        Digit1,
        Digit2,
        Digit3,
        Digit4,
        Digit5,
        Digit6,
        Digit7,
        Digit8,
        Digit9,
        Clear,
        BackSpace,
        Period,
        Confirm,
        Cancel,
        Blank
    };

    PictureButton(Picture picture, QWidget* parent = nullptr);

    Picture picture() const { return picture_; }
    // "digit 7", "clear", "back-space", "period", "confirm", "cancel", "no action".
    static QString pictureName(Picture picture);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Picture picture_;
};
