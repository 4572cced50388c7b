#include "database/ModDB.h"
#include "database/OdbcConnection.h"
#include "platform/Services.h"
#include "startup/PanelApp.h"
#include "workorders/Forms.h"
#include "workorders/frm_S_Pelvane_Jakupjisi_List.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::setServices(platform::realServices());
    db::setConnectionFactory([] { return std::make_unique<db::OdbcConnection>(); });
    const int code = runPanel(app, [] { forms::showScreen(forms::list()); });
    forms::unloadAll();
    return code;
}
