#include "SchemaChecks.h"
#include "TestDb.h"
#include "TestMain.h"

#include "db/Dialect.h"
#include "db/Dictionary.h"
#include "db/SchemaRunner.h"
#include "schema/Schema.h"
#include "schema/SeedRows.h"
#include "schema/TradeTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace kovra;

namespace cataloguetest {

using schemachecks::verifyComplete;

QString fixture(const QString &name)
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("schema/") + name);
}

QString text(db::Database &db, const QString &sql, const QVariantList &binds = {})
{
    const QVariant v = db.scalar(sql, binds);
    return v.isNull() ? QStringLiteral("null") : v.toString();
}

// Upgrades the company named by the arguments once released, and prints the
// number of statements it ran.
int upgradeCompany(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    if (!test::StartBarrier::wait(args.value(2)))
        return 3;
    QTextStream(stdout) << schema::upgrade(*db).size() << '\n';
    return 0;
}

} // namespace cataloguetest

using namespace cataloguetest;

KOVRA_CHILD(upgradeCompany, upgradeCompany)

class CatalogueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each table is declared in one place; every later column is an addition.
    void wholeCatalogueIsSound()
    {
        QCOMPARE(schema::fullCatalogue().problems(), QStringList());
        QCOMPARE(schema::column(QStringLiteral("CUPARA"), QStringLiteral("CINNO")).length, 30);
        QCOMPARE(schema::column(QStringLiteral("CUPARA"), QStringLiteral("FOVERSION")).length, 10);
    }

    void declaredTwiceIsRefused_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("problem");
        QTest::newRow("table twice") << 0 << "table CUPARA is declared twice";
        QTest::newRow("column twice in one table") << 1 << "column CUPARA.CINNO is declared twice";
        QTest::newRow("added column already declared") << 2 << "column CUPARA.CINNO (version 1.1) is declared twice";
        QTest::newRow("one column added twice") << 3 << "column CUPARA.NEWCOL (version 1.2) is declared twice";
        QTest::newRow("addition to no table") << 4 << "columns added (version 1.1) to NOSUCH, which no one declares";
        QTest::newRow("index twice") << 5 << "index HOLIDAY_DATE_IDX (table CUPARA) is declared twice";
        // The trade table's trade number was such a second declaration: its
        // copies held it whole, the table itself in eight digits.
        QTest::newRow("copy declares a copied column otherwise")
            << 6 << "column CUPARA_COPY.CINNO is declared twice: as text of 20 there and as text of 30 in CUPARA, which CUPARA_COPY copies";
        QTest::newRow("column added to a copy otherwise")
            << 7 << "column CUCTRNMAST.TRADENO is declared twice: as a number of 8 digits and 0 places there and as a number of 22 digits "
                    "and 0 places in CUTRNMAST, which CUCTRNMAST copies";
        QTest::newRow("copy of no table") << 8 << "table CUPARA_COPY copies NOSUCH, which no one declares";
    }
    void declaredTwiceIsRefused()
    {
        QFETCH(int, fault);
        QFETCH(QString, problem);
        db::Catalogue c = schema::fullCatalogue();
        const db::Column cinno = db::Column::text(QStringLiteral("CINNO"), 20);
        const db::Column added = db::Column::text(QStringLiteral("NEWCOL"), 5);
        switch (fault) {
        case 0: c.add(db::TableDecl{QStringLiteral("CUPARA"), {cinno}, {}, {}}); break;
        case 1:
            for (auto &table : c.tables)
                if (table.name == QLatin1String("CUPARA"))
                    table.columns.append(cinno);
            break;
        case 2: c.extend(QStringLiteral("CUPARA"), QStringLiteral("1.1"), {cinno}); break;
        case 3:
            c.extend(QStringLiteral("CUPARA"), QStringLiteral("1.1"), {added});
            c.extend(QStringLiteral("CUPARA"), QStringLiteral("1.2"), {added});
            break;
        case 4: c.extend(QStringLiteral("NOSUCH"), QStringLiteral("1.1"), {added}); break;
        case 5:
            c.extend(QStringLiteral("CUPARA"), QStringLiteral("1.1"), {},
                     {db::Index{QStringLiteral("HOLIDAY_DATE_IDX"), {QStringLiteral("EXCHANGE")}, false}});
            break;
        case 6:
        case 8: {
            db::TableDecl copy{QStringLiteral("CUPARA_COPY"), {cinno}, {}, {}};
            copy.copyOf = fault == 6 ? QStringLiteral("CUPARA") : QStringLiteral("NOSUCH");
            c.add(copy);
            break;
        }
        case 7:
            for (auto &table : c.tables)
                if (table.name == QLatin1String("CUCTRNMAST"))
                    table.columns.removeIf([](const db::Column &col) { return col.name == QLatin1String("TRADENO"); });
            c.extend(QStringLiteral("CUCTRNMAST"), QStringLiteral("1.1"), {db::Column::numeric(QStringLiteral("TRADENO"), 8, 0)});
            break;
        }
        QVERIFY2(c.problems().contains(problem), qPrintable(c.problems().join(QLatin1Char('|'))));
        QVERIFY_THROWS_EXCEPTION(db::DbError, c.resolved());
        test::TestDb t(test::TestDb::Start::Empty);
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::ensureSchema(t.db(), c));
        QVERIFY(!db::TableExists(t.db(), QStringLiteral("CUPARA")));
    }

    // Every table that holds an exchange's trade number holds it whole: the
    // exchanges give 9 and 10 digits, their files room for 22. The trade
    // table held 8 (its copies 18), a file's staging tables 15.
    void tradeNumbersAreDeclaredWhole()
    {
        QStringList narrow, holders;
        for (const db::TableDecl &t : schema::fullCatalogue().tables) {
            for (const db::Column &c : t.columns) {
                if (c.name != QLatin1String("TRADENO") && c.name != QLatin1String("TR_ID") && c.name != QLatin1String("TRD_NO"))
                    continue;
                holders << t.name;
                const bool whole = c.type == db::ColumnType::Numeric ? c.scale == 0 && c.length >= 22
                                                                     : c.type == db::ColumnType::Text && (c.length == 0 || c.length >= 22);
                if (!whole)
                    narrow << t.name + QLatin1Char('.') + c.name;
            }
        }
        QCOMPARE(narrow, QStringList());
        for (const char *t : {"CUTRNMAST", "CUCTRNMAST", "COTRNMAST", "IMPORTLEGS", "COIMPORTLEGS", "CUTRN_JDFLAG1", "TRN_ACTIVEPASSIVE"})
            QVERIFY2(holders.contains(QLatin1String(t)), t);
    }

    // An older company's trade numbers (eight digits in the trade table, 64
    // bits in its copies) are widened by the upgrade, their values kept as
    // they were; a second upgrade changes nothing, and a column held wider
    // stays as wide. Then 10 and 22 digits are kept, ordered by value and
    // found by a bound number on both engines.
    void olderTradeNumbersAreWidenedOnce()
    {
        test::TestDb t;
        db::Database &db = t.db();
        const db::Dialect &d = db.dialect();
        const QString schema = db.schemaOf(db.owner());
        const db::Column eight = db::Column::numeric(QStringLiteral("TRADENO"), 8, 0);
        const db::Column wide = db::Column::numeric(QStringLiteral("TRADENO"), 25, 0);
        const db::Column bits64 = db::Column::integer(QStringLiteral("TRADENO"));
        const QList<QPair<QString, db::Column>> older = {
            {QStringLiteral("CUTRNMAST"), eight},     {QStringLiteral("COTRNMAST"), eight},
            {QStringLiteral("CUTRN_JDFLAG1"), eight}, {QStringLiteral("IMPORTLEGS"), bits64},
            {QStringLiteral("CUCTRNMAST"), wide},     {QStringLiteral("TRMCX"), db::Column::numeric(QStringLiteral("TRADENO"), 15, 0)},
            {QStringLiteral("TRN_ACTIVEPASSIVE"), db::Column::integer(QStringLiteral("TR_ID"))},
        };
        for (const auto &[table, column] : older) {
            const db::StoredSchema stored = d.readSchema(db, schema);
            db.execScript(d.changeTable(db, schema, table, stored.tables.value(table), {},
                                        {db::ColumnChange{column, d.columnType(column), false}}));
        }
        db.forgetTextWidths();
        const QString insert = QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADE_DATE, EXCHANGE, TRADENO) VALUES (?, ?, 'NSE', ?)");
        const QDate day(2026, 3, 2);
        for (qint64 no : {12345678, 10, 9})
            db.exec(insert, {no, day, no});

        const schema::UpgradeReport first = schema::runUpgrade(db);
        QCOMPARE(first.statements.filter(QStringLiteral("TRADENO")).isEmpty(), false);
        verifyComplete(db);
        QCOMPARE(schema::runUpgrade(db).statements, QStringList());
        const db::StoredSchema stored = d.readSchema(db, schema);
        const QString keptWide = stored.column(QStringLiteral("CUCTRNMAST"), QStringLiteral("TRADENO"))->type;
        QCOMPARE(keptWide.toUpper(), d.columnType(wide).toUpper());

        const QString longest = QStringLiteral("1234567890123456789012");
        db.exec(insert, {4, day, longest});
        db.exec(insert, {5, day, qint64(7000123456)});
        QStringList ordered;
        for (auto q = db.query(QStringLiteral("SELECT TRADENO FROM {CUTRNMAST} ORDER BY TRADENO DESC")); q.next();)
            ordered << q.text(0);
        QCOMPARE(ordered, QStringList({longest, "7000123456", "12345678", "10", "9"}));
        QCOMPARE(text(db, QStringLiteral("SELECT MIN(TRADENO) FROM {CUTRNMAST} WHERE TRADENO > ?"), {qint64(12345678)}),
                 QStringLiteral("7000123456"));
        QCOMPARE(text(db, QStringLiteral("SELECT TRN_SLNO FROM {CUTRNMAST} WHERE TRADENO = ?"), {*wholeNumberValue(longest)}),
                 QStringLiteral("4"));
    }

    void fullCatalogueFromEmpty()
    {
        test::TestDb t(test::TestDb::Start::Empty);
        QVERIFY(!schema::upgrade(t.db()).isEmpty());
        verifyComplete(t.db());
        schemachecks::verifyExactly(t.db());
        QCOMPARE(schema::upgrade(t.db()), QStringList());
        // what a test company starts from is the same
        test::TestDb full;
        verifyComplete(full.db());
        QCOMPARE(schema::upgrade(full.db()), QStringList());
    }

    // Two operators open a company that lacks the tables at the same moment:
    // one upgrades it, the other waits and finds nothing left to do.
    void twoUpgradesAtOnce()
    {
        test::TestDb t(test::TestDb::Start::Empty);
        const test::StartBarrier barrier(t.folder());
        QList<QProcess *> children;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            p->start(test::selfPath(), QStringList{QStringLiteral("--child"), QStringLiteral("upgradeCompany")} + t.childArgs()
                                           + QStringList{barrier.path()});
            children << p;
        }
        QVERIFY(barrier.release(children.size()));
        QList<int> ran;
        for (auto *p : children) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            ran << p->readAllStandardOutput().trimmed().toInt();
        }
        std::sort(ran.begin(), ran.end());
        QCOMPARE(ran.first(), 0);
        QVERIFY(ran.last() > 0);
        verifyComplete(t.db());
        // the seed rows are there once
        QHash<QString, int> seeded;
        for (const schema::SeedRow &r : schema::seedRows())
            ++seeded[r.table];
        for (auto it = seeded.cbegin(); it != seeded.cend(); ++it)
            QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {%1}").arg(it.key())).toInt(), it.value());
    }

    // A company file made by the first release (its upgrade, then two
    // exchanges, a client, a menu right, a ledger row and the colour row):
    // its narrower columns are widened, its rows, keys and indexes kept, its
    // defaults in place.
    void companyOfTheFirstReleaseIsUpgraded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("company.db"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("company-1.0.db")), path));
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        db::DataSource source;
        source.engine = db::Engine::Sqlite;
        source.path = path;
        auto db = db::Database::open(source, {}, QStringLiteral("KOVRA"));
        const QStringList ran = schema::upgrade(*db);
        QVERIFY(!ran.isEmpty());
        verifyComplete(*db);
        // the first release's RM name stays beside RMDESC, which every upgrade fills from it
        schemachecks::verifyExactly(*db, {QStringLiteral("RMMASTER.RMNAME")});
        QCOMPARE(schema::upgrade(*db), QStringList());

        const db::StoredSchema stored = db->dialect().readSchema(*db, QStringLiteral("main"));
        const struct {
            const char *table, *column, *type;
        } widened[] = {{"CUPARA", "CINNO", "VARCHAR(30)"}, {"VOUFILE", "VOUTYPE", "VARCHAR(10)"},
                       {"VOUFILE", "USERID", "VARCHAR(20)"}, {"OPBALUSERFILE", "USERID", "VARCHAR(20)"},
                       {"OPBALUSERFILE", "GROUPDES", "VARCHAR(100)"},
                       // wider than declared: kept
                       {"VOUFILE", "VOUNO", "VARCHAR(30)"}};
        for (const auto &w : widened)
            QCOMPARE(stored.column(QLatin1String(w.table), QLatin1String(w.column))->type, QLatin1String(w.type));
        // a column a later release adds to a table of the first
        const auto *billNo = stored.column(QStringLiteral("VOUFILE"), QStringLiteral("BILLNO"));
        QVERIFY(billNo);
        QCOMPARE(billNo->type, QStringLiteral("VARCHAR(30)"));

        // rows, keys and indexes
        QCOMPARE(text(*db, QStringLiteral("SELECT CINNO FROM {CUPARA} WHERE EXCHANGE = 'NSE'")), QStringLiteral("U67120MH2001PLC1234"));
        QCOMPARE(text(*db, QStringLiteral("SELECT COUNT(*) FROM {CUPARA}")), QStringLiteral("2"));
        QCOMPARE(text(*db, QStringLiteral("SELECT PENALITYDAYS FROM {CUPARA} WHERE EXCHANGE = 'NSE'")), QStringLiteral("2"));
        QCOMPARE(text(*db, QStringLiteral("SELECT PAR_NAME FROM {CUPARTYMST} WHERE PAR_CODE = 'C001'")), QStringLiteral("FIRST CLIENT"));
        QCOMPARE(text(*db, QStringLiteral("SELECT NARR FROM {PARTYTRN} WHERE PARTY_CD = 'C001'")), QStringLiteral("OPENING"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, db->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE) VALUES ('NSE')")));
        QVERIFY(stored.indexes.contains(QStringLiteral("VOUFILE_DATE_IDX")));
        QVERIFY(stored.indexes.contains(QStringLiteral("CUMNUFILE_USER_MENU")));

        // defaults of a new row
        db->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE) VALUES ('MCX')"));
        QCOMPARE(text(*db, QStringLiteral("SELECT NOT_CR_CONTRA || STAMPONCL || STTCALIMP || PENALITYDAYS FROM {CUPARA} "
                                          "WHERE EXCHANGE = 'MCX'")),
                 QStringLiteral("NYI1"));
        db->exec(QStringLiteral("INSERT INTO {VOU_SERIES} (SERIES, VOUTYPE) VALUES ('S1', 'JV')"));
        QCOMPARE(text(*db, QStringLiteral("SELECT MONTHLY FROM {VOU_SERIES}")), QStringLiteral("Y"));
    }

    // A company whose trade table is stored as the releases before this one
    // stored it (a unique serial index, two wide day indexes, pages packed
    // full) holding trades: the upgrade drops the old indexes, makes the
    // declared ones (the partial one, and the serial index, now not unique),
    // and packs new pages half full
    // on PostgreSQL; the trades stay, and a position row may now repeat its
    // mirror's serial.
    void olderTradeTableTakesTheDeclaredStorage()
    {
        test::TestDb t;
        db::Database &db = t.db();
        const QString schema = db.schemaOf(db.owner());
        const QString trades = db.table(QStringLiteral("CUTRNMAST"));
        const db::Dialect &d = db.dialect();
        for (const char *index : {"CUTRNMAST_DAY_IDX", "CUTRNMAST_POSROWS_IDX", "CUTRNMAST_SLNO_IDX"})
            db.exec(d.dropIndex(schema, QString::fromLatin1(index)));
        db.exec(d.createIndex({QStringLiteral("CUTRNMAST_SLNO"), {QStringLiteral("TRN_SLNO")}, true}, schema, trades));
        db.exec(d.createIndex({QStringLiteral("CUTRNMAST_BROK_IDX"),
                               {QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CLIENTCODE"),
                                QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("TRADESTATUS")}},
                              schema, trades));
        db.exec(d.createIndex({QStringLiteral("CUTRNMAST_STATUS_IDX"),
                               {QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"), QStringLiteral("TRADESTATUS")}},
                              schema, trades));
        const QString packFull = d.setFillFactor(trades, 0);
        if (!packFull.isEmpty())
            db.exec(packFull);
        const QString insert = QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADE_DATE, EXCHANGE, CLIENTCODE, TRADESTATUS) "
                                              "VALUES (?, ?, 'NSE', 'C001', ?)");
        const QDate day(2026, 3, 2);
        db.exec(insert, {7, day, QStringLiteral("11")});
        QVERIFY_THROWS_EXCEPTION(db::DbError, db.exec(insert, {7, day, QStringLiteral("CF")}));

        const QStringList ran = schema::upgrade(db);
        QCOMPARE(ran.filter(QStringLiteral("DROP INDEX")).size(), 3);
        QCOMPARE(ran.filter(QStringLiteral("CREATE INDEX")).size(), 3);
        QCOMPARE(ran.filter(QStringLiteral("fillfactor")).size(), db.dialect().engine() == db::Engine::Postgres ? 1 : 0);
        verifyComplete(db);
        QCOMPARE(schema::upgrade(db), QStringList());

        db.exec(insert, {7, day, QStringLiteral("CF")});
        QCOMPARE(text(db, QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRN_SLNO = 7")), QStringLiteral("2"));
        if (db.dialect().engine() == db::Engine::Sqlite) {
            // the status look-ups find the position rows through the partial
            // index, and trade editing its rows by serial through the serial index
            const QList<QPair<QString, QString>> reads = {
                {QStringLiteral("SELECT 1 FROM {CUTRNMAST} WHERE TRADESTATUS = 'CF' AND EXCHANGE = ? AND ") + schema::positionRowsSql(),
                 QStringLiteral("CUTRNMAST_POSROWS_IDX")},
                {QStringLiteral("SELECT 1 FROM {CUTRNMAST} WHERE TRN_SLNO IN (?, 8)"), QStringLiteral("CUTRNMAST_SLNO_IDX")},
            };
            for (const auto &[read, index] : reads) {
                QString plan;
                auto q = db.query(QStringLiteral("EXPLAIN QUERY PLAN ") + read, {QStringLiteral("NSE")});
                while (q.next())
                    plan += q.text(3);
                QVERIFY2(plan.contains(index), qPrintable(plan));
            }
        }
    }

    // An older party master and bank account table get the columns the client
    // form needs, each once; the rows stay.
    void olderClientTablesGetTheirColumns()
    {
        test::TestDb t(test::TestDb::Start::Empty);
        db::ensureTable(t.db(), db::TableDecl{QStringLiteral("CUPARTYMST"),
                                              {db::Column::text(QStringLiteral("PAR_CODE"), 10, true),
                                               db::Column::text(QStringLiteral("PAR_NAME"), 100),
                                               db::Column::text(QStringLiteral("IFSC"), 16)},
                                              {QStringLiteral("PAR_CODE")}, {}});
        db::ensureTable(t.db(), db::TableDecl{QStringLiteral("BANKDETAILS"),
                                              {db::Column::text(QStringLiteral("CLIENTCODE"), 10)}, {}, {}});
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('C001', 'KEPT')"));

        const QStringList first = schema::upgrade(t.db());
        // IFSC is added to the bank accounts only
        const QStringList ifsc = first.filter(QStringLiteral("ADD COLUMN IFSC"));
        QCOMPARE(ifsc.size(), 1);
        QVERIFY(ifsc.first().contains(QStringLiteral("BANKDETAILS"), Qt::CaseInsensitive));
        for (const char *column : {"RMCODE", "CUST_TELEPHONE", "CLLOGINMODE"})
            QVERIFY2(db::ColumnExists(t.db(), QStringLiteral("CUPARTYMST"), QString::fromLatin1(column)), column);
        QVERIFY(db::ColumnExists(t.db(), QStringLiteral("ACFIXES"), QStringLiteral("INT_CAL")));
        QCOMPARE(text(t.db(), QStringLiteral("SELECT PAR_NAME FROM {CUPARTYMST} WHERE PAR_CODE = 'C001'")), QStringLiteral("KEPT"));
        QCOMPARE(schema::upgrade(t.db()), QStringList());
    }

    // An older parameter table: its missing columns come with their defaults,
    // its narrow CIN column is widened, once.
    void olderParameterTableIsCompletedOnce()
    {
        test::TestDb t(test::TestDb::Start::Empty);
        t->exec(QStringLiteral("CREATE TABLE {CUPARA} (EXCHANGE VARCHAR(10), CINNO VARCHAR(12))"));
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, CINNO) VALUES ('BSE', 'L12345')"));
        QVERIFY(!schema::upgrade(t.db()).isEmpty());
        QVERIFY(schema::upgrade(t.db()).isEmpty());
        verifyComplete(t.db());
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, CINNO) VALUES ('NSE', ?)"), {QString(30, QLatin1Char('C'))});
        QCOMPARE(text(t.db(), QStringLiteral("SELECT ACTIVE_FLAG FROM {CUPARA} WHERE EXCHANGE = 'NSE'")), QStringLiteral("N"));
        QCOMPARE(text(t.db(), QStringLiteral("SELECT STAMPONCL FROM {CUPARA} WHERE EXCHANGE = 'NSE'")), QStringLiteral("Y"));
        QCOMPARE(text(t.db(), QStringLiteral("SELECT CINNO FROM {CUPARA} WHERE EXCHANGE = 'BSE'")), QStringLiteral("L12345"));
        // a column added to a filled table takes its default in the rows already there
        QCOMPARE(text(t.db(), QStringLiteral("SELECT SHOW_ALL FROM {CUPARA} WHERE EXCHANGE = 'BSE'")), QStringLiteral("Y"));
    }
};

KOVRA_TEST(CatalogueTest)
#include "CatalogueTest.moc"
