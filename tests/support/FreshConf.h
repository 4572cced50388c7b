#pragma once
// conf.ini exactly as the panel writes it at start-up with the built-in defaults
// (the PANEL_* hosts come from the build's settings).
#include <QByteArray>

namespace testsupport {

inline const QByteArray kFreshConf = "[DB_SETTING]\n"
                                     "DBNAME=STOCK_PELVANE\n"
                                     "DBUSER=sa\n"
                                     "DBPWD=#352&fowdek\n"
                                     "IMIP=" PANEL_DB_HOST ",1433\n"
                                     "[FTP_SETTING]\n"
                                     "FTPServer=" PANEL_FTP_HOST ",13579\n"
                                     "FTPPort=21\n"
                                     "FTPUser=" PANEL_FTP_USER "\n"
                                     "FTPPass=vurk\n";

} // namespace testsupport
