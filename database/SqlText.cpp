#include "database/SqlText.h"

#include "database/ModDB.h"

namespace sql {

void line(const QString& text) {
    gsSQL += QLatin1Char('\n');
    gsSQL += text;
}

} // namespace sql
