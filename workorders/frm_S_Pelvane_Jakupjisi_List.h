#pragma once
// The home screen: every unfinished work order of the plant, for all machines.
// The operator picks a row and starts (or resumes) that order.
#include <QLabel>
#include <QTimer>
#include <QWidget>

class clsSpread;
class SpreadGrid;
class TouchButton;

class frm_S_Pelvane_Jakupjisi_List : public QWidget {
    Q_OBJECT
public:
    explicit frm_S_Pelvane_Jakupjisi_List(QWidget* parent = nullptr);
    ~frm_S_Pelvane_Jakupjisi_List() override;

    // Rebuilds the list statement, binds it to the grid and paints the rows in progress.
    void lsQuery();

    // Refresh (also called by the production-entry screen's return button).
    void btnFind_Click();
    // Starts or resumes the work order of the active row.
    void btnStart_Click();
    void btnExit_Click();

    SpreadGrid* ss = nullptr;
    clsSpread* cSS = nullptr;
    TouchButton* btnJakupJisi = nullptr;
    TouchButton* btnExit = nullptr;
    TouchButton* btnFind = nullptr;
    TouchButton* btnStart = nullptr;
    QLabel* lblDate = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblWC_name = nullptr;
    QTimer* Timer1 = nullptr;

private:
    void lsSSInit();
    void Timer1_Timer();
};
