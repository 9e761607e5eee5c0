// The same-day pairing of one group of a client's rows (setBFlag): its rows
// numbered, flagged "SD" or "NN" by the one plan of the pairing and the
// crossing row cut in two, all in the caller's transaction; and the trade
// tables' columns and conditions every same-day pairing writes by.
#include "brokerage/SameDayParts.h"

#include "db/TableDecl.h"
#include "schema/Schema.h"

#include <QHash>
#include <QSet>

#include <stdexcept>

namespace kovra::brokerage {

QStringList tradeColumns(const QString &table)
{
    // Built from the catalogue once, at the first call. The names are put in upper case because
    // addedRowValues compares them with upper-case names, and a table other than these two gives
    // an empty list.
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> out;
        const db::Catalogue c = schema::fullCatalogue();
        for (const QString &name : {QStringLiteral("CUTRNMAST"), QStringLiteral("CUCTRNMAST")})
            if (const db::TableDecl *t = c.table(name))
                for (const auto &col : t->columns)
                    out[name] << col.name.toUpper();
        return out;
    }();
    return columns.value(table);
}

// Whether a trade table's serial names one row: a unique index holds it
// alone (position rows elsewhere carry their trade's serial).
bool serialNamesOneRow(const QString &table)
{
    // Only an index on TRN_SLNO alone and without a condition counts. One on the serial and a
    // second column would let a serial repeat, and one with a condition says nothing of the rows
    // outside it.
    static const QSet<QString> tables = [] {
        QSet<QString> out;
        const db::Catalogue c = schema::fullCatalogue().resolved();
        for (const QString &name : {QStringLiteral("CUTRNMAST"), QStringLiteral("CUCTRNMAST")})
            if (const db::TableDecl *t = c.table(name))
                for (const db::Index &i : t->indexes)
                    if (i.unique && i.where.isEmpty() && i.columns == QStringList{QStringLiteral("TRN_SLNO")})
                        out.insert(name);
        return out;
    }();
    return tables.contains(table);
}

// The trade table of a group, braced for qualification; only the two trade tables are taken.
QString tableOf(const SameDayGroup &g)
{
    // The name is joined into the SQL text and cannot be bound as a value, so anything but the two
    // known names is refused by an exception.
    if (g.table != QLatin1String("CUTRNMAST") && g.table != QLatin1String("CUCTRNMAST"))
        throw std::invalid_argument("same-day pairing runs on the trade tables only");
    return QLatin1Char('{') + g.table + QLatin1Char('}');
}

// The values are added at the end of `binds` in the order of the question marks. A caller
// therefore binds what stands earlier in its statement before this call, and what stands later
// after it.
QString groupWhere(const SameDayGroup &g, QVariantList &binds)
{
    binds << g.client << g.tradeDate << g.exchange << g.contract;
    bindSameValue(binds, g.optionType);
    bindSameValue(binds, g.strike ? g.strike->toVariant() : QVariant());
    // Without COALESCE a null TRADESTATUS would make NOT IN null rather than true, and the row
    // would drop out of the group.
    return QStringLiteral("CLIENTCODE = ? AND TRADE_DATE = ? AND EXCHANGE = ? AND SECURITYNAME = ? AND ")
        + sameValueSql(QStringLiteral("OPTIONTYPE")) + QStringLiteral(" AND ") + sameValueSql(QStringLiteral("STRIKEPRICE"))
        + QStringLiteral(" AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF')");
}

// The values come in the order of tradeColumns, so they match an INSERT that lists its columns
// from there. `serial`, `quantity` and `unit` are pieces of SQL, such as a question mark or a
// column name, and are not quoted.
QStringList addedRowValues(const QString &table, const QString &from, const QString &serial, const QString &quantity, const QString &unit)
{
    QStringList values;
    for (const QString &c : tradeColumns(table)) {
        if (c == QLatin1String("TRN_SLNO"))
            values << serial;
        else if (c == QLatin1String("TRN_QTY"))
            values << quantity;
        else if (c == QLatin1String("UNIT"))
            values << unit;
        else if (c == QLatin1String("BROKFLAG"))
            values << QStringLiteral("'NN'");
        else if (c == QLatin1String("BROKRECAL"))
            values << QStringLiteral("'Y'");
        else
            values << from + c;
    }
    return values;
}

namespace {

// The flag is bound first because SET stands before WHERE, and the serial last. The group's
// condition stays beside the serial, so a row of another group with that serial is not touched.
void flagRows(db::Database &db, const SameDayGroup &g, const QList<qint64> &serials, const QString &flag)
{
    for (const qint64 serial : serials) {
        QVariantList binds{flag};
        const QString where = groupWhere(g, binds);
        binds << serial;
        db.exec(QStringLiteral("UPDATE ") + tableOf(g) + QStringLiteral(" SET BROKFLAG = ? WHERE ") + where + QStringLiteral(" AND TRN_SLNO = ?"), binds);
    }
}

} // namespace

