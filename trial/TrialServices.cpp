#include "trial/TrialServices.h"

#include <QUrl>

namespace trial {

QDateTime OffsetClock::now() const {
    return QDateTime::currentDateTime().addMSecs(offsetMs_);
}

bool OffsetClock::setDate(const QDate& date) {
    if (!date.isValid())
        return false;
    const QDateTime cur = now();
    offsetMs_ += cur.msecsTo(QDateTime(date, cur.time()));
    return true;
}

bool OffsetClock::setTime(const QTime& time) {
    if (!time.isValid())
        return false;
    const QDateTime cur = now();
    offsetMs_ += cur.msecsTo(QDateTime(cur.date(), time));
    return true;
}

QString LoopbackFetcher::rewrite(const QString& url, quint16 port) {
    QUrl u(url);
    if (u.scheme().isEmpty() || u.host().isEmpty())
        u = QUrl(QStringLiteral("http://") + url); // a host without scheme, as "updateserver/Pelvane/..."
    QUrl out;
    out.setScheme(QStringLiteral("http"));
    out.setHost(QStringLiteral("127.0.0.1"));
    out.setPort(port);
    out.setPath(u.path());
    out.setQuery(u.query());
    return out.toString();
}

bool LoopbackFetcher::get(const QString& url, QString* body, QString* error) {
    return inner_->get(rewrite(url, port_), body, error);
}

} // namespace trial
