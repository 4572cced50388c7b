// libFuzzer target: any text either translates or fails with an error; it
// never crashes, hangs or trips the sanitizers. Translations are also
// prepared on an in-memory copy of the panel's tables.
#include "database/tsql/Catalogue.h"
#include "database/tsql/Functions.h"
#include "database/tsql/Lexer.h"
#include "database/tsql/Translator.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <sqlite3.h>

namespace {

const char* kSchema = R"SQL(
CREATE TABLE B_JAKUPJISI_MASTER (prod_no TEXT COLLATE NOCASE, seq TEXT COLLATE NOCASE, equipment_code TEXT COLLATE NOCASE,
  customer_code TEXT COLLATE NOCASE, product_code TEXT COLLATE NOCASE, jisi_date TEXT COLLATE NOCASE, employee_Su INTEGER,
  employee_No TEXT COLLATE NOCASE, order_qty REAL, END_YN TEXT COLLATE NOCASE, Qty REAL, Bad_Qty REAL);
CREATE TABLE B_JAKUPJISI_MASTER_SUB (seq TEXT COLLATE NOCASE, seq_sub TEXT COLLATE NOCASE, color_name TEXT COLLATE NOCASE,
  Jisi_Qty REAL, Jakup_count INTEGER);
CREATE TABLE B_PRODUCT_MASTER (product_code TEXT COLLATE NOCASE, pumbun TEXT, product_name TEXT, PyunJik TEXT,
  unit_code TEXT, car_code TEXT, type TEXT, eono TEXT);
CREATE TABLE B_BOM (bom_code TEXT, high_bom_code TEXT, product_code TEXT, usage REAL);
CREATE TABLE P_SANGSAN_MASTER (Seq TEXT COLLATE NOCASE, Op_Seq TEXT, Op_Seq_sub TEXT, Qty REAL, Bad_Qty REAL,
  Seq_Sub TEXT COLLATE NOCASE, sunbun INTEGER, lot_no TEXT, n NUMERIC(18,2));
CREATE TABLE S_PRODUCT_STORE (idx INTEGER PRIMARY KEY AUTOINCREMENT, PRODUCT_CODE TEXT COLLATE NOCASE,
  customer_code TEXT COLLATE NOCASE, reg_date TEXT, IPGO_SU REAL, CULGO_SU REAL, JEGO_SU REAL, b TEXT);
)SQL";

struct Setup {
    sqlite3* db = nullptr;
    tsql::Catalogue catalogue;
    tsql::FunctionContext functions;
    Setup() {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        tsql::registerFunctions(db, &functions);
        QString error;
        catalogue.load(db, &error);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<tsql::TranslatedStatement> out;
    tsql::TsqlError err;
    if (!tsql::Translator(setup.catalogue).translate(text, &out, &err)) {
        if (err.number == 0 || err.message.isEmpty())
            __builtin_trap(); // a failure must say what failed
        return 0;
    }
    for (const tsql::TranslatedStatement& t : out) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = t.sql.toUtf8();
        sqlite3_prepare_v2(setup.db, sql.constData(), int(sql.size()), &st, nullptr);
        sqlite3_finalize(st);
    }
    // The parameterised form of a text that translates: it may fail (the connection then falls back
    // to the form above), but every parameter must name one of the text's literals.
    std::vector<tsql::Token> tokens;
    if (!tsql::Lexer::tokenize(text, &tokens, &err))
        __builtin_trap(); // the text translated, so it lexes
    std::vector<QString> literals;
    QString key;
    if (!tsql::Lexer::shape(text, &key, &literals, &err))
        __builtin_trap(); // one scanner: the shape fails exactly where the tokens do
    int bindable = 0;
    for (const tsql::Token& t : tokens)
        if (t.literal >= 0 && t.literal != bindable++)
            __builtin_trap();
    if (size_t(bindable) != literals.size())
        __builtin_trap();
    std::vector<int> pinned;
    if (tsql::Translator(setup.catalogue).translateWithParameters(tokens, &out, &pinned, &err)) {
        for (const tsql::TranslatedStatement& t : out)
            for (const tsql::Parameter& p : t.parameters)
                if (p.literal < 0 || size_t(p.literal) >= literals.size())
                    __builtin_trap();
        for (int i : pinned)
            if (i < 0 || size_t(i) >= literals.size())
                __builtin_trap();
    }
    return 0;
}
