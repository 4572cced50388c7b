#include "uikit/PictureButton.h"

#include "uikit/Fonts.h"

#include <QPainter>
#include <QPainterPath>

PictureButton::PictureButton(Picture picture, QWidget* parent) : QAbstractButton(parent), picture_(picture) {
    uikit::installFontSubstitutes();
    setAccessibleName(pictureName(picture));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QString PictureButton::pictureName(Picture picture) {
    switch (picture) {
    case Clear:
        return QStringLiteral("clear");
    case BackSpace:
        return QStringLiteral("back-space");
    case Period:
        return QStringLiteral("period");
    case Confirm:
        return QStringLiteral("confirm");
    case Cancel:
        return QStringLiteral("cancel");
    case Blank:
        return QStringLiteral("no action");
    default:
        return QStringLiteral("digit %1").arg(int(picture) - int(Digit0));
    }
}

QSize PictureButton::sizeHint() const {
    return QSize(140, 100);
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    const qreal s = std::min(r.width(), r.height());
    const bool down = isDown();

    // Key face: a raised rounded plate, darker while pressed.
    QColor face(245, 247, 252);
    QColor ink(30, 45, 90);
    if (picture_ == Confirm) {
        face = QColor(46, 160, 67);
        ink = Qt::white;
    } else if (picture_ == Cancel) {
        face = QColor(215, 58, 58);
        ink = Qt::white;
    } else if (picture_ == Clear || picture_ == BackSpace) {
        face = QColor(255, 214, 102);
    } else if (picture_ == Blank) {
        face = QColor(200, 210, 225);
    }
    if (down)
        face = face.darker(125);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, face.lighter(115));
    g.setColorAt(1, face.darker(110));
    p.setPen(QPen(face.darker(160), 2));
    p.setBrush(g);
    p.drawRoundedRect(r, s * 0.12, s * 0.12);

    p.setPen(QPen(ink, std::max<qreal>(3, s * 0.07), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    QFont f(QStringLiteral("굴림"));
    f.setBold(true);

    switch (picture_) {
    case Clear: {
        f.setPixelSize(int(s * 0.42));
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("C"));
        break;
    }
    case BackSpace: {
        const qreal w = s * 0.75, h = s * 0.42;
        QPainterPath path;
        path.moveTo(c.x() - w / 2, c.y());
        path.lineTo(c.x() - w / 2 + h / 2, c.y() - h / 2);
        path.lineTo(c.x() + w / 2, c.y() - h / 2);
        path.lineTo(c.x() + w / 2, c.y() + h / 2);
        path.lineTo(c.x() - w / 2 + h / 2, c.y() + h / 2);
        path.closeSubpath();
        p.drawPath(path);
        const qreal x0 = c.x() + w * 0.05, d = h * 0.22;
        p.drawLine(QPointF(x0 - d, c.y() - d), QPointF(x0 + d, c.y() + d));
        p.drawLine(QPointF(x0 - d, c.y() + d), QPointF(x0 + d, c.y() - d));
        break;
    }
    case Period:
        p.setBrush(ink);
        p.drawEllipse(c + QPointF(0, s * 0.15), s * 0.07, s * 0.07);
        break;
    case Confirm:
    case Cancel: {
        // A symbol followed by its word, centred together.
        f.setPixelSize(int(s * 0.30));
        p.setFont(f);
        const QString word = picture_ == Confirm ? QStringLiteral("확인") : QStringLiteral("취소");
        const qreal icon = s * 0.34, gap = s * 0.12;
        const qreal textW = p.fontMetrics().horizontalAdvance(word);
        const qreal x0 = c.x() - (icon + gap + textW) / 2;
        if (picture_ == Confirm) {
            QPainterPath tick;
            tick.moveTo(x0, c.y());
            tick.lineTo(x0 + icon * 0.38, c.y() + icon * 0.38);
            tick.lineTo(x0 + icon, c.y() - icon * 0.45);
            p.drawPath(tick);
        } else {
            const qreal d = icon * 0.42, cx = x0 + icon / 2;
            p.drawLine(QPointF(cx - d, c.y() - d), QPointF(cx + d, c.y() + d));
            p.drawLine(QPointF(cx - d, c.y() + d), QPointF(cx + d, c.y() - d));
        }
        p.drawText(QRectF(x0 + icon + gap, r.top(), textW + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   word);
        break;
    }
    case Blank:
        break;
    default:
        f.setPixelSize(int(s * 0.55));
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, QString::number(int(picture_) - int(Digit0)));
        break;
    }
}
