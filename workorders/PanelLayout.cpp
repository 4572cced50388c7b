#include "workorders/PanelLayout.h"

#include <QFrame>

namespace panel {

void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(tw(left), tw(top), tw(width), tw(height));
}

QFont malgun(double points, bool bold) {
    QFont f(QStringLiteral("맑은 고딕"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QLabel* hiddenLabel(QWidget* parent, const QString& name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->hide();
    return l;
}

QLabel* valueBox(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(malgun(14.25));
    l->setFrameShape(QFrame::Box);
    l->setAutoFillBackground(true);
    l->setStyleSheet(
        QStringLiteral("QLabel { background: white; color: black; border: 1px solid #404040; }"));
    place(l, left, top, width, height);
    return l;
}

QLabel* caption(QWidget* parent, const QString& text, const QColor& back, int left, int top, int width,
                int height, double points) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(malgun(points));
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; color: #FFFF00; }").arg(back.name()));
    place(l, left, top, width, height);
    return l;
}

QWidget* band(QWidget* parent, const QColor& back, int left, int top, int width, int height, int radius) {
    auto* w = new QFrame(parent);
    w->setStyleSheet(
        QStringLiteral("QFrame { background: %1; border-radius: %2px; }").arg(back.name()).arg(radius));
    place(w, left, top, width, height);
    w->lower();
    return w;
}

double number(const QString& text) {
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

} // namespace panel
