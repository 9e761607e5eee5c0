#include "SchemaChecks.h"
#include "TestDb.h"
#include "TestMain.h"

#include "core/Decimal.h"
#include "db/DbError.h"
#include "db/Dictionary.h"
#include "db/Query.h"
#include "schema/Schema.h"
#include "schema/Updation.h"

#include <QDir>
#include <QTest>

#include <tuple>

using namespace kovra;

namespace updationtest {

QString cell(db::Database &db, const QString &sql, const QVariantList &binds = {})
{
    const QVariant v = db.scalar(sql, binds);
    return v.isNull() ? QStringLiteral("null") : v.toString();
}

// Each row's columns joined by blanks: numbers as exact decimals, dates as
// ISO text, whatever the engine hands back.
QStringList cells(db::Database &db, const QString &sql)
{
    QStringList out;
    db::Query q = db.query(sql);
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.columnCount(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                row << QStringLiteral("null");
            else if (v.typeId() == QMetaType::QDate)
                row << v.toDate().toString(Qt::ISODate);
            else if (v.typeId() == QMetaType::QDateTime)
                row << (v.toDateTime().time() == QTime(0, 0) ? v.toDate().toString(Qt::ISODate) : v.toDateTime().toString(Qt::ISODate));
            else if (v.typeId() != QMetaType::QString)
                row << Decimal::fromVariant(v).toString();
            else if (const auto n = Decimal::parse(v.toString()); n && v.toString().contains(QLatin1Char('.')))
                row << n->toString();
            else
                row << v.toString();
        }
        out << row.join(QLatin1Char(' '));
    }
    return out;
}

void dropTable(db::Database &db, const QString &name)
{
    // Views over the table go with it; the upgrade makes them again.
    const QString cascade = db.dialect().engine() == db::Engine::Postgres ? QStringLiteral(" CASCADE") : QString();
    db.exec(QStringLiteral("DROP TABLE IF EXISTS {%1}").arg(name) + cascade);
}

// A company as an older release left it: the tables its guards look for in
// their older form, and the rows whose values the updation brings up.
void makeOlderCompany(db::Database &db)
{
    for (const char *t : {"UPDATION_STEPS", "CUTRNMAST", "CUPARTYCONT", "COPARTYCONT", "CUPOSITION", "CUBILL", "CUPARTYMST", "STAXMST",
                          "TAXMASTER", "TRCU", "TRUSE", "TRUSE_SINGLE_TERM", "TRMCX", "CUBATCH_PATH", "PARTYTRN_OPN",
                          "CUPARTYMST_PENDING", "SHAREMST", "RATEFILE", "ADV_BROK_MST", "PERSONAL_DETAIL", "CUDETAILS"})
        dropTable(db, QString::fromLatin1(t));
    // the scrip master without its BSE symbol and limit, the rate file, the
    // advance brokerage without the amount's default and the personal details
    // without the risk category, as older releases made them
    db.exec(QStringLiteral("CREATE TABLE {SHAREMST} (SH_CODE VARCHAR(10), SH_NAME VARCHAR(50), SH_SYMBOL VARCHAR(10))"));
    db.exec(QStringLiteral("INSERT INTO {SHAREMST} VALUES ('500001', 'FIRST SCRIP', 'FIRST')"));
    db.exec(QStringLiteral("CREATE TABLE {RATEFILE} (RATE_CODE VARCHAR(6), RATE_SETTNO VARCHAR(6), CLOS NUMERIC(8,2), WDATE DATE)"));
    db.exec(QStringLiteral("INSERT INTO {RATEFILE} VALUES ('500001', '201701', 101.5, ?)"), {QDate(2017, 5, 2)});
    db.exec(QStringLiteral("CREATE TABLE {ADV_BROK_MST} (CODE VARCHAR(10) NOT NULL, FROM_DT DATE NOT NULL, TO_DT DATE NOT NULL, "
                           "AMOUNT NUMERIC(14,2), USERID VARCHAR(15) NOT NULL)"));
    db.exec(QStringLiteral("CREATE TABLE {PERSONAL_DETAIL} (CODE VARCHAR(10) NOT NULL PRIMARY KEY, PASSPORT_NO VARCHAR(50))"));
    // the NSE staging table before the CTCL id, the USE single-terminal one
    // with its shorter symbol, the clients awaiting approval of an older layout
    db.exec(QStringLiteral("CREATE TABLE {TRCU} (TRADENO VARCHAR(25), TRSTATUS VARCHAR(2), SYMBOL VARCHAR(15), USERID VARCHAR(8), "
                           "TMID VARCHAR(10), STRIKEPRICE NUMERIC(14,2))"));
    db.exec(QStringLiteral("INSERT INTO {TRCU} (TRADENO, SYMBOL, USERID, TMID, STRIKEPRICE) VALUES ('901', 'USDINR', 'U1', 'T1', 82.25)"));
    db.exec(QStringLiteral("CREATE TABLE {TRUSE_SINGLE_TERM} (TRD_NO VARCHAR(15), SYMBOL VARCHAR(10))"));
    db.exec(QStringLiteral("CREATE TABLE {CUPARTYMST_PENDING} (PAR_CODE VARCHAR(10), PAR_NAME VARCHAR(50))"));
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_PENDING} VALUES ('C009', 'NINTH')"));
    db.exec(QStringLiteral("CREATE TABLE {CUTRNMAST} (TRN_SLNO INTEGER, TRADE_DATE DATE, EXCHANGE VARCHAR(10), CLIENTCODE VARCHAR(10), "
                           "TRADESTATUS VARCHAR(2), SECURITYNAME VARCHAR(50), TRN_QTY NUMERIC(14,2), TRADEPRICE NUMERIC(14,4), "
                           "USERID VARCHAR(8))"));
    db.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADE_DATE, EXCHANGE, CLIENTCODE, TRADESTATUS, SECURITYNAME, TRN_QTY, "
                           "TRADEPRICE) VALUES (1, ?, 'NSE', 'C001', '11', 'USDINR', 5, 83.25), (2, ?, 'NSE', 'C002', '11', "
                           "'USDINR', -5, 83.5)"),
            {QDate(2017, 5, 2), QDate(2017, 5, 2)});
    db.exec(QStringLiteral("CREATE TABLE {COPARTYCONT} (PARTY_CD VARCHAR(10), PDATE DATE, CONTNO VARCHAR(30), EXCHANGE VARCHAR(10))"));
    db.exec(QStringLiteral("INSERT INTO {COPARTYCONT} VALUES ('C001', ?, 'NSE/17/0001', 'NSE')"), {QDate(2017, 5, 2)});
    db.exec(QStringLiteral("CREATE TABLE {POSITION} (EXCHANGE VARCHAR(10), PDATE DATE, CLIENTCD VARCHAR(20), BFLONGQTY NUMERIC(14,2))"));
    db.exec(QStringLiteral("INSERT INTO {POSITION} VALUES ('NSE', ?, 'C001', 7)"), {QDate(2017, 5, 2)});
    db.exec(QStringLiteral("CREATE TABLE {CUBILL} (BDATE DATE, EXCHANGE VARCHAR(10), CLIENTID VARCHAR(10), SBC_STAX NUMERIC(14,2))"));
    db.exec(QStringLiteral("INSERT INTO {CUBILL} VALUES (?, 'NSE', 'C001', 12.5), (?, 'NSE', 'C002', NULL)"),
            {QDate(2017, 5, 2), QDate(2017, 5, 2)});
    // the client master with the UCC flag it kept before the exchanges' settings did, and its dates as days
    db.exec(QStringLiteral("CREATE TABLE {CUPARTYMST} (PAR_CODE VARCHAR(10) NOT NULL PRIMARY KEY, PAR_NAME VARCHAR(50), "
                           "PAR_ADD1 VARCHAR(35), PAR_ADD2 VARCHAR(35), PAR_ADD3 VARCHAR(35), PAR_ADD4 VARCHAR(35), PINCODE VARCHAR(10), "
                           "GROUPCODE VARCHAR(50), BRANCHIND VARCHAR(10), ITAXNO VARCHAR(10), INTROBY VARCHAR(8), ACTIVEFLAG VARCHAR(3), "
                           "EXPFLAG VARCHAR(1), DOB DATE, INCORPDATE DATE)"));
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, PAR_ADD1, PAR_ADD2, ACTIVEFLAG, EXPFLAG, INCORPDATE) VALUES "
                           "('C001', 'FIRST', '1 HILL ROAD', 'PUNE', '101', 'Y', ?), ('C002', 'SECOND', NULL, NULL, '1', NULL, NULL), "
                           "('C003', 'THIRD', NULL, NULL, NULL, NULL, NULL)"),
            {QDate(2001, 8, 15)});
    db.exec(QStringLiteral("CREATE TABLE {STAXMST} (EXCHANGE VARCHAR(10), TAXTYPE VARCHAR(10), DATEFROM DATE, DATETO DATE, "
                           "TAXPER NUMERIC(14,4))"));
    db.exec(QStringLiteral("INSERT INTO {STAXMST} VALUES ('NSE', 'STAX', ?, ?, 15), ('NSE', 'IGST', ?, ?, 12), ('MCX', 'STAX', ?, ?, 15)"),
            {QDate(2017, 4, 1), QDate(2050, 12, 31), QDate(2017, 7, 1), QDate(2050, 12, 31), QDate(2018, 1, 1), QDate(2050, 12, 31)});
    db.exec(QStringLiteral("CREATE TABLE {TAXMASTER} (EXCHANGE VARCHAR(10), TAXTYPE VARCHAR(10), CLIENTCD VARCHAR(10), TAXPER NUMERIC(14,9))"));
    db.exec(QStringLiteral("INSERT INTO {TAXMASTER} VALUES ('NSE', 'TRXNTAX', NULL, 0.0035), ('NSE', 'STAMP', NULL, 0.002)"));
    db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, CONTNAME, COMULTIPLIER, MKTLOT) VALUES "
                           "('BSE', 'FUTCUR', 'JPYINR', 'FUTCURJPYINR', 1, 1000), ('NSE', 'FUTCUR', 'JPYINR', 'FUTCURJPYINR', 1, 1000)"));
    db.exec(QStringLiteral("INSERT INTO {TRNX_SYMB} (SYMBOL) VALUES ('EURUSD'), ('EURUSD'), ('XAUUSD')"));
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FINYRTO, STAXPER, STAXPER_OLD) VALUES ('NSE', ?, 15, 15), ('BSE', ?, 18, 15)"),
            {QDate(2018, 3, 31), QDate(2019, 3, 31)});
}

