#include "uikit/TouchButton.h"

#include "uikit/Fonts.h"

#include <QPainter>

TouchButton::TouchButton(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
    uikit::installFontSubstitutes();
    setText(caption);
    setFocusPolicy(Qt::NoFocus);
    QFont f(QStringLiteral("맑은 고딕"), 16);
    f.setBold(true);
    setFont(f);
    connect(this, &QAbstractButton::clicked, this, &TouchButton::Click);
}

void TouchButton::setBackColor(const QColor& color) {
    back_ = color;
    update();
}

void TouchButton::setForeColor(const QColor& color) {
    fore_ = color;
    update();
}

QSize TouchButton::sizeHint() const {
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + 40, fm.height() + 30);
}

void TouchButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor face = isEnabled() ? back_ : back_.lighter(130);
    if (isDown())
        face = face.darker(125);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, face.lighter(112));
    g.setColorAt(1, face.darker(108));
    p.setPen(QPen(face.darker(150), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(r, 6, 6);
    p.setPen(isEnabled() ? fore_ : QColor(Qt::gray));
    p.setFont(font());
    p.drawText(r.adjusted(4, 2, -4, -2), Qt::AlignCenter | Qt::TextWordWrap, text());
}
