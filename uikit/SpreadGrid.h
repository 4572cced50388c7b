#pragma once
// The panel's spreadsheet grid widget (to be completed by the UI kit).
#include <QWidget>

class SpreadGrid : public QWidget {
    Q_OBJECT
public:
    explicit SpreadGrid(QWidget* parent = nullptr) : QWidget(parent) {}
};
