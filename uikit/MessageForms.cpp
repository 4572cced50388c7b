#include "uikit/MessageForms.h"

#include "uikit/Twips.h"

#include <QWidget>

namespace uikit {

QLabel* messageLabel(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("Lb_msg"));
    l->setGeometry(tw(left), tw(top), tw(width), tw(height));
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setAutoFillBackground(false);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont f(QStringLiteral("굴림"), 18);
    f.setBold(true);
    l->setFont(f);
    return l;
}

void setBackground(QWidget* form, const QColor& color) {
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, color);
    form->setPalette(pal);
    form->setAutoFillBackground(true);
}

} // namespace uikit
