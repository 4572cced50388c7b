#include "uikit/ActiveSizer.h"

#include "uikit/SpreadGrid.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QWidget>
#include <cmath>

ActiveSizer::ActiveSizer(QWidget* form, QSize design) : QObject(form), form_(form), design_(design) {
    captureDesign();
    form->installEventFilter(this);
}

void ActiveSizer::captureDesign() {
    controls_.clear();
    if (!form_)
        return;
    formFont_ = form_->font();
    collect(form_);
}

void ActiveSizer::collect(QWidget* parent) {
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow())
            continue;
        Design d;
        d.widget = w;
        d.geometry = w->geometry();
        // Widgets placed by a layout are left to it.
        d.scaleGeometry = parent->layout() == nullptr || parent->layout()->indexOf(w) < 0;
        d.hasFont = w->testAttribute(Qt::WA_SetFont);
        d.font = w->font();
        controls_.append(d);
        // Composite controls lay out their own inner parts.
        const bool composite = qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QAbstractButton*>(w) ||
                               qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                               qobject_cast<QComboBox*>(w);
        if (!composite)
            collect(w);
    }
}

void ActiveSizer::apply() {
    if (!form_ || design_.isEmpty() || applying_)
        return;
    applying_ = true;
    sx_ = double(form_->width()) / design_.width();
    sy_ = double(form_->height()) / design_.height();
    const double fs = std::min(sx_, sy_);
    auto scaledFont = [fs](QFont f) {
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * fs);
        else if (f.pixelSize() > 0)
            f.setPixelSize(std::max(1, int(std::lround(f.pixelSize() * fs))));
        return f;
    };
    if (form_->testAttribute(Qt::WA_SetFont))
        form_->setFont(scaledFont(formFont_));
    for (const Design& d : controls_) {
        QWidget* w = d.widget;
        if (!w)
            continue;
        if (d.scaleGeometry) {
            const int x1 = int(std::lround(d.geometry.x() * sx_));
            const int y1 = int(std::lround(d.geometry.y() * sy_));
            const int x2 = int(std::lround((d.geometry.x() + d.geometry.width()) * sx_));
            const int y2 = int(std::lround((d.geometry.y() + d.geometry.height()) * sy_));
            w->setGeometry(x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1));
        }
        if (d.hasFont)
            w->setFont(scaledFont(d.font));
        if (auto* grid = qobject_cast<SpreadGrid*>(w))
            grid->setZoom(fs);
    }
    applying_ = false;
}

bool ActiveSizer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        apply();
    return QObject::eventFilter(watched, event);
}
