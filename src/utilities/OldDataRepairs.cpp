/*
 * Carries out three repairs: copying ledger charges into bills, widening code columns, and
 * converting brokerage settings. Each runs as plan, question, apply and done text, with the plan
 * passed along as the record of what the user agreed to. Planning only reads, and throws a Refusal
 * when there is nothing to do. The bill and brokerage repairs work out their plan again inside the
 * transaction and refuse if it no longer equals the one given, so the plan types' equality must
 * cover everything that matters. Commit is the last database step of each apply.
 */
#include "utilities/OldDataRepairs.h"

#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Dialect.h"
#include "schema/Schema.h"

#include <QSet>

namespace kovra::utilities {

namespace olddatarepairs_detail {

// The bill numbers of a kind: the bill type before the slash.
QString prefixCondition(db::Database &db, BillKind kind)
{
    // startsWith returns SQL text, which ledgerCharges splices into its WHERE clause; L is the
    // ledger alias there.
    const db::Dialect &d = db.dialect();
    const QString column = QStringLiteral("L.BILLNO");
    if (kind == BillKind::Mtm)
        return d.startsWith(column, QStringLiteral("DLYMTM"));
    // The parentheses are needed: without them the OR would split the surrounding AND chain and
    // let rows of other dates or exchanges through.
    return QLatin1Char('(') + d.startsWith(column, QStringLiteral("DLYEXP")) + QStringLiteral(" OR ")
        + d.startsWith(column, QStringLiteral("MTMEDY")) + QLatin1Char(')');
}

// The range's ledger rows of the kind whose bill exists, by date and client
// (and bill, so that a bill's rows come together).
QList<BillCharges> ledgerCharges(db::Database &db, const BillChargePlan &p)
{
    // Both ends of the range are inclusive. An empty charge is read as 0, so null and 0 count as
    // equal later. The sort ends with the four charges (columns 4 to 7), so rows that still tie
    // give equal BillCharges and a second read of unchanged data yields the same list, as
    // applyBillCharges needs.
    const QString sql = QStringLiteral(
        "SELECT L.VALUE_DATE, L.BILLNO, L.PARTY_CD, COALESCE(L.STAX, 0), COALESCE(L.WNSETAX, 0), COALESCE(L.STAMP, 0), "
        "COALESCE(L.STAXTURN, 0) FROM {PARTYTRN} L WHERE L.VALUE_DATE >= ? AND L.VALUE_DATE <= ? AND L.EXCHANGE = ? AND %1 "
        "AND EXISTS (SELECT 1 FROM {CUBILL} B WHERE B.BILLNO = L.BILLNO AND B.CLIENTID = L.PARTY_CD "
        "AND B.BDATE = L.VALUE_DATE AND B.EXCHANGE = L.EXCHANGE) "
        "ORDER BY L.WDATE, L.PARTY_CD, L.BILLNO, L.VALUE_DATE, 4, 5, 6, 7");
    QList<BillCharges> out;
    for (auto q = db.query(sql.arg(prefixCondition(db, p.request.kind)), {p.from, p.to, p.request.exchange}); q.next();) {
        BillCharges c;
        c.date = q.date(0);
        c.billNo = q.text(1);
        c.client = q.text(2);
        c.stax = q.decimal(3);
        c.nsetax = q.decimal(4);
        c.stamp = q.decimal(5);
        c.staxTurn = q.decimal(6);
        out << c;
    }
    return out;
}

// One row per bill; a bill whose rows disagree is refused, named.
QList<BillCharges> onePerBill(const QList<BillCharges> &rows)
{
    QList<BillCharges> out;
    // Maps a bill's key to its index in out.
    QHash<QString, int> at;
    for (const BillCharges &r : rows) {
        // The 0x1f separator keeps the parts from running together: bill "A1" of client "2" and
        // bill "A" of client "12" would otherwise share a key.
        const QString key = r.billNo + QChar(0x1f) + r.client + QChar(0x1f) + r.date.toString(Qt::ISODate);
        const auto seen = at.constFind(key);
        if (seen == at.cend()) {
            // The size is taken before the append, so it is the index the row is about to get.
            // First occurrences keep the order of the query.
            at.insert(key, int(out.size()));
            out << r;
        } else if (!(out[*seen] == r)) {
            // Bill, client and date are equal by the key, so only the charges can differ here. A
            // row equal in all fields falls through and is dropped.
            throw Refusal(QStringLiteral("Bill %1 of %2 on %3 has two ledger rows with different charges: "
                                         "correct the ledger first. No bill was updated.")
                              .arg(r.billNo, r.client, DateText::format(r.date)));
        }
    }
    return out;
}

// These names match in any table, while kFixedColumns below names table and column together.
// Entries must be upper case, as narrowColumns converts the stored column name before it looks
// here.
const QStringList kCodeColumns = {QStringLiteral("PAR_CODE"), QStringLiteral("CLIENTID"), QStringLiteral("CLIENTCD"),
                                  QStringLiteral("CLIENTCODE"), QStringLiteral("PARTY_CD"), QStringLiteral("SLB_CLIENTCD")};
// The other code columns the old versions left narrow.
const QStringList kFixedColumns = {
    QStringLiteral("CUPARTYMST_FIXES.CASHMARGINACCOUNTCODE"),    QStringLiteral("CUPARTYMST_FIXES_LOG.CASHMARGINACCOUNTCODE"),
    QStringLiteral("CUPARTYMST_FIXES.DAILYMARGINACCOUNTCODE"),   QStringLiteral("CUPARTYMST_FIXES_LOG.DAILYMARGINACCOUNTCODE"),
    QStringLiteral("CUPARTYMST_FIXES.INTROCODE"),                QStringLiteral("CUPARTYMST_FIXES_LOG.INTROCODE"),
    QStringLiteral("CUPARTYMST_FIXES.MTMACCOUNTCODE"),           QStringLiteral("CUPARTYMST_FIXES_LOG.MTMACCOUNTCODE"),
    QStringLiteral("CUPARTYMST_FIXES.SPECIALMARGINACCOUNTCODE"), QStringLiteral("CUPARTYMST_FIXES_LOG.SPECIALMARGINACCOUNTCODE"),
    QStringLiteral("PARTYTRN.ETAX_CLIENT"),                      QStringLiteral("PARTYTRN.PARTY_CD"),
    QStringLiteral("PARTYTRN.OTHERCODE"),                        QStringLiteral("CUPARTYMST.INTROBY"),
    QStringLiteral("CUPARTYMST_LOG.INTROBY"),                    QStringLiteral("CUPARTYMST.PAR_CODE"),
    QStringLiteral("CUPARTYMST_LOG.PAR_CODE"),                   QStringLiteral("VOUFILE.BANKCASHCD"),
    QStringLiteral("CUPOSITION.CMCODE"),                         QStringLiteral("CUBRANCHFILE.BRANCHCODE"),
    QStringLiteral("CUBRANCHFILE.PROCLIENT"),                    QStringLiteral("CUTRNMAST.CLIENTCODE"),
};

QList<NarrowColumn> narrowColumns(db::Database &db)
{
    // Two sides are compared: the catalogue gives the declared columns, the stored schema what the
    // database has now.
    const db::Catalogue catalogue = schema::fullCatalogue();
    const db::Dialect &d = db.dialect();
    const db::StoredSchema stored = d.readSchema(db, db.schemaOf(db.owner()));
    QList<NarrowColumn> out;
    QStringList tables = stored.tables.keys();
    // Gives the question a steady alphabetical order of tables.
    tables.sort();
    for (const QString &table : std::as_const(tables)) {
        // A table the catalogue doesn't know has no declared width to compare with.
        const db::TableDecl *decl = catalogue.table(table);
        if (!decl)
            continue;
        for (const db::StoredColumn &have : stored.tables.value(table)) {
            const QString name = have.name.toUpper();
            // In CUPARA each column qualifies by name; the type test below then leaves only its
            // text columns.
            const bool listed = kCodeColumns.contains(name) || kFixedColumns.contains(table + QLatin1Char('.') + name)
                || table == QLatin1String("CUPARA");
            const db::Column *want = decl->column(name);
            if (!listed || !want || want->type != db::ColumnType::Text)
                continue;
            // An empty answer from widerType is taken to mean that the stored column needs no
            // widening.
            if (!d.widerType(have, *want).isEmpty())
                out << NarrowColumn{table, name, have.type, d.columnType(*want)};
        }
    }
    return out;
}

// Starts at FROM so that it can follow either a COUNT or the subselect of the update. It holds two
// placeholders, both for the same exchange: the settings row and the slab must belong to it.
const QString kMethodRows = QStringLiteral(
    "FROM {CUPARTYMST_FIXES} WHERE EXCHANGE = ? AND BROKERAGEMETHOD IS NULL "
    "AND PARTY_CD IN (SELECT SLB_CLIENTCD FROM {CUBROKSLAB} WHERE EXCHANGE = ?)");

// Used both for planning and for the check inside the transaction, so the two counts follow the
// same rules.
BrokeragePlan brokerageCounts(db::Database &db)
{
    BrokeragePlan p;
    p.mcxMethods = db.scalar(QStringLiteral("SELECT COUNT(*) ") + kMethodRows, {QStringLiteral("MCX"), QStringLiteral("MCX")}).toLongLong();
    p.ncdexMethods =
        db.scalar(QStringLiteral("SELECT COUNT(*) ") + kMethodRows, {QStringLiteral("NCDEX"), QStringLiteral("NCDEX")}).toLongLong();
    p.turnFlags = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_FIXES} WHERE STAXTURNFLAG = 'Y'")).toLongLong();
    // One COMMON row of any exchange is enough to leave this count at 0, and the copy is then
    // skipped. This keeps a second run from doubling the common slab.
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUBROKSLAB} WHERE SLB_CLIENTCD = 'COMMON'")))
        p.commonSlabs = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBROKSLAB} WHERE SLB_CLIENTCD = 'ZZZZZZ'")).toLongLong();
    return p;
}

} // namespace olddatarepairs_detail
using namespace olddatarepairs_detail;

