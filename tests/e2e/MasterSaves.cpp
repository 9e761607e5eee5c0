/*
 * Builds the table of master saves that the race test runs with two operators at once, and gives
 * it the means to look a case up and read back what was written. Each case pairs a preparation of
 * a fresh company with a save, a query of the rows it leaves, the refusal a second operator should
 * get (blank where the second save is posted) and the table and key concerned. The list is built
 * once and shared, so its functions hold no database: they take the connection, the operator and a
 * scratch folder when called. Preparation must run before the save, on the same company and with
 * the same folder. A case is found by its name, which is also how a child process learns which
 * save to make.
 */
#include "MasterSaves.h"

#include "accounts/Compliance.h"
#include "accounts/VoucherBasics.h"
#include "accounts/VoucherPrint.h"
#include "app/CompanySelection.h"
#include "app/SecurityRights.h"
#include "app/Users.h"
#include "brokerage/AdvanceBrokerage.h"
#include "brokerage/BrokerageSlabs.h"
#include "brokerage/SchemeMaster.h"
#include "brokerage/SchemeRates.h"
#include "charges/Expenses.h"
#include "charges/RateMasters.h"
#include "charges/TaxMasters.h"
#include "clients/AccountFixes.h"
#include "clients/ClientDetails.h"
#include "clients/ClientGroups.h"
#include "clients/Mappings.h"
#include "clients/StaticCodes.h"
#include "common/Session.h"
#include "core/Decimal.h"
#include "db/Database.h"
#include "db/SchemaRunner.h"
#include "delivery/Warehouses.h"
#include "mail/MailSetup.h"
#include "mail/ReportMessages.h"
#include "margin/McxMarginPercent.h"
#include "masters/AccountGroups.h"
#include "masters/AccountHeads.h"
#include "masters/Branches.h"
#include "masters/CityStates.h"
#include "masters/ClientSave.h"
#include "masters/ContractSpec.h"
#include "masters/GroupRights.h"
#include "masters/GstSetup.h"
#include "masters/HolidayCalendar.h"
#include "masters/Organisation.h"
#include "masters/States.h"
#include "masters/SymbolMaster.h"
#include "masters/VoucherSeries.h"
#include "tradeimport/TradeIgnore.h"
#include "trades/ReverseCodes.h"
#include "utilities/BatchSettings.h"
#include "utilities/ColourChoice.h"
#include "utilities/CompanySettings.h"
#include "utilities/QueryBuilder.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSqlRecord>

