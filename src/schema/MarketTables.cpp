#include "schema/MarketTables.h"

namespace kovra::schema {

// A named namespace: the folder is built as one unity source.
namespace markettables {

using db::Column;
using db::Index;
using db::TableDecl;

Column txt(const char *name, int length = 0) { return Column::text(QString::fromLatin1(name), length); }
Column num(const char *name, int precision = 18, int scale = 4)
{
    return Column::numeric(QString::fromLatin1(name), precision, scale);
}
Column day(const char *name) { return Column::date(QString::fromLatin1(name)); }

TableDecl table(const char *name, QList<Column> columns, QList<Index> indexes = {})
{
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(columns);
    t.indexes = std::move(indexes);
    return t;
}

// The fair-price sets keep the columns of the daily prices.
TableDecl fairPrices(const char *name)
{
    return table(name, {day("WDATE"), txt("CONTNAME", 35), num("STRIKEPRICE", 9, 2), num("CLOSPRICE", 11, 4),
                        day("EXPIRYDATE"), txt("OPTIONTYPE", 2), txt("EXCHANGE", 6), txt("PRICEUNIT", 10),
                        txt("UM", 10)});
}

// One price per symbol on the day its contracts expire.
TableDecl symbolPrices(const char *name)
{
    return table(name, {day("WDATE"), txt("SYMBOL", 25), num("CLOSPRICE", 15, 4), txt("EXCHANGE", 10)},
                 {{QString::fromLatin1(name) + QStringLiteral("_IDX"),
                   {QStringLiteral("WDATE"), QStringLiteral("SYMBOL"), QStringLiteral("EXCHANGE")}, false}});
}

} // namespace markettables

db::Catalogue marketCatalogue()
{
    using namespace markettables;
    db::Catalogue c;

    c.add(symbolPrices("CUSYMBOLCLOSPRICE"));
    c.add(symbolPrices("COSYMBOLCLOSPRICE"));
    c.add(fairPrices("CUDAILYPRICE_FAIR"));
    c.add(fairPrices("CUDAILYPRICE_FAIR2"));
    // One rate per date and symbol: the trade import and the billing look one up.
    c.add(table("RBIREFRATE", {day("TRDATE"), txt("SYMB", 6), num("REF_RATE", 14, 4)},
                {{QStringLiteral("RBIREFRATE_KEY"), {QStringLiteral("TRDATE"), QStringLiteral("SYMB")}, true}}));
    c.add(table("TRNX_SYMB", {txt("SYMBOL", 25)}));

    // Tables of neighbouring masters that the position and price readers look
    // up; their owners declare the rest.
    c.add(table("TM_CUST", {txt("CPCODE", 14), txt("CLIENTID", 10), txt("EXCHANGE", 10)}));
    c.add(table("TMMASTER", {txt("TMID", 10), txt("CLIENTID", 10), txt("EXCHANGE", 10), txt("UCC", 10)}));

    // The daily prices: the closing price, and the exchange a row was copied
    // from (rows one exchange's import stores again under NSE), so that a
    // re-import or a removal takes its copies with it.
    c.extend(QStringLiteral("CUDAILYPRICE"), QStringLiteral("1.1"), {num("CLOSPRICE", 18, 4), txt("COPIED_FROM", 10)},
             {{QStringLiteral("CUDAILYPRICE_IDX"),
               {QStringLiteral("WDATE"), QStringLiteral("CONTNAME"), QStringLiteral("EXPIRYDATE"), QStringLiteral("EXCHANGE")},
               false}});

    // The clearing position files, one row per line. CLEARING_CORP tells which
    // of the BSE segment's two clearing files (BSE, ICCL) gave a BSE row.
    c.extend(QStringLiteral("CUPOSITION"), QStringLiteral("1.1"),
             {day("PDATE"), txt("SEG_IND", 10), txt("SETT_TYPE", 10), txt("CMCODE", 20), txt("MEMTYPE", 10),
              txt("TMCODE", 20), txt("ACTYPE", 10), txt("CLIENTCD", 20), txt("OPTIONTYPE", 10), num("STRIKE_PRICE"),
              num("CALEVEL"), num("BFLONGQTY"), num("BFLONGVAL"), num("BFSHORTQTY"), num("BFSHORTVAL"),
              num("BOPEN_QTY"), num("BOPEN_VAL"), num("SOPEN_QTY"), num("SOPEN_VAL"), num("PREEXAS_LONGQTY"),
              num("PREEXAS_LONGVAL"), num("PREEXAS_SHORTQTY"), num("PREEXAS_SHORTVAL"), num("EXQTY"), num("ASQTY"),
              num("POSTEXAS_LONGQTY"), num("POSTEXAS_LONGVAL"), num("POSTEXAS_SHORTQTY"), num("POSTEXAS_SHORTVAL"),
              num("SETTPRICE", 20, 8), num("NETPREM"), num("MTMSETT_VAL"), num("FUTFINSETT_VAL"), num("EXASVAL"),
              num("CLOSPRICE"), txt("CLEARING_CORP", 10)},
             {{QStringLiteral("CUPOSITION_IDX"), {QStringLiteral("PDATE"), QStringLiteral("EXCHANGE")}, false}});

    // The trade table's columns that closing rate entry, position matching and
    // the merger read or write.
    c.extend(QStringLiteral("CUTRNMAST"), QStringLiteral("1.1"),
             {Column::integer(QStringLiteral("TRN_SLNO")), num("STRIKEPRICE", 14, 4), txt("OPTIONTYPE"),
              txt("BOOKTYPE"), txt("BOOKTYPENAME"), txt("MKT_TYPE"), num("TRN_QTY"), num("UNIT"),
              num("TRADEPRICE", 14, 6), num("NETPRICE", 14, 6), num("REF_PRICE", 14, 4), num("TRN_BROK"),
              num("MULTIPLIER", 20, 8), txt("EXCH_NEW", 20), txt("FILETYPE", 25)});
    return c;
}

} // namespace kovra::schema
