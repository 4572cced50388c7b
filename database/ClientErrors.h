#pragma once
// Failures that the panel's own database layer reports (not the server's).
#include "database/DbError.h"

namespace db {

// Using a connection that is absent or closed.
inline DbError closedConnectionError() {
    return {3709, QStringLiteral("데이터베이스 연결이 닫혀 있어 작업을 할 수 없습니다.")};
}

// Opening a result set that is already open.
inline DbError alreadyOpenError() {
    return {3705, QStringLiteral("결과 집합이 이미 열려 있어 작업을 할 수 없습니다.")};
}

} // namespace db
