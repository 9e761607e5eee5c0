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
#include "schema/DeliveryTables.h"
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
#include "db/DbError.h"
#include "core/Counted.h"
#include "schema/SeedRows.h"
#include "schema/ShellTables.h"
#include "schema/SpanTables.h"
#include "schema/TradeTables.h"
#include "schema/Updation.h"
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
    // The custodian trade table and the import legs copy the trade table as
    // every part declares it.
    c.merge(tradeCopies(c.resolved()));
    // The commodity twins copy their currency tables as declared so far.
    c.merge(positionCatalogue(c.resolved()));
    // The deliveries add to the commodity twins.
    c.merge(deliveryCatalogue());
    // The FIFO work table takes the trade table's columns as declared.
    c.merge(fifoCatalogue(c.resolved()));
    // The updation's own tables, and the copies it derives from the others.
    c.merge(updationCatalogue(c.resolved()));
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

UpgradeReport runUpgrade(db::Database &db)
{
    // The declarations are the program's own: made once.
    static const db::Catalogue catalogue = fullCatalogue();
    UpgradeReport report;
    // All or nothing: the renames, the DDL, the data steps of an older
    // company and the seed rows are one transaction, so a refused statement
    // anywhere leaves the company as it was.
    db::Transaction tx(db);
    UpdationPlan plan = planUpdation(db);
    if (!plan.pending.isEmpty()) {
        // Another session bringing up the same company waits here, then
        // finds the steps done. Where the transaction holds the lock from its
        // start, what was read stands.
        const db::Dialect::Lookup lock = db.dialect().lockSchema(db.schemaOf(db.owner()));
        if (!lock.sql.isEmpty()) {
            db.scalar(lock.sql, lock.binds);
            plan = planUpdation(db);
        }
    }
    try {
        QStringList renames;
        QStringList changes;
        if (plan.pending.isEmpty()) {
            changes = db::ensureSchema(db, catalogue);
        } else {
            // Under the lock the dictionary is read once, after the renames.
            renames = renameOlderTables(db);
            changes = db::ensureSchema(db, catalogue, db.dialect().readSchema(db, db.schemaOf(db.owner())));
        }
        report.statements = renames + changes;
        carryRenamedColumns(db);
        if (!plan.pending.isEmpty()) {
            const UpdationSteps steps = runDataSteps(db, plan, renames);
            report.stepsRun = steps.ran;
            report.rowsChanged = steps.rowsChanged;
            const LinkedSteps linked = runLinkedSteps(db, plan);
            report.stepsRun += linked.ran;
            report.notReached = linked.skipped;
        }
    } catch (const db::DbError &e) {
        if (e.kind() == db::DbError::Kind::Injected || e.sql().isEmpty())
            throw;
        // The statement names the table and column the rows would not fit.
        throw db::DbError(e.kind(), QStringLiteral("The company's tables are left as they were: %1\n%2").arg(e.text(), e.sql()),
                          e.nativeCode(), e.sql());
    }
    report.seeded = seed(db);
    // The operators' own roles reach what the upgrade made.
    db::grantOperators(db);
    tx.commit();
    return report;
}

QStringList upgrade(db::Database &db) { return runUpgrade(db).statements; }

QString UpgradeReport::doneText() const
{
    QStringList parts;
    if (!statements.isEmpty())
        parts << counted(statements.size(), QStringLiteral("table change"));
    if (!stepsRun.isEmpty())
        parts << counted(stepsRun.size(), QStringLiteral("data step")) + QStringLiteral(" (%1)").arg(counted(rowsChanged, QStringLiteral("row")));
    if (seeded > 0)
        parts << counted(seeded, QStringLiteral("seed row"));
    QString done = QStringLiteral("Updations Completed Successfully");
    if (!parts.isEmpty())
        done += QLatin1Char('\n') + parts.join(QStringLiteral(", "));
    for (const QString &line : notReached)
        done += QLatin1Char('\n') + line;
    return done;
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
