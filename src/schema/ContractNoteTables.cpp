#include "schema/ContractNoteTables.h"

namespace kovra::schema {

// A named namespace: the folder is built as one unity source.
namespace contractnotetables {

using db::Column;
using db::Index;
using db::TableDecl;

Column cn_txt(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }
Column cn_num(const char *name, int precision = 18, int scale = 4)
{
    return Column::numeric(QString::fromLatin1(name), precision, scale);
}
Column cn_whole(const char *name) { return Column::integer(QString::fromLatin1(name)); }
Column cn_day(const char *name) { return Column::date(QString::fromLatin1(name)); }

// The contract number of a client's note of a trade date and exchange, with
// the traded value and the client's address as they stood when it was given.
// The address columns are as wide as the client master's, so that every
// client's address fits.
TableDecl contractNumbers(const char *name)
{
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.columns = {Column::text(QStringLiteral("PARTY_CD"), 10, true), Column::date(QStringLiteral("PDATE"), true),
                 cn_num("CONTVALUE"), cn_txt("CONTNO", 30), cn_whole("CONTSLNO"), cn_txt("EXCHANGE", 10),
                 cn_txt("CONT_ADD1", 150), cn_txt("CONT_ADD2", 150), cn_txt("CONT_ADD3", 150), cn_txt("CONT_ADD4", 150),
                 cn_txt("CONT_CITY", 50), cn_txt("CONT_PIN", 10), cn_txt("CONT_STATE", 30), cn_txt("CONT_PHNOS", 60),
                 cn_txt("CONT_MOBILENOS", 60), cn_txt("CONT_EMAILNO", 150)};
    const QString n = t.name;
    // One number per client, trade date and exchange, whichever run asks first.
    t.indexes = {Index{n + QStringLiteral("_KEY"),
                       {QStringLiteral("PARTY_CD"), QStringLiteral("PDATE"), QStringLiteral("EXCHANGE")}, true},
                 Index{n + QStringLiteral("_DAY"), {QStringLiteral("EXCHANGE"), QStringLiteral("PDATE")}, false}};
    return t;
}

// The custodian contract number of one contract side of a client's custodial
// trades of a day, with the GST bill number of the client and day.
TableDecl custodianNumbers()
{
    TableDecl t;
    t.name = QStringLiteral("CUCPARTYCONT");
    t.columns = {cn_txt("EXCHANGE", 10), cn_txt("PARTY_CD", 10), cn_day("PDATE"), cn_txt("CONTNO", 100), cn_whole("CONTSLNO"),
                 cn_txt("CONTNAME", 80), cn_num("STRIKEPRICE", 14, 2), cn_txt("OPTIONTYPE", 2), cn_txt("BSFLAG", 4),
                 cn_txt("ST_CODE", 10), cn_whole("GSTNO"), cn_txt("GSTBILLNO", 50)};
    t.indexes = {Index{QStringLiteral("CUCPARTYCONT_KEY"),
                       {QStringLiteral("EXCHANGE"), QStringLiteral("PARTY_CD"), QStringLiteral("PDATE"),
                        QStringLiteral("CONTNAME"), QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE"),
                        QStringLiteral("BSFLAG")},
                       true},
                 Index{QStringLiteral("CUCPARTYCONT_DAY"), {QStringLiteral("PDATE"), QStringLiteral("PARTY_CD")}, false}};
    return t;
}

// The custodial charges per exchange, trade date, client and contract side
// that the custodial brokerage posting computes and the custodian notes print.
TableDecl custodialCharges()
{
    TableDecl t;
    t.name = QStringLiteral("CUST_CUCHARGES");
    t.columns = {cn_txt("EXCHANGE", 10), cn_day("TRADE_DATE"), cn_txt("CLIENTCD", 10), cn_txt("CONTNAME", 25),
                 cn_txt("OPTIONTYPE", 2), cn_num("STRIKEPRICE", 14, 2), cn_num("DEBIT", 14, 2), cn_num("BROK", 14, 2),
                 cn_num("STAX", 14, 2), cn_txt("BSFLAG", 5), cn_num("MKTRATE", 14, 4), cn_num("CUST_QTY"), cn_num("CUST_TRXN"),
                 cn_num("STAX_TRXN"), cn_num("CUST_SEBI"), cn_num("CUST_STAMP"), cn_num("SBC_TAX"), cn_num("KKC_TAX"),
                 cn_day("BILL_DATE"), cn_txt("GSTBILLNO", 16), cn_whole("GSTNO"), cn_num("TURNOVER_BSE"),
                 cn_num("SEBI_CHRG_CGST"), cn_num("SEBI_CHRG_SGST"), cn_num("SEBI_CHRG_IGST"), cn_num("SEBI_CHRG_UTT"),
                 cn_num("CGST", 14, 2), cn_num("SGST", 14, 2), cn_num("IGST", 14, 2), cn_num("UTT", 14, 2),
                 cn_txt("CLIENT_STATECD", 10), cn_txt("DEALING_STATECD", 10), cn_txt("DEALING_BRCODE", 10),
                 cn_num("TURNOVER", 15, 2), cn_num("TURNOVER_STRIKE", 15, 2), cn_num("TURNOVER_SP", 15, 2),
                 cn_num("TRXN_CHRG_CGST", 15, 2), cn_num("TRXN_CHRG_SGST", 15, 2), cn_num("TRXN_CHRG_IGST", 15, 2),
                 cn_num("TRXN_CHRG_UTT", 15, 2), cn_num("TOTAL_BROK", 15, 2), cn_txt("TAX_INCLUDE_FLAG", 1)};
    t.indexes = {Index{QStringLiteral("CUST_CUCHARGES_DAY"),
                       {QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CLIENTCD")}, false}};
    return t;
}

} // namespace contractnotetables

using namespace contractnotetables;

db::Catalogue contractNoteCatalogue()
{
    db::Catalogue c;
    c.add(contractNumbers("CUPARTYCONT"));
    c.add(contractNumbers("CUPARTYCONT_CUST"));
    c.add(custodianNumbers());
    c.add(custodialCharges());
    // STT records of the clients, filled outside the program.
    c.add(TableDecl{QStringLiteral("STTFILEFO"),
                    {cn_txt("CLIENTCODE", 10), cn_day("STTDATE"), cn_txt("RECORDTYPE", 2), cn_num("TOTALSTT")},
                    {},
                    {Index{QStringLiteral("STTFILEFO_DAY"), {QStringLiteral("STTDATE"), QStringLiteral("CLIENTCODE")}, false}}});
    // Print parameters of the pre-printed contract notes, filled outside the program.
    c.add(TableDecl{QStringLiteral("CUPARAMETERS"), {cn_whole("CONTLINE")}, {}, {}});

    // Clients whose notes the contract note report numbers.
    c.extend(QStringLiteral("CUPARTYMST"), QStringLiteral("1.1"), {cn_txt("FOCONTGEN", 1)});
    // The dealing office printed on a client's note.
    c.extend(QStringLiteral("BRANCHMST"), QStringLiteral("1.1"),
             {cn_txt("ADD1", 60), cn_txt("ADD2", 60), cn_txt("ADD3", 60), cn_txt("ADD4", 60), cn_txt("PHNOS", 60), cn_txt("FAX", 25)});
    return c;
}

} // namespace kovra::schema
