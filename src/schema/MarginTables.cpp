#include "schema/MarginTables.h"

namespace kovra::schema {

// A named namespace: the folder is built as one unity source.
namespace margintables {

using db::Column;
using db::Index;
using db::TableDecl;

Column mText(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }
Column mAmount(const char *name, int precision = 14) { return Column::numeric(QString::fromLatin1(name), precision, 2); }
Column mDay(const char *name) { return Column::date(QString::fromLatin1(name)); }

// One import of one file kind is the rows of a date, exchange and kind.
// `fillFactor`: how full PostgreSQL packs the table's pages (0: its own).
TableDecl clientMarginTable(const char *name, int fillFactor = 0)
{
    TableDecl t;
    t.fillFactor = fillFactor;
    t.name = QString::fromLatin1(name);
    t.columns = clientMarginColumns();
    t.indexes = {{t.name + QStringLiteral("_DAY_IDX"),
                  {QStringLiteral("WDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("FILETYPE")}, false}};
    return t;
}

} // namespace margintables

QList<db::Column> clientMarginColumns()
{
    using namespace margintables;
    return {mDay("WDATE"), mText("EXCHANGE", 10), mText("FILETYPE", 10), mText("ACTUALCODE", 20), mText("CLIENTCD", 10),
            Column::integer(QStringLiteral("SLNO")), mText("RECORDMIRROR", 0), mAmount("MARGIN", 18),
            mAmount("INITMARGIN", 18), mAmount("MTMVALUE", 18), mAmount("TOTALMGN", 18), mAmount("SPLMGN", 18),
            mAmount("SPLMGN1"), mAmount("MTMLOSS"), mAmount("PEAKMGN"), mAmount("NET_BUY_PREMIUM"), mText("TMID", 5),
            mText("CMID", 5), mAmount("REGMGN")};
}

db::Catalogue marginCatalogue()
{
    using namespace margintables;
    db::Catalogue c;
    // The deposit update writes every margin row of the day once and brings
    // some of them down to their margin again in the same transaction; no
    // index holds a column it writes. Pages packed to 40 % leave room beside
    // the rows for those new versions, so PostgreSQL keeps each on its row's
    // page and writes no index entry; a later run finds the earlier versions'
    // space free again.
    c.add(clientMarginTable("CUMARGIN", 40));
    c.add(clientMarginTable("CUMARGIN_INTFUT", 40));
    c.add(clientMarginTable("CUMARGIN_AGTM"));
    c.add(clientMarginTable("CUMARGIN_MG17"));

    TableDecl peak;
    peak.name = QStringLiteral("CUPEAKMGN");
    peak.columns = {mText("EXCHANGE", 10), mDay("TDATE"), mText("ACTUALCODE", 20), mText("CLIENTCODE", 20),
                    Column::numeric(QStringLiteral("PEAKMGN"), 18, 4), mText("FILETYPE", 10), mText("CMCODE", 10),
                    mText("FILERECORD", 500)};
    peak.indexes = {{QStringLiteral("CUPEAKMGN_DAY_IDX"),
                     {QStringLiteral("TDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("FILETYPE")}, false}};
    c.add(peak);

    // The codes whose margin lines a company imports ("M" rows), kept by the
    // user-id maintenance; its owner declares the rest.
    c.add(TableDecl{QStringLiteral("CUBRANCHFILE"),
                    {mText("EXCHANGE", 10), mText("RECORDTYPE", 1), mText("BRANCHCODE", 12), mText("CLIENTID", 10),
                     mText("PROCLIENT", 10), mText("CTCLID", 16), mText("PREFIX", 20), mText("BROKERCODE", 10),
                     mText("REMARKS", 50)},
                    {},
                    {{QStringLiteral("CUBRANCHFILE_CODE"), {QStringLiteral("EXCHANGE"), QStringLiteral("BRANCHCODE")}, false}}});

    // The file type of the ledger's margin rows: MARGINFLAG for the standard
    // posting, MTYPE for the posting by components (the margin date, scrip
    // and audit columns come with the bill lines).
    c.extend(QStringLiteral("PARTYTRN"), QStringLiteral("1.3"), {mText("MARGINFLAG", 10), mText("MTYPE", 4)});
    // CUPARA.EXCL_ELM, the default of the margin edit forms' variance choice,
    // is declared with the exchange parameters.

    // The margin desk's columns: a key of each row (the edit grid saves by it)
    // and a version that every save moves on, so that one operator never
    // writes over a row another changed since it was shown; the deposit that
    // stands against the margin with its parts, and the T+1 funds figure.
    for (const char *table : {"CUMARGIN", "CUMARGIN_INTFUT"}) {
        QList<Column> desk = {Column::serial(QStringLiteral("MARGIN_ID")),
                              Column::integer(QStringLiteral("ROWVERSION"), true, QStringLiteral("0")),
                              mAmount("DEPOSITMARGIN", 18),
                              mAmount("SECURITYCR", 18),
                              mAmount("MARGINCR", 18),
                              mAmount("CASHCR", 18),
                              mAmount("MARGINADJUST", 18),
                              mAmount("DEMVAL"),
                              mAmount("COMBAL"),
                              mAmount("MCXNSEBAL"),
                              mAmount("BSEBAL"),
                              mAmount("BANKRECP"),
                              Column::numeric(QStringLiteral("DPPOA"), 14, 4),
                              Column::numeric(QStringLiteral("FDRVAL"), 14, 4),
                              mAmount("MTM_T")};
        // CUMARGIN's delivery margin comes with the ledgers' columns.
        if (QLatin1String(table) == QLatin1String("CUMARGIN_INTFUT"))
            desk << Column::numeric(QStringLiteral("DELVMGN"));
        c.extend(QString::fromLatin1(table), QStringLiteral("1.4"), desk);
    }

    // The closing rates of scrips held as collateral, per day and exchange
    // mark ("N", "B"), with the share of the value that counts; a row of the
    // exchange's rate file keeps its record code, symbol, series and the
    // day's open, high and low beside the close.
    TableDecl rates;
    rates.name = QStringLiteral("RATEFILE");
    rates.columns = {mText("TRN_CODE", 1), mText("RATE_SYMBOL", 10), mText("SERIES", 2), mAmount("OPRATE", 8), mAmount("HIGH", 8),
                     mAmount("LOW", 8), mText("RATE_CODE", 20), mText("RATE_SETTNO", 20), mDay("WDATE"),
                     Column::numeric(QStringLiteral("CLOS")), Column::numeric(QStringLiteral("RATE_VAR"), 9, 4),
                     Column::numeric(QStringLiteral("RATE_VAR_NOELM"), 9, 4), mText("ILIQUID", 1)};
    rates.indexes = {{QStringLiteral("RATEFILE_DAY_IDX"), {QStringLiteral("WDATE"), QStringLiteral("RATE_CODE")}, false}};
    c.add(rates);
    // The valuation percentage without the extreme-loss part, and the illiquid
    // mark: a scrip is illiquid only once marked "Y", the scrips there were
    // when the mark came are not.
    c.extend(QStringLiteral("SHAREMST"), QStringLiteral("1.4"),
             {Column::numeric(QStringLiteral("VARIANCE_NOELM"), 9, 4),
              Column::text(QStringLiteral("ILIQUID"), 1, false, QStringLiteral("'N'"))});
    // A limit amount per scrip, which older releases kept.
    c.extend(QStringLiteral("SHAREMST"), QStringLiteral("1.10"), {mAmount("LIMIT")});
    // The NCDEX daily margin rates of each contract and margin date
    // (percentages as the file gives them); an import replaces a date's rows.
    TableDecl daily;
    daily.name = QStringLiteral("DLYMGN");
    daily.columns = {mDay("MDATE"),         mText("INSTRUMENT_TYPE", 6), mText("SYMBOL", 10), mDay("EXPIRYDATE"),
                     mAmount("INITMARGIN"), mAmount("EXPMARGIN"),        mAmount("PREEXP"),   mAmount("TOTMARGIN"),
                     mAmount("ADDMARGL"),   mAmount("ADDMARGS")};
    daily.indexes = {{QStringLiteral("DLYMGN_DAY_IDX"), {QStringLiteral("MDATE"), QStringLiteral("SYMBOL")}, false}};
    c.add(daily);
    // The MCX margin percentages of each contract, typed by the operator;
    // every traded contract gets its row before it is listed.
    TableDecl mcx;
    mcx.name = QStringLiteral("DLYMGNMCX");
    mcx.columns = {mText("SYMBOL", 10), mDay("EXPIRYDATE"), mAmount("EXPMARGIN", 10), mAmount("ADDMARGL", 10),
                   mAmount("ADDMARGS", 10)};
    mcx.primaryKey = {QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE")};
    c.add(mcx);
    // The exchanges' additional margin lines: the file's own client code,
    // the contract, and a key of each row (the updation grid saves by it);
    // HANDMAPPED "Y" on a client code the operator set, which an import keeps.
    c.extend(QStringLiteral("ADDMARGIN"), QStringLiteral("1.9"),
             {Column::serial(QStringLiteral("ADDMARGIN_ID")), mText("INSTRUMENT_TYPE", 10), mText("SYMBOL", 20),
              mText("ACTUALCODE", 20), mText("HANDMAPPED", 1)},
             {{QStringLiteral("ADDMARGIN_DAY_IDX"), {QStringLiteral("WDATE"), QStringLiteral("EXCHANGE")}, false}});
    return c;
}

} // namespace kovra::schema
