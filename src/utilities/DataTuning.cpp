/*
 * Rebuilds the indexes of chosen tables and gathers statistics, in two stages. planTuning() turns
 * the ticked boxes into an ordered plan and refuses what cannot run; applyTuning() then carries
 * out that plan, reports progress and counts what it did, and tuningDone() words the counts. The
 * fixed lists drive both stages, and a step with an empty table name stands for the whole
 * statistics list. Apart from the run, tablesWithoutIndex() reports which watched tables have no
 * index.
 */
#include "utilities/DataTuning.h"

#include "core/Refusal.h"
#include "db/Dialect.h"
#include "db/Dictionary.h"
#include "db/SchemaRunner.h"
#include "schema/Schema.h"

#include <stdexcept>

namespace kovra::utilities {

namespace datatuning_detail {

TuningStep step(const char *box, const char *caption, const char *table, QStringList progress)
{
    return {QString::fromLatin1(box), QString::fromLatin1(caption), QString::fromLatin1(table), std::move(progress)};
}

QStringList indexNames(db::Database &db, const QString &table)
{
    // The lookup can give the same index name on several rows, one for each column of the index,
    // so repeats are dropped: an index over three columns counts once. Names stay in the order
    // they first appear.
    const db::Dialect::Lookup l = db.dialect().indexColumns(db.schemaOf(db.owner()), table);
    QStringList out;
    for (auto q = db.query(l.sql, l.binds); q.next();)
        if (!out.contains(q.text(0)))
            out << q.text(0);
    return out;
}

} // namespace datatuning_detail
using namespace datatuning_detail;

const QList<TuningStep> &tuningSteps()
{
    // The order of this list is the run order, whatever the box numbers are, and the statistics
    // come last so that they follow the index work. The progress texts are only shown:
    // applyTuning() takes the indexes from the schema and the database, so changing a text changes
    // no index.
    static const QList<TuningStep> steps = {
        step("Check2", "Indexing on Cubill", "CUBILL", {QStringLiteral("Creating Index in CUBILL(BDATE)")}),
        step("Check3", "Indexing on Custocktrn", "CUSTOCKTRN", {QStringLiteral("Creating Index in CUSTOCKTRN(VALUE_DATE)")}),
        step("Check1", "Indexing on Partytrn", "PARTYTRN", {QStringLiteral("Creating Index in PARTYTRN(TR_DATE,PARTY_CD)")}),
        step("Check4", "Indexing on Cutrnmast", "CUTRNMAST",
             {QStringLiteral("Creating Index in CUTRNMAST(CLIENTCODE,TRADE_DATE,SECURITYNAME,EXPIRYDATE)"),
              QStringLiteral("Creating Index in CUTRNMAST(TRADE_DATE,CLIENTCODE)"),
              QStringLiteral("Creating Index in CUTRNMAST(TRADE_DATE,EXPIRYDATE,CLIENTCODE)")}),
        step("Check7", "Indexing on Cutrnmast Summ", "CUTRNMAST_SUMM",
             {QStringLiteral("Creating Index in CUTRNMAST_SUMM(CLIENTCODE,TRADE_DATE,SECURITYNAME,EXPIRYDATE)"),
              QStringLiteral("Creating Index in CUTRNMAST_SUMM(TRADE_DATE,CLIENTCODE)"),
              QStringLiteral("Creating Index in CUTRNMAST_SUMM(TRADE_DATE,EXPIRYDATE,CLIENTCODE)")}),
        step("Check6", "Indexing on CuRepcat", "CUREPCAT$_PARAM_FILE", {QStringLiteral("CuREPCAT(1)")}),
        step("Check8", "Indexing on Voufile", "VOUFILE", {QStringLiteral("Index(1) On VOUFILE"), QStringLiteral("Index(2) On VOUFILE")}),
        step("Check9", "Indexing on Cudailyprice", "CUDAILYPRICE", {QStringLiteral("Index(1) On CUDAILYPRICE")}),
        step("Check10", "Indexing on Cumargin", "CUMARGIN", {QStringLiteral("Index(1) On CUMARGIN")}),
        step("Check11", "Indexing on CuBrokslab", "CUBROKSLAB", {QStringLiteral("Index(1) On CUBROKSLAB")}),
        step("Check12", "Indexing on CuPartymst_Fixes", "CUPARTYMST_FIXES", {QStringLiteral("Index(1) On CUPARTYMST_FIXES")}),
        step("Check16", "Indexing on CuPartymst", "CUPARTYMST", {QStringLiteral("Index(1) On CUPARTYMST")}),
        step("Check13", "Indexing on RateFile", "RATEFILE", {QStringLiteral("Index(1) On RATEFILE"), QStringLiteral("Index(2) On RATEFILE")}),
        step("Check14", "Indexing on CuPosition", "CUPOSITION",
             {QStringLiteral("Index(1) On CUPOSITION"), QStringLiteral("Index(2) On CUPOSITION")}),
        step("Check15", "Indexing on CuContracts", "CUCONTRACTS", {QStringLiteral("Index(1) On CUCONTRACTS")}),
        step("Check5", "Analyze tables", "", {}),
    };
    return steps;
}

const QList<StatisticsTable> &statisticsTables()
{
    // With Check5 ticked, planTuning() refuses the plan when one of these tables is missing, so a
    // table added here must exist in each company that runs the step.
    static const QList<StatisticsTable> tables = {
        {QStringLiteral("CUTRNMAST"), QStringLiteral("Analyze Table CUTRNMAST")},
        {QStringLiteral("CUDAILYPRICE"), QStringLiteral("Analyze Table CUDAILYPRICE")},
        {QStringLiteral("CUBILL"), QStringLiteral("Analyze Table CUBILL")},
        {QStringLiteral("CUPARTYMST"), QStringLiteral("Analyze Table PARTYMST")},
        {QStringLiteral("CUPARTYMST_FIXES"), QStringLiteral("Analyze Table PARTYMST")},
        {QStringLiteral("PARTYTRN"), QStringLiteral("Analyze Table PARTYTRN")},
        {QStringLiteral("CUTRNMAST_SUMM"), QStringLiteral("Analyze Table CUTRNMAST_SUMM")},
        {QStringLiteral("CUSTOCKTRN"), QStringLiteral("Analyze Table CUSTOCKTRN")},
        {QStringLiteral("CUMARGIN"), QStringLiteral("Analyze Table CUMARGIN")},
        {QStringLiteral("VOUFILE"), QStringLiteral("Analyze Table VOUFILE")},
        {QStringLiteral("CUBROKSLAB"), QStringLiteral("Analyze Table CUBROKSLAB")},
        {QStringLiteral("RATEFILE"), QStringLiteral("Analyze Table RATEFILE")},
        {QStringLiteral("CUPOSITION"), QStringLiteral("Analyze Table CUPOSITION")},
    };
    return tables;
}

const QStringList &watchedTables()
{
    // This list is separate from tuningSteps(): CUPARTYCONT, CUSYMBOLCLOSPRICE, SECURITYDEPOSIT
    // and SECURITYVALUEPRICE are watched but have no step of their own.
    static const QStringList tables = {
        QStringLiteral("CUMARGIN"),      QStringLiteral("CUTRNMAST"),         QStringLiteral("CUTRNMAST_SUMM"),
        QStringLiteral("CUBILL"),        QStringLiteral("CUDAILYPRICE"),      QStringLiteral("PARTYTRN"),
        QStringLiteral("CUSTOCKTRN"),    QStringLiteral("VOUFILE"),           QStringLiteral("CUBROKSLAB"),
        QStringLiteral("CUCONTRACTS"),   QStringLiteral("CUPARTYCONT"),       QStringLiteral("CUPARTYMST"),
        QStringLiteral("CUPARTYMST_FIXES"), QStringLiteral("CUPOSITION"),     QStringLiteral("CUSYMBOLCLOSPRICE"),
        QStringLiteral("RATEFILE"),      QStringLiteral("SECURITYDEPOSIT"),   QStringLiteral("SECURITYVALUEPRICE"),
    };
    return tables;
}

QStringList tablesWithoutIndex(db::Database &db)
{
    QStringList out;
    for (const QString &t : watchedTables())
        if (db::TableExists(db, t) && indexNames(db, t).isEmpty())
            out << t;
    return out;
}

TuningPlan planTuning(db::Database &db, const QSet<QString> &tickedBoxes)
{
    TuningPlan p;
    // Building a table's indexes again, and measuring it, are its owner's:
    // another role is told so before anything starts, not by the server.
    if (!tickedBoxes.isEmpty())
        db::requireTablesOwner(db, QStringLiteral("Data Tuning builds the indexes of the company's tables again and gathers their statistics"),
                               QStringLiteral("do"),
                               QStringLiteral("Your database role %1 cannot run it: ask the owner to run Data Tuning.")
                                   .arg(db.dialect().sessionRole(db)));
    // The loop walks the steps, not the ticked set, because a QSet keeps no order: Check5 and
    // Check3 ticked give Check3, then Check5. A box name that matches no step is ignored.
    for (const TuningStep &s : tuningSteps()) {
        if (!tickedBoxes.contains(s.box))
            continue;
        // The statistics step has no table of its own, so it is widened to the names in
        // statisticsTables() and goes through the same check as an index step.
        const QStringList tables = s.table.isEmpty() ? [] {
            QStringList names;
            for (const StatisticsTable &t : statisticsTables())
                names << t.table;
            return names;
        }()
                                                     : QStringList{s.table};
        // The tables of the whole plan are checked here, before applyTuning() starts, so a missing
        // one is told while nothing has changed. The refusal names the box of the step that needs
        // it.
        for (const QString &t : tables)
            if (!db::TableExists(db, t))
                throw Refusal(QStringLiteral("The table %1 does not exist in this company: run Start Updation first.").arg(t), s.box);
        p.steps << s;
    }
    // With nothing ticked the plan is empty and not refused; applyTuning() then returns zero
    // counts.
    return p;
}

TuningResult applyTuning(db::Database &db, const TuningPlan &plan, const std::function<void(const QString &)> &progress)
{
    // The callback is optional, and calling an empty std::function would throw, so it is tested at
    // each text.
    auto say = [&](const QString &text) {
        if (progress)
            progress(text);
    };
    TuningResult r;
    // Both are declared outside the try block because the handler needs them to say where the run
    // stopped and what was finished.
    QStringList done;
    QString current;
    try {
        for (const TuningStep &s : plan.steps) {
            if (s.table.isEmpty()) {
                for (const StatisticsTable &t : statisticsTables()) {
                    current = t.table;
                    say(t.progress);
                    db.exec(db.dialect().analyzeTable(db.table(t.table)));
                    ++r.analysed;
                }
                // The step enters the list once, by its caption, after the last of its tables,
                // while the count of tables analysed grows with each one.
                done << s.caption;
                continue;
            }
            current = s.table;
            // An index step shows its texts together before the work starts; they do not mark the
            // end of single indexes.
            for (const QString &text : s.progress)
                say(text);
            // The upgrade comes before the rebuild so that indexes it adds are there when the
            // table's indexes are rebuilt and counted.
            db::Transaction t(db);
            schema::upgradeTable(db, s.table);
            db.exec(db.dialect().reindexTable(db.table(s.table)));
            const int indexes = int(indexNames(db, s.table).size());
            t.commit();
            // The totals and the list of finished tables change only after the commit, so a table
            // that fails is in neither. A table holding 3 indexes adds 1 to the tables and 3 to
            // the indexes.
            ++r.tables;
            r.indexes += indexes;
            done << s.table;
        }
    } catch (const std::exception &e) {
        // If PARTYTRN fails after CUBILL and CUSTOCKTRN, the text names PARTYTRN as the place and
        // "CUBILL, CUSTOCKTRN" as done before it.
        const QString where = QStringLiteral("The tuning stopped at %1, whose indexes are as they were. Done before it: %2.")
                                  .arg(current, done.isEmpty() ? QStringLiteral("nothing") : done.join(QStringLiteral(", ")));
        // the operator's stop, or another session's hold past its wait, is
        // told in the run's words, not as a fault
        if (const auto *r = dynamic_cast<const Refusal *>(&e)) {
            // The stop is tested inside the Refusal branch and thrown again as its own type; as a
            // plain Refusal, a caller could no longer tell it from other refusals. The title is
            // kept, and the box is left empty. The name r here is the refusal, hiding the result
            // outside.
            if (dynamic_cast<const db::RunStopped *>(&e))
                throw db::RunStopped(r->text() + QLatin1Char('\n') + where, QString(), r->title());
            throw Refusal(r->text() + QLatin1Char('\n') + where, QString(), r->title());
        }
        // Other errors keep their message, read and written as UTF-8, but reach the caller as a
        // runtime_error whatever type they had.
        throw std::runtime_error(QString(QString::fromUtf8(e.what()) + QLatin1Char('\n') + where).toStdString());
    }
    return r;
}

QString tuningDone(const TuningResult &r)
{
    // For example, Check2 and Check5 ticked, with 2 indexes on CUBILL, give 1 table, 2 indexes and
    // statistics of 13 tables.
    return QStringLiteral("Data Tuned Successfully\n%1 tables' indexes built again (%2 indexes); statistics of %3 tables gathered.")
        .arg(r.tables)
        .arg(r.indexes)
        .arg(r.analysed);
}

} // namespace kovra::utilities
