#include "settings/Modini.h"

#include "platform/Services.h"
#include "settings/IniFile.h"

QString gsDBName;
QString gsDBUser;
QString gsDBPwd;
QString gsComGb;
QString gsWorkCd;
QString gsIMIP;
QString gsFTPServer;
qint32 glFTPPort = 0;
QString gsFTPUser;
QString gsFTPPass;

namespace settings {

QString iniPath() {
    return platform::programFolder() + QStringLiteral("/conf.ini");
}

namespace {

QString trimSpaces(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

QString readKey(const char* section, const char* key, const char* defaultValue) {
    const IniFile ini(iniPath());
    QString v =
        ini.readString(QLatin1String(section), QLatin1String(key), QString::fromUtf8(defaultValue), 255);
    v.remove(QChar(0));
    return trimSpaces(v);
}

void writeKey(const char* section, const char* key, const QString& value) {
    IniFile(iniPath()).writeString(QLatin1String(section), QLatin1String(key), value);
}

} // namespace
} // namespace settings

void WriteDefaultSettings() {
    using settings::writeKey;
    writeKey("DB_SETTING", "DBNAME", QStringLiteral("STOCK_PELVANE"));
    writeKey("DB_SETTING", "DBUSER", QStringLiteral("sa"));
    writeKey("DB_SETTING", "DBPWD", QStringLiteral("#352&fowdek"));
    writeKey("DB_SETTING", "IMIP", QStringLiteral(PANEL_DB_HOST ",1433"));
    writeKey("FTP_SETTING", "FTPServer", QStringLiteral(PANEL_FTP_HOST ",13579"));
    writeKey("FTP_SETTING", "FTPPort", QStringLiteral("21"));
    writeKey("FTP_SETTING", "FTPUser", QStringLiteral(PANEL_FTP_USER));
    writeKey("FTP_SETTING", "FTPPass", QStringLiteral("vurk"));
}

void ReadSettings() {
    using settings::readKey;
    gsDBName = readKey("DB_SETTING", "DBNAME", "None");
    gsDBUser = readKey("DB_SETTING", "DBUSER", "None");
    gsDBPwd = readKey("DB_SETTING", "DBPWD", "");
    gsComGb = readKey("DB_SETTING", "COMGB", "");
    gsWorkCd = readKey("WORK_INFO", "WorkCd", "");
    gsIMIP = readKey("DB_SETTING", "IMIP", "");
    gsFTPServer = readKey("FTP_SETTING", "FTPServer", "");
    // The port has no reader; a text that is no whole number is kept as 0.
    bool ok = false;
    const qint32 port = readKey("FTP_SETTING", "FTPPort", "").toInt(&ok);
    glFTPPort = ok ? port : 0;
    gsFTPUser = readKey("FTP_SETTING", "FTPUser", "");
    gsFTPPass = readKey("FTP_SETTING", "FTPPass", "");
}
