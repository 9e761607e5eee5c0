/*
 * Builds the declarations of the contract masters as plain data: calling contractCatalogue()
 * assembles a fresh catalogue and returns it by value, and no state is kept between calls. Short
 * helpers turn a name and a size into a column, the table functions group those columns with their
 * keys and indexes, and contractCatalogue() collects the results. It declares the exchange
 * parameters, contracts, instruments and holidays at length, but neighbouring tables only with the
 * columns the masters touch. One table declared in the common catalogue gains a column here, so
 * this catalogue has to be combined with that one.
 */
#include "schema/ContractTables.h"

namespace kovra::schema {


namespace contract_decl {

using db::Column;
using db::TableDecl;

// The ct prefix matters: the using directive further down makes these helpers visible in all of
// kovra::schema, and in a unity source they meet those of other sources there, such as cn_txt. A
// def is passed on as an SQL expression, so a text default carries its own quotes: "'N'" gives the
// letter N.
Column ctTxt(const char *name, int length = 0, const char *def = nullptr)
{
    // The false is the argument that the EXCHANGE key column sets to true, which is why that
    // column calls Column::text directly. Without a def a null QString goes through, meaning no
    // default.
    return Column::text(QString::fromLatin1(name), length, false, def ? QString::fromLatin1(def) : QString());
}
// The defaults of 18 and 4 leave 14 digits before the decimal point and 4 after it. A column
// default cannot be given here, so PENALITYDAYS calls Column::numeric itself, and its precision of
// 1 with scale 0 holds a single digit, 9 at most.
Column ctNum(const char *name, int precision = 18, int scale = 4) { return Column::numeric(QString::fromLatin1(name), precision, scale); }
Column ctDay(const char *name) { return Column::date(QString::fromLatin1(name)); }

// One row per exchange: the firm's identity on it, its financial year, lock
// date, control accounts, tax switches, importer defaults, folders and batch
// time. Columns saved "to all rows" hold the same value in every row.
TableDecl exchangeParameterTable()
{
    TableDecl t;
    t.name = QStringLiteral("CUPARA");
    // The key refuses a second row for an exchange, so a value meant for the whole firm has to be
    // written to every row, not to a row of its own.
    t.primaryKey = {QStringLiteral("EXCHANGE")};
    // Switches with a default, such as TAX2ONCL with 'Y', get it when an insert leaves them out;
    // those declared without one, such as TAX3ONEXP, stay null, so a reader has to allow for null
    // as well as for the letters.
    t.columns = {
        Column::text(QStringLiteral("EXCHANGE"), 10, true),
        // The columns the parameters form adds when a company lacks them.
        ctTxt("MAX_STAMP_COMB_BILL", 1, "'N'"), ctTxt("VOU_OWNER", 1, "'N'"), ctTxt("CINNO", 30),
        ctTxt("STAMPONCL", 1, "'Y'"), ctTxt("TAX2ONCL", 1, "'Y'"), ctTxt("TAX1ONCL", 1, "'Y'"),
        ctTxt("STAMPROUND", 1, "'Y'"), ctTxt("SBCCONTROLCODE", 10), ctDay("SBCAPPDATE"), ctTxt("KKCCONTROLCODE", 10),
        ctDay("KKCAPPDATE"), ctTxt("TAX3ONEXP", 1), ctTxt("NOT_CR_CONTRA", 1, "'N'"), ctTxt("SEBI_CONTROL", 15),
        ctTxt("INTCONTROLCODE", 10), ctTxt("POSTINGPARAMETER", 1), ctTxt("OPTMTMCONTROLAC", 10),
        ctTxt("STAMPONEXPIRY", 1, "'Y'"), ctTxt("TURNTAXONEXPIRY", 1, "'Y'"), ctTxt("GSTIN", 50), ctTxt("GSTACCODE", 50),
        ctDay("CLEARING_STARTDATE"), ctTxt("CLEARING_HOUSE", 10), ctDay("STAMP_BUY_STARTDATE"), ctTxt("STAMP_BUY_TYPE", 1),
        ctTxt("TOT_CONTROLAC", 50), ctTxt("ACTIVE_FLAG", 1, "'N'"),
        // The older columns, found in place in every company; the width of
        // their text is not fixed.
        ctDay("FINYRFROM"), ctDay("FINYRTO"), ctTxt("COSEBIREGNNO"), ctDay("EXPIRYBILLINGSTARTDATE"), ctTxt("STAXREGNO", 30),
        ctTxt("FAXNO"), ctTxt("PHNOS"), ctDay("DATABLOCKDATE"), ctNum("MTMDAYS"), ctTxt("SUBJECT"), ctTxt("NSETRDID"),
        ctTxt("DEFAULTEXCHANGE"), ctTxt("FOLDERS"), ctTxt("COMBROKCODE"), ctTxt("FOBROKPAYCODE"), ctTxt("PROCODE"),
        ctTxt("BROKACCOUNT"), ctTxt("COMCMID"), ctTxt("SHDIFFACCOUNT"), ctTxt("COMCLGBANK"), ctTxt("CODLYMARGINCONTROL"),
        ctTxt("TRFMAIN"), ctTxt("COMP_LOGO_URL", 100), ctNum("STAXPER_OLD"), ctTxt("STAXPAY"), ctNum("STAXPER"), ctTxt("STAXCD"),
        ctDay("NEWSTAXDATE"), ctTxt("EXPIRYBILLING"), ctDay("COCONTINITDATE"), ctTxt("COMTMCODE"), ctTxt("STAMPDUTYCONTROL"),
        ctTxt("NSETAXCD"), ctTxt("STAMPDUTYNARR"), ctNum("STAMPDUTYPER"), ctTxt("STAXSTAMP_CONTROL", 10),
        ctTxt("STAXTURN_CONTROL"), ctTxt("VOUCHERFLAG"), ctTxt("STAXTURN_ACTIVATE"), ctTxt("TRDORDEDIT"),
        ctDay("FOSTTONBILLEFFECTDATE"), ctTxt("UNIQUEMEMCODE"), ctTxt("VOUBANKAC"), ctTxt("TAX1CONTROL", 10),
        ctTxt("TAX1NARR", 50), ctTxt("DEF_STCODE", 10), ctTxt("STAX_TAX1", 10), ctTxt("TAX2CONTROL", 10), ctTxt("TAX2NARR", 50),
        ctTxt("STAX_TAX2", 10), ctTxt("CONT_VOUNO", 1, "'N'"), ctTxt("INTROCONTROL"), ctTxt("BRANCHDATAFOLDERS"),
        ctTxt("DEFTRADETYPE"), ctTxt("DEFTRADEIMPORTBASIS"), ctTxt("DEFCLOSPRICETYPE"), ctTxt("DEFMARGINTYPE"),
        ctTxt("ACOPENCHARGECODE", 10), ctDay("VOU_VS_OPEN"), Column::numeric(QStringLiteral("PENALITYDAYS"), 1, 0, QStringLiteral("1")),
        ctTxt("TAX4CONTROL", 10), ctTxt("SHORTCONTROLCD", 10), ctTxt("TAX4NARR", 50), ctTxt("ADV_BROK_CONTRA", 10),
        ctTxt("TAX3CONTROL", 10), ctTxt("ADV_BROK_ENABLE", 1, "'N'"), ctTxt("TAX3NARR", 50), ctTxt("REVMARGSINGLE", 1, "'N'"),
        ctTxt("STAX_TAX3", 10), ctTxt("CLTR_CONTROLAC", 20), ctTxt("BATCH_TIME_DAV", 50), ctTxt("VALDATEINFIN", 1, "'Y'"),
        ctTxt("LOCAL_IP_DAV", 50), ctTxt("SHOW_ALL", 1, "'Y'"),
        // Columns other forms keep: the firm's name and address (read at
        // company selection), contract-note and office details, the mail
        // server (its password is a protected setting, never kept here in
        // clear), margin and login switches, the report size.
        ctTxt("COMPANY", 100), ctTxt("ADD1", 100), ctTxt("ADD2", 100), ctTxt("ADD3", 100), ctTxt("ADD4", 100),
        ctTxt("AUTHSIGN1", 100), ctTxt("AUTHSIGN2", 100), ctTxt("AUTHSIGN3", 100), ctTxt("AUTHSIGN4", 100), ctTxt("PLACE", 50),
        ctTxt("CONTADD1", 100), ctTxt("CONTADD2", 100), ctTxt("CONTADD3", 100), ctTxt("EMAIL", 100), ctTxt("CORPADD1", 100),
        ctTxt("CORPADD2", 100), ctTxt("CORPADD3", 100), ctTxt("PANNO", 20), ctTxt("GREV_EMAIL", 50), ctTxt("COMP_OFF_NAME", 50),
        ctTxt("COMP_OFF_CONT_NO", 50), ctTxt("COMP_OFF_EMAIL", 50), ctTxt("CORPORATE_OFFICE", 150),
        ctTxt("SMTPSERVER", 100), ctTxt("SMTPUSERID", 100), ctTxt("SMTPASSWORD", 200), ctTxt("CERTMAILID", 100),
        ctTxt("EXCL_ELM", 1, "'N'"), ctTxt("STTCALIMP", 1, "'I'"), ctTxt("RPTSIZE", 20)};
    return t;
}

// Two sizes differ from the usual numeric: MKTLOT takes whole numbers up to 99999999, and
// COMULTIPLIER keeps 8 decimals with 12 digits before the point, so small factors are not rounded
// to 4 places.
TableDecl contractTable()
{
    TableDecl t;
    t.name = QStringLiteral("CUCONTRACTS");
    t.columns = {ctTxt("EXCHANGE", 10), ctTxt("INSTRUMENT_TYPE", 10), ctTxt("SYMBOL", 50), ctDay("EXPIRYDATE"),
                 ctTxt("CONTNAME", 80), ctTxt("OPTIONTYPE", 10), ctNum("STRIKEPRICE"), ctNum("MKTLOT", 8, 0),
                 ctNum("COMULTIPLIER", 20, 8), ctNum("MULTINUM"), ctNum("MULTIDENO"), ctTxt("PRICEUNIT"), ctTxt("QTY"),
                 ctNum("DELVLOT"), ctTxt("DELVUNIT"), ctTxt("MKTTYPE", 10), ctDay("CONTINTRODATE"), ctDay("CONTMATDATE"),
                 ctDay("STARTDATE"), ctTxt("CONTEXPFLAG"), ctNum("CONTOPENPRICE"), ctNum("CONTHIGHPRICE"),
                 ctNum("CONTLOWPRICE"), ctNum("CONTCLOSPRICE"), ctNum("CONTSETTLEPRICE"), ctNum("CONTUNDERPRICE"),
                 ctTxt("CONTUNDERCOMMODITY"), ctTxt("CONTUNDERSERIES")};
    // The first index cannot be unique, since options of one type, symbol and expiry differ by
    // strike: strikes 100 and 110 give two rows with the same three values. The second one is
    // unique, so an import that meets a known name on the same exchange must update that row, as a
    // second insert fails.
    t.indexes = {{QStringLiteral("CUCONTRACTS_IDX"),
                  {QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE")}, false},
                 // A contract is its name on its exchange.
                 {QStringLiteral("CUCONTRACTS_NAME_IDX"), {QStringLiteral("EXCHANGE"), QStringLiteral("CONTNAME")}, true}};
    return t;
}

// No key or index is declared, so the table itself does not hold an exchange and instrument type
// to one row.
TableDecl instrumentTable()
{
    TableDecl t;
    t.name = QStringLiteral("CUINSTRUMENTS");
    t.columns = {ctTxt("EXCHANGE", 10), ctTxt("INSTRUMENT_TYPE", 10), ctTxt("INSTRUMENT", 50), ctNum("LOTSIZE"),
                 ctNum("MTMVALPER")};
    return t;
}

TableDecl holidayTable()
{
    TableDecl t;
    t.name = QStringLiteral("HOLIDAY");
    t.columns = {ctDay("HDATE"), ctTxt("REASON", 200), ctTxt("EXCHANGE", 6)};
    // The date comes first, so the index serves a lookup by date alone as well as by date and
    // exchange. It is not unique, as several exchanges can close on the same day.
    t.indexes = {{QStringLiteral("HOLIDAY_DATE_IDX"), {QStringLiteral("HDATE"), QStringLiteral("EXCHANGE")}, false}};
    return t;
}

} // namespace contract_decl

using namespace contract_decl;
using db::Column;
using db::TableDecl;

db::Catalogue contractCatalogue()
{
    db::Catalogue c;
    // add() returns the catalogue, which lets the calls be chained.
    c.add(exchangeParameterTable()).add(contractTable()).add(instrumentTable()).add(holidayTable());

    // Tables of the trades, positions and scrips that the masters read or
    // rewrite, with the columns they touch; the parts that own them add
    // their other columns.
    TableDecl trades{QStringLiteral("CUTRNMAST"),
                     {ctTxt("EXCHANGE", 10), ctTxt("INSTRUMENT_TYPE", 10), ctTxt("SYMBOL"), ctDay("EXPIRYDATE"),
                      ctTxt("SECURITYNAME"), ctTxt("TRADESTATUS", 10)}, {}, {}};
    // The two empty braces are the primary key and the indexes. Of the columns declared here, only
    // exchange, instrument type and expiry can pick out stock rows, as there is no symbol.
    TableDecl stock{QStringLiteral("CUSTOCKTRN"), {ctTxt("EXCHANGE", 10), ctTxt("INSTRUMENT_TYPE", 10), ctDay("EXPIRYDATE")}, {}, {}};
    // The expiry column is EXPIRY_DATE here but EXPIRYDATE in the trades and the stock, so one
    // statement text cannot serve all three tables.
    TableDecl positions{QStringLiteral("CUPOSITION"),
                        {ctTxt("EXCHANGE", 10), ctTxt("INSTRUMENT_TYPE", 10), ctTxt("SYMBOL"), ctDay("EXPIRY_DATE"),
                         ctTxt("CONTNAME")}, {}, {}};
    TableDecl scrips{QStringLiteral("SHAREMST"),
                     {ctTxt("SH_CODE"), ctTxt("SH_NAME"), ctTxt("SH_SYMBOL"), ctTxt("SH_SERIES"), ctTxt("ISINCODE"),
                      ctDay("SH_NODFROM"), ctDay("SH_NODTO"), ctTxt("SH_SETTNO")}, {}, {}};
    c.add(trades).add(stock).add(positions).add(scrips);
    // The common catalogue already declares this table by day, exchange, contract name, strike and
    // option type, so it is extended with the one column it lacks, not added a second time.
    c.extend(QStringLiteral("CUDAILYPRICE"), QStringLiteral("1.0"), {ctDay("EXPIRYDATE")});
    return c;
}

} // namespace kovra::schema
