#include "schema/PositionTables.h"

namespace kovra::schema {

using db::Column;
using db::Index;
using db::TableDecl;

// A named namespace: the folder is built as one unity source.
namespace positiontables {

Column ptxt(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }
Column pday(const char *name) { return Column::date(QString::fromLatin1(name)); }

TableDecl ptable(const char *name, QList<Column> columns, QList<Index> indexes = {})
{
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(columns);
    t.indexes = std::move(indexes);
    return t;
}

// The currency table's name at the head of an index name becomes the twin's.
QString twinIndexName(const QString &index, const QString &currency, const QString &twin)
{
    if (index.startsWith(currency))
        return twin + index.mid(currency.size());
    return twin + QLatin1Char('_') + index;
}

} // namespace positiontables

const QList<QPair<QString, QString>> &commodityTwins()
{
    static const QList<QPair<QString, QString>> twins = {
        {QStringLiteral("COTRNMAST"), QStringLiteral("CUTRNMAST")},
        {QStringLiteral("CODAILYPRICE"), QStringLiteral("CUDAILYPRICE")},
        {QStringLiteral("COPARTYCONT"), QStringLiteral("CUPARTYCONT")},
        {QStringLiteral("COCONTRACTS"), QStringLiteral("CUCONTRACTS")},
        {QStringLiteral("COBRANCHFILE"), QStringLiteral("CUBRANCHFILE")},
        // The commodity import's keyed work table.
        {QStringLiteral("COIMPORTLEGS"), QStringLiteral("IMPORTLEGS")},
    };
    return twins;
}

db::Catalogue positionCatalogue(const db::Catalogue &declared)
{
    using namespace positiontables;
    db::Catalogue c;

    // The date-ranged transaction fee rates: a client's own rows and the
    // exchange's common rows without a client; the current row runs to 31-12-2050.
    c.add(ptable("MARGINTABLE",
                 {ptxt("CLIENTCODE", 10), ptxt("EXCHANGE", 10), pday("DATEFROM"), pday("DATETO"),
                  Column::numeric(QStringLiteral("TRANSACTION_FEE_PERLAKH"), 18, 6)},
                 {{QStringLiteral("MARGINTABLE_IDX"), {QStringLiteral("EXCHANGE"), QStringLiteral("CLIENTCODE")}, false}}));
    // The margin master keeps, per client or common and per symbol or all
    // symbols, the three margins and the fee per unit beside the turnover fee.
    c.extend(QStringLiteral("MARGINTABLE"), QStringLiteral("1.4"),
             {ptxt("INSTRUMENT_TYPE", 10), ptxt("SYMBOL", 20), Column::numeric(QStringLiteral("REGULAR_MARGIN"), 18, 6),
              Column::numeric(QStringLiteral("SPECIAL_MARGIN"), 18, 6),
              Column::numeric(QStringLiteral("DELIVERYPERIOD_MARGIN"), 18, 6),
              Column::numeric(QStringLiteral("TRANSACTION_FEE_PERUNIT"), 18, 6)});
    // Client groups of the exports: a group id and one client code per row.
    c.add(ptable("ACGROUP", {ptxt("GROUPID", 20), ptxt("CLIENTCD", 10)},
                 {{QStringLiteral("ACGROUP_IDX"), {QStringLiteral("GROUPID"), QStringLiteral("CLIENTCD")}, false}}));
    // "Y" when the client takes statements by mail.
    c.extend(QStringLiteral("CUPARTYMST"), QStringLiteral("1.4"), {Column::text(QStringLiteral("EMAILENABLED"), 1)});

    // The commodity exchanges' end-of-day position files, a row a line, by
    // the chosen day and exchange; the opening trades are generated from them.
    auto num = [](const char *name) { return Column::numeric(QString::fromLatin1(name), 18, 4); };
    c.add(ptable("POS_OPN",
                 {pday("PDATE"), ptxt("EXCHANGE", 10), ptxt("SEG_IND", 1), ptxt("SETT_TYPE", 1), ptxt("CMCODE", 15),
                  ptxt("MEMTYPE", 1), ptxt("TMCODE", 15), ptxt("ACTYPE", 2), ptxt("CLIENTCD", 15), ptxt("INSTRUMENT_TYPE", 10),
                  ptxt("SYMBOL", 20), pday("EXPIRY_DATE"), ptxt("CONTNAME", 80), num("STRIKE_PRICE"), ptxt("OPTIONTYPE", 2),
                  num("BFLONGQTY"), num("BFLONGVAL"), num("BFSHORTQTY"), num("BFSHORTVAL"), num("BOPEN_QTY"), num("BOPEN_VAL"),
                  num("SOPEN_QTY"), num("SOPEN_VAL"), num("MTMSETT_VAL"), num("CLOSPRICE"), num("SETTPRICE"), num("NETQTY")},
                 {{QStringLiteral("POS_OPN_DAY_IDX"), {QStringLiteral("PDATE"), QStringLiteral("EXCHANGE")}, false}}));

    for (const auto &[twin, currency] : commodityTwins()) {
        const TableDecl *source = declared.table(currency);
        if (!source)
            throw std::logic_error(QStringLiteral("%1 copies %2, which nobody declares").arg(twin, currency).toStdString());
        QList<Index> indexes;
        for (Index i : source->indexes) {
            i.name = twinIndexName(i.name, currency, twin);
            indexes << i;
        }
        // The copy is the twin's one declaration: later parts add to it.
        TableDecl t = *source;
        t.name = twin;
        t.indexes = indexes;
        for (QString &retired : t.retiredIndexes)
            retired = twinIndexName(retired, currency, twin);
        t.copyOf = currency;
        // The commodity contracts' market lot may have places (a lot of
        // 2.5 units), which the currency contracts' whole lots never have.
        if (twin == QLatin1String("COCONTRACTS")) {
            t.ownColumns = {QStringLiteral("MKTLOT")};
            for (Column &col : t.columns)
                if (col.name == QLatin1String("MKTLOT"))
                    col = Column::numeric(col.name, 18, 4);
        }
        c.add(t);
    }
    return c;
}

} // namespace kovra::schema