// The company's tables and columns as stored, and the rows of the tables
// the updation touches: equal before and after a run that failed.
QString fingerprint(db::Database &db)
{
    const db::StoredSchema stored = db.dialect().readSchema(db, db.schemaOf(db.owner()));
    QStringList out;
    for (auto it = stored.tables.cbegin(); it != stored.tables.cend(); ++it) {
        QStringList cols;
        for (const auto &c : it.value())
            cols << c.name + QLatin1Char(' ') + c.type + QLatin1Char(' ') + c.defaultSql;
        out << it.key() + QLatin1Char(':') + cols.join(QLatin1Char(','));
    }
    for (const char *t : {"CUTRNMAST", "COPARTYCONT", "CUPARTYCONT", "POSITION", "CUPOSITION", "CUBILL", "CUPARTYMST", "STAXMST",
                          "TAXMASTER", "CUCONTRACTS", "TRNX_SYMB", "CUPARA", "UPDATION_STEPS", "KRA_PARA", "TRCU",
                          "CUPARTYMST_PENDING"}) {
        const QString table = QString::fromLatin1(t);
        if (!stored.hasTable(table))
            continue;
        db::Query q = db.query(QStringLiteral("SELECT * FROM {%1}").arg(table));
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.columnCount(); ++i)
                row << q.text(i);
            out << table + QLatin1Char('=') + row.join(QLatin1Char('|'));
        }
    }
    std::sort(out.begin(), out.end());
    return out.join(QLatin1Char('\n'));
}

// Another owner's schema: a schema of its own on the server, an attached
// file on SQLite.
void linkOwner(test::TestDb &t, const QString &owner)
{
    if (test::TestDb::onPostgres())
        t->exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(t->schemaOf(owner)));
    else
        t->attachOwner(owner, QDir(t.folder()).filePath(owner.toLower() + QStringLiteral(".db")));
}

