#pragma once
// Platform services of the trial: the program folder is the folder of the
// database file, the version check goes to the loopback version server, and
// setting the clock moves only the panel's own clock, never the machine's.
#include "platform/Services.h"

#include <QString>
#include <memory>

namespace trial {

// The machine's clock moved by the offset that the panel last set.
class OffsetClock : public platform::Clock, public platform::ClockSetter {
public:
    QDateTime now() const override;
    bool setDate(const QDate& date) override;
    bool setTime(const QTime& time) override;

private:
    qint64 offsetMs_ = 0;
};

class FixedFolder : public platform::ProgramFolder {
public:
    explicit FixedFolder(QString path) : path_(std::move(path)) {}
    QString path() const override { return path_; }

private:
    QString path_;
};

// Fetches every URL's path from 127.0.0.1:port instead of the URL's host.
class LoopbackFetcher : public platform::HttpFetcher {
public:
    LoopbackFetcher(std::shared_ptr<platform::HttpFetcher> inner, quint16 port)
        : inner_(std::move(inner)), port_(port) {}
    bool get(const QString& url, QString* body, QString* error) override;
    // The URL with its scheme, host and port replaced by http://127.0.0.1:port.
    static QString rewrite(const QString& url, quint16 port);

private:
    std::shared_ptr<platform::HttpFetcher> inner_;
    quint16 port_;
};

} // namespace trial
