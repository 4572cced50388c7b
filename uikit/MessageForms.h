#pragma once
// Layout helpers shared by the message dialogs.
#include <QColor>
#include <QLabel>
#include <QString>

class QWidget;

namespace uikit {

// The dialogs' message label: transparent, "굴림" 18 bold, wrapping; geometry in twips.
QLabel* messageLabel(QWidget* parent, const QString& text, int left, int top, int width, int height);
// Paints a form's background.
void setBackground(QWidget* form, const QColor& color);

} // namespace uikit
