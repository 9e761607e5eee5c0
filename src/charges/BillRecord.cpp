/*
 * Moves bills between Bill objects and the rows of CUBILL. Two static tables pair column names
 * with Bill members, and the insert, the read, the update and the log copy all take their columns
 * from them, so a new amount or text column is one new entry there. The insert and the read walk
 * the same sequence: the key columns, then the amounts, then the texts. The update compares bills
 * as read with the same bills after a change, and writes just the columns that differ.
 */
#include "charges/BillRecord.h"

#include "db/BulkLoad.h"
#include "db/SelectedWrite.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/Dialect.h"

#include <map>
#include <stdexcept>

namespace kovra::charges {

namespace billrecord_detail {

// The pointer to member lets one loop read or set the field of whichever bill is at hand, as in
// b.*c.field.
struct AmountColumn {
    const char *name;
    BillAmount Bill::*field;
};
struct TextColumn {
    const char *name;
    QString Bill::*field;
};

// The names also go into the column list of CUBILL_LOG, so a column added here must exist in both
// tables. The order is free, but the insert and the read both depend on it through allColumns().
const QList<AmountColumn> &amountColumns()
{
    static const QList<AmountColumn> columns = {
        {"GROSSAMT", &Bill::grossAmt}, {"BROK", &Bill::brok}, {"STAX", &Bill::stax}, {"NSETAX", &Bill::nseTax},
        {"STAX_TURN", &Bill::staxTurn}, {"STAMP", &Bill::stamp}, {"NETAMT", &Bill::netAmt},
        {"STAX_STAMP", &Bill::staxStamp}, {"TAX1", &Bill::tax1}, {"TAX2", &Bill::tax2}, {"STAX_TAX1", &Bill::staxTax1},
        {"STAX_TAX2", &Bill::staxTax2}, {"TAX3", &Bill::tax3}, {"STAX_TAX3", &Bill::staxTax3},
        {"TURNOVER", &Bill::turnover}, {"TAX4", &Bill::tax4}, {"CONTROL_TAX4", &Bill::controlTax4},
        {"CONTROL_STAMP", &Bill::controlStamp}, {"CONTROL_TAX1", &Bill::controlTax1},
        {"CONTROL_TRNX", &Bill::controlTrnx}, {"CONTROL_STAX_TAX4", &Bill::controlStaxTax4}, {"SBC_STAX", &Bill::sbc},
        {"KKC_STAX", &Bill::kkc}, {"CGST", &Bill::cgst}, {"SGST", &Bill::sgst}, {"IGST", &Bill::igst},
        {"UTT", &Bill::utt}, {"TOTAL_CHRG", &Bill::totalChrg}, {"TOT", &Bill::tot}};
    return columns;
}

const QList<TextColumn> &textColumns()
{
    static const QList<TextColumn> columns = {
        {"BRCODE", &Bill::brcode}, {"CLIENT_STATECD", &Bill::clientState}, {"DEALING_STATECD", &Bill::dealingState},
        {"DEALING_BRCODE", &Bill::dealingBrcode}, {"UT_STATE", &Bill::utState}, {"TAX1_GST", &Bill::tax1Gst},
        {"TAX2_GST", &Bill::tax2Gst}, {"TAX3_GST", &Bill::tax3Gst}, {"TAX4_GST", &Bill::tax4Gst},
        {"GSTBILLNO", &Bill::gstBillNo}, {"GSTREG_NO", &Bill::gstRegNo}};
    return columns;
}

// InsertBills and LoadBills handle these six by hand in this order, outside the loops over the
// tables, so a change here must be made in both.
QStringList keyColumns()
{
    return {QStringLiteral("BDATE"), QStringLiteral("CLIENTID"), QStringLiteral("BILLNO"), QStringLiteral("EXCHANGE"),
            QStringLiteral("BILLTYPE"), QStringLiteral("BILLDATE")};
}

QStringList allColumns()
{
    QStringList out = keyColumns();
    for (const auto &c : amountColumns())
        out.append(QString::fromLatin1(c.name));
    for (const auto &c : textColumns())
        out.append(QString::fromLatin1(c.name));
    return out;
}

} // namespace billrecord_detail

using namespace billrecord_detail;

// A value that fits FixedDecimal is handed over in that form; any other goes as the full Decimal,
// so none is cut down to fit.
void LoadNumber(db::BulkLoad &load, const Decimal &value)
{
    if (const auto f = FixedDecimal::fromDecimal(value)) {
        load.number(*f);
        return;
    }
    load.number(value);
}

// Writes seven values into the row already begun; the caller's column list must hold them together
// in this same order.
void LoadContract(db::BulkLoad &load, const TradeContract &c)
{
    load.text(c.status);
    load.text(c.instrument);
    load.text(c.symbol);
    load.date(c.expiry);
    LoadNumber(load, c.strike);
    load.text(c.optionType);
    load.text(c.securityName);
}

namespace {
// A bill as a refusal of one of its amounts names it.
QString billName(const Bill &b) { return QStringLiteral("The bill %1 of %2").arg(b.billNo, b.client); }
} // namespace

// An empty list returns before a load is opened. Otherwise each bill becomes one row, and finish()
// is called after the last.
void InsertBills(db::Database &db, const QList<Bill> &bills)
{
    if (bills.isEmpty())
        return;
    db::BulkLoad load(db, QStringLiteral("CUBILL"), allColumns());
    // Rows are numbered from 1 and the list from 0, so row 1 is named by bills.at(0).
    load.nameRows([&bills](qint64 line) { return billName(bills.at(int(line - 1))); });
    qint64 line = 0;
    for (const Bill &b : bills) {
        load.beginRow(++line);
        load.date(b.bdate);
        load.text(b.client);
        load.text(b.billNo);
        load.text(b.exchange);
        load.text(b.billType);
        load.date(b.billDate);
        for (const auto &c : amountColumns()) {
            // An empty amount is stored as null, not 0; LoadBills turns the null back into an
            // empty amount, so the difference survives a round trip.
            if ((b.*c.field).isEmpty())
                load.null();
            else
                LoadNumber(load, b.*c.field);
        }
        for (const auto &c : textColumns())
            load.text(b.*c.field);
    }
    load.finish();
}

// Bills are picked by the start of their number, not by the BILLTYPE column; an empty billType
// leaves the pattern "%", which matches every number that is not null.
QList<Bill> LoadBills(db::Database &db, const QDate &date, const QString &exchange, const QString &billType,
                      const QString &client)
{
    QString sql = QStringLiteral("SELECT %1 FROM {CUBILL} WHERE BDATE = ? AND EXCHANGE = ? AND BILLNO LIKE ?")
                      .arg(allColumns().join(QStringLiteral(", ")));
    QVariantList binds{date, exchange, QString(billType + QLatin1Char('%'))};
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND CLIENTID = ?");
        binds.append(client);
    }
    sql += QStringLiteral(" ORDER BY CLIENTID");
    QList<Bill> out;
    db::Query q = db.query(sql, binds);
    while (q.next()) {
        Bill b;
        b.bdate = q.date(0);
        b.client = q.text(1);
        b.billNo = q.text(2);
        b.exchange = q.text(3);
        b.billType = q.text(4);
        b.billDate = q.date(5);
        // Columns 0 to 5 are the key columns. The 29 amounts then take 6 to 34 and the 11 texts 35
        // to 45, with i running on through both loops.
        int i = 6;
        for (const auto &c : amountColumns()) {
            b.*c.field = q.isNull(i) ? BillAmount::empty() : BillAmount(q.decimal(i));
            ++i;
        }
        for (const auto &c : textColumns())
            b.*c.field = q.text(i++);
        // A row stored without a type takes the one asked for, in memory only: UpdateChangedBills
        // does not write BILLTYPE.
        if (b.billType.isEmpty())
            b.billType = billType;
        // What the split of TAX4 shows on the stored bill.
        b.tax4Applied = !b.controlStamp.isZero() || !b.controlTrnx.isZero() || !b.controlTax1.isZero();
        // One digit each for stamp, trnx and tax1, in that order: a control stamp of 12.50, no
        // control trnx and a control tax1 of 3 give "101".
        b.sepTax4 = QStringLiteral("%1%2%3")
                        .arg(b.controlStamp.isZero() ? '0' : '1')
                        .arg(b.controlTrnx.isZero() ? '0' : '1')
                        .arg(b.controlTax1.isZero() ? '0' : '1');
        out.append(b);
    }
    return out;
}

