/*
 * Reads, saves and deletes rows of the WAREHOUSE and DPMASTER tables, each addressed by a code
 * within an exchange, and loads warehouse codes from a comma-separated file. The save functions
 * normalise and check their input with the helpers of warehouses_detail before they open a
 * transaction, so bad input is refused before the database is touched. A fault leaves as a
 * kovra::Refusal naming the box it concerns, while success returns the sentence to show. The
 * import makes two passes: it gathers the codes of the whole file, then loads those not yet known
 * in one transaction.
 */
#include "delivery/Warehouses.h"

#include "common/MasterHold.h"
#include "core/LineReader.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace kovra::delivery {

namespace warehouses_detail {

// Codes typed into a form are refused beyond this length, while codes read from a file are cut to
// it.
const int kCodeLength = 8;

// The pattern's * accepts an empty phone, so a phone is optional. The caller passes the box name
// because the phone sits in Text7 on one form and in Text6 on the other.
QString digitsOnly(const QString &phone, const QString &field)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    const QString p = phone.trimmed();
    if (!digits.match(p).hasMatch())
        throw Refusal(QStringLiteral("Phone No. must be digits"), field);
    return p;
}

// An empty phone becomes a null value rather than 0, and the two list functions turn a NULL back
// into an empty string. Pass it the result of digitsOnly: toLongLong gives 0 for text that is not
// a number.
QVariant phoneValue(const QString &p) { return p.isEmpty() ? QVariant() : QVariant(p.toLongLong()); }

// Trims and upper-cases before measuring, so " ab12 " becomes "AB12" with a length of 4. With
// exactLength that is refused; without it, 1 to 8 characters are accepted.
QString codeOf(const QString &code, const QString &field, bool exactLength)
{
    const QString c = code.trimmed().toUpper();
    if (c.isEmpty())
        throw Refusal(QStringLiteral("Code can not be blank"), field);
    if (exactLength && c.size() != kCodeLength)
        throw Refusal(QStringLiteral("DP Code Must Be Of 8 Character Long"), field, QStringLiteral("Validate"), Messages::Icon::Warning);
    if (c.size() > kCodeLength)
        throw Refusal(QStringLiteral("Code can be of 8 characters at most"), field);
    return c;
}

// The location of a warehouse and the name of a participant share the one check.
void requireName(const QString &name)
{
    // Text2 is fixed here because both master forms keep the location or name in that box.
    if (name.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Depositry Name is Missing!"), QStringLiteral("Text2"));
}

// Table and column names cannot be bound to a ?, so they go into the statement text and the
// callers pass literals; code and exchange are bound. The code is normalised as in codeOf, so
// "ab12" finds the row saved as "AB12".
void deleteRow(db::Database &db, const QString &table, const QString &keyColumn, const QString &code, const QString &exchange)
{
    db::Transaction t(db);
    const int n = db.exec(QStringLiteral("DELETE FROM {%1} WHERE %2 = ? AND EXCHANGE = ?").arg(table, keyColumn),
                          {code.trimmed().toUpper(), exchange});
    // No affected row means that this exchange does not have the code. The throw leaves before the
    // commit.
    if (n == 0)
        throw Refusal(QStringLiteral("No such record"), QStringLiteral("Text1"));
    t.commit();
}

// WAREHOUSE is matched as a prefix, so "Warehouse Code" is a title. The short words must match
// whole, so "CODE1" and "ID07" remain codes.
bool isTitle(const QString &field)
{
    const QString f = field.trimmed().toUpper();
    return f.startsWith(QLatin1String("WAREHOUSE")) || f == QLatin1String("CODE") || f == QLatin1String("ID");
}

} // namespace warehouses_detail
using namespace warehouses_detail;

QList<Warehouse> warehouses(db::Database &db, const QString &exchange)
{
    QList<Warehouse> out;
    // The column order fixes the indexes read below, and those follow the field order of
    // Warehouse, so the three must change together.
    const QString cols = QStringLiteral("SELECT WAREHOUSEID, LOCATION, ADD1, ADD2, ADD3, ADD4, PHNOS, EXCHANGE, STATUS FROM {WAREHOUSE} ");
    auto q = exchange.isEmpty() ? db.query(cols + QStringLiteral("ORDER BY WAREHOUSEID, EXCHANGE"))
                                : db.query(cols + QStringLiteral("WHERE EXCHANGE = ? ORDER BY WAREHOUSEID, EXCHANGE"), {exchange});
    while (q.next())
        out << Warehouse{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.isNull(6) ? QString() : q.decimal(6).toString(),
                         q.text(7), q.text(8)};
    return out;
}

