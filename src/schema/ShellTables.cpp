#include "schema/ShellTables.h"

#include <stdexcept>

namespace kovra::schema {

using db::Column;
using db::TableDecl;

// A named namespace: the folder is built as one unity source.
namespace shelltables {

Column txt(const char *name, int length = 0, const char *def = nullptr)
{
    return Column::text(QString::fromLatin1(name), length, false, def ? QString::fromLatin1(def) : QString());
}
Column num(const char *name, int precision = 18, int scale = 4, const char *def = nullptr)
{
    return Column::numeric(QString::fromLatin1(name), precision, scale, def ? QString::fromLatin1(def) : QString());
}
Column dt(const char *name) { return Column::date(QString::fromLatin1(name)); }

// One row per exchange: the firm's identity on it, its financial year, lock
// date, control accounts, tax switches, importer defaults, folders and batch
// time. Columns saved "to all rows" hold the same value in every row.
TableDecl cupara()
{
    TableDecl t;
    t.name = QStringLiteral("CUPARA");
    t.columns = {
        Column::text(QStringLiteral("EXCHANGE"), 10, true),
        // identity, read at company selection
        txt("COMPANY", 100), txt("ADD1", 100), txt("ADD2", 100), txt("ADD3", 100), txt("ADD4", 100),
        num("FOVERSION", 10, 0),
        // group 1
        dt("FINYRFROM"), dt("FINYRTO"), txt("COSEBIREGNNO", 50), dt("EXPIRYBILLINGSTARTDATE"), txt("STAXREGNO", 30),
        txt("FAXNO", 50), txt("PHNOS", 100), dt("DATABLOCKDATE"), num("MTMDAYS", 2, 0), txt("SUBJECT", 100),
        txt("NSETRDID", 20), txt("DEFAULTEXCHANGE", 10), txt("FOLDERS", 250), txt("COMBROKCODE", 10),
        txt("PROCODE", 10), txt("BROKACCOUNT", 10), txt("COMCMID", 10), txt("SHDIFFACCOUNT", 10),
        txt("COMCLGBANK", 10), txt("INTCONTROLCODE", 10), txt("CODLYMARGINCONTROL", 10), txt("GSTIN", 50),
        txt("GSTACCODE", 50), txt("TRFMAIN", 1), txt("COMP_LOGO_URL", 100),
        // group 2
        num("STAXPER_OLD", 10, 4), txt("STAXPAY", 10), num("STAXPER", 10, 4), txt("STAXCD", 10), dt("NEWSTAXDATE"),
        txt("EXPIRYBILLING", 1), dt("COCONTINITDATE"), txt("COMTMCODE", 10), txt("STAMPDUTYCONTROL", 10),
        txt("NSETAXCD", 10), txt("STAMPDUTYNARR", 100), num("STAMPDUTYPER", 10, 4), txt("STAXSTAMP_CONTROL", 10),
        txt("STAXTURN_CONTROL", 10), txt("VOUCHERFLAG", 1), txt("STAXTURN_ACTIVATE", 1), txt("TRDORDEDIT", 1),
        dt("FOSTTONBILLEFFECTDATE"), txt("UNIQUEMEMCODE", 10), txt("VOUBANKAC", 1), txt("TAX1CONTROL", 10),
        txt("STAMPROUND", 1, "'Y'"), txt("TAX1NARR", 50), txt("DEF_STCODE", 10), txt("STAX_TAX1", 10),
        txt("SEBI_CONTROL", 15), txt("TAX2CONTROL", 10), dt("CLEARING_STARTDATE"), txt("TAX2NARR", 50),
        txt("CLEARING_HOUSE", 10), txt("STAX_TAX2", 10), dt("STAMP_BUY_STARTDATE"), txt("CONT_VOUNO", 1, "'N'"),
        txt("STAMP_BUY_TYPE", 1), txt("VOU_OWNER", 1, "'N'"), txt("NOT_CR_CONTRA", 1, "'N'"),
        txt("TOT_CONTROLAC", 50),
        // group 3
        txt("INTROCONTROL", 10), txt("BRANCHDATAFOLDERS", 250), txt("DEFTRADETYPE", 1), txt("DEFTRADEIMPORTBASIS", 1),
        txt("DEFCLOSPRICETYPE", 1), txt("DEFMARGINTYPE", 20), txt("ACOPENCHARGECODE", 10), dt("VOU_VS_OPEN"),
        txt("OPTMTMCONTROLAC", 10), num("PENALITYDAYS", 1, 0, "1"), txt("TAX4CONTROL", 10), txt("SHORTCONTROLCD", 10),
        txt("TAX4NARR", 50), txt("ADV_BROK_CONTRA", 10), txt("TAX3CONTROL", 10), txt("ADV_BROK_ENABLE", 1, "'N'"),
        txt("TAX3NARR", 50), txt("REVMARGSINGLE", 1, "'N'"), txt("STAX_TAX3", 10), txt("MAX_STAMP_COMB_BILL", 1, "'N'"),
        txt("SBCCONTROLCODE", 10), txt("STAMPONEXPIRY", 1, "'Y'"), dt("SBCAPPDATE"), txt("TURNTAXONEXPIRY", 1, "'Y'"),
        txt("KKCCONTROLCODE", 10), txt("TAX2ONCL", 1, "'Y'"), dt("KKCAPPDATE"), txt("STAMPONCL", 1, "'Y'"),
        txt("CLTR_CONTROLAC", 20), txt("TAX1ONCL", 1, "'Y'"), txt("CINNO", 30), txt("ACTIVE_FLAG", 1, "'N'"),
        txt("BATCH_TIME_DAV", 50), txt("VALDATEINFIN", 1, "'Y'"), txt("LOCAL_IP_DAV", 50), txt("SHOW_ALL", 1, "'Y'"),
        txt("TAX3ONEXP", 1), txt("POSTINGPARAMETER", 1),
        // without a box of their own on the parameters form
        txt("FOBROKPAYCODE", 10),
        // contract-note and office details
        txt("AUTHSIGN1", 100), txt("AUTHSIGN2", 100), txt("AUTHSIGN3", 100), txt("AUTHSIGN4", 100), txt("PLACE", 50),
        txt("CONTADD1", 100), txt("CONTADD2", 100), txt("CONTADD3", 100), txt("EMAIL", 100), txt("CORPADD1", 100),
        txt("CORPADD2", 100), txt("CORPADD3", 100), txt("PANNO", 20), txt("GREV_EMAIL", 50), txt("COMP_OFF_NAME", 50),
        txt("COMP_OFF_CONT_NO", 50), txt("COMP_OFF_EMAIL", 50), txt("CORPORATE_OFFICE", 150),
        // mail server (the password itself is a protected setting, never stored here in clear)
        txt("SMTPSERVER", 100), txt("SMTPUSERID", 100), txt("SMTPASSWORD", 200), txt("CERTMAILID", 100),
        txt("EXCL_ELM", 1, "'N'"), txt("STTCALIMP", 1, "'I'"), txt("RPTSIZE", 20),
    };
    t.primaryKey = {QStringLiteral("EXCHANGE")};
    return t;
}

TableDecl userfile()
{
    TableDecl t;
    t.name = QStringLiteral("USERFILE");
    t.columns = {
        Column::text(QStringLiteral("USERID"), 20, true), txt("USERNAME", 100),
        // PASSWRD: schemas older than PASSWRD1; read once by the conversion at login.
        txt("PASSWRD", 200),
        // PASSWRD1: a salted PBKDF2 hash (see app/PasswordHash.h).
        txt("PASSWRD1", 200),
        txt("RECORDID", 2), txt("RECORDID1", 2), txt("GRPCODE", 50), txt("MULTILOGIN", 1), txt("MACHINEIP", 100),
        txt("USER_DEF_IP", 15), num("UNLOCKVOU", 5, 0), num("MCXUNLOCKDAYS", 5, 0), num("NCDEXUNLOCKDAYS", 5, 0),
        num("USEUNLOCKDAYS", 3, 0), num("BSEUNLOCKDAYS", 3, 0), txt("USER_LOCK_FLAG", 1), dt("USER_LOCK_DATE"),
        txt("USER_LOCK_TIME", 10), dt("USER_CREATE_DATE"), dt("USER_LASTPASS_CHNGDATE"), dt("USER_LASTLOGIN_DATE"),
    };
    t.primaryKey = {QStringLiteral("USERID")};
    return t;
}

TableDecl cumnufile()
{
    TableDecl t;
    t.name = QStringLiteral("CUMNUFILE");
    t.columns = {txt("MNUID", 10), txt("MNUNAME", 50), txt("USERID", 20), txt("SECTYPE", 5), txt("MNUTYPE", 1)};
    // a user has one row per caption: the rights synchronisation relies on it
    t.indexes = {{QStringLiteral("CUMNUFILE_USER_MENU"), {QStringLiteral("USERID"), QStringLiteral("MNUNAME")}, true}};
    return t;
}

TableDecl mnufile()
{
    TableDecl t;
    t.name = QStringLiteral("MNUFILE");
    t.columns = {txt("MNUID", 10), txt("MNUNAME", 50), txt("USERID", 20), txt("SECTYPE", 3)};
    return t;
}

TableDecl sessionInfo()
{
    TableDecl t;
    t.name = QStringLiteral("SESSION_INFO");
    t.columns = {txt("USERID", 10), txt("ACTION", 10), Column::timestamp(QStringLiteral("ACTION_TIME")),
                 txt("MACHINEIP", 35), txt("SOFTWARE", 10), txt("MACHINENAME", 35)};
    return t;
}

TableDecl statusTable(const char *name, const char *keyColumn, const char *keyType)
{
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.columns = {dt("CHNGDATE"), txt("CHNGTIME", 15), txt("USERID", 15), txt("MACHINEIP", 20), txt("REMARK", 25)};
    if (QByteArray(keyType) == "date")
        t.columns.append(dt(keyColumn));
    else
        t.columns.append(txt(keyColumn, 25));
    t.columns += {txt("STATUS", 10), txt("EXCHANGE", 10)};
    return t;
}

TableDecl clntsec()
{
    TableDecl t;
    t.name = QStringLiteral("CLNTSEC");
    t.columns = {txt("USERID", 10), txt("ITAXNO", 1), txt("BRANCHIND", 1), txt("SUBBRANCHIND", 1), txt("STATECODE", 1),
                 txt("NSETAX", 1), txt("STAMP", 1), txt("OPENBAL", 1), txt("MOBILE", 1), txt("EMAIL", 1), txt("PHNOS", 1)};
    return t;
}

TableDecl sbcstaxmst()
{
    TableDecl t;
    t.name = QStringLiteral("SBCSTAXMST");
    t.columns = {txt("EXCHANGE", 10), txt("SBCTAXTYPE", 10), dt("DATEFROM"), dt("DATETO"), num("SBCTAXPER", 14, 2)};
    return t;
}

TableDecl color()
{
    TableDecl t;
    t.name = QStringLiteral("COLOR");
    t.columns = {txt("CLR", 50), txt("FLAG", 1)};
    return t;
}

} // namespace shelltables

db::Catalogue shellCatalogue()
{
    using namespace shelltables;
    db::Catalogue c;
    c.add(cupara()).add(userfile()).add(cumnufile()).add(mnufile()).add(sessionInfo());
    c.add(statusTable("CURRENT_STATUS", "TRADEDATE", "date"));
    c.add(statusTable("CUPARTYMST_STATUS", "CODE", "text"));
    c.add(clntsec()).add(sbcstaxmst()).add(color());
    return c;
}

const db::TableDecl &shellTable(const QString &name)
{
    static const db::Catalogue c = shellCatalogue();
    if (const auto *t = c.table(name))
        return *t;
    throw std::out_of_range("no shell table " + name.toStdString());
}

} // namespace kovra::schema
