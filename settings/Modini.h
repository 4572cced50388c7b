#pragma once
// conf.ini beside the program: built-in defaults written at every start, then read.
#include <QString>

extern QString gsDBName;
extern QString gsDBUser;
extern QString gsDBPwd;
extern QString gsComGb;
extern QString gsWorkCd;
extern QString gsIMIP;
extern QString gsFTPServer;
extern qint32 glFTPPort;
extern QString gsFTPUser;
extern QString gsFTPPass;

// Writes the eight built-in values into conf.ini; failures are silent.
void WriteDefaultSettings();
// Reads the ten keys of conf.ini into the held values.
void ReadSettings();

namespace settings {
// Full path of conf.ini in the program folder.
QString iniPath();
} // namespace settings
