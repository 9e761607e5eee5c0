#include "schema/TradeTables.h"

#include "schema/Schema.h"

#include <stdexcept>

namespace kovra::schema {

using db::Column;
using db::Index;
using db::TableDecl;

// A named namespace: the folder is built as one unity source.
namespace tradetables {

Column txt(const char *name, int length = 0, const char *def = nullptr)
{
    return Column::text(QString::fromLatin1(name), length, false, def ? QString::fromLatin1(def) : QString());
}
Column num(const char *name, int precision = 18, int scale = 4) { return Column::numeric(QString::fromLatin1(name), precision, scale); }
Column whole(const char *name) { return Column::integer(QString::fromLatin1(name)); }
Column day(const char *name) { return Column::date(QString::fromLatin1(name)); }

TableDecl table(const char *name, QList<Column> columns, QStringList key = {}, QList<Index> indexes = {})
{
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(columns);
    t.primaryKey = std::move(key);
    t.indexes = std::move(indexes);
    return t;
}

// The columns of the trade table that a scheme run keeps for itself: the
// call-and-trade charge it added and the brokerage it left (the brokerage
// tables declare them). No other table of trade rows holds them.
const QStringList kTradeTableAlone = {QStringLiteral("CTCL_CHARGE"), QStringLiteral("CTCL_BROK")};

// A trade row: the trade table's columns as it declares them, but those it
// alone keeps.
QList<Column> tradeRow(const TableDecl &trades)
{
    QList<Column> out;
    for (const Column &col : trades.columns)
        if (!kTradeTableAlone.contains(col.name))
            out << col;
    return out;
}

// The staging table of a file layout: every field text of its width, numbers
// as numbers, in file order.
TableDecl staging(const char *name, const QList<Column> &columns) { return table(name, columns); }

// The trade table's columns this part declares; the contract masters, the
// client master, the prices part, the brokerage and the charges declare
// the others.
QList<Column> ownTradeColumns()
{
    return {
        // The exchange's trade number, whole: the exchanges give 9 and 10
        // digits today and their files room for 22. Kept exactly on both
        // engines (as its digits where the engine has no exact number type
        // for it), as the order number is.
        num("TRADENO", 22, 0),
        txt("TRADE_TIME"),
        txt("ORDER_TIME"),
        txt("BRANCHID"),
        txt("TMID", 15),
        txt("CPCODE", 10),
        txt("REVERSECODE", 10),
        txt("OPENCLOSFLAG"),
        txt("IMP_FLAG", 1),
        txt("RM_CODE", 10),
        txt("BNKREFNO", 10),
        txt("DEAL_NO", 10),
        // The rows of an exercise or assignment and their mirror on the
        // broker's side share one serial: the source row's, which the
        // mirror (a serial of its own being the table's key) carries here.
        whole("PAIR_SLNO"),
    };
}

} // namespace tradetables

using namespace tradetables;

QList<Column> tradeColumns()
{
    static const QList<Column> columns = tradeRow(*fullCatalogue().table(QStringLiteral("CUTRNMAST")));
    return columns;
}

db::TableDecl importLegsTable()
{
    static const TableDecl legs = *fullCatalogue().table(QStringLiteral("IMPORTLEGS"));
    return legs;
}

TableDecl importPricingTable()
{
    return table("IMPORTPRICING", {txt("IMP_EXCHANGE", 10), day("IMP_DATE"), whole("ROW_ID"), num("BROKROUND", 30, 9),
                                   txt("BROKTYPE", 10), txt("BROKRECAL", 1), num("TRN_BROK", 30, 9), num("NETPRICE", 30, 9)});
}

db::Catalogue tradeCatalogue()
{
    db::Catalogue c;

    // The trade table: its other columns are declared with the masters.
    c.extend(QStringLiteral("CUTRNMAST"), QStringLiteral("1.1"), ownTradeColumns());

    // How the trade table is stored. Each index costs every trade row written
    // (a day's import writes a million), so the table holds only those its
    // reads need:
    // - CUTRNMAST_DAY_IDX: the trades of a day and exchange (the import's
    //   pricing and completion, the bill run and its marking, the brokerage
    //   runs, contract notes, the day's charges and checks), and a client's
    //   trades of a day (the per-client brokerage, the bill of one client,
    //   position matching).
    // - CUTRNMAST_POSROWS_IDX, partial: the position rows alone (brought and
    //   carried forward, closed out, exercised, assigned), a few per client,
    //   which the bill run, position matching, the expiry change and the
    //   position-file import look up by status without scanning the day's
    //   trades; imported trades never enter it.
    // - CUTRNMAST_SLNO_IDX: a row by its serial (trade editing's reads,
    //   updates and deletions of the rows on screen, the same-day brokerage's
    //   matched rows, closing out the carried rows found by serial, and
    //   PostgreSQL's keyed brokerage updates, which join their work table by
    //   serial). Not unique: position rows may repeat their mirror's serial
    //   or carry none.
    // No index holds the posted flag nor the brokerage columns: the bill run's marking
    // and the brokerage engine's updates change no indexed column, so
    // PostgreSQL can keep each updated row on its page without touching an
    // index, given room there. A fill factor of 50 leaves that room: a row
    // booked and priced in one import leaves two versions until it commits,
    // and the marking's third finds the first one's space free again.
    db::TableAddition storage;
    storage.table = QStringLiteral("CUTRNMAST");
    storage.version = QStringLiteral("1.4");
    storage.fillFactor = 50;
    storage.indexes = {
        {QStringLiteral("CUTRNMAST_DAY_IDX"),
         {QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CLIENTCODE")}, false, QString()},
        {QStringLiteral("CUTRNMAST_POSROWS_IDX"),
         {QStringLiteral("TRADESTATUS"), QStringLiteral("EXCHANGE"), QStringLiteral("TRADE_DATE")}, false, positionRowsSql()},
        {QStringLiteral("CUTRNMAST_SLNO_IDX"), {QStringLiteral("TRN_SLNO")}, false, QString()},
    };
    // Earlier releases' indexes: a unique serial (which refused a position
    // row its mirror's serial), and two wider day indexes.
    storage.retiredIndexes = {QStringLiteral("CUTRNMAST_SLNO"), QStringLiteral("CUTRNMAST_BROK_IDX"),
                              QStringLiteral("CUTRNMAST_STATUS_IDX")};
    c.add(storage);

    // The brokerage worked out for a day's imported trades, row by row, before
    // one statement writes it to them (emptied again within the import).
    c.add(importPricingTable());

    // Trades of a client code under a trading member that the BSE imports drop.
    c.add(table("TRADEIGNORE", {txt("TMID", 10), txt("CODE", 20), txt("EXCHANGE", 10)}));

    // The active/passive flags of a day's trades.
    c.add(table("TRN_ACTIVEPASSIVE", {day("TR_DATE"), txt("INSTRU", 50), num("TR_ID", 22, 0), whole("OR_ID"), txt("FLG", 1)},
                {}, {{QStringLiteral("TRN_ACTIVEPASSIVE_IDX"), {QStringLiteral("TR_DATE"), QStringLiteral("TR_ID")}, false}}));

    // Staging tables of three trade file layouts.
    c.add(staging("TRMCX_GREEK",
                  {num("TRADENO", 22, 0), txt("TRADESTATUS", 5), txt("INSTRUMENT_TYPE", 6), txt("SYMBOL", 15),
                   txt("EXPIRYDATE", 10), txt("TEMP1", 10), txt("TEMP2", 10), txt("TEMP3", 35), txt("TEMP4", 30),
                   txt("TEMP5", 10), txt("TEMP6", 10), txt("TEMP7", 20), txt("USERID", 15), txt("BUYSELLIND", 1),
                   num("TRN_QTY", 12, 0), num("TRADEPRICE", 14, 4), txt("TEMP8", 10), txt("ORGCLIENTID", 15),
                   txt("TMID", 15), txt("TEMP9", 15), txt("TEMP10", 15), txt("TRADEDATE", 25), txt("TRADETIME", 25),
                   whole("ORDERNO"), txt("TEMP11", 10), txt("ORDERDATE", 25), txt("CTCLID", 16)}));
    c.add(staging("TRBSE",
                  {txt("TRADENO", 25), txt("TRADEDATE", 20), txt("TRADESTATUS", 2), txt("SEG_IND", 10),
                   txt("SETT_TYPE", 1), txt("PROD_TYPE", 6), txt("ASSET_CODE", 10), txt("EXPIRYDATE", 11),
                   num("STRIKEPRICE", 14, 4), txt("OPTIONTYPE", 2), txt("CALEVEL", 1), txt("BUYTMID", 6),
                   txt("SELLTMID", 6), num("TRADEPRICE", 20, 4), txt("TRADE_TIME", 20), num("TRADEQTY", 12, 0),
                   num("TEMP1", 10, 0), txt("BUY_CTCL_ID", 16), txt("TEMP2", 6), txt("TEMP3", 6), txt("SELL_CTCL_ID", 16),
                   txt("TEMP4", 12), txt("TEMP5", 10), txt("TEMP6", 12), txt("TEMP7", 10), txt("TEMP8", 10),
                   txt("TEMP9", 10), txt("TEMP10", 12), txt("TEMP11", 16), txt("TEMP12", 12), txt("TEMP13", 6),
                   txt("BUY_USERID", 10), txt("SELL_USERID", 10), txt("BUY_ORDERNO", 20), txt("SELL_ORDERNO", 20),
                   txt("BUY_CLIENTCODE", 12), txt("SELL_CLIENTCODE", 12), txt("TEMP14", 24), txt("TEMP15", 24),
                   txt("TEMP16", 10), txt("TEMP17", 10), txt("TEMP18", 10), txt("TEMP19", 10), txt("TEMP20", 10),
                   txt("TEMP21", 20), txt("ORDTIME", 20), txt("FILETYPE", 25)}));
    QList<Column> tr01 = {txt("TRADENO", 25), txt("TRADEDATE", 20), txt("TEMP1", 20), txt("TEMP2", 20),
                          txt("INSTRUMENT_TYPE", 6), txt("SYMBOL", 50), txt("EXPIRYDATE", 11), num("STRIKEPRICE", 11, 4),
                          txt("OPTIONTYPE", 2), txt("TEMP3", 20), txt("BUYTMID", 6), txt("SELLTMID", 6),
                          num("TRADEPRICE", 20, 4), txt("TRADE_TIME", 20), num("TRADEQTY", 12, 0)};
    for (int i = 4; i <= 18; ++i)
        tr01 << Column::text(QStringLiteral("TEMP%1").arg(i), 20);
    tr01 << txt("BUY_USERID", 10) << txt("SELL_USERID", 10) << txt("BUY_ORDERNO", 20) << txt("SELL_ORDERNO", 20)
         << txt("BUY_CLIENTCODE", 12) << txt("SELL_CLIENTCODE", 12) << txt("TEMP19", 24) << txt("TEMP20", 24);
    for (int i = 21; i <= 25; ++i)
        tr01 << Column::text(QStringLiteral("TEMP%1").arg(i), 10);
    tr01 << txt("ORDTIME", 20);
    c.add(staging("TRCU_TR01", tr01));

    // Neighbours' tables as the import reads them; their owners declare the rest.
    c.add(table("CP_TMMST", {txt("CP_CODE", 20), txt("UCC", 20), txt("TMID", 5), txt("EXCHANGE", 10), txt("CLIENTCD", 10)}));
    // The kind of a combined mapping, as the TM master writes it.
    c.extend(QStringLiteral("CP_TMMST"), QStringLiteral("1.5"), {txt("RECORDFLAG", 10)});
    // Who saved or deleted which client-code mapping, and when.
    c.add(table("CUMAPPING_LOG", {txt("TABLENAME", 20), txt("ACTION", 10), txt("MAPPING", 300), txt("LOGIN_USERID", 20),
                                  Column::timestamp(QStringLiteral("CHNGDATE"))}));
    c.add(table("CUREVERSE_CODE", {txt("CODE", 10), txt("USERID", 10), txt("REVERSE", 10), txt("EXCHANGE", 10)}));
    c.add(table("IGNORE_USER", {txt("USERID", 8)}));
    c.extend(QStringLiteral("CUPARTYMST"), QStringLiteral("1.1"), {txt("SHORTNM", 20)});
    // The custodial participant codes name the trading member and the client's
    // code at the exchange (UCC) beside the client and the CP code: the
    // custodian list of the import names custodians by them.
    c.extend(QStringLiteral("TM_CUST"), QStringLiteral("1.3"), {txt("TMID", 10), txt("UCC", 10)});
    return c;
}

db::Catalogue tradeCopies(const db::Catalogue &declared)
{
    db::Catalogue c;
    const TableDecl *trades = declared.table(QStringLiteral("CUTRNMAST"));
    if (!trades)
        throw std::logic_error("The custodian trade table and the import legs copy the trade table, which nobody declares");

    // The custodian twin: the layout of the trade table, but a quantity in
    // lots of seven digits and a reference rate of any places. The custodial
    // run flags and cuts its day's rows in place, columns no index holds, so
    // its pages keep the same room as the trade table's.
    TableDecl custodian = table("CUCTRNMAST", tradeRow(*trades));
    custodian.copyOf = trades->name;
    custodian.ownColumns = {QStringLiteral("UNIT"), QStringLiteral("REF_PRICE")};
    custodian.fillFactor = 50;
    for (Column &col : custodian.columns) {
        if (col.name == QLatin1String("UNIT"))
            col = num("UNIT", 7, 0);
        else if (col.name == QLatin1String("REF_PRICE"))
            col = num("REF_PRICE");
    }
    // The custodian notes look up the custodial trades by day and client.
    custodian.indexes = {{QStringLiteral("CUCTRNMAST_SLNO"), {QStringLiteral("TRN_SLNO")}, true},
                         {QStringLiteral("CUCTRNMAST_DATE"), {QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE")}, false},
                         {QStringLiteral("CUCTRNMAST_DAY"),
                          {QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CLIENTCODE")}, false}};
    c.add(custodian);

    // The day's legs: a trade row each, keyed by the import's exchange and
    // date. A day's legs by trade and order number (and by their day alone).
    // The transfer flag is not indexed: a run marks every leg it books, and
    // an index of the flag would be rewritten for each of them.
    TableDecl legs;
    legs.name = QStringLiteral("IMPORTLEGS");
    legs.copyOf = trades->name;
    legs.columns = {Column::serial(QStringLiteral("IMP_ID")), txt("IMP_EXCHANGE", 10), day("IMP_DATE")};
    legs.columns += tradeRow(*trades);
    legs.indexes = {
        {QStringLiteral("IMPORTLEGS_IDX"),
         {QStringLiteral("IMP_EXCHANGE"), QStringLiteral("IMP_DATE"), QStringLiteral("TRADENO"), QStringLiteral("ORDERNO")},
         false},
    };
    c.add(legs);
    return c;
}

} // namespace kovra::schema
