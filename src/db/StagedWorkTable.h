#pragma once

#include "db/Database.h"
#include "db/TableDecl.h"

#include <QString>

#include <exception>

namespace kovra::db {

// A work table of the session standing in for the table `stagedAs` (see
// Database::stageTable) while the object lives. Made before the run's
// transaction, as a work table must be. Once the object goes the staging
// ends, and outside a transaction the table goes with its rows rather than
// being emptied row by row (emptied when the next run makes it again, should
// the drop fail).
class StagedWorkTable {
public:
    StagedWorkTable(Database &db, const TableDecl &table, const QString &stagedAs)
        : m_db(db), m_name(table.name), m_stagedAs(stagedAs)
    {
        m_db.createWorkTable(table);
        m_db.stageTable(m_stagedAs, m_name);
    }
    ~StagedWorkTable()
    {
        m_db.stageTable(m_stagedAs, QString());
        if (m_db.transactionDepth() > 0)
            return;
        try {
            m_db.exec(QStringLiteral("DROP TABLE ") + m_name);
        } catch (const std::exception &) {
            // emptied when the next run makes it again
        }
    }
    StagedWorkTable(const StagedWorkTable &) = delete;
    StagedWorkTable &operator=(const StagedWorkTable &) = delete;

private:
    Database &m_db;
    const QString m_name, m_stagedAs;
};

} // namespace kovra::db
