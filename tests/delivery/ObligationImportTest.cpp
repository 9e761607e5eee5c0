#include "DeliveryFixture.h"
#include "TestMain.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "delivery/ObligationImport.h"
#include "delivery/forms/delvimp.h"

#include <QPushButton>
#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::test;

namespace obligationtest {

const QString kTitle = QStringLiteral("NCDEX,OBL,16122026,N,2026240\n");
// Two symbols: a delivery (10 for 150 at multiplier 1.5), a receipt (40 for
// 25000 at multiplier 100) and an empty line of obligation.
const QString kFile = kTitle + QStringLiteral("101,GOLD,WH01,INE001,10,0,150,0\n"
                                              "102, COTTON ,WH02,INE002,0,40,0,25000\n"
                                              "103,GOLD,WH01,INE001,0,0,0,0\n");

} // namespace obligationtest
using namespace obligationtest;

class ObligationImportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each line's balance is its delivered quantity, else its received one;
    // its price the value over the balance and the multiplier. The contract's
    // lots go with it; a second settlement of the same date imports beside the first.
    void anNcdexFileImportsWhole()
    {
        ObligationCompany c;
        QCOMPARE(c.import(c.file(QStringLiteral("a.csv"), kFile)), 3);
        QCOMPARE(c.import(c.file(QStringLiteral("b.csv"), QStringLiteral("NCDEX,OBL,16122026,N,2026241\n101,GOLD,WH01,INE001,4,0,30,0\n"))), 1);
        const QStringList expected{
            "RECORDTYPE=1 SETTLETYPE=N SETTNO=2026240 DELVRECVNO=101 SYMBOL=GOLD CLIENTCODE=~ DELVQTY=10 RECVQTY=0 BALQTY=10 DELVPRICE=10 "
            "MULTIPLIER=1.5 MKTLOT=5 DELVLOT=2 EXPDATE=2026-12-31",
            "RECORDTYPE=1 SETTLETYPE=N SETTNO=2026240 DELVRECVNO=102 SYMBOL=COTTON CLIENTCODE=~ DELVQTY=0 RECVQTY=40 BALQTY=40 DELVPRICE=6.25 "
            "MULTIPLIER=100 MKTLOT=1 DELVLOT=1 EXPDATE=2026-12-31",
            "RECORDTYPE=1 SETTLETYPE=N SETTNO=2026240 DELVRECVNO=103 SYMBOL=GOLD CLIENTCODE=~ DELVQTY=0 RECVQTY=0 BALQTY=0 DELVPRICE=0 "
            "MULTIPLIER=1.5 MKTLOT=5 DELVLOT=2 EXPDATE=2026-12-31",
            "RECORDTYPE=1 SETTLETYPE=N SETTNO=2026241 DELVRECVNO=101 SYMBOL=GOLD CLIENTCODE=~ DELVQTY=4 RECVQTY=0 BALQTY=4 DELVPRICE=5 "
            "MULTIPLIER=1.5 MKTLOT=5 DELVLOT=2 EXPDATE=2026-12-31"};
        QCOMPARE(c.obligations(), expected);
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {CODELIVERY_LOG} WHERE ACTION = 'OBLIMPORT' AND LOGIN_USERID = 'ADMIN'")),
                 QStringLiteral("2"));
    }

    // A fault anywhere in the file refuses it whole, naming it, before
    // anything is stored: a missing contract used to leave the lines before
    // it committed and the file then refused as already imported.
    void aBadFileStoresNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("title");
        const QString validate = QStringLiteral("Validate");
        QTest::newRow("another date") << QStringLiteral("NCDEX,OBL,17122026,N,1\n101,GOLD,WH01,INE001,10,0,150,0\n")
                                      << QStringLiteral("File Doesn't Belongs To Given Date") << validate;
        QTest::newRow("date in another layout") << QStringLiteral("NCDEX,OBL,16-12-2026,N,1\n") << QStringLiteral("File Doesn't Belongs To Given Date") << validate;
        QTest::newRow("short title") << QStringLiteral("NCDEX,OBL,16122026\n")
                                     << QStringLiteral("Line 1 of the file: the title line needs 5 fields (date, settlement type and number in 3 to 5)") << validate;
        QTest::newRow("short line") << kTitle + QStringLiteral("101,GOLD,WH01,INE001,10,0,150,0\n102,GOLD,WH01,INE001,10,0\n")
                                    << QStringLiteral("Line 3 of the file: 6 fields where an obligation has 8") << validate;
        QTest::newRow("no number") << kTitle + QStringLiteral("101,GOLD,WH01,INE001,10 kg,0,150,0\n")
                                   << QStringLiteral("Line 2 of the file: field 5 (\"10 kg\") is not a number") << validate;
        QTest::newRow("value without quantity") << kTitle + QStringLiteral("101,GOLD,WH01,INE001,0,0,150,0\n")
                                                << QStringLiteral("Line 2 of the file: a value of 150 without a quantity") << validate;
        QTest::newRow("empty file") << QString() << QStringLiteral("The file is empty") << validate;
        // A NUL reached the look-up of its contract and stopped the run
        // without naming the line.
        QTest::newRow("NUL in a symbol") << kTitle + QStringLiteral("101,GOLD,WH01,INE001,10,0,150,0\n102,CO") + QChar(0)
                                                  + QStringLiteral("TTON,WH02,INE002,0,40,0,25000\n")
                                         << QStringLiteral("Line 3 of the file: a text value holds a NUL character (code 0), which cannot be stored") << validate;
        QTest::newRow("unknown contract")
            << kTitle + QStringLiteral("101,GOLD,WH01,INE001,10,0,150,0\n102,WHEAT,WH01,INE009,10,0,150,0\n")
            << QStringLiteral("Some Contracts Are Missing ! Please Import The Contract Master First\nWHEAT of line 3 has no contract on NCDEX.") << validate;
        // A contract without a delivery lot was imported with none.
        QTest::newRow("contract without a delivery lot")
            << kTitle + QStringLiteral("101,GOLD,WH01,INE001,10,0,150,0\n104,CHANA,WH03,INE004,20,0,5000,0\n")
            << QStringLiteral("Line 3 of the file: the contract CHANA has no delivery lot") << QStringLiteral("Error");
    }
    void aBadFileStoresNothing()
    {
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        QFETCH(QString, title);
        ObligationCompany c;
        const QString path = c.file(QStringLiteral("bad.csv"), text);
        QString shownTitle;
        try {
            c.import(path);
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), refusal);
            shownTitle = e.title();
        }
        QCOMPARE(shownTitle, title);
        QCOMPARE(c.everything(), QStringList());
    }

    // The boxes and the date are checked before the file is read.
    void theBoxesAreChecked()
    {
        ObligationCompany c;
        const QString path = c.file(QStringLiteral("a.csv"), kFile);
        const auto refusal = [&](auto change) {
            auto r = c.request(path);
            change(r);
            return refusalOf([&] { delivery::planObligationImport(c.db(), r); });
        };
        QCOMPARE(refusal([](auto &r) { r.reportText.clear(); }), QStringLiteral("Report Date Missing!"));
        QCOMPARE(refusal([](auto &r) { r.expiryText.clear(); }), QStringLiteral("Expiry Date Missing!"));
        QCOMPARE(refusal([](auto &r) { r.expiryText = QStringLiteral("30-11-2026"); }),
                 QStringLiteral("Report Date Must Be Lower Or Equal Than Expiry Date"));
        QCOMPARE(refusal([](auto &r) { r.path.clear(); }), QStringLiteral("File Name Missing!"));
        QCOMPARE(refusal([&](auto &r) { r.path = c.dir.filePath(QStringLiteral("none.csv")); }),
                 QStringLiteral("File Doesn't Exist"));
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ?"), {QDate(2026, 12, 18)});
        QCOMPARE(refusal([](auto &) {}), DataLockedMessage);
    }

    // A file is imported once; a plan made before another user imported it
    // is refused at the store, under the day's hold.
    void aFileIsImportedOnce()
    {
        ObligationCompany c;
        const QString path = c.file(QStringLiteral("a.csv"), kFile);
        const auto plan = delivery::planObligationImport(c.db(), c.request(path));
        c.import(path);
        const QStringList before = c.everything();
        QCOMPARE(refusalOf([&] { c.import(path); }), QStringLiteral("File Previously Imported"));
        QCOMPARE(refusalOf([&] { delivery::importObligations(c.db(), plan); }), QStringLiteral("File Previously Imported"));
        QCOMPARE(c.everything(), before);
    }

    // The MCX layout: the client on each line, the quantity received and its
    // balance turned; a last line too short to be an obligation is the trailer.
    void anMcxFileImportsItsLines()
    {
        ObligationCompany c;
        const QString line = QStringLiteral("16-Dec-26,a,b,c,d,e,f,%1,g,SILVER,31-12-26,h,i,%2\n");
        const QString path = c.file(QStringLiteral("m.csv"), line.arg(QStringLiteral("C001"), QStringLiteral("30")) +
                                                                 line.arg(QStringLiteral("C002"), QStringLiteral("-60")) + QStringLiteral("TOTAL,2\n"));
        QCOMPARE(c.import(path, QStringLiteral("MCX")), 2);
        const QStringList expected{
            "RECORDTYPE=1 SETTLETYPE=~ SETTNO=~ DELVRECVNO=~ SYMBOL=SILVER CLIENTCODE=C001 DELVQTY=0 RECVQTY=30 BALQTY=-30 DELVPRICE=0 "
            "MULTIPLIER=30 MKTLOT=1 DELVLOT=0 EXPDATE=2026-12-31",
            "RECORDTYPE=1 SETTLETYPE=~ SETTNO=~ DELVRECVNO=~ SYMBOL=SILVER CLIENTCODE=C002 DELVQTY=0 RECVQTY=-60 BALQTY=60 DELVPRICE=0 "
            "MULTIPLIER=30 MKTLOT=1 DELVLOT=0 EXPDATE=2026-12-31"};
        QCOMPARE(c.obligations(), expected);
        QCOMPARE(refusalOf([&] { c.import(path, QStringLiteral("MCX")); }), QStringLiteral("File Previously Imported"));

        const auto refused = [&](const QString &text) {
            ObligationCompany other;
            const QString p = other.file(QStringLiteral("m.csv"), text);
            const QString why = refusalOf([&] { other.import(p, QStringLiteral("MCX")); });
            return other.everything().isEmpty() ? why : QStringLiteral("stored: ") + why;
        };
        QCOMPARE(refused(line.arg(QStringLiteral("C999"), QStringLiteral("30"))), QStringLiteral("Line 1 of the file: the client C999 does not exist"));
        QCOMPARE(refused(line.arg(QStringLiteral("C001"), QStringLiteral("30")) + line.arg(QStringLiteral("C0") + QChar(0) + QStringLiteral("2"), QStringLiteral("5"))),
                 QStringLiteral("Line 2 of the file: a text value holds a NUL character (code 0), which cannot be stored"));
        QCOMPARE(refused(QString(line).replace(QStringLiteral("16-Dec-26"), QStringLiteral("15-Dec-26")).arg(QStringLiteral("C001"), QStringLiteral("30"))),
                 QStringLiteral("File Doesn't Belongs To Given Date"));
        QCOMPARE(refused(line.arg(QStringLiteral("C001"), QStringLiteral("30")) + QStringLiteral("TOTAL,2\n") + line.arg(QStringLiteral("C002"), QStringLiteral("5"))),
                 QStringLiteral("Line 2 of the file: 2 fields where an obligation has 14"));
    }

    // Deleting a date's import: refused while its obligations are given to a
    // client or its deliveries of the exchange are posted (by the obligation
    // posting, or by the delivery entry whose lines the check used to miss,
    // their bill number being "Delv", not "DELV"); otherwise every
    // obligation of the date and expiry goes, and the count is told.
    void deletingAnImport()
    {
        ObligationCompany c;
        c.import(c.file(QStringLiteral("a.csv"), kFile));
        auto r = c.request(QString());
        const auto remove = [&] { return delivery::removeObligations(c.db(), delivery::planObligationRemoval(c.db(), r)); };

        // An allocation of another date still names its obligation.
        c.db().exec(QStringLiteral("INSERT INTO {CODELIVERY} (RECORDTYPE, REPORTDATE, EXCHANGE, EXPDATE, SETTNO, WAREHOUSEID, ISIN, DELVRECVNO, "
                                   "CLIENTCODE, OBLIGATION_ID) SELECT '2', ?, 'NCDEX', EXPDATE, SETTNO, WAREHOUSEID, ISIN, DELVRECVNO, 'C001', "
                                   "CODELIVERY_ID FROM {CODELIVERY} WHERE DELVRECVNO = '102'"),
                    {QDate(2026, 12, 17)});
        QCOMPARE(refusalOf(remove), QStringLiteral("Delivery Transfered To This Date ! Please Delete First"));
        c.db().exec(QStringLiteral("DELETE FROM {CODELIVERY} WHERE RECORDTYPE = '2'"));

        const auto posting = [&](const char *exchange) {
            // the obligation posting's pay-out of the report date
            c.db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (WDATE, VALUE_DATE, PARTY_CD, BILLNO, TRN_TYPE, NARR, EXCHANGE, DEBIT, CREDIT, "
                                       "CONTROLNO, USERID, CHNGDATE, CHNGTIME) VALUES (?, ?, 'CLGBANK', 'DELVOBIL', 'P', 'DELV PAYOUT : N2026240', "
                                       "?, 0, 5, 1, 'OPER2', ?, '11:25:49')"),
                        {QDate(2026, 12, 21), QDate(2026, 12, 16), QString::fromLatin1(exchange), QDate(2026, 12, 21)});
        };
        posting("MCX");
        posting("NCDEX");
        // who posted it is told (nobody was)
        QCOMPARE(refusalOf(remove), QStringLiteral("Delivery For This Date Is Posted, Please Delete Delevery Posting For That Date First "
                                                   "(posted by OPER2 on 21-12-2026 at 11:25:49)"));
        c.db().exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE EXCHANGE = 'NCDEX'"));
        // a delivery entry's posted line of the date: its bill number is "Delv"
        c.db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (WDATE, TR_DATE, PARTY_CD, BILLNO, TRN_TYPE, NARR, EXCHANGE, DEBIT, CREDIT) "
                                   "VALUES (?, ?, 'C001', 'Delv', 'F', 'GOLD10 @100', 'NCDEX', 0, 1000)"),
                    {QDate(2026, 12, 18), QDate(2026, 12, 16)});
        QCOMPARE(refusalOf(remove), QStringLiteral("Delivery For This Date Is Posted, Please Delete Delevery Posting For That Date First"));
        c.db().exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE EXCHANGE = 'NCDEX'"));

        r.expiryText = QStringLiteral("30-12-2026");
        QCOMPARE(delivery::obligationsRemovedText(delivery::planObligationRemoval(c.db(), r), remove()),
                 QStringLiteral("No obligations of 16-12-2026 expiring 30-12-2026 on NCDEX: nothing deleted."));
        r.expiryText = QStringLiteral("31-12-2026");

        QVERIFY(failEveryStatement(c.db(), [&] { remove(); }, [&] { return c.everything(); }) > 0);
        QCOMPARE(c.obligations(), QStringList());
        QCOMPARE(c.text(QStringLiteral("SELECT ROWSREMOVED FROM {CODELIVERY_LOG} WHERE ACTION = 'OBLDELETE'")).toInt(), 3);
    }

    // A failure at any statement of the import leaves the tables as they were.
    void aFailedImportLeavesNothing()
    {
        ObligationCompany c;
        const QString path = c.file(QStringLiteral("a.csv"), kFile);
        QVERIFY(failEveryStatement(c.db(), [&] { c.import(path); }, [&] { return c.everything(); }) > 0);
        QCOMPARE(c.obligations().size(), 3);
    }

    // The window: the expiry date is not asked for MCX; Proceed imports and
    // tells the count, and with "Delete Only" removes the import again.
    void theWindowImportsAndDeletes()
    {
        ObligationCompany c;
        Session s;
        s.con3 = c.t.openAnother();
        s.user = c.t.owner();
        s.LoginUser = QStringLiteral("ADMIN");
        s.exchanges = {QStringLiteral("NCDEX"), QStringLiteral("MCX")};
        s.exchange = QStringLiteral("NCDEX");
        ScopedRecorder rec;
        delivery::delvimp w(s);
        auto &k = w.kit();
        k.setText(QStringLiteral("Combo1"), QStringLiteral("MCX"));
        QVERIFY(!k.control(QStringLiteral("Text2"))->isEnabled());
        k.setText(QStringLiteral("Combo1"), QStringLiteral("NCDEX"));
        QVERIFY(k.control(QStringLiteral("Text2"))->isEnabled());
        k.setText(QStringLiteral("Text1"), QStringLiteral("16-12-2026"));
        k.setText(QStringLiteral("Text2"), QStringLiteral("31-12-2026"));
        k.setText(QStringLiteral("Text3"), c.file(QStringLiteral("a.csv"), kFile));
        w.resize(1366, 768);
        if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
            w.grab().save(QDir(pictures).filePath(QStringLiteral("h88_delvimp.png")));
        k.as<QPushButton>(QStringLiteral("Command1"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Import Successfully Completed\n3 obligations of 16-12-2026 imported."));
        QCOMPARE(k.text(QStringLiteral("Text4")), QStringLiteral("3"));
        k.setChecked(QStringLiteral("Check1"), true);
        k.as<QPushButton>(QStringLiteral("Command1"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Delivery Deleted\n3 obligations of 16-12-2026 deleted."));
        QVERIFY(!k.checked(QStringLiteral("Check1")));
        QCOMPARE(c.obligations(), QStringList());
    }
};

KOVRA_TEST(ObligationImportTest)
#include "ObligationImportTest.moc"
