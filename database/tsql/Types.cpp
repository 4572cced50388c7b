#include "database/tsql/Types.h"

#include <QRegularExpression>
#include <QStringList>

namespace tsql {

SqlType DataType::kindOf(const QString& name) {
    static const QStringList text = {QStringLiteral("char"),  QStringLiteral("varchar"),
                                     QStringLiteral("nchar"), QStringLiteral("nvarchar"),
                                     QStringLiteral("text"),  QStringLiteral("ntext")};
    static const QStringList integer = {QStringLiteral("int"), QStringLiteral("bigint"),
                                        QStringLiteral("smallint"), QStringLiteral("tinyint"),
                                        QStringLiteral("bit")};
    static const QStringList real = {QStringLiteral("float"),   QStringLiteral("real"),
                                     QStringLiteral("decimal"), QStringLiteral("numeric"),
                                     QStringLiteral("money"),   QStringLiteral("smallmoney")};
    if (text.contains(name))
        return SqlType::Text;
    if (integer.contains(name))
        return SqlType::Int;
    if (real.contains(name))
        return SqlType::Real;
    if (name == QLatin1String("datetime"))
        return SqlType::DateTime;
    return SqlType::Unknown;
}

QString DataType::toString() const {
    if (name.isEmpty())
        return QString();
    if (precision >= 0)
        return scale >= 0 ? QStringLiteral("%1(%2,%3)").arg(name).arg(precision).arg(scale)
                          : QStringLiteral("%1(%2)").arg(name).arg(precision);
    if (length == -2)
        return name + QStringLiteral("(max)");
    if (length >= 0)
        return QStringLiteral("%1(%2)").arg(name).arg(length);
    return name;
}

DataType DataType::fromDeclared(const QString& declared) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*([a-z]+)\\s*(?:\\(\\s*(max|[0-9]+)\\s*(?:,\\s*([0-9]+)\\s*)?\\))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(declared);
    if (!m.hasMatch())
        return {};
    DataType t;
    t.name = m.captured(1).toLower();
    // SQLite's own type names: they give the storage class, not the server's declaration.
    if (t.name == QLatin1String("integer") || t.name == QLatin1String("real") ||
        t.name == QLatin1String("text") || t.name == QLatin1String("blob") ||
        kindOf(t.name) == SqlType::Unknown)
        return {};
    const QString first = m.captured(2).toLower();
    const bool exact = t.name == QLatin1String("decimal") || t.name == QLatin1String("numeric");
    const bool chars = kindOf(t.name) == SqlType::Text;
    if (exact) {
        t.precision = first.isEmpty() ? 18 : first.toInt();
        t.scale = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    } else if (chars) {
        t.length = first == QLatin1String("max") ? -2 : (first.isEmpty() ? 1 : first.toInt());
    }
    return t;
}

const char* kindName(SqlType t) {
    switch (t) {
    case SqlType::Int:
        return "int";
    case SqlType::Real:
        return "real";
    case SqlType::Text:
        return "text";
    case SqlType::DateTime:
        return "datetime";
    case SqlType::Unknown:
        break;
    }
    return "unknown";
}

QString ValueType::toString() const {
    QString s = QLatin1String(kindName(kind));
    if (decimal)
        s += QStringLiteral(" exact");
    if (!collation.isEmpty())
        s += QLatin1Char(' ') + collation;
    if (declared.known())
        s += QLatin1Char(' ') + declared.toString();
    return s;
}

} // namespace tsql
