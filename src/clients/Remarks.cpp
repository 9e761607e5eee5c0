/*
 * Keeps two tables of client remarks: numbered standard narrations in CUREMARKMST and dated
 * remarks per client in CUREMARK_DETAIL. Saves in both follow one path: check the input, look for
 * an existing row, insert inside a transaction, and turn a duplicate-key error from the database
 * into the same refusal the lookup gives. Reads build their SQL and bind list side by side, so a
 * filter adds its text and its value together. Deletes report how many rows went, with 0 meaning
 * nothing matched.
 */
#include "clients/Remarks.h"

#include "core/Refusal.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Dialect.h"

namespace kovra::clients {

namespace remarks {

// Blank text becomes a NULL that still carries the string type. Other text is passed on untrimmed,
// so " abc" keeps its space.
QVariant orNull(const QString &text)
{
    return text.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

const QString kExists = QStringLiteral("Remark Record Exist!");

} // namespace remarks
using namespace remarks;

std::optional<qint64> seriesNumber(const QString &typed, const QString &field)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The conversion also fails on overflow, so both "1.5" and a number beyond 64 bits are
    // refused, while " 12 " gives 12.
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok)
        throw Refusal(QStringLiteral("A remark number is a whole number: %1 is not.").arg(t), field);
    return n;
}

QList<RemarkSeries> remarkSeries(db::Database &db, std::optional<qint64> number)
{
    QString sql = QStringLiteral("SELECT SRNO, NARR FROM {CUREMARKMST}");
    QVariantList binds;
    // Tests whether a number was given, not its value, so 0 is a filter like any other.
    if (number) {
        sql += QStringLiteral(" WHERE SRNO = ?");
        binds << *number;
    }
    auto q = db.query(sql + QStringLiteral(" ORDER BY SRNO"), binds);
    QList<RemarkSeries> out;
    while (q.next())
        out.append({q.integer(0), q.text(1)});
    return out;
}

std::optional<RemarkSeries> seriesOf(db::Database &db, qint64 number)
{
    const auto rows = remarkSeries(db, number);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

void saveSeries(db::Database &db, const RemarkSeries &s, const QString &numberField, const QString &narrationField)
{
    if (s.narration.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Remark Narr Cannot be Blank!"), narrationField);
    // This lookup gives the usual refusal early, but it cannot rule out an insert made just after
    // it; the catch below covers that case.
    if (seriesOf(db, s.number))
        throw Refusal(kExists, numberField);
    try {
        db::Transaction tx(db);
        db.exec(QStringLiteral("INSERT INTO {CUREMARKMST} (SRNO, NARR) VALUES (?, ?)"), {s.number, s.narration});
        // The commit stays inside the try, so a duplicate key reported this late is translated
        // too. Other database errors are rethrown unchanged.
        tx.commit();
    } catch (const db::DbError &e) {
        if (e.kind() == db::DbError::Kind::DuplicateKey)
            throw Refusal(kExists, numberField);
        throw;
    }
}

int deleteSeries(db::Database &db, qint64 number)
{
    db::Transaction tx(db);
    const int n = db.exec(QStringLiteral("DELETE FROM {CUREMARKMST} WHERE SRNO = ?"), {number});
    tx.commit();
    return n;
}

QList<DatedRemark> datedRemarks(db::Database &db, const QString &code)
{
    QString sql = QStringLiteral("SELECT CODE, CL_NAME, REC_DATE, REMARK_NO, REMARK_NARR, NOTE FROM {CUREMARK_DETAIL}");
    QVariantList binds;
    // The code is trimmed here as saveRemark trims it before storing, so " A1 " finds the rows
    // saved under "A1".
    if (!code.trimmed().isEmpty()) {
        sql += QStringLiteral(" WHERE CODE = ?");
        binds << code.trimmed();
    }
    auto q = db.query(sql + QStringLiteral(" ORDER BY REC_DATE, REMARK_NO, CODE"), binds);
    QList<DatedRemark> out;
    while (q.next())
        out.append({q.text(0), q.text(1), q.date(2), q.integer(3), q.text(4), q.text(5)});
    return out;
}

void saveRemark(db::Database &db, const DatedRemark &r)
{
    if (r.code.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing!"), QStringLiteral("CODE"), QStringLiteral("Message"));
    if (!r.date.isValid())
        throw Refusal(QStringLiteral("Rec. Date is Missing!"), QStringLiteral("REC_DATE"));
    // The dialect supplies the SQL text for a date parameter, which is spliced in at %1; the date
    // itself is still bound as a value.
    const QString dateParam = db.dialect().dateParam();
    // The order must follow the placeholders of the query below: code, date, number. These three
    // together identify one remark.
    const QVariantList key{r.code.trimmed(), r.date, r.number};
    if (db.exists(QStringLiteral("SELECT 1 FROM {CUREMARK_DETAIL} WHERE CODE = ? AND REC_DATE = %1 AND REMARK_NO = ?").arg(dateParam), key))
        throw Refusal(kExists, QStringLiteral("REMARK_NO"));
    try {
        db::Transaction tx(db);
        db.exec(QStringLiteral("INSERT INTO {CUREMARK_DETAIL} (CODE, CL_NAME, REC_DATE, REMARK_NO, REMARK_NARR, NOTE) "
                               "VALUES (?, ?, %1, ?, ?, ?)")
                    .arg(dateParam),
                {r.code.trimmed(), orNull(r.name), r.date, r.number, orNull(r.narration), orNull(r.note)});
        tx.commit();
    } catch (const db::DbError &e) {
        // Another operator saved the same remark between the check and the insert.
        if (e.kind() == db::DbError::Kind::DuplicateKey)
            throw Refusal(kExists, QStringLiteral("REMARK_NO"));
        throw;
    }
}

int deleteRemark(db::Database &db, const QString &code, const QDate &date, qint64 number)
{
    db::Transaction tx(db);
    // Uses the same trimmed code and dialect date parameter as saveRemark, so a remark is found by
    // the key it was saved under.
    const int n = db.exec(QStringLiteral("DELETE FROM {CUREMARK_DETAIL} WHERE CODE = ? AND REC_DATE = %1 AND REMARK_NO = ?")
                              .arg(db.dialect().dateParam()),
                          {code.trimmed(), date, number});
    tx.commit();
    return n;
}

} // namespace kovra::clients