namespace kovra::e2e {

namespace mastersaves {

using Db = db::Database;
// The trade date of the prepared MCX trades and also the day their margins are asked for; the two
// must be the same day for the trades to be found.
const QDate kDay(2025, 6, 16);

// Adds the least a case needs of a client: its code and a name made from it, so C1 is named "C1
// Name". No group, branch or exchange row comes with it; a case whose save reads those has to
// prepare them itself.
void client(Db &db, const QString &code)
{
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"), {code, QString(code + QStringLiteral(" Name"))});
}

// Leaves exactly these bytes at the path: opening for writing only empties a file already there,
// so a case prepared twice in one folder does not add to its earlier file. A file that can't be
// opened, or that takes fewer bytes than given, throws here, before an import could read it half
// written.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("the fixture file was not written");
}

// The preparation and the save both form their path here from the folder they are handed, so the
// file written by the one is the file read by the other, even when the save runs in another
// process.
QString inFolder(const QString &folder, const char *name) { return QDir(folder).filePath(QString::fromLatin1(name)); }

// A slab for one owner with everything else fixed: the same exchange, type and instrument, so that
// two saves for the same owner meet on the same slab. The caller may still change it before
// saving, as the new period's case does.
brokerage::SlabSave slab(const QString &owner)
{
    brokerage::SlabSave s;
    s.selection = brokerage::SlabSelection{owner, QStringLiteral("NSE"), QStringLiteral("NN"), QStringLiteral("AllTyp"), QString()};
    // Two dates joined by a hyphen, each with hyphens of its own: 01-01-2000 to 31-12-2050. The
    // new period's case starts inside this range and ends on its last day.
    s.periodText = QStringLiteral("01-01-2000-31-12-2050");
    s.rates.fixedBrok = Decimal::fromString(QStringLiteral("0.01"));
    return s;
}

// Only the user differs from one operator to the next; the machine's details stay the same. A
// refusal that names the first saver can therefore tell the two apart by the user alone.
brokerage::Workstation at(const QString &user) { return {user, QStringLiteral("10.0.0.7"), QStringLiteral("DESK7")}; }

// Sets the percentage alone and leaves the other values as a new TaxMasterValues has them. The
// percentage stays text, as typed on a form, so turning it into a number is part of the save being
// tried.
charges::TaxMasterValues taxOf(const char *percent)
{
    charges::TaxMasterValues v;
    v.taxPer = QString::fromLatin1(percent);
    return v;
}

// Preparation for a case whose save needs no rows beforehand. The test calls every case's
// preparation without looking whether there is one, so the place must hold something callable.
void nothing(Db &, const QString &) {}

// The masters' saves: each replaced or added its row twice, or failed with
// the server's duplicate key error, when two operators saved at once; the
// refusing ones refused nobody, or only on one engine.
QList<MasterSave> cases()
{
    using namespace kovra::masters;
    // Captured by value in the GST rate's save below. The list outlives this function, so a
    // capture by reference would point to a string already gone when the save runs.
    const QString dayText = QStringLiteral("16-06-2025");
    return {
        {"a client's advance brokerage period",
         [](Db &db, const QString &) {
             // The client and the exchange's contra account, ADVCON, have to be there first: the
             // advance is posted to the ledger as well, and the case's query joins the period to
             // its ledger lines by control number. A period posted twice would thus show as extra
             // lines.
             client(db, QStringLiteral("C1"));
             db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, ADV_BROK_CONTRA) VALUES ('NSE', 'ADVCON')"));
         },
         [](Db &db, const QString &user, const QString &) {
             // Both operators enter the very same advance, 5000 for 1 to 30 June 2025, on the
             // exchange prepared above. The second therefore meets a record already there, not
             // merely one that overlaps it.
             brokerage::AdvanceEntry e{QStringLiteral("C1"), QDate(2025, 6, 1), QDate(2025, 6, 30), Decimal(5000)};
             e.nse = true;
             brokerage::saveAdvance(db, e, user);
         },
         "SELECT a.CODE, a.FROM_DT, a.TO_DT, t.PARTY_CD, t.DEBIT, t.CREDIT FROM {ADV_BROK_MST} a JOIN {PARTYTRN} t ON t.CONTROLNO = a.CONTROLNO "
         "ORDER BY a.FROM_DT, t.PARTY_CD",
         "This record already in database. Please Delete it then Insert (saved by %1 on 16-06-2025 at 10:30:00)", {"ADV_BROK_MST C1"}},
        {"a new client", [](Db &db, const QString &) { db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, ACOPENCHARGEYN) VALUES ('HO', 'N')")); },
         [](Db &db, const QString &user, const QString &) {
             // The client is put on two exchanges, and the query joins it to its row for each, so
             // a second copy of the client or of an exchange's row would add lines. The branch HO
             // named here is the one the preparation adds.
             masters::ClientForm form;
             form.code = QStringLiteral("N001");
             form.exchange = QStringLiteral("NSE");
             form.exchanges = {QStringLiteral("NSE"), QStringLiteral("MCX")};
             form.party = {{QStringLiteral("PAR_NAME"), QStringLiteral("ASHA TRADERS")},
                           {QStringLiteral("BRANCHIND"), QStringLiteral("HO")},
                           {QStringLiteral("GROUPCODE"), QStringLiteral("Sundry Debtors/Creditors")},
                           {QStringLiteral("GROUPLEVEL1"), QStringLiteral("Sundry Debtors/Creditors")}};
             masters::ClientSave::save(db, form, {user, QStringLiteral("10.0.0.7"), QDate(2025, 4, 1)}, {});
         },
         "SELECT p.PAR_CODE, p.PAR_NAME, f.EXCHANGE FROM {CUPARTYMST} p JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = p.PAR_CODE "
         "WHERE p.PAR_CODE = 'N001' ORDER BY f.EXCHANGE",
         "Client Code Already Exists!", {"CUPARTYMST N001"}},
        {"an account head beside a new client of its code", [](Db &db, const QString &) { db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, ACOPENCHARGEYN) VALUES ('HO', 'N')")); },
         [](Db &db, const QString &user, const QString &) {
             // The head takes the code N001, which the client's case uses too, and the case's last
             // function makes that client's save. The two masters share the table CUPARTYMST, so
             // the head has to be refused by what another kind of save wrote; the name read back
             // shows whose row stands, ASHA TRADERS or RENT PAID.
             AccountHead h;
             h.code = QStringLiteral("N001");
             h.name = QStringLiteral("RENT PAID");
             h.groupCode = QStringLiteral("Expenditure");
             h.groupLevel1 = QStringLiteral("Office Expenses");
             saveHead(db, h, QStringLiteral("NSE"), {QStringLiteral("NSE")}, Decimal(0), user, QDate(2025, 4, 1));
         },
         "SELECT PAR_CODE, PAR_NAME, GROUPCODE FROM {CUPARTYMST} WHERE PAR_CODE = 'N001'",
         "\"N001\" is a client's code: clients are kept in the client master", {"CUPARTYMST N001"},
         [](Db &db, const QString &user, const QString &folder) { masterSave(QStringLiteral("a new client"))->save(db, user, folder); }},
        {"a region (the rows a master form keeps one per code)", nothing,
         [](Db &db, const QString &, const QString &) {
             // No refusal is given for this case, so the test expects the second save to be
             // posted, and the rows to equal those left by two saves made in turn. A region added
             // twice would show as a second NORTH line.
             saveRegion(db, {{"REGIONCODE", "NORTH"}, {"REGIONDESC", "NORTHERN"}, {"ZONE", "N"}});
         },
         "SELECT REGIONCODE, REGIONDESC, ZONE FROM {REGIONMASTER} ORDER BY REGIONCODE", {}, {"REGIONMASTER NORTH"}},
        {"a state", nothing,
         [](Db &db, const QString &, const QString &) { saveState(db, {"XX", "NEW STATE", "N", "99", ""}); },
         "SELECT CODE, NAME, STATEID FROM {STATEMST} WHERE CODE = 'XX'", {}, {"STATEMST XX"}},
        {"a GST state", nothing,
         [](Db &db, const QString &, const QString &) { saveGstState(db, {"99", "NEW STATE", "N", ""}); },
         "SELECT CODE, NAME FROM {GSTSTATEMST} WHERE CODE = '99' ORDER BY NAME", {}, {"GSTSTATEMST 99"}},
        {"a branch", nothing,
         [](Db &db, const QString &, const QString &) {
             // The query asks for B9 alone, so other branches a company may have don't enter the
             // comparison.
             saveBranch(db, {{"CODE", "B9"}, {"NAME", "BRANCH NINE"}, {"STCODE", "27"}, {"ACOPENCHARGEYN", "N"}});
         },
         "SELECT CODE, NAME, STCODE FROM {BRANCHMST} WHERE CODE = 'B9'", {}, {"BRANCHMST B9"}},
        {"a holiday", nothing,
         [](Db &db, const QString &, const QString &) {
             // The refusal given for this case is only its beginning: the test compares the start
             // of the text and looks for "(saved by OP1 on " separately. The holiday's day is also
             // its key, written as 2025-10-21.
             saveHoliday(db, QDate(2025, 10, 21), QStringLiteral("DIWALI"), QStringLiteral("NSE"), {QStringLiteral("NSE")});
         },
         "SELECT HDATE, REASON, EXCHANGE FROM {HOLIDAY} ORDER BY HDATE, EXCHANGE", "Update not allowed ! Delete First to change!",
         {"HOLIDAY 2025-10-21"}},
        {"a contract", nothing,
         [](Db &db, const QString &, const QString &) {
             // The contract's name is put together from the type, the symbol and the expiry:
             // FUTCUR, USDINR and 26-06-2025 give FUTCURUSDINR26JUN2025, as the case's key spells
             // it. Changing one of these values means changing the key with it.
             saveContract(db, {QStringLiteral("NSE"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), QStringLiteral("26-06-2025"),
                               QStringLiteral("1000")});
         },
         "SELECT EXCHANGE, CONTNAME, MKTLOT FROM {CUCONTRACTS} ORDER BY EXCHANGE, CONTNAME", "Contract Master Can't be Edited",
         {"CUCONTRACTS NSE|FUTCURUSDINR26JUN2025"}},
        {"a symbol", nothing,
         [](Db &db, const QString &, const QString &) {
             // The lot size and the percentage go in as text, as a form would hand them over. The
             // key is the type and the symbol only, so a save with another lot size would still
             // contend for the same row.
             saveSymbol(db, QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), QStringLiteral("1000"), QStringLiteral("5"));
         },
         "SELECT INSTRUMENT_TYPE, INSTRUMENT, LOTSIZE, MTMVALPER FROM {CUINSTRUMENTS} ORDER BY INSTRUMENT_TYPE, INSTRUMENT", {},
         {"CUINSTRUMENTS FUTCUR|USDINR"}},
        {"a main account group", nothing, [](Db &db, const QString &, const QString &) { addMainGroup(db, QStringLiteral("staff loans")); },
         "SELECT GROUPDES, COUNT(*) FROM {GROUPMAST} WHERE GROUPDES = 'Staff Loans' GROUP BY GROUPDES",
         "The group \"Staff Loans\" already exists", {"GROUPMAST STAFF LOANS"}},
        {"a sub group",
         [](Db &db, const QString &) { db.exec(QStringLiteral("INSERT INTO {GROUPMAST} (GROUPCD, SUBGROUP, GROUPDES) VALUES (2, NULL, 'Current Assets')")); },
         [](Db &db, const QString &, const QString &) { addSubGroup(db, QStringLiteral("Current Assets"), QStringLiteral("staff loans")); },
         "SELECT GROUPDES, COUNT(*) FROM {GROUPMAST} WHERE GROUPDES = 'Staff Loans' GROUP BY GROUPDES",
         "The group \"Staff Loans\" already exists", {"GROUPMAST STAFF LOANS"}},
        {"an account head", nothing,
         [](Db &db, const QString &user, const QString &) {
             // Unlike the head that meets a client's code, a head saved again under its own code
             // is not refused: the second save is posted. It is kept on two exchanges, so the rows
             // read back must still be one for each exchange.
             AccountHead h;
             h.code = QStringLiteral("RENT");
             h.name = QStringLiteral("RENT PAID");
             h.groupCode = QStringLiteral("Expenditure");
             h.groupLevel1 = QStringLiteral("Office Expenses");
             saveHead(db, h, QStringLiteral("NSE"), {QStringLiteral("NSE"), QStringLiteral("MCX")}, Decimal(0), user, QDate(2025, 4, 1));
         },
         "SELECT p.PAR_CODE, p.PAR_NAME, f.EXCHANGE FROM {CUPARTYMST} p JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = p.PAR_CODE "
         "WHERE p.PAR_CODE = 'RENT' ORDER BY f.EXCHANGE",
         {}, {"CUPARTYMST RENT"}},
        {"a voucher type's series", nothing,
         [](Db &db, const QString &, const QString &) { saveSeries(db, QStringLiteral("JV"), {{QStringLiteral("MAIN"), QStringLiteral("N")}}); },
         "SELECT VOUTYPE, SERIES, MONTHLY FROM {VOU_SERIES} ORDER BY VOUTYPE, SERIES", {}, {"VOU_SERIES JV"}},
        {"a user's account groups",
         [](Db &db, const QString &) {
             // The grant below is given only the group's number, 5, while the rows read back carry
             // its description as well, so the group needs its row here, and the clerk a user row.
             db.exec(QStringLiteral("INSERT INTO {GROUPMAST} (GROUPCD, SUBGROUP, GROUPDES) VALUES (5, NULL, 'Expenditure')"));
             db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('CLERK')"));
         },
         [](Db &db, const QString &, const QString &) {
             // The key is the user, not the group: the save takes the user's whole list of groups,
             // here only group 5, so two saves for one clerk contend even if their lists differ.
             saveGroupGrants(db, GroupRight::OpeningBalance, QStringLiteral("CLERK"), {5}, QStringLiteral("00"));
         },
         "SELECT USERID, GROUPCODE, GROUPDES FROM {OPBALUSERFILE} ORDER BY USERID, GROUPCODE", {}, {"OPBALUSERFILE CLERK"}},
        {"the city list", [](Db &, const QString &folder) { writeFile(inFolder(folder, "citystate.csv"), "STATE,CITY,CODE\nGUJARAT,SURAT,395\n"); },
         [](Db &db, const QString &, const QString &folder) { importCityStates(db, inFolder(folder, "citystate.csv")); },
         "SELECT STATE, CITY, CODE, SEQNO FROM {CITYSTATE} ORDER BY SEQNO, CODE", {}, {"CITYSTATE"}},
        {"a terminal mapping", nothing,
         [](Db &db, const QString &user, const QString &) {
             // The operator is set on the mapping itself, since this save has no separate argument
             // for it. The key names the exchange alone, so mappings of different terminals on one
             // exchange contend with each other too.
             clients::TerminalMapping m{QStringLiteral("NSE"), clients::TerminalKind::Plain, QStringLiteral("12345"), QStringLiteral("C1")};
             m.user = user;
             clients::saveTerminalMapping(db, m, QStringLiteral("Text1"));
         },
         "SELECT EXCHANGE, BRANCHCODE, CLIENTID FROM {CUBRANCHFILE} ORDER BY EXCHANGE, BRANCHCODE, CLIENTID", {}, {"CUBRANCHFILE NSE"}},
        {"a member mapping", nothing,
         [](Db &db, const QString &user, const QString &) {
             // The operator travels as the mapping's last value. As with the terminals, the key is
             // the exchange and not the member, so the whole exchange's mappings take turns.
             clients::saveMemberMapping(db, {QStringLiteral("TM1"), QStringLiteral("C1"), QStringLiteral("NSE"), QStringLiteral("UCC1"), user},
                                        QStringLiteral("txtTMID"));
         },
         "SELECT TMID, CLIENTID, EXCHANGE, UCC FROM {TMMASTER} ORDER BY TMID, CLIENTID, UCC", {}, {"TMMASTER NSE"}},
        {"a custodian mapping", nothing,
         [](Db &db, const QString &user, const QString &) {
             // Same shape as the member's mapping but without a UCC, and kept in a table of its
             // own, so it does not contend with that one though both are for NSE.
             clients::saveCustodianMapping(db, {QStringLiteral("CP1"), QStringLiteral("C1"), QStringLiteral("NSE"), user}, QStringLiteral("Text2"));
         },
         "SELECT CPCODE, CLIENTID, EXCHANGE FROM {TM_CUST} ORDER BY CPCODE, CLIENTID", {}, {"TM_CUST NSE"}},
        {"a member and UCC mapping", nothing,
         [](Db &db, const QString &user, const QString &) {
             // The kind decides which of the codes the mapping is made of; here it is the member
             // with the UCC. The query reads RECORDFLAG too, so a row written under another kind
             // would not pass for this one.
             clients::saveCombinedMapping(db, {clients::CombinedKind::TmUcc, QStringLiteral("NSE"), QStringLiteral("TM1"), QStringLiteral("UCC1"),
                                               QStringLiteral("C1"), user},
                                          QStringLiteral("Text10"));
         },
         "SELECT EXCHANGE, TMID, UCC, CLIENTCD, RECORDFLAG FROM {CP_TMMST} ORDER BY EXCHANGE, TMID, UCC", {}, {"CP_TMMST NSE"}},
        {"a client group",
         [](Db &db, const QString &) {
             // Both members must exist as clients before they are grouped. The group is saved as a
             // whole list, so after two saves the query should still give two lines, G1 C1 and G1
             // C2.
             client(db, QStringLiteral("C1"));
             client(db, QStringLiteral("C2"));
         },
         [](Db &db, const QString &, const QString &) { clients::saveGroup(db, QStringLiteral("G1"), {QStringLiteral("C1"), QStringLiteral("C2")}); },
         "SELECT GROUPID, CLIENTCD FROM {ACGROUP} ORDER BY GROUPID, CLIENTCD", {}, {"ACGROUP G1"}},
        {"a depository's static codes",
         [](Db &, const QString &folder) { writeFile(inFolder(folder, "codes.csv"), "STATUS,01,Active\nSTATUS,02,Closed\n"); },
         [](Db &db, const QString &, const QString &folder) {
             // The import reads the file the preparation wrote, with two codes of one field, 01
             // and 02. Its key is the table with no further part, so imports of either depository
             // contend; a second import must leave the two rows and not four.
             clients::importStaticCodes(db, clients::Depository::Nsdl, inFolder(folder, "codes.csv"));
         },
         "SELECT FIELD_NAME, CODE, DESCRIPTION FROM {STATIC_CODE} ORDER BY FIELD_NAME, CODE", {}, {"STATIC_CODE"}},
        {"a client's personal details", [](Db &db, const QString &) { client(db, QStringLiteral("C1")); },
         [](Db &db, const QString &, const QString &) {
             // The save is told by personalDetails() which form it is for, and takes the fields as
             // column and value. Only the passport number is given, and the query reads only that
             // one back.
             clients::saveDetails(db, clients::personalDetails(), QStringLiteral("C1"), {{QStringLiteral("PASSPORT_NO"), QStringLiteral("Z123")}});
         },
         "SELECT CODE, PASSPORT_NO FROM {PERSONAL_DETAIL} ORDER BY CODE", {}, {"PERSONAL_DETAIL C1"}},
        {"the account fixes' first save", nothing,
         [](Db &db, const QString &user, const QString &) {
             // The save takes the operator from a session, so one is made up here with just the
             // two values set.
             Session session;
             session.LoginUser = user;
             session.UserRecordId = QStringLiteral("00");
             // A newly made AccountFixes has been read from no row, as on a form opened before the
             // first save. Both operators start from that state, so once the first has committed
             // the second is out of date and is refused, though it enters the same value.
             clients::AccountFixes fixes;
             fixes.values.insert(QStringLiteral("BROKDEC"), QStringLiteral("2"));
             clients::saveAccountFixes(db, session, fixes);
         },
         "SELECT BROKDEC, ROWVERSION FROM {ACFIXES}", "Another user changed the Account Fixes after you opened them", {"ACFIXES"}},
        {"a slab's new period",
         [](Db &db, const QString &) { brokerage::saveSlab(db, slab(QStringLiteral("C1")), at(QStringLiteral("ANITA"))); },
         [](Db &db, const QString &user, const QString &) {
             // The prepared slab runs from 2000 to 2050, and this opens a new period from
             // 16-06-2025 to its end. The first save goes through; the second finds a slab
             // starting that same day and overlaps it. The prepared slab was saved by ANITA, so a
             // refusal naming OP1 can only come from the first operator's save.
             brokerage::SlabSave s = slab(QStringLiteral("C1"));
             s.newPeriod = true;
             s.newFrom = QDate(2025, 6, 16);
             s.newTo = QDate(2050, 12, 31);
             brokerage::saveSlab(db, s, at(user));
         },
         "SELECT SLB_CLIENTCD, SLBFROM, SLBTO, FIXEDBROK FROM {CUBROKSLAB} ORDER BY SLBFROM, SLBTO",
         "The date range overlaps another slab of the same client, exchange, type, instrument and symbol! "
         "(saved by %1 on 16-06-2025 at 10:30:00)",
         {"CUBROKSLAB C1"}},
        {"a client's slabs copied from a set",
         [](Db &db, const QString &) {
             // The set GOLD and the client each get a slab for the same years, at 0.02 and 0.01.
             // The different rates let the rows read back tell a copied slab from the client's
             // own.
             client(db, QStringLiteral("C1"));
             db.exec(QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, EXCHANGE, SLBFROM, SLBTO, SLB_BROKTYPE, SLB_INSTRUMENT, FIXEDBROK) "
                                    "VALUES ('GOLD', 'NSE', ?, ?, 'NN', 'AllTyp', 0.02), ('C1', 'NSE', ?, ?, 'NN', 'AllTyp', 0.01)"),
                     {QDate(2000, 1, 1), QDate(2050, 12, 31), QDate(2000, 1, 1), QDate(2050, 12, 31)});
         },
         [](Db &db, const QString &user, const QString &) {
             // No day is passed, yet the refusal speaks of 16-06-2025: the copy starts on the
             // current day of the company's clock. The case therefore holds only while the clock
             // is fixed at that day, and a second copy on it is refused.
             brokerage::copySlabSets(db, QStringLiteral("GOLD"), QStringLiteral("GOLD"), QStringLiteral("C1"), at(user));
         },
         "SELECT SLB_CLIENTCD, SLBFROM, SLBTO, FIXEDBROK, CODETYPE FROM {CUBROKSLAB} ORDER BY SLB_CLIENTCD, SLBFROM, SLBTO",
         "The client's slabs already start on 16-06-2025: copy them from a later day! (saved by %1 on 16-06-2025 at 10:30:00)",
         {"CUBROKSLAB C1"}},
        {"a terminal charge's new period",
         [](Db &db, const QString &) {
             // With no new start day the default period itself is saved, at 15. This is the period
             // both operators then have before them.
             brokerage::saveCallTrade(db, {QStringLiteral("NSE"), QStringLiteral("T1"), charges::Period::defaultPeriod(), std::nullopt, Decimal(15),
                                           QStringLiteral("Call & Trade Charges")});
         },
         [](Db &db, const QString &, const QString &) {
             // With a start day, a new period at 20 is opened from 16-06-2025 out of the one
             // named. The first save leaves the named period no longer the latest, so the second,
             // still naming it, is told to choose the latest.
             brokerage::saveCallTrade(db, {QStringLiteral("NSE"), QStringLiteral("T1"), charges::Period::defaultPeriod(), QDate(2025, 6, 16),
                                           Decimal(20), QStringLiteral("Call & Trade Charges")});
         },
         "SELECT CTCLID, SLBFROM, SLBTO, AMT FROM {CALL_TRADE_MST} ORDER BY SLBFROM, SLBTO", "Latest Date Range Must Be Selected",
         {"CALL_TRADE_MST NSE|T1"}},
        {"a client's new scheme set",
         [](Db &db, const QString &) {
             client(db, QStringLiteral("C1"));
             // The client's first set, saved by ANITA for the default period. Saving it through
             // the master's own function gives the later save a period to continue from, and a
             // saver who is neither operator.
             brokerage::saveSchemeSet(db, QStringLiteral("C1"), charges::Period::defaultPeriod(), std::nullopt, {{QStringLiteral("TC"), QStringLiteral("M")}},
                                      {QStringLiteral("ANITA"), QStringLiteral("10.0.0.7")});
         },
         [](Db &db, const QString &user, const QString &) {
             // The schemes are the same as before; only the start day is new. That is enough for
             // the second operator to be refused, since the refusal is about the period selected
             // and not about the schemes in it.
             brokerage::saveSchemeSet(db, QStringLiteral("C1"), charges::Period::defaultPeriod(), QDate(2025, 6, 16),
                                      {{QStringLiteral("TC"), QStringLiteral("M")}}, {user, QStringLiteral("10.0.0.7")});
         },
         "SELECT CLIENTCD, SCHEME, DATEFR, DATETO FROM {SCHEMEMST} ORDER BY DATEFR, SCHEME",
         "Latest Date Range Must Be Selected (saved by %1 on 16-06-2025 at 10:30:00)",
         {"SCHEMEMST C1"}},
        {"a client's introducer ranges", nothing,
         [](Db &db, const QString &, const QString &) {
             // The ranges are saved as a list for one client and exchange, which together are the
             // key; the dates are not part of it. A second save posts and must leave the one
             // range, 01-04-2025 to 31-03-2026.
             brokerage::saveIntro(db, QStringLiteral("C1"), QStringLiteral("NSE"), {{QDate(2025, 4, 1), QDate(2026, 3, 31), Decimal(5)}});
         },
         "SELECT CLIENTCD, EXCHANGE, DATEFR, DATETO, INTROPER FROM {INTROBROK} ORDER BY DATEFR", {}, {"INTROBROK C1|NSE"}},
        {"a tax master's first period", nothing,
         [](Db &db, const QString &user, const QString &) {
             // Three values choose the tax, but the case's key has four parts: NSE, STAMP, C1 and
             // then CLIENT, which is not among the values given here. The key has to be spelled in
             // full.
             charges::saveTaxMaster(db, {QStringLiteral("NSE"), QStringLiteral("STAMP"), QStringLiteral("C1")}, charges::Period::defaultPeriod(),
                                    QString(), taxOf("0.003"), {user, QStringLiteral("10.0.0.7")});
         },
         "SELECT EXCHANGE, TAXTYPE, CLIENTCD, DATEFROM, DATETO, TAXPER FROM {TAXMASTER} ORDER BY DATEFROM", {},
         {"TAXMASTER NSE|STAMP|C1|CLIENT"}},
        {"a GST rate's new period",
         [](Db &db, const QString &) {
             // The rate in force, 18, for the default period. The new period's save needs it,
             // since it names the period that it follows.
             charges::saveGstRate(db, QStringLiteral("NSE"), QStringLiteral("IGST"), charges::Period::defaultPeriod(), QString(), QStringLiteral("18"));
         },
         [dayText](Db &db, const QString &, const QString &) {
             // The start day is given as text here, where the terminal charge and the scheme set
             // take a date. The first save opens the new period at 12; the second still names the
             // default period, now not the latest, and is refused.
             charges::saveGstRate(db, QStringLiteral("NSE"), QStringLiteral("IGST"), charges::Period::defaultPeriod(), dayText, QStringLiteral("12"));
         },
         "SELECT EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER FROM {STAXMST} ORDER BY DATEFROM", "Latest Date Range Must Be Selected",
         {"STAXMST NSE|IGST"}},
        {"a service tax rate", nothing,
         [](Db &db, const QString &, const QString &) {
             // This writes to the same table as the GST rate's case but gives both ends of the
             // period itself. The refusal expected stops before the period that the message goes
             // on to name, as only its beginning is compared.
             charges::SaveStaxRate(db, QStringLiteral("NSE"), QStringLiteral("CGST"), QDate(2025, 4, 1), charges::kOpenEnd, Decimal(9));
         },
         "SELECT EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER FROM {STAXMST} ORDER BY DATEFROM", "The period overlaps the CGST rate of",
         {"STAXMST NSE|CGST"}},
        {"an exchange's GST flag", nothing,
         [](Db &db, const QString &, const QString &) {
             // The key is the exchange and the tax, without the flag, so two operators setting
             // opposite flags would contend as well. Here both set Y, and one row must remain.
             charges::saveGstFlag(db, QStringLiteral("NSE"), QStringLiteral("STAMP"), QStringLiteral("Y"));
         },
         "SELECT EXCHANGE, TAXTYPE, GST FROM {TAX_DETAIL} ORDER BY EXCHANGE, TAXTYPE", {}, {"TAX_DETAIL NSE|STAMP"}},
        {"a client's expense schedule",
         [](Db &db, const QString &) {
             // The schedule refers to the expense EXP-01, so its master row is prepared along with
             // the client.
             client(db, QStringLiteral("C1"));
             db.exec(QStringLiteral("INSERT INTO {EXPMST} (EXPNO, EXPDURATION, EXPNAME, EXPAMT, EXPSTAX) VALUES ('EXP-01', 'Monthly', 'Demat', 100, 'N')"));
         },
         [](Db &db, const QString &, const QString &) {
             // Dates and amount are text, as entered in a grid. Both operators add the same line,
             // so the second is refused for an expense scheduled twice, and not for a key the
             // server finds duplicated.
             charges::saveSchedule(db, {{0, QStringLiteral("C1"), QStringLiteral("EXP-01"), QStringLiteral("01-04-2025"), QStringLiteral("31-03-2026"),
                                         QStringLiteral("100"), QStringLiteral("N")}});
         },
         "SELECT CLIENTCD, EXPTYPE, DATEFROM, DATETO, CHARGES FROM {EXPENSES_SCHEDULE} ORDER BY DATEFROM", "C1 EXP-01 is scheduled twice",
         {"EXPENSES_SCHEDULE C1"}},
        {"a client's new expense period",
         [](Db &db, const QString &) {
             // One open-ended line from 01-04-2025, inserted directly. Its dates must match those
             // the save names below, since the save finds the period by them.
             db.exec(QStringLiteral("INSERT INTO {EXPENSES_SCHEDULE} (CLIENTCD, EXPNO, EXPTYPE, DATEFROM, DATETO, CHARGES, STAXFLAG) "
                                    "VALUES ('C1', 1, 'EXP-01', ?, ?, 100, 'N')"),
                     {QDate(2025, 4, 1), charges::kOpenEnd});
         },
         [](Db &db, const QString &, const QString &) {
             // The period is named by its old dates and a new one is opened from 16-06-2025. After
             // the first save the old line no longer runs to the open end, so the second
             // operator's dates are those of a period that has been replaced.
             charges::openSchedulePeriod(db, QStringLiteral("C1"), QDate(2025, 4, 1), charges::kOpenEnd, QDate(2025, 6, 16));
         },
         "SELECT CLIENTCD, EXPTYPE, DATEFROM, DATETO, CHARGES FROM {EXPENSES_SCHEDULE} ORDER BY DATEFROM", "Latest Date Range Must Be Selected",
         {"EXPENSES_SCHEDULE C1"}},
        {"the MCX margin percentages shown",
         [](Db &db, const QString &) {
             // Only trades are prepared, GOLD and SILVER with one expiry each; the rows compared
             // are in another table. Showing the percentages is thus a save too: it adds a line
             // for each contract traded that day, and two operators looking at once must not add
             // them twice.
             db.exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRN_SLNO, TRADE_DATE, EXCHANGE, SYMBOL, EXPIRYDATE) VALUES (1, ?, 'MCX', 'GOLD', ?), "
                                    "(2, ?, 'MCX', 'SILVER', ?)"),
                     {kDay, QDate(2025, 8, 5), kDay, QDate(2025, 9, 5)});
         },
         [](Db &db, const QString &, const QString &) { margin::showMcxMargins(db, QStringLiteral("MCX"), kDay, false); },
         "SELECT SYMBOL, EXPIRYDATE FROM {DLYMGNMCX} ORDER BY SYMBOL, EXPIRYDATE", {}, {"DLYMGNMCX"}},
        {"a warehouse", nothing,
         [](Db &db, const QString &, const QString &) {
             // The address fields are left empty, as the query reads only the code, exchange and
             // location. Code and exchange together are the key, so one warehouse may be kept once
             // for each exchange.
             delivery::saveWarehouse(db, {QStringLiteral("WH1"), QStringLiteral("MUMBAI"), {}, {}, {}, {}, {}, QStringLiteral("NCDEX"), QStringLiteral("A")});
         },
         "SELECT WAREHOUSEID, EXCHANGE, LOCATION FROM {WAREHOUSE} ORDER BY WAREHOUSEID, EXCHANGE", {}, {"WAREHOUSE WH1|NCDEX"}},
        {"a depository participant", nothing,
         [](Db &db, const QString &, const QString &) {
             // Keyed like the warehouse, by code and exchange; the name is read back to show which
             // details were kept.
             delivery::saveDepository(db, {QStringLiteral("IN300001"), QStringLiteral("NSDL DP"), {}, {}, {}, {}, QStringLiteral("NCDEX")});
         },
         "SELECT DPCODE, EXCHANGE, DPNAME FROM {DPMASTER} ORDER BY DPCODE, EXCHANGE", {}, {"DPMASTER IN300001|NCDEX"}},
        {"a reverse code", nothing,
         [](Db &db, const QString &, const QString &) {
             // The key starts with the kind of mapping and leaves out the code mapped to: C1 has
             // one reverse on NSE, so mapping it to another code would contend for the same row.
             trades::saveReverseCode(db, trades::MappingKind::Code, QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("NSE"));
         },
         "SELECT CODE, REVERSE, EXCHANGE FROM {CUREVERSE_CODE} ORDER BY CODE, EXCHANGE", {}, {"CUREVERSE_CODE CODE|C1|NSE"}},
        {"a trade to ignore", nothing,
         [](Db &db, const QString &, const QString &) {
             // All three values make up the key, so there is nothing else in the row to change: a
             // second save can only find the same row again, and it is posted without adding one.
             tradeimport::saveTradeIgnore(db, {QStringLiteral("TM1"), QStringLiteral("C1"), QStringLiteral("NSE")});
         },
         "SELECT TMID, CODE, EXCHANGE FROM {TRADEIGNORE} ORDER BY TMID, CODE", {}, {"TRADEIGNORE TM1|C1|NSE"}},
        {"a user", nothing,
         [](Db &db, const QString &, const QString &) {
             // The login is typed in small letters, while the case's key has CLERK2. The query
             // also counts the user's menu rows beside the user, so menus written twice would show
             // even when the user row itself is single.
             app::UserDetail u;
             u.loginName = QStringLiteral("clerk2");
             u.userName = QStringLiteral("Second Clerk");
             u.password = QStringLiteral("Secret#123");
             app::saveUser(db, u);
         },
         "SELECT USERID, USERNAME, (SELECT COUNT(*) FROM {CUMNUFILE} m WHERE m.USERID = u.USERID) FROM {USERFILE} u ORDER BY USERID", {},
         {"USERFILE CLERK2"}},
        {"a user's client-field rights", nothing,
         [](Db &db, const QString &, const QString &) {
             // Every right is switched on, so the save has a full row to write. The key is the
             // table alone, so saving the rights of two different users also takes turns.
             std::array<bool, app::ClientFieldCount> fields{};
             fields.fill(true);
             app::saveClientFields(db, QStringLiteral("CLERK"), fields);
         },
         "SELECT USERID FROM {CLNTSEC} ORDER BY USERID", {}, {"CLNTSEC"}},
        {"a user's client-field rights copied to another",
         [](Db &db, const QString &) {
             // The rights to copy are saved here for CLERK, so both operators copy from a row
             // already there. Two lines are expected afterwards, CLERK and CLERK2, however often
             // the copy is made.
             db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('CLERK'), ('CLERK2')"));
             std::array<bool, app::ClientFieldCount> fields{};
             fields.fill(true);
             app::saveClientFields(db, QStringLiteral("CLERK"), fields);
         },
         [](Db &db, const QString &, const QString &) { app::copyClientFields(db, QStringLiteral("CLERK"), QStringLiteral("CLERK2")); },
         "SELECT USERID FROM {CLNTSEC} ORDER BY USERID", {}, {"CLNTSEC"}},
        {"the mail settings", nothing,
         [](Db &db, const QString &, const QString &) {
             // the passwords kept as protected settings are those of the environment
             qputenv("KOVRA_SMTPPASSWORD", "smtp-secret");
             qputenv("KOVRA_POP3PASSWORD", "pop3-secret");
             // The environment belongs to the whole process, so the two variables are removed
             // again however the save ends, also when it throws. Left set, they would reach the
             // cases run after this one.
             const auto unset = qScopeGuard([] {
                 qunsetenv("KOVRA_SMTPPASSWORD");
                 qunsetenv("KOVRA_POP3PASSWORD");
             });
             // The ports and the timeout are text, as the form holds them. Both operators enter
             // the same settings and the table is its own key, so one row must be left.
             mail::MailSetup s;
             s.smtpHost = QStringLiteral("smtp.example.net");
             s.smtpUser = QStringLiteral("notes");
             s.smtpPort = QStringLiteral("465");
             s.pop3Host = QStringLiteral("pop.example.net");
             s.pop3User = QStringLiteral("notes");
             s.pop3Port = QStringLiteral("995");
             // (a folder every machine has: a private temporary folder's path may pass the column's 50 characters)
             s.uploadPath = QDir::rootPath();
             s.timeout = QStringLiteral("60");
             mail::saveMailSetup(db, s, QString(), QString(), QStringLiteral("KOV"));
         },
         "SELECT SMTPHOST, SMTPUSER, SMTPPORT, POP3HOST FROM {MSGSETUP} ORDER BY SMTPHOST", {}, {"MSGSETUP"}},
        {"a saved query", nothing,
         [](Db &db, const QString &, const QString &) { utilities::saveQuery(db, QStringLiteral("DAY"), QStringLiteral("SELECT 1"), false); },
         "SELECT NAME, QUERY FROM {QUERYTABLE} ORDER BY NAME", {}, {"QUERYTABLE DAY"}},
        {"the colour chosen", nothing, [](Db &db, const QString &, const QString &) { utilities::saveColourChoice(db, 0); },
         "SELECT CLR, FLAG FROM {COLOR} ORDER BY CLR", {}, {"COLOR"}},
        {"the colour a company opened for the first time gets", nothing,
         [](Db &db, const QString &, const QString &) { app::seedCompanyColour(db); }, "SELECT CLR, FLAG FROM {COLOR} ORDER BY CLR", {},
         {"COLOR"}},
        {"the company logo",
         [](Db &, const QString &folder) { writeFile(inFolder(folder, "logo.png"), QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, 'x')); },
         [](Db &db, const QString &, const QString &folder) { utilities::importLogo(db, inFolder(folder, "logo.png")); },
         "SELECT COUNT(*) FROM {LOGO}", {}, {"LOGO"}},
        {"an exchange's batch settings", nothing,
         [](Db &db, const QString &, const QString &) {
             // The exchange is the key. The query reads the import switch and the path beside it,
             // so a row kept with other settings would differ from that of two saves in turn.
             utilities::BatchSettings s;
             s.exchange = QStringLiteral("NSE");
             s.tradeImport = true;
             s.path = QStringLiteral("/data/nse");
             utilities::saveBatchSettings(db, s, QString(), QStringLiteral("KOV"));
         },
         "SELECT EXCH, IMP_TRADE, PATH FROM {CUBATCH_PATH} ORDER BY EXCH", {}, {"CUBATCH_PATH NSE"}},
        {"a report's message", nothing,
         [](Db &db, const QString &, const QString &) {
             // The type saved and the key of the case both come from the first of reportTypes(),
             // so they agree whatever that list begins with.
             mail::saveReportMessage(db, mail::reportTypes().first(), QStringLiteral("Thank you for your business"));
         },
         "SELECT REPORTTYPE, REPORTFOOTER FROM {REPORTMSG} ORDER BY REPORTTYPE", {}, {"REPORTMSG " + mail::reportTypes().first()}},
        {"the voucher narrations", nothing,
         [](Db &db, const QString &, const QString &) {
             // The narrations are saved as one list with the table as key. After the second save
             // each of the two must stand once.
             accounts::saveNarrations(db, {QStringLiteral("Being cash paid"), QStringLiteral("Being cheque received")});
         },
         "SELECT NARRATION FROM {NARRATION} ORDER BY NARRATION", {}, {"NARRATION"}},
        {"the voucher types a company gets", [](Db &db, const QString &) { db.exec(QStringLiteral("DELETE FROM {VOUTYPE}")); },
         [](Db &db, const QString &, const QString &) { accounts::ensureVoucherTypes(db); },
         "SELECT VOU_TYPE, VOU_DES FROM {VOUTYPE} ORDER BY VOU_TYPE", {}, {"VOUTYPE"}},
        {"an interest cycle", nothing,
         [](Db &db, const QString &, const QString &) { accounts::createInterestCycle(db, QDate(2025, 6, 1), QDate(2025, 6, 30)); },
         "SELECT CYCLENO, PERIODFROM, PERIODTO FROM {INTCYCLE} ORDER BY CYCLENO", "This cycle is already created.", {"INTCYCLE"}},
        {"the GST states and clients' codes set up",
         [](Db &db, const QString &) {
             // The pincode table is declared here because the insert that follows needs it; only
             // the two columns used are given. It links a pincode to a state's name.
             db::ensureTable(db, db::TableDecl{QStringLiteral("KRA_PINCODE"),
                                               {db::Column::text(QStringLiteral("PINCODE"), 10), db::Column::text(QStringLiteral("STATE"), 50)},
                                               {},
                                               {}});
             db.exec(QStringLiteral("INSERT INTO {KRA_PINCODE} (PINCODE, STATE) VALUES ('400001', 'MAHARASHTRA')"));
             // The states are emptied so that the setup has them to write. Were they already
             // there, two setups at once would have nothing to add twice.
             db.exec(QStringLiteral("DELETE FROM {GSTSTATEMST}"));
         },
         [](Db &db, const QString &, const QString &folder) { setupGstStates(db, folder); },
         "SELECT CODE, NAME FROM {GSTSTATEMST} ORDER BY CODE, NAME", {}, {"GSTSTATEMST"}},
        {"the GST ledger heads",
         [](Db &db, const QString &) {
             // The states are cut down to one, code 27, so the heads made depend on this row and
             // not on the states the company came with. The key is this table as well, though the
             // heads themselves go to CUPARTYMST; the query's left join keeps a head without an
             // exchange row in view, as "null".
             db.exec(QStringLiteral("DELETE FROM {GSTSTATEMST}"));
             db.exec(QStringLiteral("INSERT INTO {GSTSTATEMST} (CODE, NAME) VALUES ('27', 'MAHARASHTRA')"));
             db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE) VALUES ('NSE')"));
         },
         [](Db &db, const QString &, const QString &) { addGstHeads(db); },
         "SELECT p.PAR_CODE, f.EXCHANGE FROM {CUPARTYMST} p LEFT JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = p.PAR_CODE "
         "WHERE p.PAR_CODE LIKE '%GST-%' OR p.PAR_CODE LIKE 'UTT-%' ORDER BY p.PAR_CODE, f.EXCHANGE",
         {}, {"GSTSTATEMST"}},
    };
}

} // namespace mastersaves