QList<Depository> depositories(db::Database &db, const QString &exchange)
{
    QList<Depository> out;
    // With three address columns instead of four, PHNOS is column 5 here and the exchange column
    // 6.
    const QString cols = QStringLiteral("SELECT DPCODE, DPNAME, ADD1, ADD2, ADD3, PHNOS, EXCHANGE FROM {DPMASTER} ");
    auto q = exchange.isEmpty() ? db.query(cols + QStringLiteral("ORDER BY DPCODE, EXCHANGE"))
                                : db.query(cols + QStringLiteral("WHERE EXCHANGE = ? ORDER BY DPCODE, EXCHANGE"), {exchange});
    while (q.next())
        out << Depository{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.isNull(5) ? QString() : q.decimal(5).toString(),
                          q.text(6)};
    return out;
}

QString saveWarehouse(db::Database &db, const Warehouse &w)
{
    const QString code = codeOf(w.code, QStringLiteral("Text1"), false);
    requireName(w.location);
    const QString phone = digitsOnly(w.phone, QStringLiteral("Text7"));
    // Keeps the first letter: "Active" is stored as "A", "Suspend" as "S", and an empty status
    // stays empty.
    const QString status = w.status.trimmed().left(1).toUpper();
    // The order matches the placeholders of both statements below. Each ends with the key, so this
    // list plus code and exchange serves the UPDATE and the INSERT alike.
    const QVariantList values{w.location.trimmed().toUpper(), w.add1.trimmed().toUpper(), w.add2.trimmed().toUpper(),
                              w.add3.trimmed().toUpper(), w.add4.trimmed(), phoneValue(phone), status};
    db::Transaction t(db);
    // Called inside the transaction and ahead of the lookup, because the lookup's answer decides
    // between UPDATE and INSERT.
    HoldMaster(db, QStringLiteral("WAREHOUSE"), {code, w.exchange});
    const bool known = db.exists(QStringLiteral("SELECT 1 FROM {WAREHOUSE} WHERE WAREHOUSEID = ? AND EXCHANGE = ?"), {code, w.exchange});
    if (known)
        db.exec(QStringLiteral("UPDATE {WAREHOUSE} SET LOCATION = ?, ADD1 = ?, ADD2 = ?, ADD3 = ?, ADD4 = ?, PHNOS = ?, STATUS = ? "
                               "WHERE WAREHOUSEID = ? AND EXCHANGE = ?"),
                values + QVariantList{code, w.exchange});
    else
        db.exec(QStringLiteral("INSERT INTO {WAREHOUSE} (LOCATION, ADD1, ADD2, ADD3, ADD4, PHNOS, STATUS, WAREHOUSEID, EXCHANGE) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                values + QVariantList{code, w.exchange});
    t.commit();
    return QStringLiteral("WareHouse Location Details Successfully Updated");
}

QString saveDepository(db::Database &db, const Depository &d)
{
    // Unlike a warehouse code, a participant's code must fill all 8 characters.
    const QString code = codeOf(d.code, QStringLiteral("Text1"), true);
    requireName(d.name);
    const QString phone = digitsOnly(d.phone, QStringLiteral("Text6"));
    const QVariantList values{d.name.trimmed().toUpper(), d.add1.trimmed().toUpper(), d.add2.trimmed().toUpper(),
                              d.add3.trimmed().toUpper(), phoneValue(phone)};
    db::Transaction t(db);
    HoldMaster(db, QStringLiteral("DPMASTER"), {code, d.exchange});
    const bool known = db.exists(QStringLiteral("SELECT 1 FROM {DPMASTER} WHERE DPCODE = ? AND EXCHANGE = ?"), {code, d.exchange});
    if (known)
        db.exec(QStringLiteral("UPDATE {DPMASTER} SET DPNAME = ?, ADD1 = ?, ADD2 = ?, ADD3 = ?, PHNOS = ? WHERE DPCODE = ? AND EXCHANGE = ?"),
                values + QVariantList{code, d.exchange});
    else
        db.exec(QStringLiteral("INSERT INTO {DPMASTER} (DPNAME, ADD1, ADD2, ADD3, PHNOS, DPCODE, EXCHANGE) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                values + QVariantList{code, d.exchange});
    t.commit();
    return QStringLiteral("Depositry  Participants Successfully Updated");
}

QString deleteWarehouse(db::Database &db, const QString &code, const QString &exchange)
{
    deleteRow(db, QStringLiteral("WAREHOUSE"), QStringLiteral("WAREHOUSEID"), code, exchange);
    return QStringLiteral("Warehouse Location Details Successfully Deleted");
}

QString deleteDepository(db::Database &db, const QString &code, const QString &exchange)
{
    deleteRow(db, QStringLiteral("DPMASTER"), QStringLiteral("DPCODE"), code, exchange);
    return QStringLiteral("Deposity Participants Successfully Deleted");
}

WarehouseImportResult importWarehouses(db::Database &db, const QString &path)
{
    const MissingFileWords missing(QStringLiteral("Missing or Invalid File!"));
    if (path.trimmed().isEmpty())
        throw Refusal(missing.words(), QStringLiteral("TxtFileName"));
    if (auto refusal = fileToReadRefusal(path, missing))
        throw Refusal(refusal->text(nothingImported()), QStringLiteral("TxtFileName"));
    LineReader reader(path, missing);
    if (!reader.isOpen())
        throw Refusal(notOpenedText(reader.refusal(), nothingImported(), QStringLiteral("Missing or Invalid File!")),
                      QStringLiteral("TxtFileName"));

    // The file is read whole before anything is written.
    WarehouseImportResult r;
    // Each code is kept with its line number in the file, which is handed to the load with the
    // row.
    QList<QPair<qint64, QString>> codes;
    while (reader.next([](const LineTooLong &e) { throw Refusal(QStringLiteral("%1. Nothing was imported.").arg(e.message()), QStringLiteral("TxtFileName")); })) {
        ++r.lines;
        // An apostrophe is read as a blank.
        const QString field = QString::fromLatin1(reader.line()).replace(QLatin1Char('\''), QLatin1Char(' ')).section(QLatin1Char(','), 0, 0);
        // A title is looked for only until the first code has been collected; after that the same
        // words are taken as a code.
        if (field.trimmed().isEmpty() || (codes.isEmpty() && isTitle(field))) {
            ++r.skipped;
            continue;
        }
        // Cutting can make two codes equal: "ABCDEFGH1" and "ABCDEFGH2" both become "ABCDEFGH",
        // and the second then counts as a duplicate.
        codes << qMakePair(reader.lineNumber(), field.trimmed().toUpper().left(kCodeLength));
    }

    db::Transaction t(db);
    // Holds the codes of all exchanges, so one stored under another exchange is not added under
    // NCDEX.
    QSet<QString> known;
    for (auto q = db.query(QStringLiteral("SELECT DISTINCT WAREHOUSEID FROM {WAREHOUSE} WHERE WAREHOUSEID IS NOT NULL")); q.next();)
        known.insert(q.text(0));
    db::BulkLoad load(db, QStringLiteral("WAREHOUSE"), {QStringLiteral("WAREHOUSEID"), QStringLiteral("EXCHANGE")});
    for (const auto &[line, code] : std::as_const(codes)) {
        if (known.contains(code)) {
            ++r.duplicates;
            continue;
        }
        // Remembering the new code catches repeats within the file. With W2 stored, a file of W1,
        // W1, W2 gives 1 inserted and 2 duplicates.
        known.insert(code);
        load.beginRow(line);
        // The values go in the column order given to the load: code, then exchange.
        load.text(code);
        load.text(u"NCDEX");
        ++r.inserted;
    }
    // The load is finished before the commit so that its rows belong to this transaction.
    load.finish();
    t.commit();
    return r;
}

QString warehouseImportDone(const WarehouseImportResult &r)
{
    return QStringLiteral("File Imported Successfully. %1 lines: %2 warehouses added, %3 known already, %4 title or empty lines.")
        .arg(r.lines)
        .arg(r.inserted)
        .arg(r.duplicates)
        .arg(r.skipped);
}

} // namespace kovra::delivery
