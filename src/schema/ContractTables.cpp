#include "schema/ContractTables.h"

namespace kovra::schema {


namespace contract_decl {

using db::Column;
using db::TableDecl;

Column txt(const char *name, int length = 0, const char *def = nullptr)
{
    return Column::text(QString::fromLatin1(name), length, false, def ? QString::fromLatin1(def) : QString());
}
Column num(const char *name, int precision = 18, int scale = 4) { return Column::numeric(QString::fromLatin1(name), precision, scale); }
Column day(const char *name) { return Column::date(QString::fromLatin1(name)); }

} // namespace contract_decl

using namespace contract_decl;
using db::Column;
using db::TableDecl;

TableDecl exchangeParameterTable()
{
    TableDecl t;
    t.name = QStringLiteral("CUPARA");
    t.primaryKey = {QStringLiteral("EXCHANGE")};
    t.columns = {
        Column::text(QStringLiteral("EXCHANGE"), 10, true),
        // The columns the parameters form adds when a company lacks them, in
        // the order it adds them.
        txt("MAX_STAMP_COMB_BILL", 1, "'N'"), txt("VOU_OWNER", 1, "'N'"), txt("CINNO", 20),
        txt("STAMPONCL", 1, "'Y'"), txt("TAX2ONCL", 1, "'Y'"), txt("TAX1ONCL", 1, "'Y'"),
        txt("STAMPROUND", 1, "'Y'"), txt("SBCCONTROLCODE", 10), day("SBCAPPDATE"), txt("KKCCONTROLCODE", 10),
        day("KKCAPPDATE"), txt("TAX3ONEXP", 1), txt("NOT_CR_CONTRA", 1, "'N'"), txt("SEBI_CONTROL", 15),
        txt("INTCONTROLCODE", 10), txt("POSTINGPARAMETER", 1), txt("OPTMTMCONTROLAC", 10),
        txt("STAMPONEXPIRY", 1, "'Y'"), txt("TURNTAXONEXPIRY", 1, "'Y'"), txt("GSTIN", 50), txt("GSTACCODE", 50),
        day("CLEARING_STARTDATE"), txt("CLEARING_HOUSE", 10), day("STAMP_BUY_STARTDATE"), txt("STAMP_BUY_TYPE", 1),
        txt("TOT_CONTROLAC", 50), txt("ACTIVE_FLAG", 1, "'N'"),
        // The older columns, found in place in every company.
        day("FINYRFROM"), day("FINYRTO"), txt("COSEBIREGNNO"), day("EXPIRYBILLINGSTARTDATE"), txt("STAXREGNO", 30),
        txt("FAXNO"), txt("PHNOS"), day("DATABLOCKDATE"), num("MTMDAYS"), txt("SUBJECT"), txt("NSETRDID"),
        txt("DEFAULTEXCHANGE"), txt("FOLDERS"), txt("COMBROKCODE"), txt("FOBROKPAYCODE"), txt("PROCODE"),
        txt("BROKACCOUNT"), txt("COMCMID"), txt("SHDIFFACCOUNT"), txt("COMCLGBANK"), txt("CODLYMARGINCONTROL"),
        txt("TRFMAIN"), txt("COMP_LOGO_URL", 100), num("STAXPER_OLD"), txt("STAXPAY"), num("STAXPER"), txt("STAXCD"),
        day("NEWSTAXDATE"), txt("EXPIRYBILLING"), day("COCONTINITDATE"), txt("COMTMCODE"), txt("STAMPDUTYCONTROL"),
        txt("NSETAXCD"), txt("STAMPDUTYNARR"), num("STAMPDUTYPER"), txt("STAXSTAMP_CONTROL", 10),
        txt("STAXTURN_CONTROL"), txt("VOUCHERFLAG"), txt("STAXTURN_ACTIVATE"), txt("TRDORDEDIT"),
        day("FOSTTONBILLEFFECTDATE"), txt("UNIQUEMEMCODE"), txt("VOUBANKAC"), txt("TAX1CONTROL", 10),
        txt("TAX1NARR", 50), txt("DEF_STCODE", 10), txt("STAX_TAX1", 10), txt("TAX2CONTROL", 10), txt("TAX2NARR", 50),
        txt("STAX_TAX2", 10), txt("CONT_VOUNO", 1, "'N'"), txt("INTROCONTROL"), txt("BRANCHDATAFOLDERS"),
        txt("DEFTRADETYPE"), txt("DEFTRADEIMPORTBASIS"), txt("DEFCLOSPRICETYPE"), txt("DEFMARGINTYPE"),
        txt("ACOPENCHARGECODE", 10), day("VOU_VS_OPEN"), Column::integer(QStringLiteral("PENALITYDAYS"), false, QStringLiteral("1")),
        txt("TAX4CONTROL", 10), txt("SHORTCONTROLCD", 10), txt("TAX4NARR", 50), txt("ADV_BROK_CONTRA", 10),
        txt("TAX3CONTROL", 10), txt("ADV_BROK_ENABLE", 1, "'N'"), txt("TAX3NARR", 50), txt("REVMARGSINGLE", 1, "'N'"),
        txt("STAX_TAX3", 10), txt("CLTR_CONTROLAC", 20), txt("BATCH_TIME_DAV", 50), txt("VALDATEINFIN", 1, "'Y'"),
        txt("LOCAL_IP_DAV", 50), txt("SHOW_ALL", 1, "'Y'")};
    return t;
}

TableDecl contractTable()
{
    TableDecl t;
    t.name = QStringLiteral("CUCONTRACTS");
    t.columns = {txt("EXCHANGE", 10), txt("INSTRUMENT_TYPE", 10), txt("SYMBOL", 50), day("EXPIRYDATE"),
                 txt("CONTNAME", 80), txt("OPTIONTYPE", 10), num("STRIKEPRICE"), num("MKTLOT", 8, 0),
                 num("COMULTIPLIER", 20, 8), num("MULTINUM"), num("MULTIDENO"), txt("PRICEUNIT"), txt("QTY"),
                 num("DELVLOT"), txt("DELVUNIT"), txt("MKTTYPE", 10), day("CONTINTRODATE"), day("CONTMATDATE"),
                 day("STARTDATE"), txt("CONTEXPFLAG"), num("CONTOPENPRICE"), num("CONTHIGHPRICE"),
                 num("CONTLOWPRICE"), num("CONTCLOSPRICE"), num("CONTSETTLEPRICE"), num("CONTUNDERPRICE"),
                 txt("CONTUNDERCOMMODITY"), txt("CONTUNDERSERIES")};
    t.indexes = {{QStringLiteral("CUCONTRACTS_IDX"),
                  {QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE")}, false},
                 // A contract is its name on its exchange.
                 {QStringLiteral("CUCONTRACTS_NAME_IDX"), {QStringLiteral("EXCHANGE"), QStringLiteral("CONTNAME")}, true}};
    return t;
}

TableDecl instrumentTable()
{
    TableDecl t;
    t.name = QStringLiteral("CUINSTRUMENTS");
    t.columns = {txt("EXCHANGE", 10), txt("INSTRUMENT_TYPE", 10), txt("INSTRUMENT", 50), num("LOTSIZE"),
                 num("MTMVALPER")};
    return t;
}

TableDecl holidayTable()
{
    TableDecl t;
    t.name = QStringLiteral("HOLIDAY");
    t.columns = {day("HDATE"), txt("REASON", 200), txt("EXCHANGE", 6)};
    t.indexes = {{QStringLiteral("HOLIDAY_DATE_IDX"), {QStringLiteral("HDATE"), QStringLiteral("EXCHANGE")}, false}};
    return t;
}

db::Catalogue contractCatalogue()
{
    db::Catalogue c;
    c.add(exchangeParameterTable()).add(contractTable()).add(instrumentTable()).add(holidayTable());

    // Columns of neighbouring tables that the masters read or rewrite; their
    // owners declare the rest.
    TableDecl trades{QStringLiteral("CUTRNMAST"),
                     {txt("EXCHANGE", 10), txt("INSTRUMENT_TYPE", 10), txt("SYMBOL"), day("EXPIRYDATE"),
                      txt("SECURITYNAME"), txt("TRADESTATUS", 10)}, {}, {}};
    TableDecl prices{QStringLiteral("CUDAILYPRICE"), {txt("EXCHANGE", 10), txt("CONTNAME"), day("EXPIRYDATE")}, {}, {}};
    TableDecl stock{QStringLiteral("CUSTOCKTRN"), {txt("EXCHANGE", 10), txt("INSTRUMENT_TYPE", 10), day("EXPIRYDATE")}, {}, {}};
    TableDecl positions{QStringLiteral("CUPOSITION"),
                        {txt("EXCHANGE", 10), txt("INSTRUMENT_TYPE", 10), txt("SYMBOL"), day("EXPIRY_DATE"),
                         txt("CONTNAME")}, {}, {}};
    TableDecl scrips{QStringLiteral("SHAREMST"),
                     {txt("SH_CODE"), txt("SH_NAME"), txt("SH_SYMBOL"), txt("SH_SERIES"), txt("ISINCODE"),
                      day("SH_NODFROM"), day("SH_NODTO"), txt("SH_SETTNO")}, {}, {}};
    TableDecl parties{QStringLiteral("CUPARTYMST"), {txt("PAR_CODE", 10)}, {}, {}};
    c.add(trades).add(prices).add(stock).add(positions).add(scrips).add(parties);
    return c;
}

} // namespace kovra::schema
