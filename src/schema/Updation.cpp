#include "schema/Updation.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Dialect.h"
#include "db/Dictionary.h"
#include "schema/Schema.h"

#include "core/Decimal.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>

#include <initializer_list>
#include <utility>

#include <stdexcept>

namespace kovra::schema {

// A named namespace: the folder is built as one unity source.
namespace updation {

using db::Column;
using db::Index;
using db::TableDecl;

Column updText(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }
Column updDay(const char *name) { return Column::date(QString::fromLatin1(name)); }

TableDecl updTable(const char *name, QList<Column> columns)
{
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(columns);
    return t;
}

// The KYC record of a client for the registration agency, with the columns
// later releases added to it.
TableDecl kycRecord()
{
    QList<Column> c;
    for (const char *n : {"NAME", "FNAME"})
        c << updText(n, 105);
    for (const char *n : {"GENDER", "MARITAL_STATUS"})
        c << updText(n, 2);
    c << updDay("DOB");
    for (const char *n : {"NATIONALITY", "RSTATUS"})
        c << updText(n, 2);
    c << updText("PAN", 20) << Column::numeric(QStringLiteral("UIDNO"), 12, 0) << updText("POI", 20);
    for (const char *n : {"CADDRESS1", "CADDRESS2", "CADDRESS3"})
        c << updText(n, 120);
    c << updText("CPINCODE", 10) << updText("CCOUNTRY", 30) << updText("CSTATE", 20);
    for (const char *n : {"CFAX", "OFFICE_TEL", "RES_TEL", "MOBILE"})
        c << Column::numeric(QString::fromLatin1(n), 20, 0);
    c << updText("EID", 100) << updText("CORR_ADD_PROOF", 2);
    for (const char *n : {"RES_ADDRESS1", "RES_ADDRESS2", "RES_ADDRESS3"})
        c << updText(n, 120);
    c << updText("RES_PINCODE", 10) << updText("RES_COUNTRY", 30) << updText("RSTATE", 20) << updText("RES_ADD_PROF", 2) << updText("GINCOME", 2)
      << Column::numeric(QStringLiteral("NETWORTH"), 30, 2) << updText("OCCUPATION", 2) << updText("POL_CONN", 4) << updText("CCITY", 30)
      << updText("RCITY", 30) << updText("UFLAG", 2) << updText("POSCODE", 20) << updText("ETYPE", 2) << updText("APP_NO", 20) << updDay("APP_DATE")
      << updText("RSTATUSPROOF", 2) << updText("CADDREFID", 100) << updDay("CADDREFDATE") << updText("PADDFLAGE", 2) << updText("PPROOFREFID", 100)
      << updDay("PPROOFREFDATE");
    for (const char *n : {"DOCSUBDETL", "PANFLAG", "EXEMPT", "IPVERIFICATION"})
        c << updText(n, 2);
    c << updDay("IPVERIFICATIONDATE") << updText("INTERMEDIARY_ID", 10) << updText("INTERMEDIARY_ROLE", 2) << updText("NOOFDOCUM", 2)
      << updText("BATCHNO", 8);
    for (const char *n : {"FAX_ISD", "FAX_STD", "MOBILE_ISD", "OFF_ISD", "OFF_STD", "RES_ISD", "RES_STD"})
        c << updText(n, 5);
    c << updText("BACKOFFICECODE", 10) << updText("CMPY_STATUS", 2) << updText("PLACEOFINCOR", 100) << updDay("NETWORTHDATE")
      << updDay("COMMENCEDATE") << updText("PAN_ENTITY", 20) << updText("PAN_OF_PROMOTER", 20) << updText("NAME_OF_PROMOTER", 105)
      << updText("DIN", 12) << updText("RELATION_APPLICANT", 20) << updText("UPFLAGE_N", 4) << updText("REP_N", 4) << updText("REGNO", 50)
      << updText("FORM_NO", 20);
    return updTable("KRA", c);
}

// A copy of a declared table: its columns without keys, and without
// defaults unless the copy takes rows of its own that need them.
TableDecl updCopyOf(const db::Catalogue &declared, const char *source, const char *name, bool keepDefaults = false)
{
    const TableDecl *s = declared.table(QString::fromLatin1(source));
    if (!s)
        throw std::logic_error(QStringLiteral("%1 copies %2, which nobody declares").arg(QLatin1String(name), QLatin1String(source))
                                   .toStdString());
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.copyOf = s->name;
    for (Column c : s->columns) {
        if (c.type == db::ColumnType::Serial)
            c.type = db::ColumnType::Integer;
        c.notNull = false;
        if (!keepDefaults)
            c.defaultSql.clear();
        t.columns << c;
    }
    return t;
}

Column updNum(const char *name, int precision, int scale = 0) { return Column::numeric(QString::fromLatin1(name), precision, scale); }

// Text columns of one width, in the order given.
void updTexts(QList<Column> &c, std::initializer_list<const char *> names, int length)
{
    for (const char *n : names)
        c << updText(n, length);
}

// The staging tables of four trade file layouts: the file's fields in the
// file's order, dates, times and codes as the file writes them. The fields
// the import does not read land in the TEMP columns. A trade number is kept
// whole, as the trade tables keep it (22 digits).
TableDecl useTradeFile()
{
    QList<Column> c = {updText("TRADENO", 25), updText("TRADEDATE", 20), updText("TRADESTATUS", 2), updText("SEG_IND", 1),
                       updText("SETT_TYPE", 1), updText("PROD_TYPE", 3), updText("PROD_CODE", 7), updText("ASSET_CODE", 8),
                       updText("EXPIRYDATE", 11), updNum("STRIKEPRICE", 14, 4), updText("OPTIONTYPE", 2), updText("CALEVEL", 1),
                       updText("BUYTMID", 6), updText("SELLTMID", 6), updNum("TRADEPRICE", 20, 4), updNum("TRADEQTY", 12),
                       updNum("SERIES_ID", 10), updText("BUY_LOC_ID", 16), updText("BUY_CMCODE", 6), updText("SELL_CMCODE", 6),
                       updText("SELL_LOC_ID", 16), updText("BUY_CUST_PART", 12), updText("BUY_CONF", 1), updText("SELL_CUST_PART", 12),
                       updText("SELL_CONF", 1), updText("BUY_COV", 1), updText("SELL_COV", 1), updText("BUY_OLD_CUST", 12),
                       updText("BUY_OLD_CMCODE", 6), updText("SELL_OLD_CUST", 12), updText("SELL_OLD_CMCODE", 6), updText("BUY_TERMID", 6),
                       updText("SELL_TERMID", 6), updText("BUY_ORDERNO", 16), updText("SELL_ORDERNO", 16), updText("BUY_CLIENTCODE", 12),
                       updText("SELL_CLIENTCODE", 12), updText("BUY_REMARKS", 24), updText("SELL_REMARKS", 24)};
    updTexts(c, {"BUY_POS", "SELL_POS", "BUY_PC", "SELL_PC"}, 1);
    updTexts(c, {"BUY_ORDTIME", "SELL_ORDTIME"}, 20);
    updTexts(c, {"BUY_ORD_ACTIVE", "SELL_ORD_ACTIVE"}, 1);
    return updTable("TRUSE", c);
}

TableDecl useSingleTerminalFile()
{
    QList<Column> c = {updText("TRD_NO", 22), updText("TRD_STATUS", 5), updText("SYMBOL", 12), updText("INSTRUMENT_TYPE", 10),
                       updText("EXP_DATE", 20)};
    updTexts(c, {"TEMP1", "TEMP2", "TEMP3", "TEMP4", "TEMP5", "TEMP6", "TEMP7"}, 10);
    c << updText("BS_IND", 2) << updNum("QTY", 14, 2) << updNum("RATE", 14, 4);
    updTexts(c, {"CL_PRO_IND", "USERID", "MEM_ID"}, 20);
    c << updText("TEMP8", 10) << updText("TRD_DATE", 20) << updText("ORDER_TIME", 20) << updText("ORD_NO", 15) << updText("TEMP9", 10)
      << updText("TEMP10", 20);
    return updTable("TRUSE_SINGLE_TERM", c);
}

TableDecl nseTradeFile()
{
    QList<Column> c = {updText("TRADENO", 25), updText("TRSTATUS", 2), updText("SYMBOL", 15), updText("INSTRUMENT_TYPE", 6),
                       updText("EXPIRYDATE", 15), updNum("STRIKEPRICE", 14, 4), updText("OPTIONTYPE", 2)};
    updTexts(c, {"TEMP1", "TEMP2", "TEMP3"}, 50);
    c << updText("USERID", 12) << updText("TEMP4", 50) << updText("BUYSELLIND", 2) << updNum("QTY", 10) << updNum("TRADEPRICE", 16, 4)
      << updText("TEMP5", 50) << updText("CLIENTCODE", 15) << updText("TMID", 15) << updText("TEMP6", 50) << updText("TEMP7", 50)
      << updText("TRADEDATE", 22) << updText("ORDERNO", 18) << updText("TEMP8", 50) << updText("ORDERDATE", 22) << updText("CTCLID", 16);
    return updTable("TRCU", c);
}

// The MCX file numbers its unread fields without TEMP11 and TEMP12.
TableDecl mcxTradeFile()
{
    QList<Column> c = {updNum("TRADENO", 22), updText("TRADESTATUS", 5), updText("INSTRUMENT_TYPE", 6), updText("SYMBOL", 15),
                       updText("EXPIRYDATE", 10), updText("TEMP1", 10), updText("TEMP2", 10), updText("TEMP3", 35), updText("TEMP4", 30),
                       updText("TEMP5", 10), updText("TEMP6", 10), updText("TEMP7", 20), updText("TEMP8", 20), updText("USERID", 15),
                       updText("TEMP9", 10), updText("BUYSELLIND", 1), updNum("TRN_QTY", 12), updNum("TRADEPRICE", 14, 4),
                       updText("TEMP10", 10), updText("ORGCLIENTID", 15), updText("TMID", 15), updText("TEMP13", 15),
                       updText("TEMP14", 15), updText("TRADEDATE", 25), updText("TRADETIME", 25), updNum("ORDERNO", 16),
                       updText("TEMP15", 10), updText("ORDERDATE", 25), updNum("CTCLID", 16), updText("TEMP16", 20),
                       updText("TEMP17", 50)};
    updTexts(c, {"TEMP18", "TEMP19", "TEMP20"}, 20);
    c << updText("TEMP21", 10);
    return updTable("TRMCX", c);
}

// The unattended daily batch's settings, one row per exchange. The FTP
// password is kept in protected form, which needs more room than the
// password itself.
TableDecl batchSettings()
{
    QList<Column> c;
    for (const char *n : {"IMP_TRADE", "IMP_CLOS", "IMP_MARGIN", "CALC_BROK", "CALC_BILL", "CALC_MARGIN", "CALC_CONT"})
        c << updNum(n, 1);
    c << updText("PATH", 50) << updText("MEMBERID", 50) << updNum("IMP_POS", 1) << updText("CUFTP_USER", 20) << updText("CUFTP_PWD", 200)
      << updText("CUFTP_HOST", 50) << updText("EXCH", 3) << updText("CONT_HTML", 1) << updText("CONT_HTML_PATH", 100)
      << updText("CALC_SCH", 1) << updText("OPT_MTM", 1) << updText("NEW_BILL", 1);
    return updTable("CUBATCH_PATH", c);
}

// The ledger's opening entries, in the ledger's older layout.
TableDecl openingLedger()
{
    auto required = [](Column c) {
        c.notNull = true;
        return c;
    };
    QList<Column> c = {required(updText("PARTY_CD", 10)), required(updDay("WDATE")), updText("NARR", 200), updNum("DEBIT", 14, 2),
                       updNum("CREDIT", 14, 2), updText("BILLNO", 25), updNum("CHQNO", 7), updText("SCRIPCD", 6),
                       required(updText("TRN_TYPE", 1)), updNum("QTY", 10), updNum("RATE", 22, 4), updDay("TR_DATE"),
                       required(updDay("VALUE_DATE")), updNum("MKT_RATE", 8, 2), updText("TRN_FLAG", 1), updNum("BROK", 9, 2),
                       updNum("STAX", 8, 2), updText("SETTNO", 6), updNum("TRNSLNO", 14), updText("POSTED", 1), updText("USERID", 10),
                       updNum("CONTROLNO", 14), updText("ETAX_CLIENT", 10), updText("DELVPOST", 1), updNum("NSETAX", 8, 2),
                       updText("CBILLNO", 16), updText("SBILLNO", 16), updDay("REALDATE"), updText("MARGINFLAG", 1),
                       updNum("WNSETAX", 14, 2), updNum("TDELVBROK", 10, 2), updText("BRANCHCODE", 10), updText("SHCD", 10),
                       updText("SHCD_ORG", 6), updNum("BANK_CTRLNO", 14), updText("BANK_USER", 8), updText("UPD_TYPE", 1),
                       updNum("STAMP", 14, 2), updText("EXP_FLAG", 1), updText("STATUS", 10), updDay("CHNGDATE"), updText("CHNGTIME", 10),
                       updText("MACHINEIP", 20), updText("PARTYCD_OLD", 10), updText("CNV", 50), updText("SHCD_NSE", 50),
                       Column::numeric(QStringLiteral("STAX_NSETAX"))};
    return updTable("PARTYTRN_OPN", c);
}

const QStringList kGstTypes = {QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST"), QStringLiteral("UTT")};
const QDate kLastServiceTaxDay(2017, 6, 30);
const QDate kGstFrom(2017, 7, 1);

qint64 updExec(db::Database &db, const QString &sql, const QVariantList &binds = {}) { return db.exec(sql, binds); }

bool updHasRows(db::Database &db, const QString &table, const QString &where = QString())
{
    return db.exists(QStringLiteral("SELECT 1 FROM {%1}%2").arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
}

qint64 permanentAddress(db::Database &db)
{
    return updExec(db, QStringLiteral("UPDATE {CUPARTYMST} SET PAR_ADD11 = SUBSTR(PAR_ADD1, 1, 35), PAR_ADD21 = SUBSTR(PAR_ADD2, 1, 35), "
                                   "PAR_ADD31 = SUBSTR(PAR_ADD3, 1, 35), PAR_ADD41 = SUBSTR(PAR_ADD4, 1, 35) "
                                   "WHERE PAR_ADD11 IS NULL AND PAR_ADD21 IS NULL AND PAR_ADD31 IS NULL AND PAR_ADD41 IS NULL "
                                   "AND COALESCE(PAR_ADD1, PAR_ADD2, PAR_ADD3, PAR_ADD4) IS NOT NULL"));
}

// One position per exchange (NSE, MCX, USE, BSE): a shorter value gains the
// later exchanges as inactive, once; no value is inactive everywhere.
qint64 activeFlags(db::Database &db)
{
    return updExec(db, QStringLiteral("UPDATE {CUPARTYMST} SET ACTIVEFLAG = SUBSTR(ACTIVEFLAG || '0000', 1, 4) "
                                   "WHERE ACTIVEFLAG IS NOT NULL AND LENGTH(ACTIVEFLAG) < 4"))
        + updExec(db, QStringLiteral("UPDATE {CUPARTYMST} SET ACTIVEFLAG = '0000' WHERE ACTIVEFLAG IS NULL"));
}

qint64 passiveTax(db::Database &db, const QString &column)
{
    return updExec(db, QStringLiteral("UPDATE {TAXMASTER} SET %1 = TAXPER WHERE TAXTYPE = 'TRXNTAX' AND %1 IS NULL").arg(column));
}

qint64 servicetaxCess(db::Database &db)
{
    return updExec(db, QStringLiteral("UPDATE {CUBILL} SET SBC1 = SBC_STAX WHERE SBC1 IS NULL AND SBC_STAX IS NOT NULL"));
}

// The lots and multipliers the exchanges gave these contracts.
qint64 contractLots(db::Database &db)
{
    const QString set = QStringLiteral("UPDATE {CUCONTRACTS} SET COMULTIPLIER = ?, MKTLOT = ? WHERE EXCHANGE = ? AND INSTRUMENT_TYPE = ?");
    return updExec(db, set, {Decimal(1).toVariant(), 2000, QStringLiteral("NSE"), QStringLiteral("FUTIRC")})
        + updExec(db, set, {Decimal(1).toVariant(), 2000, QStringLiteral("BSE"), QStringLiteral("FUTIRD")})
        + updExec(db, set + QStringLiteral(" AND SYMBOL = ?"),
               {Decimal::fromString(u"0.01").toVariant(), 100000, QStringLiteral("BSE"), QStringLiteral("FUTCUR"),
                QStringLiteral("JPYINR")});
}

// Service tax and its cesses ended when GST began: a rate that started
// before and ran on past it ends on the last day of service tax. A rate
// entered to start later is left as it is.
qint64 endServiceTax(db::Database &db)
{
    const QString gst = QStringLiteral("'") + kGstTypes.join(QStringLiteral("', '")) + QStringLiteral("'");
    return updExec(db,
                QStringLiteral("UPDATE {STAXMST} SET DATETO = ? WHERE DATETO >= ? AND (DATEFROM IS NULL OR DATEFROM <= ?) "
                               "AND (TAXTYPE IS NULL OR TAXTYPE NOT IN (%1))")
                    .arg(gst),
                {kLastServiceTaxDay, kGstFrom, kLastServiceTaxDay})
        + updExec(db, QStringLiteral("UPDATE {SBCSTAXMST} SET DATETO = ? WHERE DATETO >= ? AND (DATEFROM IS NULL OR DATEFROM <= ?)"),
               {kLastServiceTaxDay, kGstFrom, kLastServiceTaxDay});
}

// The GST rates of each exchange from 01-07-2017, where the exchange has no
// rate of that type at all (whatever its dates and percent).
qint64 gstRates(db::Database &db)
{
    qint64 added = 0;
    for (const char *exchange : {"MCX", "NSE", "BSE"}) {
        for (const QString &type : kGstTypes) {
            const QString x = QString::fromLatin1(exchange);
            if (db.exists(QStringLiteral("SELECT 1 FROM {STAXMST} WHERE EXCHANGE = ? AND TAXTYPE = ?"), {x, type}))
                continue;
            added += updExec(db, QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES (?, ?, ?, ?, ?)"),
                          {x, type, kGstFrom, QDate(2050, 12, 31), Decimal(type == QLatin1String("IGST") ? 18 : 9).toVariant()});
        }
    }
    return added;
}

// The financial year 2017-18: service tax 14 per cent before GST, none after.
qint64 serviceTaxYear(db::Database &db)
{
    return updExec(db, QStringLiteral("UPDATE {CUPARA} SET NEWSTAXDATE = ?, STAXPER = ?, STAXPER_OLD = ? WHERE FINYRTO = ?"),
                {kGstFrom, Decimal(0).toVariant(), Decimal(14).toVariant(), QDate(2018, 3, 31)});
}

// The cross-currency pairs whose transaction charge is grouped: each once.
qint64 chargeSymbols(db::Database &db)
{
    const QStringList pairs = {QStringLiteral("EURUSD"), QStringLiteral("GBPUSD"), QStringLiteral("USDJPY")};
    qint64 n = updExec(db, QStringLiteral("DELETE FROM {TRNX_SYMB} WHERE SYMBOL IN (?, ?, ?)"), {pairs[0], pairs[1], pairs[2]});
    for (const QString &p : pairs)
        n += updExec(db, QStringLiteral("INSERT INTO {TRNX_SYMB} (SYMBOL) VALUES (?)"), {p});
    return n;
}

// The parameters of the KYC upload, where the company has none.
qint64 kycParameters(db::Database &db)
{
    qint64 n = 0;
    if (!updHasRows(db, QStringLiteral("KRA_BATCHNO")))
        n += updExec(db, QStringLiteral("INSERT INTO {KRA_BATCHNO} (BATCHNO) VALUES ('00100000')"));
    if (!updHasRows(db, QStringLiteral("KRA_COMPANY"), QStringLiteral("BRANCH IS NOT NULL")))
        n += updExec(db, QStringLiteral("INSERT INTO {KRA_COMPANY} (BRANCH) VALUES ('ABC')"));
    if (!updHasRows(db, QStringLiteral("KRA_PARA")))
        n += updExec(db, QStringLiteral("INSERT INTO {KRA_PARA} (INTERMEDIARY_ID, POSCODE, APP_NO) VALUES ('1', '2', '1')"));
    else
        n += updExec(db, QStringLiteral("UPDATE {KRA_PARA} SET APP_NO = '1' WHERE APP_NO IS NULL"));
    return n;
}

QSet<int> doneSteps(db::Database &db)
{
    QSet<int> done;
    if (!db::TableExists(db, QStringLiteral("UPDATION_STEPS")))
        return done;
    db::Query q = db.query(QStringLiteral("SELECT STEP_NO FROM {UPDATION_STEPS}"));
    while (q.next())
        done.insert(q.value(0).toInt());
    return done;
}

void record(db::Database &db, int number, const QString &what, qint64 rows)
{
    db.exec(QStringLiteral("INSERT INTO {UPDATION_STEPS} (STEP_NO, STEP_TEXT, DONE_AT, ROWS_CHANGED) VALUES (?, ?, {NOW}, ?)"),
            {number, what.left(100), rows});
}

// The owner whose schema a linked step changes; empty when the settings
// name no plain owner.
QString linkedOwner(db::Database &db, OtherSchema where)
{
    QString owner = QStringLiteral("SYSTEM");
    if (where == OtherSchema::DefaultOwner)
        owner = db::defaultSchemaOwner();
    else if (where == OtherSchema::Ledger)
        // A company of a release before the switch (asked before its upgrade
        // adds it, 'N') keeps its ledger itself.
        owner = db::ColumnExists(db, QStringLiteral("CUPARA"), QStringLiteral("VOU_OWNER"))
                        && db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE VOU_OWNER = 'Y'"))
                    ? db::defaultSchemaOwner()
                    : db.owner();
    return db::isIdentifier(owner) ? owner.toUpper() : QString();
}

// Where a linked step's table stands.
enum class Reach {
    Out,     // the schema is out of reach (not attached, not made, no plain owner): the step waits
    NoTable, // the schema is in reach and has no such table: nothing to change, the step is done
    Table,   // the table is there: the step brings its column
};

Reach linkedTableReach(db::Database &db, const QString &owner, const QString &table)
{
    if (owner.isEmpty())
        return Reach::Out;
    try {
        // A savepoint: a schema the engine cannot name (a file not attached)
        // fails the look-up alone, and the run goes on.
        db::Transaction probe(db);
        const QString schema = db.schemaOf(owner);
        const db::Dialect::Lookup l = db.dialect().tableExists(schema, table);
        Reach reach = db.exists(l.sql, l.binds) ? Reach::Table : Reach::Out;
        // A schema that holds tables, none of them this one (SQLite's file of
        // the SYSTEM tables without a company list): the step has nothing to
        // change there, and is no step left. A schema without any table is
        // taken for one not made yet.
        if (reach == Reach::Out && !db.dialect().readSchema(db, schema).tables.isEmpty())
            reach = Reach::NoTable;
        probe.commit();
        return reach;
    } catch (const db::DbError &e) {
        if (e.kind() == db::DbError::Kind::Injected)
            throw;
        return Reach::Out;
    }
}

// The column as the company's own table declares it; the SYSTEM list names
// the default owner for a company that names none.
db::Column linkedColumn(const LinkedStep &s)
{
    if (s.where == OtherSchema::System)
        return Column::text(s.column, 20, false, QStringLiteral("'%1'").arg(db::defaultSchemaOwner()));
    return column(s.table, s.column);
}

// Adds the column where the table lacks it (unless `addMissing` is false),
// widens it where it is narrower; false when it was as declared already or
// is left missing.
bool bringColumn(db::Database &db, const QString &owner, const QString &table, const db::Column &col, bool addMissing = true)
{
    const db::Dialect &d = db.dialect();
    const QString schema = db.schemaOf(owner);
    const db::StoredSchema stored = d.readSchema(db, schema);
    QList<Column> added;
    QList<db::ColumnChange> changes;
    if (const db::StoredColumn *have = stored.column(table, col.name)) {
        const QString wider = d.widerType(*have, col);
        if (wider.isEmpty())
            return false;
        changes << db::ColumnChange{col, wider, false};
    } else if (addMissing) {
        added << col;
    } else {
        return false;
    }
    db.execScript(d.changeTable(db, schema, table, stored.tables.value(table), added, changes));
    db.forgetTextWidths();
    return true;
}

// A line for each schema out of reach, with the steps it leaves.
QStringList leftForLater(const QMap<QString, QStringList> &unreached)
{
    QStringList out;
    for (auto it = unreached.cbegin(); it != unreached.cend(); ++it)
        out << QStringLiteral("The tables of %1 are not in reach: step %2 left for a later run").arg(it.key(), it.value().join(QStringLiteral(", ")));
    return out;
}

// The CTCL id that older releases gave the USE trade file's staging table
// (the table as made today has none) holds 16 characters.
qint64 useFileCtclId(db::Database &db)
{
    // Most companies' table has none: one look-up, not the whole dictionary.
    if (db::ColumnExists(db, QStringLiteral("TRUSE"), QStringLiteral("CTCLID")))
        bringColumn(db, db.owner(), QStringLiteral("TRUSE"), updText("CTCLID", 16), false);
    return 0;
}

} // namespace updation

db::Catalogue updationCatalogue(const db::Catalogue &declared)
{
    using namespace updation;
    db::Catalogue c;
    TableDecl steps = updTable("UPDATION_STEPS", {Column::integer(QStringLiteral("STEP_NO"), true), updText("STEP_TEXT", 100),
                                               Column::timestamp(QStringLiteral("DONE_AT")),
                                               Column::integer(QStringLiteral("ROWS_CHANGED"))});
    steps.primaryKey = {QStringLiteral("STEP_NO")};
    c.add(steps);

    c.add(kycRecord());
    c.add(updTable("KRA_BATCHNO", {updText("BATCHNO", 8)}));
    c.add(updTable("KRA_COMPANY", {updText("BRANCH", 20)}));
    c.add(updTable("KRA_PARA", {updText("INTERMEDIARY_ID", 10), updText("POSCODE", 37), updText("APP_NO", 10)}));
    c.add(updTable("KRA_CVL", {updText("MARITAL_STATUS", 2), updText("RSTATUS", 2), updText("CCOUNTRY", 30), updText("CSTATE", 20),
                            updText("CORR_ADD_PROOF", 2), updText("RES_COUNTRY", 30), updText("RSTATE", 20), updText("RES_ADD_PROF", 2)}));

    // Brought by 1.9: the staging tables of the NSE, USE and MCX trade
    // files, the batch settings, the ledger's opening entries and the
    // clients awaiting approval, in the client master's columns.
    for (const TableDecl &t : {nseTradeFile(), useTradeFile(), useSingleTerminalFile(), mcxTradeFile(), batchSettings(), openingLedger()})
        c.add(t);
    c.add(updCopyOf(declared, "CUPARTYMST", "CUPARTYMST_PENDING", true));
    // Codes and names with their total, average and day's turnover over a
    // range of dates, as older releases made the table.
    c.add(updTable("CUDETAILS", {updText("CODE", 20), updText("NAME", 20), updNum("TOTALTURNOVER", 14, 2), updNum("AVGTURN", 14, 2),
                                 updNum("TODAYTURN", 14, 2), updText("F", 5), updDay("DATEFROM"), updDay("DATETO"), updDay("TDATE")}));
    c.extend(QStringLiteral("SHAREMST"), QStringLiteral("1.9"), {updText("BSE_SYMBOL", 8)});

    // The bank reconciliation marks: the running balance and a second mark,
    // and the copy the opening balances keep.
    c.extend(QStringLiteral("BANKDATA"), QStringLiteral("1.9"),
             {Column::numeric(QStringLiteral("RUN_BAL"), 14, 2), updText("RECO_FLAG1", 1)});
    db::Catalogue bank = declared;
    bank.merge(c);
    c.add(updCopyOf(bank.resolved(), "BANKDATA", "BANKDATA_OPN"));

    // The peak and pledge figures of the margin statement.
    QList<Column> margin;
    for (const char *n : {"MARG_PLG", "PEAK_D", "PEAK_REP", "BANKP", "DELVB", "EARLY_PAYIN", "PEAK_TD"})
        margin << Column::numeric(QString::fromLatin1(n), 14, 2);
    c.extend(QStringLiteral("CUMARGIN"), QStringLiteral("1.9"), margin);
    c.extend(QStringLiteral("PARTYTRN"), QStringLiteral("1.9"), {updDay("PEN_DATE")});

    // A change log carries every column of its table, those that later parts
    // add to the table too.
    for (const auto &[source, log] : {std::pair{"CUPARTYMST", "CUPARTYMST_LOG"}, std::pair{"CUPARTYMST_FIXES", "CUPARTYMST_FIXES_LOG"},
                                      std::pair{"CUBROKSLAB", "CUBROKSLAB_LOG"}}) {
        const TableDecl *logDecl = declared.table(QString::fromLatin1(log));
        if (!logDecl)
            throw std::logic_error(QStringLiteral("Nobody declares %1").arg(QLatin1String(log)).toStdString());
        QList<Column> missing;
        for (const Column &col : updCopyOf(declared, source, log).columns)
            if (!logDecl->column(col.name))
                missing << col;
        if (!missing.isEmpty())
            c.extend(QString::fromLatin1(log), QStringLiteral("1.9"), missing);
    }
    return c;
}

const QList<RenamedTable> &renamedTables()
{
    static const QList<RenamedTable> tables = {
        {1, QStringLiteral("COPARTYCONT"), QStringLiteral("CUPARTYCONT")},
        {2, QStringLiteral("POSITION"), QStringLiteral("CUPOSITION")},
    };
    return tables;
}

QStringList renamedAway(db::Database &db, const QStringList &renames)
{
    const QString ran = renames.join(QLatin1Char('\n'));
    QStringList away;
    const bool recorded = db::TableExists(db, QStringLiteral("UPDATION_STEPS"));
    for (const RenamedTable &r : renamedTables())
        if (ran.contains(QStringLiteral(" RENAME TO ") + r.to)
            || (recorded && db.exists(QStringLiteral("SELECT 1 FROM {UPDATION_STEPS} WHERE STEP_NO = ? AND ROWS_CHANGED = 1"), {r.number})))
            away << r.from;
    return away;
}

const QList<DataStep> &dataSteps()
{
    using namespace updation;
    static const QList<DataStep> steps = {
        {10, QStringLiteral("Permanent address from the correspondence address"), QStringLiteral("CUPARTYMST"),
         QStringLiteral("PAR_ADD11"), false, permanentAddress},
        {11, QStringLiteral("Active flags of four exchanges"), {}, {}, false, activeFlags},
        {12, QStringLiteral("Passive transaction tax from the tax percent"), QStringLiteral("TAXMASTER"), QStringLiteral("PASSIVE_TAX"),
         false, [](db::Database &db) { return passiveTax(db, QStringLiteral("PASSIVE_TAX")); }},
        {13, QStringLiteral("Option passive transaction tax from the tax percent"), QStringLiteral("TAXMASTER"),
         QStringLiteral("OPTPASSIVE_TAX"), false, [](db::Database &db) { return passiveTax(db, QStringLiteral("OPTPASSIVE_TAX")); }},
        {14, QStringLiteral("Bills' SBC1 from their SBC_STAX"), QStringLiteral("CUBILL"), QStringLiteral("SBC1"), false, servicetaxCess},
        {15, QStringLiteral("Multipliers and lots of the interest-rate and JPYINR contracts"), {}, {}, false, contractLots},
        {16, QStringLiteral("Service tax and cess rates ended on 30-06-2017"), {}, {}, false, endServiceTax},
        {17, QStringLiteral("GST rates from 01-07-2017"), {}, {}, false, gstRates},
        {18, QStringLiteral("Service tax of the financial year 2017-18"), {}, {}, false, serviceTaxYear},
        {19, QStringLiteral("Symbols of the transaction-charge grouping"), {}, {}, false, chargeSymbols},
        {20, QStringLiteral("KYC upload parameters"), {}, {}, true, kycParameters},
        {30, QStringLiteral("CTCL id of the USE trade file of 16 characters"), {}, {}, false, useFileCtclId},
    };
    return steps;
}

UpdationPlan planUpdation(db::Database &db)
{
    UpdationPlan plan;
    // A schema without the trade table is a company being made now.
    plan.newCompany = !db::TableExists(db, QStringLiteral("CUTRNMAST"));
    const QSet<int> done = updation::doneSteps(db);
    for (const DataStep &s : dataSteps()) {
        if (done.contains(s.number))
            continue;
        plan.pending << s.number;
        if (!s.newColumn.isEmpty() && db::TableExists(db, s.newTable) && db::ColumnExists(db, s.newTable, s.newColumn))
            plan.columnPresent << s.number;
    }
    for (const LinkedStep &s : linkedSteps())
        if (!done.contains(s.number))
            plan.pending << s.number;
    return plan;
}

QStringList renameOlderTables(db::Database &db)
{
    QStringList ran;
    const db::Dialect &d = db.dialect();
    const QString schema = db.schemaOf(db.owner());
    for (const RenamedTable &r : renamedTables()) {
        if (db::TableExists(db, r.to) || !db::TableExists(db, r.from))
            continue;
        QStringList statements = {QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(db.table(r.from), r.to)};
        // The old table's indexes keep their names through the rename: they
        // go, so that the table made again under the old name can take them,
        // and the renamed table gets its own.
        for (const QString &index : QStringList{r.from + QStringLiteral("_KEY"), r.from + QStringLiteral("_DAY"), r.from + QStringLiteral("_IDX")})
            statements << d.dropIndex(schema, index);
        db.execScript(statements);
        ran += statements;
    }
    return ran;
}

UpdationSteps runDataSteps(db::Database &db, const UpdationPlan &plan, const QStringList &renames)
{
    UpdationSteps out;
    out.renames = renames;
    const QSet<int> done = updation::doneSteps(db);
    for (const RenamedTable &r : renamedTables()) {
        if (done.contains(r.number))
            continue;
        const bool ran = renames.join(QLatin1Char('\n')).contains(QStringLiteral(" RENAME TO ") + r.to);
        updation::record(db, r.number, QStringLiteral("%1 renamed to %2").arg(r.from, r.to), ran ? 1 : 0);
    }
    for (const DataStep &s : dataSteps()) {
        if (!plan.pending.contains(s.number) || done.contains(s.number))
            continue;
        qint64 rows = 0;
        const bool skip = plan.columnPresent.contains(s.number) || (plan.newCompany && !s.newCompanies);
        if (!skip) {
            try {
                rows = s.run(db);
            } catch (const db::DbError &e) {
                throw db::DbError(e.kind(), QStringLiteral("Step %1 (%2) failed: %3").arg(s.number).arg(s.what, e.text()),
                                  e.nativeCode(), e.sql());
            }
            out.ran << s.number;
            out.rowsChanged += rows;
        }
        updation::record(db, s.number, s.what, rows);
    }
    return out;
}

const QList<LinkedStep> &linkedSteps()
{
    static const QList<LinkedStep> steps = {
        {21, QStringLiteral("Ledger bill numbers of 25 characters"), OtherSchema::Ledger, QStringLiteral("PARTYTRN"), QStringLiteral("BILLNO")},
        {22, QStringLiteral("Ledger settlement bill numbers of 25 characters"), OtherSchema::Ledger, QStringLiteral("PARTYTRN"),
         QStringLiteral("SBILLNO")},
        {23, QStringLiteral("Branch code of the ledger"), OtherSchema::Ledger, QStringLiteral("PARTYTRN"), QStringLiteral("BRCODE")},
        {24, QStringLiteral("Margin flag of the ledger of 10 characters"), OtherSchema::Ledger, QStringLiteral("PARTYTRN"),
         QStringLiteral("MARGINFLAG")},
        {25, QStringLiteral("Exchange of the default owner's ledger"), OtherSchema::DefaultOwner, QStringLiteral("PARTYTRN"),
         QStringLiteral("EXCHANGE")},
        {26, QStringLiteral("Exchange of the default owner's vouchers"), OtherSchema::DefaultOwner, QStringLiteral("VOUFILE"),
         QStringLiteral("EXCHANGE")},
        {27, QStringLiteral("Exchange of the default owner's voucher log"), OtherSchema::DefaultOwner, QStringLiteral("VOUFILE_LOG"),
         QStringLiteral("EXCHANGE")},
        {28, QStringLiteral("Service tax turnover of the default owner's ledger"), OtherSchema::DefaultOwner, QStringLiteral("PARTYTRN"),
         QStringLiteral("STAXTURN")},
        {29, QStringLiteral("Database owner of the SYSTEM company list"), OtherSchema::System, QStringLiteral("DBMAST"),
         QStringLiteral("DBUSER")},
    };
    return steps;
}

LinkedSteps runLinkedSteps(db::Database &db, const UpdationPlan &plan)
{
    using namespace updation;
    LinkedSteps out;
    const QSet<int> done = doneSteps(db);
    QMap<QString, QStringList> unreached;   // owner -> steps left
    QHash<int, QString> owners;             // by OtherSchema, read once
    for (const LinkedStep &s : linkedSteps()) {
        if (!plan.pending.contains(s.number) || done.contains(s.number))
            continue;
        const int where = static_cast<int>(s.where);
        if (!owners.contains(where))
            owners.insert(where, linkedOwner(db, s.where));
        const QString owner = owners.value(where);
        // The company's own tables: the catalogue declares the column, and
        // the DDL of this run has made it.
        if (owner == db.owner() && s.where != OtherSchema::System) {
            record(db, s.number, s.what, 0);
            continue;
        }
        const Reach reach = linkedTableReach(db, owner, s.table);
        if (reach == Reach::Out) {
            unreached[owner.isEmpty() ? db::defaultSchemaOwner() : owner] << QString::number(s.number);
            continue;
        }
        if (reach == Reach::NoTable) {
            record(db, s.number, s.what, 0);
            continue;
        }
        bool changed = false;
        try {
            changed = bringColumn(db, owner, s.table, linkedColumn(s));
        } catch (const db::DbError &e) {
            throw db::DbError(e.kind(), QStringLiteral("Step %1 (%2) failed: %3").arg(s.number).arg(s.what, e.text()), e.nativeCode(),
                              e.sql());
        }
        record(db, s.number, s.what, 0);
        if (changed)
            out.ran << s.number;
    }
    out.skipped = updation::leftForLater(unreached);
    return out;
}

LinkedSteps linkedReach(db::Database &db, const UpdationPlan &plan)
{
    using namespace updation;
    LinkedSteps out;
    QMap<QString, QStringList> unreached;
    QHash<int, QString> owners;
    for (const LinkedStep &s : linkedSteps()) {
        if (!plan.pending.contains(s.number))
            continue;
        const int where = static_cast<int>(s.where);
        if (!owners.contains(where))
            owners.insert(where, linkedOwner(db, s.where));
        const QString owner = owners.value(where);
        if (owner == db.owner() && s.where != OtherSchema::System)
            continue;
        const Reach reach = linkedTableReach(db, owner, s.table);
        if (reach == Reach::Table)
            out.ran << s.number;
        else if (reach == Reach::Out)
            unreached[owner.isEmpty() ? db::defaultSchemaOwner() : owner] << QString::number(s.number);
    }
    out.skipped = leftForLater(unreached);
    return out;
}

void markUpdationsDone(db::Database &db)
{
    db::Transaction tx(db);
    const QSet<int> done = updation::doneSteps(db);
    for (const RenamedTable &r : renamedTables())
        if (!done.contains(r.number))
            updation::record(db, r.number, QStringLiteral("%1 renamed to %2").arg(r.from, r.to), 0);
    for (const DataStep &s : dataSteps())
        if (!done.contains(s.number))
            updation::record(db, s.number, s.what, 0);
    for (const LinkedStep &s : linkedSteps())
        if (!done.contains(s.number))
            updation::record(db, s.number, s.what, 0);
    tx.commit();
}

} // namespace kovra::schema
