#include "BareStmt.h"

#include <stdexcept>

namespace vesk::bench {

BareStmt::BareStmt(sqlite3* db, const std::string& sql)
{
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
}

std::string BareStmt::text(int i) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? p : "";
}

}  // namespace vesk::bench
