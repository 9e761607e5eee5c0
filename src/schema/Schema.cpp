#include "schema/Schema.h"

#include "schema/AccountTables.h"
#include "schema/AuditTables.h"
#include "schema/BrokerageTables.h"
#include "schema/BillingTables.h"
#include "schema/ChargeTables.h"
#include "schema/ClientDetailTables.h"
#include "schema/ClientTables.h"
#include "schema/CommonTables.h"
#include "schema/ContractNoteTables.h"
#include "schema/ContractTables.h"
#include "schema/ExportTables.h"
#include "schema/FifoTables.h"
#include "schema/InterestTables.h"
#include "schema/MailTables.h"
#include "schema/MarginTables.h"
#include "schema/MarketTables.h"
#include "schema/OrganisationTables.h"
#include "schema/PenaltyTables.h"
#include "schema/PositionTables.h"

#include "db/Database.h"
#include "db/Dialect.h"
#include "db/SchemaRunner.h"
#include "schema/SeedRows.h"
#include "schema/ShellTables.h"
#include "schema/SpanTables.h"
#include "schema/TradeTables.h"
#include "schema/UtilityTables.h"

namespace kovra::schema {

db::Catalogue foundationCatalogue()
{
    db::Catalogue c;
    c.add(db::SequenceDecl{QStringLiteral("SYSDBSEQUENCE"), 1});
    return c;
}

db::Catalogue fullCatalogue()
{
    db::Catalogue c = foundationCatalogue();
    // Each part of the program merges its own declarations here.
    c.merge(contractCatalogue());
    c.merge(shellCatalogue());
    c.merge(clientCatalogue());
    c.merge(clientDetailCatalogue());
    c.merge(organisationCatalogue());
    c.merge(commonCatalogue());
    c.merge(commonAdditions());
    c.merge(brokerageCatalogue());
    c.merge(chargeCatalogue());
    c.merge(billingCatalogue());
    c.merge(marketCatalogue());
    c.merge(contractNoteCatalogue());
    c.merge(mailCatalogue());
    c.merge(marginCatalogue());
    c.merge(spanCatalogue());
    c.merge(accountCatalogue());
    c.merge(tradeCatalogue());
    c.merge(exportCatalogue());
    c.merge(penaltyCatalogue());
    c.merge(interestCatalogue());
    c.merge(utilityCatalogue());
    // The commodity twins copy their currency tables as declared so far.
    c.merge(positionCatalogue(c.resolved()));
    // The FIFO work table takes the trade table's columns as declared.
    c.merge(fifoCatalogue(c.resolved()));
    // The audit triggers log every column the client tables are given.
    c.merge(auditCatalogue(c.resolved()));
    // A table declared twice or a column declared twice stops here.
    return c.resolved();
}

const db::Column &column(const QString &table, const QString &name)
{
    static const db::Catalogue catalogue = fullCatalogue();
    const db::TableDecl *t = catalogue.table(table);
    const db::Column *c = t ? t->column(name) : nullptr;
    if (!c)
        throw std::logic_error(QStringLiteral("No declared column %1.%2").arg(table, name).toStdString());
    return *c;
}

QStringList upgradeTable(db::Database &db, const QString &table)
{
    const db::Catalogue catalogue = fullCatalogue();
    const db::TableDecl *decl = catalogue.table(table);
    return decl ? db::ensureTable(db, *decl) : QStringList();
}

QStringList upgrade(db::Database &db)
{
    const QStringList run = db::ensureSchema(db, fullCatalogue());
    {
        db::Transaction tx(db);
        carryRenamedColumns(db);
        tx.commit();
    }
    seed(db);
    // The operators' own roles reach what the upgrade made.
    db::grantOperators(db);
    return run;
}

void copyParametersToSystem(db::Database &db)
{
    const QString system = QStringLiteral("SYSTEM");
    const auto lookup = db.dialect().tableExists(db.schemaOf(system), QStringLiteral("CURPARA"));
    try {
        if (db.exists(lookup.sql, lookup.binds))
            return;
        db.exec(QStringLiteral("CREATE TABLE ") + db.linkedTable(QStringLiteral("CURPARA"), system)
                + QStringLiteral(" AS SELECT * FROM {CUPARA}"));
    } catch (const db::DbError &) {
        // A database without a SYSTEM schema keeps no copy.
    }
}

} // namespace kovra::schema
