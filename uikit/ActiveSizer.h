#pragma once
// Scales every control of a full-screen form from its 1280 x 1024 design to
// the form's actual size. Horizontal positions and widths follow the width
// ratio, vertical ones the height ratio, so the whole form fills the screen
// without clipping; fonts (and grid contents) follow the smaller ratio so
// text still fits its control.
#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

class ActiveSizer : public QObject {
    Q_OBJECT
public:
    // Watches form; the controls' current geometry and fonts are the design.
    explicit ActiveSizer(QWidget* form, QSize design = QSize(1280, 1024));

    // Records the design geometry and fonts of the form's controls as they are now.
    void captureDesign();
    // Lays the controls out for the form's current size.
    void apply();
    double scaleX() const { return sx_; }
    double scaleY() const { return sy_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Design {
        QPointer<QWidget> widget;
        QRect geometry;
        bool scaleGeometry = true;
        bool hasFont = false;
        QFont font;
    };
    void collect(QWidget* parent);

    QPointer<QWidget> form_;
    QSize design_;
    QFont formFont_;
    QList<Design> controls_;
    double sx_ = 1.0, sy_ = 1.0;
    bool applying_ = false;
};
