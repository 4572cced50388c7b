#include "workorders/Forms.h"

#include "production/frm_S_dayReport_Pelvane.h"
#include "workorders/frm_S_Pelvane_Jakupjisi_List.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace forms {

namespace {
QPointer<frm_S_Pelvane_Jakupjisi_List> gList;
QPointer<frm_S_dayReport_Pelvane> gDayReport;
} // namespace

frm_S_Pelvane_Jakupjisi_List* list() {
    if (!gList)
        gList = new frm_S_Pelvane_Jakupjisi_List();
    return gList;
}

frm_S_dayReport_Pelvane* dayReport() {
    if (!gDayReport)
        gDayReport = new frm_S_dayReport_Pelvane();
    return gDayReport;
}

frm_S_dayReport_Pelvane* dayReportIfLoaded() {
    return gDayReport;
}

void unloadDayReport() {
    frm_S_dayReport_Pelvane* screen = gDayReport;
    gDayReport = nullptr;
    if (!screen)
        return;
    // Called from the screen's own handlers: destroy it once they have returned.
    screen->hide();
    screen->deleteLater();
}

void unloadAll() {
    delete gDayReport.data();
    delete gList.data();
}

void showScreen(QWidget* screen) {
    if (QScreen* s = QGuiApplication::primaryScreen())
        screen->setGeometry(QRect(QPoint(0, 0), s->geometry().size()));
    else
        screen->move(0, 0);
    screen->show();
    screen->raise();
    screen->activateWindow();
}

} // namespace forms
