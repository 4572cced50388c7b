#include "production/RunBatch.h"

#include "platform/Services.h"
#include "production/RunStatements.h"

namespace production {

void buildRunBatch(const RunValues& in, const QString& opSeq) {
    const QDateTime clock = platform::now();
    const QString today = clock.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString now = clock.time().toString(QStringLiteral("HH:mm"));
    const QString opSeqSub = opSeq + QStringLiteral("001");
    beginBatch();
    lsSangsan_Insert(in.prodNo, in.seq, opSeq, opSeqSub, QStringLiteral("001"), in.equipment, in.product,
                     in.ordered, 0, 0, in.orderDate, today, in.startTime, now, QStringLiteral("0"),
                     in.orderDate, 1, in.employee);
    lsJego_Post(in.product, in.customer, opSeqSub, in.runQty, QStringLiteral("001"), in.equipment, today,
                QStringLiteral("완제품"), in.materials);
    lsSangsan_Update(in.seq, in.seqSub, in.sunbun, opSeqSub, in.runQty, 0, today, now, QStringLiteral("0"), 1,
                     in.employee, QStringLiteral("2"), in.orderDate, in.startTime);
    endBatch();
}

} // namespace production