// Returns 1 when a row was cut and 0 when none was, and fills `cut` only in the first case, so a
// caller must not read it after a 0.
int setBFlag(db::Database &db, const SameDayGroup &group, SameDayCut *cut)
{
    const QString table = tableOf(group);
    {
        QVariantList binds;
        const QString where = groupWhere(group, binds);
        // Rows without a serial get one before anything is read, because the plan walks the rows
        // by serial and the updates find them by it.
        db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET TRN_SLNO = {NEXTVAL} WHERE ") + where + QStringLiteral(" AND TRN_SLNO IS NULL"),
                binds);
    }
    QList<PairRow> rows;
    QList<std::optional<Decimal>> units;
    {
        QVariantList binds;
        const QString where = groupWhere(group, binds);
        auto q = db.query(QStringLiteral("SELECT TRN_SLNO, ") + exactSql(QStringLiteral("TRN_QTY")) + QStringLiteral(", ") + exactSql(QStringLiteral("UNIT"))
                              + QStringLiteral(", BROKFLAG FROM ") + table + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY TRN_SLNO"),
                          binds);
        while (q.next()) {
            // The place is the count of rows before this one, which is also where its lots go in
            // `units`; the two lists must grow together for the look-up by place to hold.
            rows << PairRow{q.integer(0), exactDecimal(q.value(1)), int(rows.size()), !q.value(3).isNull()};
            units << exactNumber(q.value(2));
        }
    }
    QList<qint64> sameDay, rest;
    // With +100, -60 and +50 in serial order, the sold 60 is the target. The second row goes to
    // sameDay; the first passes the target by 40 and is cut into 60 and 40; the third goes to rest
    // if it had no flag. The cut row is in neither list.
    const PairCut plan = planPairing(
        rows.constData(), rows.size(), [&](const PairRow &r) { return units.at(r.place); },
        [&](const PairRow &r, char flag) { (flag == 'S' ? sameDay : rest) << r.serial; });
    flagRows(db, group, sameDay, QStringLiteral("SD"));
    flagRows(db, group, rest, QStringLiteral("NN"));
    // The flags are already written by now. Nothing is cut when the sides are equal, when one side
    // is empty, or when the larger side's rows meet the target exactly, as +60 and +40 do against
    // -60.
    if (!plan.cut)
        return 0;
    QVariantList binds;
    // This condition and its values end both statements below, so each puts its own values in
    // front of them.
    const QString where = groupWhere(group, binds) + QStringLiteral(" AND TRN_SLNO = ?");
    binds << plan.serial;
    const qint64 added = db.nextSequence();
    // The question marks in the SELECT stand where the table declares these columns, so the values
    // fit only while TRN_SLNO, TRN_QTY and UNIT are declared in that order.
    QVariantList insertBinds{added, plan.remainder.toVariant(), optionalNumber(plan.restUnit)};
    insertBinds += binds;
    db.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + tradeColumns(group.table).join(QStringLiteral(", ")) + QStringLiteral(") SELECT ")
                + addedRowValues(group.table, QString(), QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")).join(QStringLiteral(", "))
                + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + where,
            insertBinds);
    // The two quantities add up to the row's old one, 60 and 40 for 100. Lots of 4 would become
    // 2.4 here and 1.6 on the added row, and null lots stay null on both.
    QVariantList cutBinds{plan.kept.toVariant(), optionalNumber(plan.keptUnit)};
    cutBinds += binds;
    db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET BROKFLAG = 'SD', TRN_QTY = ?, UNIT = ? WHERE ") + where, cutBinds);
    if (cut)
        *cut = SameDayCut{plan.serial, added};
    return 1;
}

void PrepareSameDayWorkTable(db::Database &db)
{
    // Made under kPairTable, the same name PairStage gives to the bulk load, so the two must
    // change together.
    db.createWorkTable({QString::fromLatin1(kPairTable),
                        {db::Column::integer(QStringLiteral("TRN_SLNO")), db::Column::text(QStringLiteral("BROKFLAG"), 2),
                         db::Column::numeric(QStringLiteral("TRN_QTY")), db::Column::numeric(QStringLiteral("UNIT")),
                         db::Column::integer(QStringLiteral("ADDED_SLNO")), db::Column::numeric(QStringLiteral("REST_QTY")),
                         db::Column::numeric(QStringLiteral("REST_UNIT"))},
                        {},
                        {{QStringLiteral("SAMEDAY_PAIRS_SLNO_IDX"), {QStringLiteral("TRN_SLNO")}, false}}});
}

} // namespace kovra::brokerage
