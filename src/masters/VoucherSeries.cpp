/*
 * Reads and replaces the list of series kept for one voucher type. saveSeries checks the whole
 * list before it opens its transaction, so a refused row leaves the stored series untouched; after
 * that it deletes the type's rows and inserts the kept ones. seriesOf reads the same rows back,
 * and does not itself check the type against the list.
 */
#include "masters/VoucherSeries.h"

#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QSet>

namespace kovra::masters {

using db::Database;

const QStringList &seriesVoucherTypes()
{
    static const QStringList types{QStringLiteral("JV"), QStringLiteral("BPV"), QStringLiteral("BRV")};
    return types;
}

QList<SeriesRow> seriesOf(Database &db, const QString &voucherType)
{
    QList<SeriesRow> out;
    // A NULL flag is read as 'Y', and rows whose SERIES is NULL are left out.
    auto q = db.query(QStringLiteral("SELECT SERIES, COALESCE(MONTHLY, 'Y') FROM {VOU_SERIES} WHERE VOUTYPE = ? "
                                     "AND SERIES IS NOT NULL ORDER BY SERIES, MONTHLY"),
                      {voucherType});
    while (q.next())
        out.append({q.text(0), q.text(1)});
    return out;
}

int saveSeries(Database &db, const QString &voucherType, const QList<SeriesRow> &rows)
{
    if (!seriesVoucherTypes().contains(voucherType))
        throw Refusal(QStringLiteral("Choose the voucher type (JV, BPV or BRV)"), QStringLiteral("Combo1"));
    // A voucher carries its series in a shorter column than the master's:
    // a longer series could never be stored with a voucher.
    const int length = schema::column(QStringLiteral("VOUFILE"), QStringLiteral("VOU_SERIES")).length;
    QSet<QString> seen;
    QList<SeriesRow> kept;
    for (int i = 0; i < rows.size(); ++i) {
        const SeriesRow &r = rows.at(i);
        if (r.series.isEmpty())
            continue;
        const QString line = QString::number(i + 1);
        if (r.series.size() > length)
            throw Refusal(QStringLiteral("Line %1: the series may have at most %2 characters").arg(line).arg(length),
                          QStringLiteral("Grid1"));
        if (!r.monthly.isEmpty() && r.monthly != QLatin1String("Y") && r.monthly != QLatin1String("N"))
            throw Refusal(QStringLiteral("Line %1: Monthly(Y/N) must be Y or N").arg(line), QStringLiteral("Grid1"));
        // The comparison is exact, case included: "a" and "A" pass as two series.
        if (seen.contains(r.series))
            throw Refusal(QStringLiteral("Line %1: the series \"%2\" is listed twice").arg(line, r.series), QStringLiteral("Grid1"));
        seen.insert(r.series);
        kept.append(r);
    }
    db::Transaction tx(db);
    // Held, so that two operators' lists of the type at once leave one of them whole.
    HoldMaster(db, QStringLiteral("VOU_SERIES"), {voucherType});
    // With no rows kept, the delete still runs: an empty list clears the type and returns 0.
    db.exec(QStringLiteral("DELETE FROM {VOU_SERIES} WHERE VOUTYPE = ?"), {voucherType});
    for (const auto &r : kept)
        db.exec(QStringLiteral("INSERT INTO {VOU_SERIES} (SERIES, VOUTYPE, MONTHLY) VALUES (?, ?, ?)"), {r.series, voucherType, r.monthly});
    tx.commit();
    return int(kept.size());
}

} // namespace kovra::masters
