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
    return c;
}

} // namespace kovra::schema
