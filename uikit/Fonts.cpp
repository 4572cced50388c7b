#include "uikit/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace uikit {

void installFontSubstitutes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // Korean-capable families first; the first installed one is used.
    const QStringList korean = {QStringLiteral("NanumGothic"), QStringLiteral("NanumBarunGothic"),
                                QStringLiteral("Noto Sans CJK KR"), QStringLiteral("Noto Sans KR"),
                                QStringLiteral("UnDotum")};
    QStringList available;
    const QStringList families = QFontDatabase::families();
    for (const QString& f : korean)
        if (families.contains(f, Qt::CaseInsensitive))
            available << f;
    if (available.isEmpty())
        available = korean;
    for (const char* name : {"굴림", "Gulim", "맑은 고딕", "Malgun Gothic", "돋움", "Dotum"})
        QFont::insertSubstitutions(QString::fromUtf8(name), available);
    // Grid cells use "arial" but hold Korean text too.
    QStringList arial = available;
    arial.append(QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitutions(QStringLiteral("arial"), arial);
    QFont::insertSubstitutions(QStringLiteral("Arial"), arial);
}

} // namespace uikit
