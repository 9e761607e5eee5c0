#include "schema/ChargeTables.h"

namespace kovra::schema {

using db::Column;
using db::Index;
using db::TableDecl;

// A named namespace: the folder is built as one unity source.
namespace chargetables {

Column ctext(const char *name, int length, const char *def = nullptr)
{
    return Column::text(QString::fromLatin1(name), length, false, def ? QString::fromLatin1(def) : QString());
}
Column cnum(const char *name, int precision, int scale) { return Column::numeric(QString::fromLatin1(name), precision, scale); }
Column cday(const char *name) { return Column::date(QString::fromLatin1(name)); }

TableDecl ctable(const char *name, QList<Column> columns, QList<Index> indexes = {})
{
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(columns);
    t.indexes = std::move(indexes);
    return t;
}

// Rates of the exchange charges, stamp duty, TAX1 to TAX4 and the minimum
// brokerage, per exchange, type, code and period.
TableDecl taxMaster()
{
    return ctable("TAXMASTER",
                  {ctext("EXCHANGE", 6), ctext("TAXTYPE", 10), ctext("CLIENTCD", 10), cday("DATEFROM"), cday("DATETO"),
                   cnum("TAXPER", 14, 9), ctext("CODETYPE", 10), cnum("FUTPER", 14, 4), cnum("OPTPER", 14, 4),
                   ctext("SPFLAG", 2), cnum("MAX_TAX", 14, 2), ctext("SEP_TAX4", 3), cnum("FUTINT", 14, 9),
                   cnum("PASSIVE_TAX", 14, 9), cnum("OPTPASSIVE_TAX", 18, 9), ctext("FIXAMT", 1, "'N'"),
                   ctext("LOGIN_USER", 100), cday("CHNGDATE"), ctext("CHNGTIME", 10), ctext("MACHINEIP", 50)},
                  {{QStringLiteral("TAXMASTER_IDX"), {QStringLiteral("CLIENTCD")}, false},
                   {QStringLiteral("TAXMASTER_KEY_IDX"),
                    {QStringLiteral("EXCHANGE"), QStringLiteral("TAXTYPE"), QStringLiteral("CLIENTCD")}, false}});
}

// GST and service-tax percentages per exchange, type and period.
TableDecl staxMaster()
{
    return ctable("STAXMST", {ctext("EXCHANGE", 10), ctext("TAXTYPE", 10), cday("DATEFROM"), cday("DATETO"),
                              cnum("TAXPER", 14, 4)});
}

// Which charges attract GST, per exchange.
TableDecl taxDetail()
{
    return ctable("TAX_DETAIL", {ctext("EXCHANGE", 6), ctext("TAXTYPE", 10), ctext("GST", 1, "'Y'")});
}

// Turnover slabs of stamp duty: a fixed amount or a factor of the turnover.
TableDecl stampMaster()
{
    return ctable("STAMP_MASTER", {ctext("STAMP_TYPE", 1), cday("DATEFR"), cday("DATETO"), cnum("TURNFR", 20, 2),
                                   cnum("TURNTO", 20, 2), cnum("PER", 18, 9)});
}

// The firm's expense heads "EXP-01" to "EXP-20", charged to clients by schedule.
TableDecl expenseHeads()
{
    return ctable("EXPMST",
                  {ctext("EXPNO", 15), ctext("EXPNAME", 40), ctext("EXPDURATION", 20), ctext("EXPCONTROLNO", 10),
                   ctext("EXPNARRATION", 40), ctext("EXPSTAX", 1), cnum("EXPAMT", 15, 2), ctext("EXP_TYPE", 100)},
                  {{QStringLiteral("EXPMST_IDX"), {QStringLiteral("EXPNO")}, true}});
}

// Which heads a client is charged, at what amount and with or without tax,
// per period; a row has its own key, a client several rows in one period.
TableDecl expenseSchedule()
{
    return ctable("EXPENSES_SCHEDULE",
                  {Column::serial(QStringLiteral("EXPSCH_ID")), ctext("CLIENTCD", 10), cnum("EXPNO", 3, 0),
                   ctext("EXPTYPE", 15), cday("DATEFROM"), cday("DATETO"), cnum("CHARGES", 15, 3), ctext("STAXFLAG", 1)},
                  {{QStringLiteral("EXPENSES_SCHEDULE_IDX"), {QStringLiteral("CLIENTCD")}, false}});
}

// STT of the commodity sell trades: contract ("30"), client ("20") and day ("10") records.
TableDecl sttRecords()
{
    return ctable("STTFILECO",
                  {ctext("EXCHANGE", 10), ctext("RECORDTYPE", 2), cday("STTDATE"), ctext("ORGCLIENTCODE", 20),
                   ctext("INSTRUMENT_TYPE", 10), ctext("SYMBOL", 50), cday("EXPIRYDATE"), ctext("OPTION_TYPE", 2),
                   cnum("SELL_QTY", 18, 4), cnum("SELL_VALUE", 20, 4), cnum("FUTURES_SELL", 20, 4),
                   cnum("STT_FUTURES", 18, 2), cnum("TOTALSTT", 18, 2), ctext("CLIENTCODE", 10), ctext("TYPE", 1)},
                  {{QStringLiteral("STTFILECO_DAY_IDX"), {QStringLiteral("STTDATE"), QStringLiteral("EXCHANGE")}, false}});
}

// The bill: one row per client, trade date, exchange and bill type.
QList<Column> billColumns()
{
    return {ctext("CLIENTID", 10), cday("BDATE"), ctext("BILLNO", 30), ctext("CONSBILL", 30), cnum("BILLSLNO", 12, 0),
            ctext("INDEXTYPE", 10), ctext("EXCHANGE", 10), ctext("BILLTYPE", 10), cday("BILLDATE"),
            cnum("GROSSAMT", 20, 4), cnum("BROK", 18, 4), cnum("STAX", 16, 2), cnum("NSETAX", 16, 2),
            cnum("STAX_TURN", 16, 2), cnum("STAMP", 16, 2), cnum("NETAMT", 20, 4), cnum("STAX_STAMP", 14, 2),
            cnum("TAX1", 14, 2), cnum("TAX2", 14, 2), cnum("STAX_TAX1", 14, 2), cnum("STAX_TAX2", 14, 2),
            cnum("TAX3", 14, 2), cnum("STAX_TAX3", 14, 2), cnum("TURNOVER", 20, 2), cnum("TAX4", 14, 2),
            cnum("CONTROL_TAX4", 14, 2), cnum("CONTROL_STAMP", 14, 2), cnum("CONTROL_TAX1", 14, 2),
            cnum("CONTROL_TRNX", 14, 2), cnum("CONTROL_STAX_TAX4", 14, 2), cnum("SBC_STAX", 14, 2), cnum("SBC1", 14, 2),
            cnum("KKC_STAX", 14, 2), ctext("BRCODE", 10), ctext("CLIENT_STATECD", 10), ctext("DEALING_STATECD", 10),
            ctext("DEALING_BRCODE", 10), ctext("UT_STATE", 1), ctext("TAX1_GST", 1), ctext("TAX2_GST", 1),
            ctext("TAX3_GST", 1), ctext("TAX4_GST", 1), ctext("GSTBILLNO", 50), ctext("GSTREG_NO", 25),
            cnum("GSTNO1", 18, 0), cnum("CGST", 14, 2), cnum("SGST", 14, 2), cnum("IGST", 14, 2), cnum("UTT", 14, 2),
            cnum("TOTAL_CHRG", 14, 2), cnum("TOT", 14, 2)};
}

// The log copies every column of the bill, then who changed it and when.
TableDecl billLog()
{
    TableDecl t = ctable("CUBILL_LOG", billColumns());
    t.columns += {ctext("STATUS", 10), ctext("LOGIN_USERID", 10), cday("CHNGDATE"), ctext("CHNGTIME", 10),
                  ctext("MACHINEIP", 20), ctext("FILEVERSION", 20)};
    t.indexes = {{QStringLiteral("CUBILL_LOG_DAY_IDX"), {QStringLiteral("BDATE"), QStringLiteral("EXCHANGE")}, false}};
    return t;
}

// A bill broken down by contract. Symbols, contract names and amounts are
// as wide as the trade table holds them.
TableDecl scripSummary()
{
    return ctable("SCRIPSUMCUR",
                  {cday("BILLDATE"), ctext("BILLNO", 10), cday("BDATE"), ctext("CLIENTID", 10), ctext("EXCHANGE", 10),
                   ctext("EXCH_NEW", 20), ctext("C_TRADESTATUS", 10), ctext("C_INSTRUMENT_TYPE", 10),
                   ctext("C_SYMBOL", 50), cday("C_EXPIRYDATE"), cnum("C_STRIKEPRICE", 14, 4), ctext("C_OPTIONTYPE", 10),
                   ctext("C_SECURITYNAME", 80), ctext("C_BRCODE", 10), cnum("C_TRN_QTY", 18, 4), cnum("C_UNIT", 18, 4),
                   cnum("C_TRADEPRICE", 20, 9), cnum("C_NETPRICE", 20, 9), cnum("GROSSAMT", 20, 4), cnum("BROK", 20, 4),
                   cnum("STAMP", 20, 4), cnum("NSETAX", 20, 4), cnum("TAX1", 20, 4), cnum("TAX2", 20, 4),
                   cnum("TAX3", 20, 4), cnum("TAX4", 20, 4), cnum("BUY_TURN", 20, 2), cnum("SALE_TURN", 20, 2),
                   ctext("C_DEALING_STATECD", 10), ctext("C_CLIENT_STATECD", 10), ctext("C_UT_STATE", 1),
                   cnum("CGST", 14, 2), cnum("SGST", 14, 2), cnum("IGST", 14, 2), cnum("UTT", 14, 2),
                   cnum("TOTAL_CHRG", 14, 2), cnum("NETAMT", 20, 4)},
                  {{QStringLiteral("SCRIPSUMCUR_DAY_IDX"),
                    {QStringLiteral("BDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("BILLNO")}, false}});
}

// The records of the exchanges' stamp files with the per-client summary rows
// beside them (the stamp-file import fills the records).
TableDecl stampFile()
{
    return ctable("CUSTAMPFILE",
                  {ctext("RECORDTYPE", 2), cday("STAMPDATE"), ctext("TYPE", 1), ctext("EXCHANGE", 10),
                   ctext("CLIENTCODE", 10), ctext("TRADINGMEM_CODE", 20), ctext("ORGCLIENTCODE", 20),
                   ctext("INSTRUMENT_TYPE", 10), cday("EXPIRYDATE"), cnum("TOTALSTAMP", 18, 4),
                   cnum("STAMP_FUTURES", 14, 2), cnum("STAMP_OPTION", 14, 2), cnum("STAMP_FUTEXP", 14, 2),
                   cnum("STAMP_OPEXP", 14, 2)},
                  {{QStringLiteral("CUSTAMPFILE_DAY_IDX"), {QStringLiteral("STAMPDATE"), QStringLiteral("EXCHANGE")}, false}});
}

// The GST invoice number of each client's contract-note day.
TableDecl gstBillNumbers()
{
    return ctable("PARTYCONT_NEW", {cday("PDATE"), ctext("PARTY_CD", 10), ctext("GSTBILLNO", 50)});
}

// Advance brokerage periods of clients.
TableDecl advanceBrokerage()
{
    return ctable("ADV_BROK_MST",
                  {ctext("CODE", 10), cday("FROM_DT"), cday("TO_DT"), Column::numeric(QStringLiteral("AMOUNT"), 18, 2, QStringLiteral("0")),
                   ctext("NSE", 1, "'N'"),
                   ctext("MCX", 1, "'N'"), ctext("USE", 1, "'N'"), ctext("USERID", 20),
                   Column::integer(QStringLiteral("CONTROLNO"))});
}

} // namespace chargetables

db::Catalogue chargeCatalogue()
{
    using namespace chargetables;
    db::Catalogue c;
    c.add(taxMaster()).add(expenseHeads()).add(expenseSchedule()).add(staxMaster()).add(taxDetail()).add(stampMaster()).add(sttRecords());
    c.add(billLog()).add(scripSummary());

    // Declared here until their own subsystems declare them.
    c.add(stampFile()).add(gstBillNumbers()).add(advanceBrokerage());
    // When a period was saved: a second operator's save of it is told who
    // saved it and when.
    c.extend(QStringLiteral("ADV_BROK_MST"), QStringLiteral("1.12"), {Column::timestamp(QStringLiteral("CHNGDATE"))});

    // The bill record; CLIENTID and BDATE are declared with the table.
    QList<Column> bill = billColumns();
    bill.removeIf([](const Column &col) { return col.name == QLatin1String("CLIENTID") || col.name == QLatin1String("BDATE"); });
    c.extend(QStringLiteral("CUBILL"), QStringLiteral("1.2"), bill,
             {{QStringLiteral("CUBILL_DAY_IDX"), {QStringLiteral("BDATE"), QStringLiteral("EXCHANGE")}, false},
              {QStringLiteral("CUBILL_CLIENT_IDX"), {QStringLiteral("BDATE"), QStringLiteral("CLIENTID")}, false}});

    // What the calculators read of the trades, clients, states and prices.
    c.extend(QStringLiteral("CUTRNMAST"), QStringLiteral("1.2"),
             // USERID, CTCLID, ORDERNO, POSTINGFLAG, BROKTYPE and BROKRECAL
             // come with the brokerage tables. The file's client code is kept
             // as the file gives it, of any length.
             {ctext("ORGCLIENTID", 0), ctext("BUYSELLIND", 2), ctext("BRCODE", 10), ctext("CLIENT_STATECD", 10),
              ctext("DEALING_STATECD", 10), ctext("APFLAG", 1, "'A'"), ctext("REMARK", 6), cday("VALUE_DATE")});
    c.extend(QStringLiteral("CUPARTYMST_FIXES"), QStringLiteral("1.2"), {ctext("CSTT", 1)});
    c.extend(QStringLiteral("STATEMST"), QStringLiteral("1.2"), {ctext("UT", 1)});

    // What the stamp-file import keeps of each record beside the stamp: the
    // clearing member and due date, the contract, the bought quantity and
    // value, the client's state, and the file type the row came from (empty
    // on the bill run's summary rows, and read as "01").
    c.extend(QStringLiteral("CUSTAMPFILE"), QStringLiteral("1.7"),
             {cday("STAMPDUEDATE"), ctext("CLGMEMBER_CODE", 10), ctext("SYMBOL", 10), cnum("STRIKEPRICE", 9, 2),
              ctext("OPTION_TYPE", 2), ctext("CALEVEL", 6), cnum("BUY_QTY", 14, 2), cnum("BUY_VALUE", 14, 2),
              ctext("STATECODE", 10), ctext("STATE", 35), ctext("FILE_FLAG", 2)});
    return c;
}

} // namespace kovra::schema