// The tables and columns of another owner's schema, each column with its type.
QStringList storedColumns(db::Database &db, const QString &owner)
{
    const db::StoredSchema stored = db.dialect().readSchema(db, db.schemaOf(owner));
    QStringList out;
    for (auto it = stored.tables.cbegin(); it != stored.tables.cend(); ++it)
        for (const auto &c : it.value())
            out << it.key() + QLatin1Char('.') + c.name + QLatin1Char(' ') + c.type;
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace updationtest

using namespace updationtest;

class UpdationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An older company comes up to the catalogue in one run, every row kept,
    // each older value brought to its current form once.
    void olderCompanyComesUpInOneRun()
    {
        test::TestDb t;
        db::Database &db = t.db();
        makeOlderCompany(db);
        // what the run will do, told before it changes anything
        const schema::UpgradePlan plan = schema::planUpgrade(db);
        const QStringList lines = plan.lines();
        QCOMPARE(lines.mid(0, 2), (QStringList{"COPARTYCONT to be renamed to CUPARTYCONT", "POSITION to be renamed to CUPOSITION"}));
        QVERIFY2(lines.value(2).contains(QStringLiteral(", CUPARTYMST.EXPFLAG to drop, ")), qPrintable(lines.value(2)));
        const schema::UpgradeReport first = schema::runUpgrade(db);
        QCOMPARE(plan.dataSteps, first.stepsRun.size() - plan.linkedSteps.size());
        QCOMPARE(plan.notReached, first.notReached);
        QCOMPARE(schema::planUpgrade(db).lines(), first.notReached);
        schemachecks::verifyComplete(db);
        // exactly the declared tables and columns: the older flag dropped, the
        // register's old name not made again
        schemachecks::verifyExactly(db);
        QVERIFY(!db::ColumnExists(db, QStringLiteral("CUPARTYMST"), QStringLiteral("EXPFLAG")));
        QVERIFY(!db::TableExists(db, QStringLiteral("COPARTYCONT")));
        QCOMPARE(cells(db, QStringLiteral("SELECT PAR_CODE, INCORPDATE FROM {CUPARTYMST} WHERE PAR_CODE = 'C001'")),
                 QStringList{"C001 2001-08-15"});
        // what is out of reach is named, and the run does not call itself complete
        QVERIFY(!first.notReached.isEmpty());
        QVERIFY2(first.doneText().startsWith(QStringLiteral("Updations done, with steps left for a later run\n")), qPrintable(first.doneText()));
        QVERIFY(!first.doneText().contains(QStringLiteral("Completed")));
        // none of it is an operator's change of a client
        QCOMPARE(cell(db, QStringLiteral("SELECT COUNT(*) FROM {MASTER_LOG}")), QStringLiteral("0"));
        QCOMPARE(cell(db, QStringLiteral("SELECT COUNT(*) FROM {MASTER_LOG_DETAIL}")), QStringLiteral("0"));

        const db::StoredSchema stored = db.dialect().readSchema(db, db.schemaOf(db.owner()));
        QCOMPARE(db.dialect().widerType(*stored.column(QStringLiteral("CUTRNMAST"), QStringLiteral("CTCLID")),
                                        db::Column::text(QStringLiteral("CTCLID"), 16)),
                 QString());
        QCOMPARE(cells(db, QStringLiteral("SELECT CLIENTCODE FROM {CUTRNMAST} ORDER BY TRN_SLNO")), (QStringList{"C001", "C002"}));
        // the staging tables: an older one widened and given its CTCL id with
        // its rows kept, a missing one made in the file's field order
        for (const auto &[table, column, width] : {std::tuple{"TRCU", "CTCLID", 16}, std::tuple{"TRCU", "USERID", 12},
                                                   std::tuple{"TRCU", "TMID", 15}, std::tuple{"TRUSE_SINGLE_TERM", "SYMBOL", 12},
                                                   std::tuple{"SHAREMST", "BSE_SYMBOL", 8}})
            QVERIFY2(db.dialect().widerType(*stored.column(QString::fromLatin1(table), QString::fromLatin1(column)),
                                            db::Column::text(QString::fromLatin1(column), width))
                         .isEmpty(),
                     column);
        QCOMPARE(cells(db, QStringLiteral("SELECT TRADENO, USERID, STRIKEPRICE, CTCLID FROM {TRCU}")), QStringList{"901 U1 82.25 null"});
        const db::Catalogue catalogue = schema::fullCatalogue();
        for (const char *table : {"TRUSE", "TRMCX", "CUBATCH_PATH", "PARTYTRN_OPN"}) {
            QStringList declared, made;
            for (const db::Column &c : catalogue.table(QString::fromLatin1(table))->columns)
                declared << c.name;
            for (const db::StoredColumn &c : stored.tables.value(QString::fromLatin1(table)))
                made << c.name;
            QCOMPARE(made, declared);
        }
        QCOMPARE(catalogue.table(QStringLiteral("TRMCX"))->columns.size(), 35);
        QCOMPARE(catalogue.table(QStringLiteral("TRUSE"))->columns.size(), 47);
        QCOMPARE(cells(db, QStringLiteral("SELECT PAR_CODE, PAR_NAME, CIN, CINFLAG, CLTR_APPLY FROM {CUPARTYMST_PENDING}")),
                 QStringList{"C009 NINTH null null N"});
        // the renamed tables keep their rows
        QCOMPARE(cell(db, QStringLiteral("SELECT CONTNO FROM {CUPARTYCONT}")), QStringLiteral("NSE/17/0001"));
        QCOMPARE(cells(db, QStringLiteral("SELECT CLIENTCD, BFLONGQTY FROM {CUPOSITION}")), QStringList{"C001 7"});
        QVERIFY(!db::TableExists(db, QStringLiteral("POSITION")));
        // four exchanges' flags, padded once
        QCOMPARE(cells(db, QStringLiteral("SELECT ACTIVEFLAG FROM {CUPARTYMST} ORDER BY PAR_CODE")), (QStringList{"1010", "1000", "0000"}));
        QCOMPARE(cells(db, QStringLiteral("SELECT COALESCE(PAR_ADD11, '-') || '/' || COALESCE(PAR_ADD21, '-') FROM {CUPARTYMST} "
                                           "ORDER BY PAR_CODE")),
                 (QStringList{"1 HILL ROAD/PUNE", "-/-", "-/-"}));
        QCOMPARE(cells(db, QStringLiteral("SELECT SBC1, SBC_STAX FROM {CUBILL} ORDER BY CLIENTID")), (QStringList{"12.5 12.5", "null null"}));
        QCOMPARE(cells(db, QStringLiteral("SELECT TAXTYPE, PASSIVE_TAX, OPTPASSIVE_TAX FROM {TAXMASTER} ORDER BY TAXTYPE DESC")),
                 (QStringList{"TRXNTAX 0.0035 0.0035", "STAMP null null"}));
        // service tax ends with June 2017, a rate entered to start later stays
        QCOMPARE(cells(db, QStringLiteral("SELECT EXCHANGE, TAXTYPE, DATETO FROM {STAXMST} WHERE TAXTYPE = 'STAX' ORDER BY EXCHANGE")),
                 (QStringList{"MCX STAX 2050-12-31", "NSE STAX 2017-06-30"}));
        // GST rates where an exchange has none of the type: NSE keeps its own IGST
        QCOMPARE(cell(db, QStringLiteral("SELECT COUNT(*) FROM {STAXMST} WHERE TAXTYPE IN ('CGST', 'SGST', 'IGST', 'UTT')")),
                 QStringLiteral("12"));
        QCOMPARE(cells(db, QStringLiteral("SELECT EXCHANGE, TAXPER, DATEFROM, DATETO FROM {STAXMST} WHERE TAXTYPE = 'IGST' ORDER BY EXCHANGE")),
                 (QStringList{"BSE 18 2017-07-01 2050-12-31", "MCX 18 2017-07-01 2050-12-31", "NSE 12 2017-07-01 2050-12-31"}));
        QCOMPARE(cell(db, QStringLiteral("SELECT COUNT(*) FROM {STAXMST} WHERE EXCHANGE = 'USE'")), QStringLiteral("0"));
        QCOMPARE(cells(db, QStringLiteral("SELECT EXCHANGE, COMULTIPLIER, MKTLOT FROM {CUCONTRACTS} WHERE SYMBOL = 'JPYINR' ORDER BY EXCHANGE")),
                 (QStringList{"BSE 0.01 100000", "NSE 1 1000"}));
        QCOMPARE(cells(db, QStringLiteral("SELECT SYMBOL FROM {TRNX_SYMB} ORDER BY SYMBOL")),
                 (QStringList{"EURUSD", "GBPUSD", "USDJPY", "XAUUSD"}));
        QCOMPARE(cells(db, QStringLiteral("SELECT EXCHANGE, NEWSTAXDATE, STAXPER_OLD, STAXPER FROM {CUPARA} ORDER BY EXCHANGE")),
                 (QStringList{"BSE null 15 18", "NSE 2017-07-01 14 0"}));
        QCOMPARE(cells(db, QStringLiteral("SELECT INTERMEDIARY_ID || POSCODE || APP_NO FROM {KRA_PARA}")), QStringList{"121"});

        // the operator corrects the contract and a rate: the next run keeps both
        db.exec(QStringLiteral("UPDATE {CUCONTRACTS} SET MKTLOT = 1000 WHERE EXCHANGE = 'BSE'"));
        db.exec(QStringLiteral("UPDATE {STAXMST} SET DATETO = ? WHERE EXCHANGE = 'NSE' AND TAXTYPE = 'STAX'"), {QDate(2017, 9, 30)});
        db.exec(QStringLiteral("UPDATE {CUPARA} SET STAXPER = 9 WHERE EXCHANGE = 'NSE'"));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET ACTIVEFLAG = '1' WHERE PAR_CODE = 'C002'"));
        const QString before = fingerprint(db);
        const schema::UpgradeReport second = schema::runUpgrade(db);
        QCOMPARE(second.statements, QStringList());
        QCOMPARE(second.stepsRun, QList<int>());
        // the default owner's and SYSTEM's tables, out of reach here, are all it leaves
        QCOMPARE(second.notReached, first.notReached);
        QCOMPARE(second.doneText(), QStringLiteral("Updations done, with steps left for a later run\nNothing else was missing\n")
                                        + second.notReached.join(QLatin1Char('\n')));
        QCOMPARE(fingerprint(db), before);
        QVERIFY(!db::TableExists(db, QStringLiteral("COPARTYCONT")));
        schemachecks::verifyExactly(db);
        // the operator's own changes of the clients, between the runs and after them, are logged
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET PAR_NAME = 'FIRST CLIENT' WHERE PAR_CODE = 'C001'"));
        QCOMPARE(cells(db, QStringLiteral("SELECT LOG_ACTION, CLIENT_CODE FROM {MASTER_LOG} ORDER BY LOG_ID")),
                 (QStringList{"U C002", "U C001"}));
    }

    // What Start Updation will do, asked of an older company before any
    // window has opened it: the plan read the exchange parameters' voucher
    // owner (and the seed rows' columns), which the same upgrade adds, and
    // stopped on "no such column: VOU_OWNER".
    void aCompanyNotYetOpenedIsPlannedFromWhatItHas()
    {
        test::TestDb t;
        db::Database &db = t.db();
        makeOlderCompany(db);
        // the exchange parameters before the voucher owner and the other later switches
        dropTable(db, QStringLiteral("CUPARA"));
        db.exec(QStringLiteral("CREATE TABLE {CUPARA} (EXCHANGE VARCHAR(10) NOT NULL PRIMARY KEY, FINYRFROM DATE, FINYRTO DATE, "
                               "STAXPER NUMERIC(14,4), STAXPER_OLD NUMERIC(14,4), NEWSTAXDATE DATE, COMPANY VARCHAR(100))"));
        db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FINYRTO, STAXPER, STAXPER_OLD) VALUES ('NSE', ?, 15, 15), ('BSE', ?, 18, 15)"),
                {QDate(2018, 3, 31), QDate(2019, 3, 31)});
        // the jobbing charges' rates as a release before their rate column kept them
        dropTable(db, QStringLiteral("FIFOCHARGERATE"));
        db.exec(QStringLiteral("CREATE TABLE {FIFOCHARGERATE} (CHARGE VARCHAR(10), FROM_DATE DATE)"));
        QVERIFY(!db::ColumnExists(db, QStringLiteral("CUPARA"), QStringLiteral("VOU_OWNER")));
        const schema::UpgradePlan plan = schema::planUpgrade(db);
        // the instrument types and the jobbing rates (a test company is made without seed rows)
        QCOMPARE(plan.seedRows, 10);
        const schema::UpgradeReport run = schema::runUpgrade(db);
        QCOMPARE(run.seeded, plan.seedRows);
        QCOMPARE(plan.linkedSteps, run.linkedRun);
        QCOMPARE(plan.notReached, run.notReached);
        // the company keeps its ledger itself, as the switch it is given says
        QCOMPARE(cells(db, QStringLiteral("SELECT EXCHANGE, VOU_OWNER FROM {CUPARA} ORDER BY EXCHANGE")), (QStringList{"BSE N", "NSE N"}));
        QCOMPARE(schema::planUpgrade(db).lines(), run.notReached);
    }

    // The columns and tables older releases' updations made, each as they
    // made it, where an older company lacks them; once.
    void theOlderReleasesColumnsAreMade()
    {
        test::TestDb t;
        db::Database &db = t.db();
        makeOlderCompany(db);
        schema::runUpgrade(db);
        const db::StoredSchema stored = db.dialect().readSchema(db, db.schemaOf(db.owner()));
        using db::Column;
        const struct {
            const char *table;
            Column made;
        } cases[] = {
            {"RATEFILE", Column::text(QStringLiteral("TRN_CODE"), 1)},
            {"RATEFILE", Column::text(QStringLiteral("RATE_SYMBOL"), 10)},
            {"RATEFILE", Column::text(QStringLiteral("SERIES"), 2)},
            {"RATEFILE", Column::numeric(QStringLiteral("OPRATE"), 8, 2)},
            {"RATEFILE", Column::numeric(QStringLiteral("HIGH"), 8, 2)},
            {"RATEFILE", Column::numeric(QStringLiteral("LOW"), 8, 2)},
            {"SHAREMST", Column::numeric(QStringLiteral("LIMIT"), 14, 2)},
            {"SHAREMST", Column::text(QStringLiteral("BSE_SYMBOL"), 8)},
            {"SHAREMST", Column::text(QStringLiteral("ILIQUID"), 1, false, QStringLiteral("'N'"))},
            {"ADV_BROK_MST", Column::numeric(QStringLiteral("AMOUNT"), 14, 2, QStringLiteral("0"))},
            {"CUDETAILS", Column::text(QStringLiteral("CODE"), 20)},
            {"CUDETAILS", Column::text(QStringLiteral("NAME"), 20)},
            {"CUDETAILS", Column::numeric(QStringLiteral("TOTALTURNOVER"), 14, 2)},
            {"CUDETAILS", Column::numeric(QStringLiteral("AVGTURN"), 14, 2)},
            {"CUDETAILS", Column::numeric(QStringLiteral("TODAYTURN"), 14, 2)},
            {"CUDETAILS", Column::text(QStringLiteral("F"), 5)},
            {"CUDETAILS", Column::date(QStringLiteral("DATEFROM"))},
            {"CUDETAILS", Column::date(QStringLiteral("DATETO"))},
            {"CUDETAILS", Column::date(QStringLiteral("TDATE"))},
            {"PERSONAL_DETAIL", Column::text(QStringLiteral("RISK_CATG"), 25)},
        };
        for (const auto &c : cases) {
            const QString name = QLatin1String(c.table) + QLatin1Char('.') + c.made.name;
            const db::StoredColumn *have = stored.column(QString::fromLatin1(c.table), c.made.name);
            QVERIFY2(have, qPrintable(name));
            QVERIFY2(db.dialect().widerType(*have, c.made).isEmpty(), qPrintable(name + QStringLiteral(" is narrower: ") + have->type));
            QVERIFY2(c.made.defaultSql.isEmpty() || !have->defaultSql.isEmpty(), qPrintable(name + QStringLiteral(" has no default")));
        }
        // the rows kept; an advance entered with the four it needs has an amount of 0; a scrip
        // is illiquid only once marked (the mark came without its default, so that every scrip had none)
        QCOMPARE(cells(db, QStringLiteral("SELECT RATE_CODE, CLOS, TRN_CODE FROM {RATEFILE}")), QStringList{"500001 101.5 null"});
        QCOMPARE(cells(db, QStringLiteral("SELECT SH_CODE, ILIQUID FROM {SHAREMST}")), QStringList{"500001 N"});
        db.exec(QStringLiteral("UPDATE {SHAREMST} SET %1 = 25000 WHERE SH_CODE = '500001'").arg(db.dialect().columnName(QStringLiteral("LIMIT"))));
        QCOMPARE(cells(db, QStringLiteral("SELECT SH_NAME, %1 FROM {SHAREMST}").arg(db.dialect().columnName(QStringLiteral("LIMIT")))),
                 QStringList{"FIRST SCRIP 25000"});
        db.exec(QStringLiteral("INSERT INTO {ADV_BROK_MST} (CODE, FROM_DT, TO_DT, USERID) VALUES ('C001', ?, ?, 'ADMIN')"),
                {QDate(2017, 4, 1), QDate(2018, 3, 31)});
        QCOMPARE(cells(db, QStringLiteral("SELECT CODE, AMOUNT, NSE, MCX FROM {ADV_BROK_MST}")), QStringList{"C001 0 N N"});
        QCOMPARE(schema::runUpgrade(db).statements, QStringList());
    }

    // Every column that holds a time of day keeps it on both engines: the
    // dates of the audited client tables and their copies, and the stamps of
    // logs, vouchers, mails and sessions. A day the older client master kept
    // as a date takes its time from now on: 14:05:09 is stored and read back.
    void olderDatesKeepTheirTimeOfDay()
    {
        test::TestDb t;
        db::Database &db = t.db();
        makeOlderCompany(db);
        schema::runUpgrade(db);
        const db::StoredSchema stored = db.dialect().readSchema(db, db.schemaOf(db.owner()));
        QStringList timed;
        for (const char *table : {"CUPARTYMST", "CUPARTYMST_LOG", "CUPARTYMST_PENDING"})
            for (const char *column : {"DOB", "INTRODATE", "INCORPDATE", "INTERNET_INTRODATE_FO", "GROSSINCOMEDATE", "NETWORTHDATE",
                                       "INPERSONDATE", "CKYC_DATE"})
                timed << QLatin1String(table) + QLatin1Char('.') + QLatin1String(column);
        timed << QStringLiteral("CUPARTYMST_FIXES.ACSTATUSDATE") << QStringLiteral("CUPARTYMST_FIXES_LOG.ACSTATUSDATE")
              << QStringLiteral("CUPARTYMST_LOG.CHNGDATE") << QStringLiteral("CUPARTYMST_FIXES_LOG.CHNGDATE")
              << QStringLiteral("MASTER_LOG.LOG_DATE") << QStringLiteral("USER_ACTIVITY_LOG.LOG_DATE")
              << QStringLiteral("SESSION_INFO.ACTION_TIME") << QStringLiteral("VOUFILE.ENTRYDATE") << QStringLiteral("VOUFILE.RELDATE")
              << QStringLiteral("DIGITAL_LOGFILE.SENDDATE") << QStringLiteral("DIGITAL_UPLOAD.UPLOAD_TIME");
        for (const QString &name : std::as_const(timed)) {
            const QString table = name.section(QLatin1Char('.'), 0, 0), column = name.section(QLatin1Char('.'), 1);
            QVERIFY2(schema::column(table, column).type == db::ColumnType::Timestamp, qPrintable(name));
            const db::StoredColumn *have = stored.column(table, column);
            QVERIFY2(have, qPrintable(name));
            QVERIFY2(db.dialect().widerType(*have, db::Column::timestamp(column)).isEmpty(), qPrintable(name + QStringLiteral(": ") + have->type));
        }
        const QDateTime at(QDate(2001, 8, 15), QTime(14, 5, 9));
        for (const char *column : {"INCORPDATE", "DOB"}) {
            db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET %1 = ? WHERE PAR_CODE = 'C001'").arg(QLatin1String(column)), {at});
            QCOMPARE(db::Query::toTimestamp(db.scalar(QStringLiteral("SELECT %1 FROM {CUPARTYMST} WHERE PAR_CODE = 'C001'")
                                                          .arg(QLatin1String(column)))),
                     at);
        }
    }

    // A statement refused anywhere in the run, the dictionary reads, the DDL,
    // the data steps or the seed rows, leaves the company exactly as it was;
    // the run after it completes.
    void failureAtAnyStatementChangesNothing()
    {
        test::TestDb t;
        db::Database &db = t.db();
        makeOlderCompany(db);
        const QString before = fingerprint(db);
        int failures = 0;
        for (int n = 1;; ++n) {
            db.failStatement(n);
            bool failed = false;
            try {
                schema::runUpgrade(db);
            } catch (const db::DbError &e) {
                QCOMPARE(e.kind(), db::DbError::Kind::Injected);
                failed = true;
            }
            db.failStatement(0);
            if (!failed)
                break;
            ++failures;
            QCOMPARE(db.transactionDepth(), 0);
            db.forgetTextWidths();
            QVERIFY2(fingerprint(db) == before, qPrintable(QStringLiteral("after a failure at statement %1").arg(n)));
        }
        QVERIFY(failures > 20);
        schemachecks::verifyComplete(db);
        QCOMPARE(cell(db, QStringLiteral("SELECT CONTNO FROM {CUPARTYCONT}")), QStringLiteral("NSE/17/0001"));
    }

    // A value that cannot take its column's declared type stops the run with
    // the statement that names the table and column; nothing is changed.
    void valueThatDoesNotFitIsNamed()
    {
        test::TestDb t;
        db::Database &db = t.db();
        if (db.dialect().engine() != db::Engine::Postgres)
            QSKIP("SQLite keeps any value in any column: only a server refuses the text");
        makeOlderCompany(db);
        dropTable(db, QStringLiteral("CUBILL"));
        db.exec(QStringLiteral("CREATE TABLE {CUBILL} (BDATE DATE, EXCHANGE VARCHAR(10), CLIENTID VARCHAR(10), SBC_STAX VARCHAR(10))"));
        db.exec(QStringLiteral("INSERT INTO {CUBILL} VALUES (?, 'NSE', 'C001', 'N/A')"), {QDate(2017, 5, 2)});
        const QString before = fingerprint(db);
        try {
            schema::runUpgrade(db);
            QFAIL("the text was taken for a number");
        } catch (const db::DbError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("SBC_STAX"), Qt::CaseInsensitive), qPrintable(e.text()));
            QVERIFY2(e.text().contains(QStringLiteral("cubill"), Qt::CaseInsensitive), qPrintable(e.text()));
        }
        QCOMPARE(fingerprint(db), before);
    }

    // The ledger kept under the default owner, the default owner's own
    // tables and the SYSTEM company list come up once, when the settings
    // name a schema in reach; until then the done text says what was left.
    void otherSchemasComeUpOnceInReach()
    {
        test::TestDb t;
        db::Database &db = t.db();
        const QString other = QStringLiteral("DF") + t.owner().right(6);
        qputenv("KOVRA_DEFAULTSCHEMAOWNER", other.toLatin1());
        const bool withSystem = !test::TestDb::onPostgres(); // the server's SYSTEM schema is every company's
        db.exec(QStringLiteral("DELETE FROM {UPDATION_STEPS} WHERE STEP_NO BETWEEN 21 AND 29"));
        db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, VOU_OWNER) VALUES ('NSE', 'Y')"));

        const schema::UpgradeReport away = schema::runUpgrade(db);
        QCOMPARE(away.stepsRun, QList<int>());
        QVERIFY2(away.doneText().contains(QStringLiteral("The tables of %1 are not in reach: step 21, 22, 23, 24, 25, 26, 27, 28 left "
                                                         "for a later run").arg(other)),
                 qPrintable(away.doneText()));

        linkOwner(t, other);
        db.exec(QStringLiteral("CREATE TABLE {PARTYTRN@%1} (PARTY_CD VARCHAR(10), BILLNO VARCHAR(16), SBILLNO VARCHAR(16), "
                               "MARGINFLAG VARCHAR(1))").arg(other));
        db.exec(QStringLiteral("INSERT INTO {PARTYTRN@%1} VALUES ('C001', 'B/17/1', 'S1', 'Y')").arg(other));
        db.exec(QStringLiteral("CREATE TABLE {VOUFILE@%1} (VOUNO VARCHAR(25))").arg(other));
        db.exec(QStringLiteral("CREATE TABLE {VOUFILE_LOG@%1} (VOUNO VARCHAR(25))").arg(other));
        if (withSystem) {
            t->attachOwner(QStringLiteral("SYSTEM"), QDir(t.folder()).filePath(QStringLiteral("system.db")));
            db.exec(QStringLiteral("CREATE TABLE {DBMAST@SYSTEM} (EXCHANGE VARCHAR(10), LINKNAME VARCHAR(20))"));
        }
        const QStringList before = storedColumns(db, other);

        // a statement refused anywhere leaves the other schemas as they were
        for (int n = 1;; ++n) {
            db.failStatement(n);
            bool failed = false;
            try {
                schema::runUpgrade(db);
            } catch (const db::DbError &e) {
                QCOMPARE(e.kind(), db::DbError::Kind::Injected);
                failed = true;
            }
            db.failStatement(0);
            if (!failed)
                break;
            db.forgetTextWidths();
            QCOMPARE(storedColumns(db, other), before);
            if (withSystem)
                QVERIFY(!db::ColumnExistsSystem(db, QStringLiteral("DBMAST"), QStringLiteral("DBUSER")));
        }
        QVERIFY(storedColumns(db, other) != before);

        const db::StoredSchema stored = db.dialect().readSchema(db, db.schemaOf(other));
        for (const auto &[table, column] : {std::pair{"PARTYTRN", "BILLNO"}, std::pair{"PARTYTRN", "SBILLNO"},
                                            std::pair{"PARTYTRN", "BRCODE"}, std::pair{"PARTYTRN", "MARGINFLAG"},
                                            std::pair{"PARTYTRN", "EXCHANGE"}, std::pair{"PARTYTRN", "STAXTURN"},
                                            std::pair{"VOUFILE", "EXCHANGE"}, std::pair{"VOUFILE_LOG", "EXCHANGE"}}) {
            const db::StoredColumn *have = stored.column(QString::fromLatin1(table), QString::fromLatin1(column));
            QVERIFY2(have, column);
            QVERIFY2(db.dialect().widerType(*have, schema::column(QString::fromLatin1(table), QString::fromLatin1(column))).isEmpty(),
                     column);
        }
        QCOMPARE(cells(db, QStringLiteral("SELECT PARTY_CD, BILLNO, MARGINFLAG, EXCHANGE FROM {PARTYTRN@%1}").arg(other)),
                 QStringList{"C001 B/17/1 Y null"});
        if (withSystem) {
            db.exec(QStringLiteral("INSERT INTO {DBMAST@SYSTEM} (EXCHANGE) VALUES ('NSE')"));
            QCOMPARE(cell(db, QStringLiteral("SELECT DBUSER FROM {DBMAST@SYSTEM}")), other);
        }

        // done once: the next run changes nothing and leaves nothing out
        const QStringList after = storedColumns(db, other);
        const schema::UpgradeReport again = schema::runUpgrade(db);
        QCOMPARE(again.stepsRun, QList<int>());
        QVERIFY2(!again.doneText().contains(other), qPrintable(again.doneText()));
        QCOMPARE(storedColumns(db, other), after);
        qunsetenv("KOVRA_DEFAULTSCHEMAOWNER");
        if (test::TestDb::onPostgres())
            db.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(db.schemaOf(other)));
    }

    // A step whose schema is in reach but holds no such table has nothing to
    // change: it was left "for a later run" on every run (SQLite's file of
    // the SYSTEM tables has no company list), so the updation never said
    // it was complete.
    void aSchemaWithoutTheStepsTableLeavesNoStep()
    {
        test::TestDb t;
        db::Database &db = t.db();
        const QString other = QStringLiteral("DF") + t.owner().right(6);
        qputenv("KOVRA_DEFAULTSCHEMAOWNER", other.toLatin1());
        db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, VOU_OWNER) VALUES ('NSE', 'Y')"));
        linkOwner(t, other);
        db.exec(QStringLiteral("CREATE TABLE {CUPARA@%1} (EXCHANGE VARCHAR(10))").arg(other));
        // the server's SYSTEM schema is every company's: its step is left as it stands there
        const int last = test::TestDb::onPostgres() ? 28 : 29;
        if (!test::TestDb::onPostgres()) {
            t->attachOwner(QStringLiteral("SYSTEM"), QDir(t.folder()).filePath(QStringLiteral("system.db")));
            db.exec(QStringLiteral("CREATE TABLE {CURPARA@SYSTEM} (EXCHANGE VARCHAR(10))"));
        }
        db.exec(QStringLiteral("DELETE FROM {UPDATION_STEPS} WHERE STEP_NO BETWEEN 21 AND ?"), {last});
        const schema::UpgradePlan plan = schema::planUpgrade(db);
        const schema::UpgradeReport report = schema::runUpgrade(db);
        qunsetenv("KOVRA_DEFAULTSCHEMAOWNER");
        if (test::TestDb::onPostgres())
            db.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(db.schemaOf(other)));
        QVERIFY2(plan.linkedSteps.isEmpty() && plan.notReached.isEmpty(), qPrintable(plan.lines().join(QLatin1Char('\n'))));
        QVERIFY2(report.notReached.isEmpty() && report.doneText(plan).startsWith(QStringLiteral("Updations Completed Successfully")),
                 qPrintable(report.doneText(plan)));
        QCOMPARE(cell(db, QStringLiteral("SELECT COUNT(*) FROM {UPDATION_STEPS} WHERE STEP_NO BETWEEN 21 AND ?"), {last}),
                 QString::number(last - 20));
    }

    // The USE trade file's staging table of an older release: a CTCL id it
    // has is widened to 16 with its rows kept; one without gets none.
    void olderUseFileWidensItsCtclIdOnly()
    {
        for (const auto &[made, ctclid] :
             {std::pair{"CREATE TABLE {TRUSE} (TRADENO VARCHAR(25), CTCLID VARCHAR(10), TRADEDATE VARCHAR(20))", "C1234567"},
              std::pair{"CREATE TABLE {TRUSE} (TRADENO VARCHAR(25), TRADEDATE VARCHAR(20))", ""}}) {
            test::TestDb t;
            db::Database &db = t.db();
            makeOlderCompany(db);
            db.exec(QString::fromLatin1(made));
            const bool has = *ctclid != '\0';
            if (has)
                db.exec(QStringLiteral("INSERT INTO {TRUSE} (TRADENO, CTCLID) VALUES ('77', ?)"), {QString::fromLatin1(ctclid)});
            const schema::UpgradeReport first = schema::runUpgrade(db);
            QVERIFY(first.stepsRun.contains(30));
            const db::StoredSchema stored = db.dialect().readSchema(db, db.schemaOf(db.owner()));
            const db::StoredColumn *column = stored.column(QStringLiteral("TRUSE"), QStringLiteral("CTCLID"));
            QCOMPARE(column != nullptr, has);
            if (!has)
                continue;
            QCOMPARE(db.dialect().widerType(*column, db::Column::text(QStringLiteral("CTCLID"), 16)), QString());
            QVERIFY(!db.dialect().widerType(*column, db::Column::text(QStringLiteral("CTCLID"), 17)).isEmpty());
            QCOMPARE(cells(db, QStringLiteral("SELECT TRADENO, CTCLID FROM {TRUSE}")), QStringList{"77 C1234567"});
            db.exec(QStringLiteral("UPDATE {TRUSE} SET CTCLID = '1234567890123456'"));
            QCOMPARE(schema::runUpgrade(db).stepsRun, QList<int>());
        }
    }

    // A change log carries every column of its table, a later part's too.
    void logsCarryEveryColumnOfTheirTable()
    {
        const db::Catalogue c = schema::fullCatalogue();
        for (const auto &[table, log] : {std::pair{"CUPARTYMST", "CUPARTYMST_LOG"}, std::pair{"CUPARTYMST_FIXES", "CUPARTYMST_FIXES_LOG"},
                                         std::pair{"CUBROKSLAB", "CUBROKSLAB_LOG"}})
            for (const db::Column &col : c.table(QString::fromLatin1(table))->columns)
                QVERIFY2(c.table(QString::fromLatin1(log))->column(col.name), qPrintable(QLatin1String(log) + QLatin1Char('.') + col.name));
    }

    // A client log holds its table's columns in the table's order, its own
    // after them: the columns later parts gave the client master used to
    // come after the log's audit columns.
    void aClientLogFollowsItsTablesOrder_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QStringList>("own");
        const QStringList audit{"LOGIN_USERID", "STATUS", "CHNGDATE", "MACHINEIP"}, stamps{"DB_ROLE", "CLIENT_ADDR"};
        QTest::newRow("client master") << "CUPARTYMST" << "CUPARTYMST_LOG" << audit + stamps;
        QTest::newRow("exchange settings") << "CUPARTYMST_FIXES" << "CUPARTYMST_FIXES_LOG"
                                           << (audit + QStringList{"DPID", "DPCLIENTID"} + stamps);
    }
    void aClientLogFollowsItsTablesOrder()
    {
        QFETCH(QString, table);
        QFETCH(QString, log);
        QFETCH(QStringList, own);
        test::TestDb t;
        const db::StoredSchema stored = t.db().dialect().readSchema(t.db(), t.db().schemaOf(t.db().owner()));
        QStringList expected, made;
        for (const db::StoredColumn &c : stored.tables.value(table))
            expected << c.name;
        for (const db::StoredColumn &c : stored.tables.value(log))
            made << c.name;
        QCOMPARE(made, expected + own);
    }

    // The client logs an upgrade makes for an older company copy their
    // tables as the company holds them when the log is made, and are given
    // the later columns by their own steps after the audit columns: the log
    // came out in the program's declared order (PAR_ADD11 to PAR_ADD41
    // straight after PAR_ADD4, where this company's master holds PINCODE,
    // GROUPCODE, BRANCHIND, ITAXNO, INTROBY and ACTIVEFLAG). A log the
    // company has keeps its order and is given what it lacks at its end.
    void anOlderCompanysClientLogCopiesItsTableAsItStands_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("olderLog");   // empty: the company has none
        QTest::addColumn<QStringList>("first");  // the log's columns up to the ones the rest follow
        const QStringList audit{"LOGIN_USERID", "STATUS", "CHNGDATE", "MACHINEIP"};
        QTest::newRow("client master")
            << "CUPARTYMST_LOG" << QString()
            << (QStringList{"PAR_CODE", "PAR_NAME", "PAR_ADD1", "PAR_ADD2", "PAR_ADD3", "PAR_ADD4", "PINCODE", "GROUPCODE", "BRANCHIND",
                            "ITAXNO", "INTROBY", "ACTIVEFLAG", "DOB", "INCORPDATE", "INTERNET_INTRODATE_FO", "PAR_ADD11", "PAR_ADD21",
                            "PAR_ADD31", "PAR_ADD41", "MICRNO", "AC_TYPE", "SUBBRANCHIND", "CITY", "STATE", "COUNTRY", "ROC_AUTH",
                            "ROC_PLACE", "ROC_CONTPERSON", "ROC_CONTDESG", "ROC_CONTADD", "ROC_REGNO", "RECORD_FILENO"}
                + audit
                + QStringList{"ROC_DR_NAME", "ROC_DR_ADD", "ROC_DR_PHONE", "ROC_DR_ITAXNO", "ROC_DR_EMAIL", "CIN", "CINFLAG", "FNAME",
                              "UCICATG", "IFSC", "OCCUPATION"});
        QTest::newRow("exchange settings")
            << "CUPARTYMST_FIXES_LOG" << QString()
            << (QStringList{"PARTY_CD", "EXCHANGE", "SHORTCODE", "OPBAL", "BROKERAGEMETHOD", "STAXMETHOD", "TRANSACTIONFEEAPPLIED",
                            "DAILYMARGINACCOUNTCODE", "MARGINACCOUNT", "INTAMT", "INTAMTPER", "DEALER", "UCCFLAG", "MEMBER", "EXPFLAG",
                            "STAXSTAMPFLAG"}
                + audit + QStringList{"ACSTATUSDATE"});
        QTest::newRow("a log the company has")
            << "CUPARTYMST_LOG" << "PAR_CODE VARCHAR(10), PAR_NAME VARCHAR(50), LOGIN_USERID VARCHAR(10), STATUS VARCHAR(10), "
                                   "CHNGDATE DATE, MACHINEIP VARCHAR(100), PAR_ADD1 VARCHAR(35)"
            << QStringList{"PAR_CODE", "PAR_NAME", "LOGIN_USERID", "STATUS", "CHNGDATE", "MACHINEIP", "PAR_ADD1"};
    }
    void anOlderCompanysClientLogCopiesItsTableAsItStands()
    {
        QFETCH(QString, log);
        QFETCH(QString, olderLog);
        QFETCH(QStringList, first);
        test::TestDb t;
        db::Database &db = t.db();
        makeOlderCompany(db);
        // the exchange settings before their margin account and the later switches
        dropTable(db, QStringLiteral("CUPARTYMST_FIXES"));
        db.exec(QStringLiteral("CREATE TABLE {CUPARTYMST_FIXES} (PARTY_CD VARCHAR(10) NOT NULL, EXCHANGE VARCHAR(10) NOT NULL, "
                               "SHORTCODE VARCHAR(20), OPBAL NUMERIC(18,4), BROKERAGEMETHOD VARCHAR(6), STAXMETHOD VARCHAR(6), "
                               "TRANSACTIONFEEAPPLIED VARCHAR(1), DAILYMARGINACCOUNTCODE VARCHAR(10), PRIMARY KEY (PARTY_CD, EXCHANGE))"));
        for (const char *l : {"CUPARTYMST_LOG", "CUPARTYMST_FIXES_LOG"})
            dropTable(db, QString::fromLatin1(l));
        if (!olderLog.isEmpty())
            db.exec(QStringLiteral("CREATE TABLE {%1} (%2)").arg(log, olderLog));
        schema::runUpgrade(db);
        QStringList made;
        for (const db::StoredColumn &c : db.dialect().readSchema(db, db.schemaOf(db.owner())).tables.value(log))
            made << c.name.toUpper();
        QCOMPARE(made.mid(0, first.size()), first);
        // the rest once each, the log's own last (the settings log's
        // depository account, then the server's role and address)
        QStringList declared;
        const db::Catalogue catalogue = schema::fullCatalogue();
        for (const db::Column &c : catalogue.table(log)->columns)
            declared << c.name;
        QStringList rest = made.mid(first.size()), others = declared;
        others.removeIf([&](const QString &c) { return first.contains(c); });
        std::sort(rest.begin(), rest.end());
        std::sort(others.begin(), others.end());
        QCOMPARE(rest, others);
        if (log == QLatin1String("CUPARTYMST_FIXES_LOG"))
            QCOMPARE(made.mid(made.size() - 4), (QStringList{"DPID", "DPCLIENTID", "DB_ROLE", "CLIENT_ADDR"}));
        else if (olderLog.isEmpty())
            QCOMPARE(made.mid(made.size() - 2), (QStringList{"DB_ROLE", "CLIENT_ADDR"}));
        schemachecks::verifyExactly(db);
    }

    // A company made by this release is recorded as needing none of the
    // older companies' steps; it gets the KYC parameters.
    void newCompanyNeedsNoOlderSteps()
    {
        test::TestDb t(test::TestDb::Start::Empty);
        const schema::UpgradeReport r = schema::runUpgrade(t.db());
        QCOMPARE(r.stepsRun, QList<int>{20});
        QCOMPARE(cell(t.db(), QStringLiteral("SELECT COUNT(*) FROM {UPDATION_STEPS} WHERE STEP_NO NOT BETWEEN 21 AND 29")),
                 QString::number(schema::dataSteps().size() + schema::renamedTables().size()));
        QCOMPARE(cell(t.db(), QStringLiteral("SELECT COUNT(*) FROM {STAXMST}")), QStringLiteral("0"));
        QCOMPARE(cell(t.db(), QStringLiteral("SELECT BATCHNO FROM {KRA_BATCHNO}")), QStringLiteral("00100000"));
        QCOMPARE(schema::runUpgrade(t.db()).stepsRun, QList<int>());
    }
};

KOVRA_TEST(UpdationTest)
#include "UpdationTest.moc"
