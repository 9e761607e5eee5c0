#include "schema/BillingTables.h"

namespace kovra::schema {

using db::Column;
using db::Index;
using db::TableDecl;

// A named namespace: the folder is built as one unity source.
namespace billingtables {

Column btext(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }
Column bnum(const char *name, int precision, int scale) { return Column::numeric(QString::fromLatin1(name), precision, scale); }
Column bday(const char *name) { return Column::date(QString::fromLatin1(name)); }

TableDecl btable(const char *name, QList<Column> columns, QList<Index> indexes = {})
{
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(columns);
    t.indexes = std::move(indexes);
    return t;
}

// The day's futures rows summed per client, contract and side.
TableDecl tradeSummary()
{
    return btable("CUTRNMAST_SUMM",
                  {bday("TRADE_DATE"), btext("EXCHANGE", 10), btext("CLIENTCODE", 10), btext("TRADESTATUS", 10),
                   btext("INSTRUMENT_TYPE", 10), btext("SYMBOL", 50), bday("EXPIRYDATE"), bnum("STRIKEPRICE", 14, 4),
                   btext("OPTIONTYPE", 10), btext("SECURITYNAME", 80), btext("USERID", 12), btext("ORGCLIENTID", 20),
                   btext("BOOKTYPE", 10), btext("BOOKTYPENAME", 10), bnum("UNIT", 18, 6), bnum("TRN_QTY", 18, 4),
                   bnum("TRADEPRICE", 20, 9), bnum("NETPRICE", 20, 9), bnum("TRN_BROK", 18, 4),
                   bnum("MULTIPLIER", 18, 4), btext("CTCLID", 16), btext("REMARK", 6), btext("EXCH_NEW", 20)},
                  {{QStringLiteral("CUTRNMAST_SUMM_DAY_IDX"),
                    {QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE")}, false}});
}

// The "OK" flags of each exchange's daily steps.
TableDecl dayTasks()
{
    return btable("DAYTASK",
                  {btext("EXCHANGE", 10), bday("DDATE"), btext("DLYMTM", 5), btext("OPTDLY", 5), btext("TRDIMP", 5),
                   btext("RATEIMP", 5), btext("MARGIMP", 5), btext("MARGPOST", 5), btext("CONTNOTE", 5)},
                  {{QStringLiteral("DAYTASK_KEY"), {QStringLiteral("EXCHANGE"), QStringLiteral("DDATE")}, true}});
}

// Client-wise transaction and clearing charge slabs, filled outside the
// program: several rows per client over time.
TableDecl txnCharges()
{
    QList<Column> cols{btext("OOWNCODE", 20), btext("EXCD", 10), bday("DTOFTRAN")};
    for (const char *rate : {"FUT", "OPT", "FUT_IRF"})
        cols << bnum(rate, 18, 6);
    for (const char *side : {"FUT", "OPT"}) {
        for (int i = 1; i <= 3; ++i)
            cols << Column::numeric(QStringLiteral("%1_DAILY_TOE%2").arg(QLatin1String(side)).arg(i), 18, 2);
        for (int i = 1; i <= 4; ++i)
            cols << Column::numeric(QStringLiteral("%1_DAILY_TOP%2").arg(QLatin1String(side)).arg(i), 18, 6);
        cols << Column::numeric(QStringLiteral("%1_MONTHLY_TOE1").arg(QLatin1String(side)), 18, 2)
             << Column::numeric(QStringLiteral("%1_MONTHLY_TOP1").arg(QLatin1String(side)), 18, 6)
             << Column::numeric(QStringLiteral("%1_MONTHLY_TOP2").arg(QLatin1String(side)), 18, 6);
    }
    cols << bnum("MINPMONTH", 14, 2) << bnum("MAXPMONTH", 14, 2) << bnum("FIXPMONTH", 14, 2) << bnum("DLYCHRG", 18, 6)
         << bnum("DLYCHRG_MINMONTH", 14, 2);
    return btable("TXNCHARGES", cols, {{QStringLiteral("TXNCHARGES_CLIENT_IDX"), {QStringLiteral("OOWNCODE"), QStringLiteral("EXCD")}, false}});
}

// The charges of one Show of the pledge and transaction charge screen, kept
// under the run's number until it is shown again or posted; several operators
// each work on their own run.
TableDecl chargeWork()
{
    QList<Column> cols{Column::integer(QStringLiteral("RUNID"), true), btext("CLIENTCODE", 20), btext("EXCH", 10)};
    for (const char *amount : {"FUT_TURN", "FUT_DAILY_AVG", "OPT_TURN", "OPT_DAILY_AVG", "FUT_IR", "FUT_CHRG", "OPT_CHRG",
                               "FUT_CHRG_DAILY", "FUT_CHRG_DAILY1", "FUT_CHRG_DAILY2", "FUT_CHRG_DAILY3", "FUT_CHRG_MONTHLY",
                               "OPT_CHRG_DAILY", "OPT_CHRG_DAILY1", "OPT_CHRG_DAILY2", "OPT_CHRG_DAILY3", "OPT_CHRG_MONTHLY",
                               "TOT_CHRG", "DL_CHRG", "JOBB_CHRG", "DL_TURN", "FUT_BUY", "FUT_SELL", "OPT_BUY", "OPT_SELL"})
        cols << bnum(amount, 20, 4);
    for (const char *rate : {"FUT_IRF", "FUT", "OPT", "MINPMONTH", "MAXPMONTH", "FIXPMONTH"})
        cols << bnum(rate, 18, 6);
    return btable("PLEDGE_TXN", cols, {{QStringLiteral("PLEDGE_TXN_RUN_IDX"), {QStringLiteral("RUNID"), QStringLiteral("CLIENTCODE")}, true}});
}

// A posted charge bill with its GST split: clearing charges carry their
// turnovers, pledge charges not.
TableDecl chargeRecord(const char *name, bool turnovers)
{
    QList<Column> cols{btext("EXCH", 10), bday("WDATE"), bday("DATEFR"), bday("DATETO"), btext("CLIENTCODE", 20)};
    if (turnovers)
        cols << bnum("FUT_TURN", 14, 2) << bnum("OPT_TURN", 14, 2) << bnum("FUT_CHRG", 14, 2) << bnum("OPT_CHRG", 14, 2);
    cols << bnum("GROSS", 14, 2) << bnum("CGST", 14, 2) << bnum("SGST", 14, 2) << bnum("IGST", 14, 2) << bnum("UTT", 14, 2)
         << bnum("NET", 14, 2) << btext("CLIENT_STATECD", 20) << btext("DEALING_STATECD", 20) << bnum("GSTNO", 9, 0)
         << btext("GSTBILLNO", 20);
    return btable(name, cols, {{QString::fromLatin1(name) + QStringLiteral("_DAY_IDX"), {QStringLiteral("WDATE"), QStringLiteral("CLIENTCODE")}, false}});
}

// One day's pledge charge per client and security. The rate keeps every
// place it was given with.
TableDecl pledgeDaywise()
{
    return btable("PLEDGE_DATEWISE",
                  {btext("CLIENTTO", 20), bday("DDATE"), btext("SCRIPCD", 50), bnum("CREDIT", 18, 4), bnum("DEBIT", 18, 4),
                   bnum("MARKET", 18, 4), bnum("VALUE", 20, 2), bnum("CHRG", 14, 2), bnum("PER", 18, 6), bnum("FLAT_C", 14, 2),
                   bnum("MIN_C", 14, 2), bnum("MAX_C", 14, 2), bnum("CHRG_LIMIT", 14, 2), bnum("CHRG_NEW", 14, 2),
                   bnum("FIXPERMONTH", 14, 2), btext("EXCH", 10)},
                  {{QStringLiteral("PLEDGE_DATEWISE_DAY_IDX"), {QStringLiteral("DDATE"), QStringLiteral("CLIENTTO")}, false}});
}

} // namespace billingtables

db::Catalogue billingCatalogue()
{
    using namespace billingtables;
    db::Catalogue c;
    c.add(tradeSummary()).add(dayTasks());

    // Read-only sources of the option MTM posting, filled by the programs of
    // the equity segment: its F&O trades, and the exchange's risk parameters
    // of each day (a price per option contract).
    c.add(btable("FOTRNMAST", {btext("CLIENTCODE", 10), btext("SYMBOL", 50), btext("INSTRUMENT_TYPE", 10),
                               btext("OPTIONTYPE", 10), bday("EXPIRYDATE"), bnum("STRIKEPRICE", 14, 4), bday("TRADE_DATE"),
                               btext("TRADESTATUS", 10), bnum("TRN_QTY", 18, 4), btext("EXCHANGE", 10)},
                  {{QStringLiteral("FOTRNMAST_DAY_IDX"), {QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE")}, false}}));
    c.add(btable("REPCAT$_PARAM_FILE", {bday("PARAMDATE"), btext("EXCHANGE", 10), btext("SYMBOL", 50), btext("INDEXTYPE", 10),
                                        btext("CALLPUTFLAG", 2), bday("EXPDATE"), bnum("STRIKEPRICE", 14, 4), bnum("PRICE", 18, 6)},
                  {{QStringLiteral("REPCAT_PARAM_DAY_IDX"), {QStringLiteral("PARAMDATE"), QStringLiteral("EXCHANGE")}, false}}));
    // The option MTM lines copy the contract bill number when they are reversed.
    c.extend(QStringLiteral("PARTYTRN"), QStringLiteral("1.3"), {btext("CBILLNO", 25)});

    // Bill detail rows and the brokerage transfer lines.
    c.extend(QStringLiteral("CUSTOCKTRN"), QStringLiteral("1.2"),
             {bday("WDATE"), btext("CLIENTCODE", 10), btext("NARR", 250), bnum("CREDIT", 20, 4), bnum("DEBIT", 20, 4),
              btext("BILLNO", 30), btext("TRXTYPE", 10), bday("VALUE_DATE"), Column::integer(QStringLiteral("CONTROLNO")),
              bnum("MULTIPLIER", 18, 4), bnum("CLOSRATE", 14, 6), btext("SYMBOL", 50), bnum("BROK", 18, 4)},
             {{QStringLiteral("CUSTOCKTRN_DAY_IDX"), {QStringLiteral("VALUE_DATE"), QStringLiteral("EXCHANGE")}, false}});

    // The columns of bill and charge lines in the ledger.
    c.extend(QStringLiteral("PARTYTRN"), QStringLiteral("1.2"),
             {btext("SCRIPCD", 10), bday("TR_DATE"), bnum("WNSETAX", 18, 4), bnum("STAMP", 18, 4),
              bnum("STAXTURN", 18, 4), btext("BRCODE", 10), btext("CLIENT_STATECD", 10), btext("DEALING_BRCODE", 10),
              bday("CHNGDATE"), btext("CHNGTIME", 10), btext("MACHINEIP", 50)},
             {{QStringLiteral("PARTYTRN_VALUE_IDX"), {QStringLiteral("VALUE_DATE"), QStringLiteral("EXCHANGE")}, false}});

    // The pledge and transaction charges: their slabs, the screen's work
    // table, the posted bills and the daily pledge valuation; the ledger's
    // GST columns of a charge bill's client line.
    c.add(txnCharges()).add(chargeWork());
    c.add(chargeRecord("CLEARING_DATEWISE", true)).add(chargeRecord("PLEDGE_DATEWISE_NEW", false)).add(pledgeDaywise());
    c.extend(QStringLiteral("PARTYTRN"), QStringLiteral("1.4"),
             {bnum("GST_TAXABLE_AMT", 18, 2), bnum("P_CGST", 14, 2), bnum("P_SGST", 14, 2), bnum("P_IGST", 14, 2),
              bnum("P_UTT", 14, 2), btext("GSTREG_NO", 25)});

    // The custodial trade rows that a custodial brokerage run cut in two when
    // it matched a day's same-day quantity: the row that kept the matched part
    // and the row added with the rest, so that a cancellation or the next run
    // of the day puts the trade back together first. The added serial is
    // indexed for the test of a cut made in an added row: without it the
    // server, not knowing the splits a run has just written, paired each of
    // the day's splits with every split (a second of a day's run of 200,000
    // trades).
    c.add(btable("CUST_SPLITS", {btext("EXCHANGE", 10), bday("TRADE_DATE"), Column::integer(QStringLiteral("CUT_SLNO")),
                                 Column::integer(QStringLiteral("ADDED_SLNO"))},
                 {{QStringLiteral("CUST_SPLITS_DAY_IDX"), {QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE")}, false},
                  {QStringLiteral("CUST_SPLITS_ADDED_IDX"), {QStringLiteral("ADDED_SLNO")}, false}}));
    return c;
}

} // namespace kovra::schema