RepairRange repairRange(db::Database &db)
{
    RepairRange r;
    auto q = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO FROM {CUPARA} ORDER BY EXCHANGE"));
    // Only the first row is used. With no rows both dates stay default-constructed, which for
    // QDate means invalid.
    if (q.next()) {
        r.from = q.date(0);
        r.to = q.date(1);
    }
    return r;
}

// Serves as the offer and as the check in planBillCharges, so an exchange added here is accepted
// there too.
QStringList repairExchanges() { return {QStringLiteral("NCDEX"), QStringLiteral("MCX")}; }

BillChargePlan planBillCharges(db::Database &db, const BillChargeRequest &request)
{
    BillChargePlan p;
    p.request = request;
    // The checks run in the order exchange, missing dates, unreadable dates, inverted range, and
    // the first failure is the one reported.
    if (!repairExchanges().contains(request.exchange))
        throw Refusal(QStringLiteral("Select the exchange (NCDEX or MCX)"), QStringLiteral("Combo1"));
    if (request.fromText.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Enter Date From"), QStringLiteral("DTP1"));
    if (request.toText.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Enter Date To"), QStringLiteral("DTP2"));
    // Blank text was refused above, so a failure here means text that is not a date.
    const auto from = DateText::parse(request.fromText.trimmed());
    if (!from)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    const auto to = DateText::parse(request.toText.trimmed());
    if (!to)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP2"));
    // Equal dates pass, giving a range of one day.
    if (*from > *to)
        throw Refusal(QStringLiteral("Date From %1 is after To %2").arg(DateText::format(*from), DateText::format(*to)),
                      QStringLiteral("DTP1"));
    // The dates must be set before ledgerCharges runs, because it takes its range, exchange and
    // kind from the plan.
    p.from = *from;
    p.to = *to;
    p.bills = onePerBill(ledgerCharges(db, p));
    if (p.bills.isEmpty())
        throw Refusal(QStringLiteral("No %1 bill of %2 from %3 to %4 has ledger rows to copy: nothing to update.")
                          .arg(request.kind == BillKind::Mtm ? QStringLiteral("MTM") : QStringLiteral("Expiry"), request.exchange,
                               DateText::format(p.from), DateText::format(p.to)));
    return p;
}

QString billChargeQuestion(const BillChargePlan &p)
{
    // The first arg fills %1 with the count; the single call with four texts then fills %2 to %5
    // together.
    return QStringLiteral("Copy the ledger's charges into %1 %2 bills of %3 from %4 to %5?")
        .arg(p.bills.size())
        .arg(p.request.kind == BillKind::Mtm ? QStringLiteral("MTM") : QStringLiteral("Expiry"), p.request.exchange,
             DateText::format(p.from), DateText::format(p.to));
}

qint64 applyBillCharges(db::Database &db, const BillChargePlan &p)
{
    // Opened before the ledger is read again, so that the check and the updates belong to one
    // transaction.
    db::Transaction t(db);
    // The whole lists are compared, order included, so a bill added, removed or recharged since
    // the plan stops the run. onePerBill may itself refuse here if a bill's rows now disagree.
    if (onePerBill(ledgerCharges(db, p)) != p.bills)
        throw Refusal(QStringLiteral("The ledger rows of the range changed meanwhile: run the update again."));
    // Adds up what each UPDATE reports, which need not equal the number of bills planned.
    qint64 updated = 0;
    // The same four fields that tied the ledger row to its bill in ledgerCharges pick the bill to
    // update.
    for (const BillCharges &b : p.bills)
        updated += db.exec(QStringLiteral("UPDATE {CUBILL} SET STAX = ?, NSETAX = ?, STAMP = ?, STAX_TURN = ? "
                                          "WHERE BILLNO = ? AND CLIENTID = ? AND BDATE = ? AND EXCHANGE = ?"),
                           {QVariant::fromValue(b.stax), QVariant::fromValue(b.nsetax), QVariant::fromValue(b.stamp),
                            QVariant::fromValue(b.staxTurn), b.billNo, b.client, b.date, p.request.exchange});
    t.commit();
    return updated;
}

QString billChargeDone(const BillChargePlan &, qint64 updated)
{
    return QStringLiteral("Bills Updated Successfully\n%1 bills updated.").arg(updated);
}

WideningPlan planCodeWidening(db::Database &db)
{
    WideningPlan p;
    p.columns = narrowColumns(db);
    // An empty list ends here, so a plan that is returned names at least one column.
    if (p.columns.isEmpty())
        throw Refusal(QStringLiteral("Every client and account code column is as wide as declared: nothing to widen."));
    return p;
}

QString wideningQuestion(const WideningPlan &p)
{
    QStringList names;
    for (const NarrowColumn &c : p.columns)
        names << c.table + QLatin1Char('.') + c.column;
    return QStringLiteral("Widen %1 code columns (%2)?").arg(p.columns.size()).arg(names.join(QStringLiteral(", ")));
}

qint64 applyCodeWidening(db::Database &db, const WideningPlan &p)
{
    // All or nothing: every column narrower than declared is widened, with
    // whatever else the upgrade finds missing.
    db::Transaction t(db);
    // The plan is not handed to the upgrade; it only supplies the count returned below.
    schema::upgrade(db);
    t.commit();
    return p.columns.size();
}

QString wideningDone(qint64 widened) { return QStringLiteral("Client Code Updated Succesfully!\n%1 columns widened.").arg(widened); }

BrokeragePlan planBrokerageConversion(db::Database &db)
{
    const BrokeragePlan p = brokerageCounts(db);
    // A default plan has all four counts at 0. One count above 0 is enough to go ahead.
    if (p == BrokeragePlan())
        throw Refusal(QStringLiteral("Nothing to convert: no client lacks its brokerage method, no turnover tax flag is \"Y\" "
                                     "and the common slab exists."));
    return p;
}

QString brokerageQuestion(const BrokeragePlan &p)
{
    return QStringLiteral("Set the brokerage method of %1 MCX and %2 NCDEX clients, recode %3 turnover tax flags and copy %4 "
                          "default slab rows as the common slab?")
        .arg(p.mcxMethods)
        .arg(p.ncdexMethods)
        .arg(p.turnFlags)
        .arg(p.commonSlabs);
}

BrokeragePlan applyBrokerageConversion(db::Database &db, const BrokeragePlan &p)
{
    db::Transaction t(db);
    // Counts are compared, not the rows behind them: 12 planned and 11 found now is refused.
    if (brokerageCounts(db) != p)
        throw Refusal(QStringLiteral("The clients or slabs changed meanwhile: run the conversion again."));
    // Filled with the results of the statements, so the closing message reports what was done and
    // not what was planned.
    BrokeragePlan done;
    for (const char *x : {"MCX", "NCDEX"}) {
        const QString exchange = QString::fromLatin1(x);
        // The exchange's own settings rows: the client's rows of the other
        // exchanges keep their method.
        const qint64 n = db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET BROKERAGEMETHOD = 'Charge' WHERE EXCHANGE = ? AND PARTY_CD IN "
                                                "(SELECT PARTY_CD ")
                                     + kMethodRows + QLatin1Char(')'),
                                 {exchange, exchange, exchange});
        (exchange == QLatin1String("MCX") ? done.mcxMethods : done.ncdexMethods) = n;
    }
    // Recoded rows no longer match 'Y', so another run finds none of them.
    done.turnFlags = db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET STAXTURNFLAG = 'C' WHERE STAXTURNFLAG = 'Y'"));
    // The plan's count equals the fresh one by now, so above 0 means that no COMMON row exists
    // yet. The ZZZZZZ rows are copied, not renamed, and each copy keeps its exchange. SLB_ID only
    // sets the order and is not copied.
    if (p.commonSlabs > 0)
        done.commonSlabs = db.exec(QStringLiteral(
            "INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, SLBFROM, SLBTO, SLB_BROKTYPE, SLB_SIDEFLAG, FIXEDBROK, FIXMIN, OPTIONEXPIRY, "
            "EXCHANGE, SLB_INSTRUMENT, SLB_SYMBOL, BROKTYPE) SELECT 'COMMON', SLBFROM, SLBTO, SLB_BROKTYPE, SLB_SIDEFLAG, "
            "FIXEDBROK, FIXMIN, OPTIONEXPIRY, EXCHANGE, SLB_INSTRUMENT, SLB_SYMBOL, BROKTYPE FROM {CUBROKSLAB} "
            "WHERE SLB_CLIENTCD = 'ZZZZZZ' ORDER BY SLB_ID"));
    t.commit();
    return done;
}

QString brokerageDone(const BrokeragePlan &d)
{
    // Expects the counts returned by applyBrokerageConversion, in the same order as the question
    // shows the planned ones.
    return QStringLiteral("Brokerage Conversion Completed\n%1 MCX and %2 NCDEX clients' brokerage method set to Charge; "
                          "%3 turnover tax flags recoded; %4 common slab rows made.")
        .arg(d.mcxMethods)
        .arg(d.ncdexMethods)
        .arg(d.turnFlags)
        .arg(d.commonSlabs);
}

} // namespace kovra::utilities
