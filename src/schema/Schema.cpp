#include "schema/Schema.h"

#include "schema/AccountTables.h"
#include "schema/Access.h"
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
    db::Catalogue resolved = c.resolved();
    orderClientLogs(resolved);
    return resolved;
}

namespace {

// The catalogue as the company has it: without the tables renamed away, and
// without the triggers its engine makes none of.
db::Catalogue without(const db::Catalogue &full, const QStringList &tables, const db::Dialect &d)
{
    db::Catalogue c = full;
    c.tables.removeIf([&](const db::TableDecl &t) { return tables.contains(t.name); });
    c.triggers.removeIf([&](const db::TriggerDecl &t) { return tables.contains(t.table) || !d.makesTrigger(t); });
    return c;
}

} // namespace

db::Catalogue companyCatalogue(db::Database &db)
{
    static const db::Catalogue catalogue = fullCatalogue();
    return without(catalogue, renamedAway(db), db.dialect());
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
    const db::Catalogue catalogue = companyCatalogue(db);
    const db::TableDecl *decl = catalogue.table(table);
    return decl ? db::ensureTable(db, *decl) : QStringList();
}

UpgradeReport runUpgrade(db::Database &db)
{
    // The declarations are the program's own: made once.
    static const db::Catalogue catalogue = fullCatalogue();
    UpgradeReport report;
    // The updation's own changes of the client tables are not an
    // operator's: the audit log leaves them out.
    UnloggedChanges unlogged(db);
    // All or nothing: the renames, the DDL, the data steps of an older
    // company and the seed rows are one transaction, so a refused statement
    // anywhere leaves the company as it was.
    db::Transaction tx(db);
    UpdationPlan plan = planUpdation(db);
    if (!plan.pending.isEmpty()) {
        // Another session bringing up the same company waits here, then
        // finds the steps done. Where the transaction holds the lock from its
        // start, what was read stands.
        if (db.dialect().lockSchema(db, db.schemaOf(db.owner())))
            plan = planUpdation(db);
    }
    try {
        QStringList renames;
        QStringList changes;
        if (plan.pending.isEmpty()) {
            changes = db::ensureSchema(db, without(catalogue, renamedAway(db), db.dialect()));
        } else {
            // Under the lock the dictionary is read once, after the renames.
            renames = renameOlderTables(db);
            const db::StoredSchema stored = db.dialect().readSchema(db, db.schemaOf(db.owner()));
            db::Catalogue company = without(catalogue, renamedAway(db, renames), db.dialect());
            orderOlderClientLogs(company, stored);
            changes = db::ensureSchema(db, company, stored);
        }
        report.statements = renames + changes;
        carryRenamedColumns(db);
        // (the masters' holds are the owner's alone on a server)
        if (db.mayChangeSchema())
            keepMasterHoldsByKey(db);
        if (!plan.pending.isEmpty()) {
            const UpdationSteps steps = runDataSteps(db, plan, renames);
            report.stepsRun = steps.ran;
            report.rowsChanged = steps.rowsChanged;
            const LinkedSteps linked = runLinkedSteps(db, plan);
            report.stepsRun += linked.ran;
            report.linkedRun = linked.ran;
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
    // The groups' own roles reach what the upgrade made, and no more (the
    // owner's command gives them their part every time).
    if (!report.statements.isEmpty())
        grantGroups(db);
    tx.commit();
    return report;
}

QStringList upgrade(db::Database &db) { return runUpgrade(db).statements; }

namespace {

// What the catalogue declares and `stored` lacks (or holds that it retired).
void countChanges(const db::Dialect &d, const db::Catalogue &catalogue, const db::StoredSchema &stored, UpgradePlan &p)
{
    for (const db::TableDecl &t : catalogue.tables) {
        if (!stored.hasTable(t.name)) {
            ++p.tables;
        } else {
            for (const db::Column &c : t.columns) {
                const db::StoredColumn *have = stored.column(t.name, c.name);
                if (!have)
                    ++p.columns;
                else if (!d.widerType(*have, c).isEmpty()
                         || (c.type != db::ColumnType::Serial && !c.defaultSql.isEmpty() && have->defaultSql.isEmpty()))
                    ++p.changedColumns;
            }
            for (const QString &r : t.retiredColumns)
                if (stored.column(t.name, r))
                    p.droppedColumns << t.name + QLatin1Char('.') + r;
        }
        for (const db::Index &i : t.indexes)
            if (!stored.indexes.contains(i.name.toUpper()))
                ++p.otherObjects;
    }
    for (const db::TriggerDecl &t : catalogue.triggers)
        if (!stored.triggers.contains(t.name.toUpper()))
            ++p.otherObjects;
    for (const db::SequenceDecl &s : catalogue.sequences)
        if (!stored.sequences.contains(s.name.toUpper()))
            ++p.otherObjects;
}

} // namespace

UpgradePlan planUpgrade(db::Database &db)
{
    static const db::Catalogue catalogue = fullCatalogue();
    UpgradePlan p;
    db::StoredSchema stored = db.dialect().readSchema(db, db.schemaOf(db.owner()));
    // The renames the run would make, and the dictionary as they leave it.
    QStringList away = renamedAway(db);
    for (const RenamedTable &r : renamedTables()) {
        if (stored.hasTable(r.to) || !stored.hasTable(r.from))
            continue;
        p.renames.append({r.from, r.to});
        stored.tables.insert(r.to, stored.tables.take(r.from));
        away << r.from;
    }
    countChanges(db.dialect(), without(catalogue, away, db.dialect()), stored, p);
    const UpdationPlan steps = planUpdation(db);
    for (const DataStep &s : dataSteps())
        if (steps.pending.contains(s.number) && !steps.columnPresent.contains(s.number) && (!steps.newCompany || s.newCompanies))
            ++p.dataSteps;
    const LinkedSteps linked = linkedReach(db, steps);
    p.linkedSteps = linked.ran;
    p.notReached = linked.skipped;
    p.seedRows = missingSeedRows(db);
    return p;
}

bool UpgradePlan::isEmpty() const
{
    return renames.isEmpty() && tables == 0 && columns == 0 && changedColumns == 0 && droppedColumns.isEmpty() && otherObjects == 0
        && dataSteps == 0 && linkedSteps.isEmpty() && seedRows == 0;
}

namespace {

using Said = UpgradePlan::Said;

// A change as the question says it will be made, or as the last message says it was.
QString said(Said s, const QString &what, const char *toDo, const char *done)
{
    return what + QLatin1Char(' ') + QLatin1String(s == Said::ToDo ? toDo : done);
}

QString stepNumbers(const QList<int> &steps)
{
    QStringList numbers;
    for (int n : steps)
        numbers << QString::number(n);
    return numbers.join(QStringLiteral(", "));
}

QString dataStepsLine(Said s, int steps)
{
    return said(s, counted(steps, QStringLiteral("data step")), "to run on the values of an older release",
                "run on the values of an older release");
}

QString linkedStepsLine(Said s, const QList<int> &steps)
{
    return QStringLiteral("Columns of other schemas' tables %1: step %2")
        .arg(s == Said::ToDo ? QStringLiteral("to bring up") : QStringLiteral("brought up"), stepNumbers(steps));
}

QString seedRowsLine(Said s, int rows) { return said(s, counted(rows, QStringLiteral("seed row")), "to add", "added"); }

} // namespace

QString UpgradePlan::layoutLine(Said s) const
{
    QStringList layout;
    if (tables > 0)
        layout << said(s, counted(tables, QStringLiteral("table")), "to make", "made");
    if (columns > 0)
        layout << said(s, counted(columns, QStringLiteral("column")), "to add", "added");
    if (changedColumns > 0)
        layout << said(s, counted(changedColumns, QStringLiteral("column")), "to widen or give a default", "widened or given a default");
    if (!droppedColumns.isEmpty())
        layout << said(s, droppedColumns.join(QStringLiteral(", ")), "to drop", "dropped");
    if (otherObjects > 0)
        layout << said(s, otherObjects == 1 ? QStringLiteral("1 index, trigger or sequence")
                                            : QStringLiteral("%1 indexes, triggers or sequences").arg(otherObjects),
                       "to make", "made");
    return layout.join(QStringLiteral(", "));
}

QStringList UpgradePlan::lines() const
{
    QStringList out;
    for (const auto &[from, to] : renames)
        out << QStringLiteral("%1 to be renamed to %2").arg(from, to);
    if (const QString layout = layoutLine(Said::ToDo); !layout.isEmpty())
        out << layout;
    if (dataSteps > 0)
        out << dataStepsLine(Said::ToDo, dataSteps);
    if (!linkedSteps.isEmpty())
        out << linkedStepsLine(Said::ToDo, linkedSteps);
    if (seedRows > 0)
        out << seedRowsLine(Said::ToDo, seedRows);
    return out + notReached;
}

QStringList UpgradeReport::doneLines(const UpgradePlan &planned) const
{
    QStringList parts;
    if (!statements.isEmpty()) {
        QStringList layout;
        for (const auto &[from, to] : planned.renames)
            layout << QStringLiteral("%1 renamed to %2").arg(from, to);
        if (const QString line = planned.layoutLine(UpgradePlan::Said::Done); !line.isEmpty())
            layout << line;
        // a change the count before the run did not foresee (another
        // operator's upgrade between the two) is still told
        parts << (layout.isEmpty() ? counted(statements.size(), QStringLiteral("table change")) : layout.join(QLatin1Char('\n')));
    }
    const int dataSteps = int(stepsRun.size() - linkedRun.size());
    if (dataSteps > 0)
        parts << dataStepsLine(Said::Done, dataSteps) + QStringLiteral(" (%1)").arg(counted(rowsChanged, QStringLiteral("row")));
    if (!linkedRun.isEmpty())
        parts << linkedStepsLine(Said::Done, linkedRun);
    if (seeded > 0)
        parts << seedRowsLine(Said::Done, seeded);
    return parts;
}

QString UpgradeReport::doneText(const UpgradePlan &planned) const
{
    const QStringList parts = doneLines(planned);
    // Steps left for later: the updation is not complete, and says what it did.
    QString done = notReached.isEmpty() ? QStringLiteral("Updations Completed Successfully")
                                        : QStringLiteral("Updations done, with steps left for a later run");
    if (!parts.isEmpty())
        done += QLatin1Char('\n') + parts.join(QLatin1Char('\n'));
    else if (!notReached.isEmpty())
        done += QStringLiteral("\nNothing else was missing");
    for (const QString &line : notReached)
        done += QLatin1Char('\n') + line;
    return done;
}

void copyParametersToSystem(db::Database &db)
{
    const QString system = QStringLiteral("SYSTEM");
    // A database without a SYSTEM schema, or one the session may not make
    // tables in, keeps no copy: asked first, so that nothing is sent to fail.
    const auto writable = db.dialect().mayMakeTablesIn(db.schemaOf(system));
    if (!db.exists(writable.sql, writable.binds))
        return;
    const auto lookup = db.dialect().tableExists(db.schemaOf(system), QStringLiteral("CURPARA"));
    if (db.exists(lookup.sql, lookup.binds))
        return;
    try {
        db.exec(QStringLiteral("CREATE TABLE ") + db.linkedTable(QStringLiteral("CURPARA"), system)
                + QStringLiteral(" AS SELECT * FROM {CUPARA}"));
    } catch (const db::DbError &) {
        // A copy nothing reads never stops the selection (a file another
        // may not write, say).
    }
}

} // namespace kovra::schema
