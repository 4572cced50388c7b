#include "trial/SqlCmd.h"

#include "database/SqlText.h"

#include <QRegularExpression>
#include <QStringList>

namespace trial {

QVector<Batch> splitBatches(const QString& script) {
    static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    QVector<Batch> out;
    QStringList lines;
    int start = 1;
    auto flush = [&](int nextStart) {
        const QString text = lines.join(QLatin1Char('\n'));
        if (!text.trimmed().isEmpty())
            out.push_back(Batch{text, start});
        lines.clear();
        start = nextStart;
    };
    const QStringList all = script.split(QLatin1Char('\n'));
    for (int i = 0; i < all.size(); ++i) {
        QString line = all[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (go.match(line).hasMatch())
            flush(i + 2);
        else
            lines << line;
    }
    flush(int(all.size()) + 1);
    return out;
}

QString formatValue(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return sql::num(value.toDouble());
    case QMetaType::QByteArray:
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex().toUpper());
    default:
        return value.toString();
    }
}

namespace {
void write(std::FILE* f, const QString& s) {
    const QByteArray u = s.toUtf8();
    std::fwrite(u.constData(), 1, size_t(u.size()), f);
}
} // namespace

int runBatches(db::Connection& conn, const QVector<Batch>& batches, std::FILE* out, std::FILE* err) {
    int status = 0;
    for (int i = 0; i < batches.size(); ++i) {
        db::QueryResult result;
        db::DbError e;
        if (!conn.query(batches[i].text, &result, &e)) {
            write(err, QStringLiteral("Msg %1, batch %2 (line %3): %4\n")
                           .arg(e.number)
                           .arg(i + 1)
                           .arg(batches[i].firstLine)
                           .arg(e.description));
            std::fflush(err);
            status = 1;
            continue;
        }
        if (result.columns.isEmpty())
            continue;
        QString text = result.columns.join(QLatin1Char('\t')) + QLatin1Char('\n');
        for (const auto& row : result.rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << formatValue(v);
            text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        write(out, text);
        std::fflush(out);
    }
    return status;
}

} // namespace trial
