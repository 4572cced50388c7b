#pragma once
// How the translation's stages report a failure: they throw it, and Translator turns it into the
// returned error. Internal to the layer.
#include "database/tsql/TsqlError.h"

namespace tsql {

struct TranslateFailure {
    TsqlError error;
};

[[noreturn]] inline void fail(int number, const QString& message) {
    throw TranslateFailure{{number, message}};
}

[[noreturn]] inline void unsupported(const QString& near) {
    fail(kSyntaxError, QStringLiteral("Incorrect syntax near '%1'.").arg(near));
}

// A statement whose selects or expressions nest deeper than the translation follows.
[[noreturn]] inline void nestedTooDeeply() {
    fail(191, QStringLiteral("Some part of your SQL statement is nested too deeply."));
}

} // namespace tsql