// Both lists must hold the same bills in the same order, since they are compared index by index; a
// different size, date, exchange or bill number throws. The client is not compared.
void UpdateChangedBills(db::Database &db, const QList<Bill> &before, const QList<Bill> &after)
{
    if (before.size() != after.size())
        throw std::logic_error("the bills changed are not the bills read");
    // Columns are added in table order, so the same combination always gives the same text: two
    // bills that both change just CGST and SGST share one prepared statement.
    std::map<QString, db::Database::Prepared> updates; // by the columns they set
    for (qsizetype i = 0; i < after.size(); ++i) {
        const Bill &was = before.at(i), &b = after.at(i);
        if (was.bdate != b.bdate || was.exchange != b.exchange || was.billNo != b.billNo)
            throw std::logic_error("the bills changed are not the bills read");
        QStringList sets;
        QVariantList binds;
        for (const auto &c : amountColumns())
            if (!(was.*c.field).sameAs(b.*c.field)) {
                sets.append(QString::fromLatin1(c.name) + QStringLiteral(" = ?"));
                const BillAmount &v = b.*c.field;
                // an amount past its column named by its bill, alike on both engines
                binds.append(v.isEmpty() ? QVariant()
                                         : QVariant::fromValue(db::keptInColumnOf(db, QStringLiteral("CUBILL"), QString::fromLatin1(c.name),
                                                                                  Decimal(v), billName(b))));
            }
        for (const auto &c : textColumns())
            if (was.*c.field != b.*c.field) {
                sets.append(QString::fromLatin1(c.name) + QStringLiteral(" = ?"));
                binds.append(b.*c.field);
            }
        // An unchanged bill costs no statement, and an UPDATE with an empty SET would not be valid
        // SQL.
        if (sets.isEmpty())
            continue;
        const QString set = sets.join(QStringLiteral(", "));
        auto it = updates.find(set);
        if (it == updates.end())
            it = updates.emplace(set, db.prepare(QStringLiteral("UPDATE {CUBILL} SET %1 WHERE BDATE = ? AND EXCHANGE = ? AND BILLNO = ?")
                                                     .arg(set)))
                     .first;
        // The key values go last because their markers follow those of the SET list.
        binds << b.bdate << b.exchange << b.billNo;
        it->second.exec(binds);
    }
}