// The list is handed out by reference and lives until the program ends, so pointers to its cases
// stay valid.
const QList<MasterSave> &masterSaves()
{
    // Built at the first call, and only once even if two threads arrive together, as the second
    // operator's save runs on a thread of its own. Building it must not lead back here: the head's
    // case does look up the client's save, but only inside a function that runs later.
    static const QList<MasterSave> all = mastersaves::cases();
    return all;
}

// Gives null for a name no case has. A caller that takes the name from its arguments must check
// for that; one that takes it from the list need not.
const MasterSave *masterSave(const QString &name)
{
    // The first case of the name wins, so two cases sharing a name would leave the second never
    // run. A few dozen entries don't need an index.
    for (const MasterSave &s : masterSaves())
        if (QLatin1String(s.name) == name)
            return &s;
    return nullptr;
}

// Each row becomes one line, its values joined by spaces. The lines of two companies are compared
// as lists, so their order counts: a query that can give several rows needs an ORDER BY that
// settles it, or equal contents could compare as different.
QStringList savedRows(db::Database &db, const MasterSave &save)
{
    QStringList out;
    auto q = db.query(save.rows);
    // The number of columns is taken from the result, so a case may select what it likes without
    // saying how many there are.
    const int columns = q.record().count();
    while (q.next()) {
        QStringList row;
        // A null is spelled out, so that it differs from an empty text. In the GST heads' rows, a
        // head with no exchange ends in "null".
        for (int i = 0; i < columns; ++i)
            row << (q.isNull(i) ? QStringLiteral("null") : q.text(i));
        out << row.join(QLatin1Char(' '));
    }
    return out;
}

} // namespace kovra::e2e
