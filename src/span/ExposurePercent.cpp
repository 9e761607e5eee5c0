/*
 * Loads the exposure percentages as grid text and saves the edited grid back to the same table.
 * Saving runs in two passes: the first turns the rows' text into checked, rounded values, the
 * second writes them, so a refusal leaves the table untouched. An id of 0 decides between insert
 * and update. Deletions come last, in the same transaction.
 */
#include "span/ExposurePercent.h"

#include "core/Refusal.h"
#include "db/Database.h"
#include "span/LeadingNumber.h"

namespace kovra::span {

QList<ExposureRow> exposureRows(db::Database &db, const QString &filter)
{
    auto q = db.query(QStringLiteral("SELECT MTMPER_ID, INSTRUMENT, LOTSIZE, MTMVALPER, TYPE FROM {CUMTMPER} "
                                     "WHERE (? = 'Y' OR INSTRUMENT LIKE ?) ORDER BY INSTRUMENT, TYPE, MTMPER_ID"),
                      {filter.isEmpty() ? QStringLiteral("Y") : QStringLiteral("N"), QString(filter + QLatin1Char('%'))});
    QList<ExposureRow> rows;
    // A null lot size or percentage becomes an empty cell, which tells it apart from a stored 0.
    while (q.next())
        rows.append({q.integer(0), q.text(1), q.isNull(2) ? QString() : q.decimal(2).toString(),
                     q.isNull(3) ? QString() : q.decimal(3).toString(), q.text(4)});
    return rows;
}

ExposureSave saveExposureRows(db::Database &db, const QList<ExposureRow> &rows, const QList<qint64> &deleted)
{
    struct Checked {
        qint64 id;
        QString instrument;
        Decimal lot;
        Decimal percent;
        QString type;
    };
    QList<Checked> checked;
    for (int i = 0; i < rows.size(); ++i) {
        const ExposureRow &r = rows[i];
        const QString instrument = r.instrument.trimmed();
        if (instrument.isEmpty())
            continue;
        // The number is the row's place in the list, counting the rows passed over, so it matches
        // the row as the grid shows it.
        const QString where = QStringLiteral(" (row %1, %2)").arg(i + 1).arg(instrument);
        const QString type = r.type.trimmed();
        if (type != QLatin1String("FUTCUR") && type != QLatin1String("OPTCUR"))
            throw Refusal(QStringLiteral("Choose the INST TYPE, FUTCUR or OPTCUR") + where, QStringLiteral("Grid1"));
        if (instrument.size() > 12)
            throw Refusal(QStringLiteral("The instrument is longer than 12 characters") + where, QStringLiteral("Grid1"));
        // Rounding comes before the range checks, so they see the value that would be stored: a
        // percentage of 9999.9996 becomes 10000 and is refused, while a lot of 999999.4 becomes
        // 999999 and passes.
        const Decimal lot = leadingNumber(r.lotSize).roundHalfAway(0);
        const Decimal percent = leadingNumber(r.percent).roundHalfAway(3);
        if (lot.abs() > Decimal(999999))
            throw Refusal(QStringLiteral("The lot size is above 999999") + where, QStringLiteral("Grid1"));
        if (percent.abs() >= Decimal(10000))
            throw Refusal(QStringLiteral("The percentage is 10000 or more") + where, QStringLiteral("Grid1"));
        checked.append({r.id, instrument, lot, percent, type});
    }
    ExposureSave result;
    db::Transaction tx(db);
    for (const Checked &c : checked) {
        if (c.id == 0) {
            db.exec(QStringLiteral("INSERT INTO {CUMTMPER} (INSTRUMENT, LOTSIZE, MTMVALPER, TYPE) VALUES (?, ?, ?, ?)"),
                    {c.instrument, QVariant::fromValue(c.lot), QVariant::fromValue(c.percent), c.type});
            ++result.inserted;
        } else {
            result.updated += db.exec(QStringLiteral("UPDATE {CUMTMPER} SET INSTRUMENT = ?, LOTSIZE = ?, MTMVALPER = ?, "
                                                     "TYPE = ? WHERE MTMPER_ID = ?"),
                                      {c.instrument, QVariant::fromValue(c.lot), QVariant::fromValue(c.percent), c.type,
                                       c.id});
        }
    }
    // A key that stands in both lists is updated first and then removed.
    for (qint64 id : deleted)
        result.deleted += db.exec(QStringLiteral("DELETE FROM {CUMTMPER} WHERE MTMPER_ID = ?"), {id});
    tx.commit();
    return result;
}

} // namespace kovra::span