// Copies the stored rows inside the database with one INSERT from a SELECT, so changes held only
// in memory are not logged. At least one prefix is needed to fill the bracketed condition.
int LogBills(db::Database &db, const QDate &date, const QString &exchange, const QStringList &billPrefixes,
             const QString &client, const LogStamp &stamp)
{
    // These five have no member in the tables above, so they are copied straight from the stored
    // row. The one list names both target and source columns, which keeps them paired.
    const QString columns = QStringList{QStringLiteral("CONSBILL"), QStringLiteral("BILLSLNO"), QStringLiteral("INDEXTYPE"),
                                        QStringLiteral("SBC1"), QStringLiteral("GSTNO1")}
                                .join(QStringLiteral(", "))
                            + QStringLiteral(", ") + allColumns().join(QStringLiteral(", "));
    QStringList likes;
    // Binds follow the markers through the statement: six stamp values for the SELECT list, then
    // date and exchange, then the prefixes, then the client.
    QVariantList binds{stamp.status, stamp.user, db::Clock::today(db),
                       db::Clock::now(db).time().toString(QStringLiteral("HH:mm:ss")), stamp.machine, stamp.version,
                       date, exchange};
    for (const QString &p : billPrefixes) {
        likes.append(QStringLiteral("BILLNO LIKE ?"));
        binds.append(QString(p + QLatin1Char('%')));
    }
    QString sql = QStringLiteral("INSERT INTO {CUBILL_LOG} (%1, STATUS, LOGIN_USERID, CHNGDATE, CHNGTIME, MACHINEIP, FILEVERSION) "
                                 "SELECT %1, ?, ?, %3, ?, ?, ? FROM {CUBILL} WHERE BDATE = ? AND EXCHANGE = ? AND (%2)")
                      .arg(columns, likes.join(QStringLiteral(" OR ")), db.dialect().dateParam());
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND CLIENTID = ?");
        binds.append(client);
    }
    return db.exec(sql, binds);
}

} // namespace kovra::charges
