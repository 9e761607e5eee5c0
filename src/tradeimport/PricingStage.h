#pragma once

#include "db/Database.h"
#include "db/StagedWorkTable.h"
#include "schema/TradeTables.h"

#include <optional>

namespace kovra::tradeimport {

// The brokerage worked out for the run's trades is written, joined to them
// and emptied again within the run: with the brokerage asked for, it is kept
// in a work table of the session, which no other session reads, and so is
// neither logged nor written back to the company's tables at commit.
class PricingStage {
public:
    static constexpr const char *kTable = "IMPORTPRICING_RUN";

    // Before the run's transaction, as the work table must be.
    PricingStage(db::Database &db, bool wanted)
    {
        if (!wanted || db.transactionDepth() > 0)
            return;
        db::TableDecl t = schema::importPricingTable();
        t.name = QString::fromLatin1(kTable);
        // The trades are joined to their outcomes by row, and the table holds
        // the outcomes of one pricing at a time (see priceRowsAhead): the row
        // is its key. SQLite then keeps the outcomes in the order of their
        // rows, with no index beside them to write and to look up.
        t.primaryKey = {QStringLiteral("ROW_ID")};
        t.indexes.clear();
        m_table.emplace(db, t, QStringLiteral("IMPORTPRICING"));
    }

private:
    std::optional<db::StagedWorkTable> m_table;
};

} // namespace kovra::tradeimport
