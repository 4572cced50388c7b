#pragma once
// A large captioned touch button with a background colour; Click() fires on a touch.
#include <QAbstractButton>
#include <QColor>

class TouchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TouchButton(const QString& caption = QString(), QWidget* parent = nullptr);

    QString caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    QColor backColor() const { return back_; }
    void setBackColor(const QColor& color);
    QColor foreColor() const { return fore_; }
    void setForeColor(const QColor& color);
    QSize sizeHint() const override;

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor back_{236, 233, 216};
    QColor fore_{Qt::black};
};
