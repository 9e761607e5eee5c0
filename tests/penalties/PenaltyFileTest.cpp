#include "TestDb.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/DbError.h"
#include "penalties/PenaltyFile.h"

#include <QFile>
#include <QTest>

using namespace kovra;
using namespace kovra::penalties;

namespace penaltyfiletest {

Decimal dec(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }

// An NSE company in Maharashtra (27) with GST at 9 + 9 (18 across states,
// 9 UTT): A1 of the head office in 27, B2 of Uttar Pradesh (09), U3 of a
// Chandigarh branch (04, a union territory), the penalty control account and
// the GST heads the postings need.
struct PenaltyCompany {
    test::TestDb t;
    const QDate tradeDate{2025, 1, 3};
    const QDate postingDate{2025, 1, 10};

    PenaltyCompany()
    {
        auto &d = t.db();
        d.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FINYRFROM, FINYRTO, SHORTCONTROLCD, STAXCD, NSETRDID, DEF_STCODE) "
                              "VALUES ('NSE', ?, ?, 'SHORTPEN', 'STAX', '90001', '27')"),
               {QDate(2024, 4, 1), QDate(2025, 3, 31)});
        d.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('OP1')"));
        d.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, STCODE) VALUES ('HO', 'Head office', '27')"));
        d.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, STCODE) VALUES ('CH', 'Chandigarh', '04')"));
        d.exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, STATEID, NAME, UT) VALUES ('04', '04', 'Chandigarh', 'Y')"));
        client("A1", "27", "HO", "SA1");
        client("B2", "09", "HO", "SB2");
        client("U3", "04", "CH", "SU3");
        for (const char *account : {"SHORTPEN", "CGST-27", "SGST-27", "IGST-27", "CGST-04", "UTT-04"})
            d.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"),
                   {QString::fromLatin1(account), QString::fromLatin1(account)});
        for (const auto &[type, rate] : {std::pair{"CGST", "9"}, {"SGST", "9"}, {"IGST", "18"}, {"UTT", "9"}})
            d.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', ?, ?, ?, ?)"),
                   {QString::fromLatin1(type), QDate(2024, 4, 1), QDate(2025, 3, 31), QVariant::fromValue(dec(rate))});
    }
    void client(const char *code, const char *state, const char *branch, const char *shortCode)
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, GSTSTATECODE, BRANCHIND) VALUES (?, ?, ?, ?)"),
                {QString::fromLatin1(code), QString(QStringLiteral("Client ") + QLatin1String(code)), QString::fromLatin1(state),
                 QString::fromLatin1(branch)});
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, SHORTCODE) VALUES (?, 'NSE', ?)"),
                {QString::fromLatin1(code), QString::fromLatin1(shortCode)});
    }
    QString file(const QString &name, const QString &text) const
    {
        const QString path = t.folder() + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(text.toLatin1());
        return path;
    }
    static QString fixture() { return qEnvironmentVariable("KOVRA_FIXTURES") + QStringLiteral("/penalties/nse_shortfall_penalty.csv"); }
    PenaltyFileRequest request(const QString &path = fixture()) const
    {
        PenaltyFileRequest r;
        r.exchange = QStringLiteral("NSE");
        r.tradeDate = tradeDate;
        r.postingDate = postingDate;
        r.fileName = path;
        r.user = QStringLiteral("op1");
        r.machine = QStringLiteral("10.0.0.7");
        return r;
    }
    // The penalty lines of the ledger and the penalty rows, as text, in a fixed order.
    QStringList ledger()
    {
        QStringList out;
        db::Query q = t->query(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT, ETAX_CLIENT, BILLNO, GSTBILLNO, CBILLNO, NARR "
                                              "FROM {PARTYTRN} ORDER BY CONTROLNO, PARTYTRN_ID"));
        while (q.next())
            out << QStringLiteral("%1 Dr %2 Cr %3 | %4 %5 %6 %7 | %8")
                       .arg(q.text(0), q.decimal(1).toFixed(2), q.decimal(2).toFixed(2), q.text(3), q.text(4), q.text(5), q.text(6),
                            q.text(7));
        db::Query p = t->query(QStringLiteral("SELECT CODE, SHORTFAL_AMT, PENALTY_AMT, FILETYPE FROM {PENALTY_TB} ORDER BY CODE, FILETYPE"));
        while (p.next())
            out << QStringLiteral("PENALTY_TB %1 %2 %3 %4").arg(p.text(0), p.isNull(1) ? QStringLiteral("-") : p.decimal(1).toFixed(2),
                                                                p.decimal(2).toFixed(2), p.text(3));
        return out;
    }
    // Debits less credits of each control number: every bill balances.
    QStringList unbalanced()
    {
        QStringList out;
        db::Query q = t->query(QStringLiteral("SELECT CONTROLNO, SUM(DEBIT) - SUM(CREDIT) FROM {PARTYTRN} GROUP BY CONTROLNO"));
        while (q.next())
            if (!q.decimal(1).isZero())
                out << q.text(0);
        return out;
    }
};

QString refusalOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Refusal &r) {
        return r.text();
    }
    return QString();
}

} // namespace penaltyfiletest

using namespace penaltyfiletest;

class PenaltyFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gstSplit_data()
    {
        QTest::addColumn<QString>("penalty");
        QTest::addColumn<QString>("clientState");
        QTest::addColumn<QString>("dealingState");
        QTest::addColumn<bool>("ut");
        QTest::addColumn<QString>("expected"); // cgst sgst igst utt
        QTest::newRow("same state, 90.0045 to the paisa") << "1000.05" << "27" << "27" << false << "90.00 90.00 0.00 0.00";
        QTest::newRow("exact half goes to the even paisa") << "100.50" << "27" << "27" << false << "9.04 9.04 0.00 0.00";
        QTest::newRow("union territory takes UTT") << "100.50" << "04" << "04" << true << "9.04 0.00 0.00 9.04";
        QTest::newRow("across states") << "100.50" << "09" << "27" << false << "0.00 0.00 18.09 0.00";
        QTest::newRow("unknown client state counts as another state") << "250" << "" << "27" << false << "0.00 0.00 45.00 0.00";
    }
    void gstSplit()
    {
        QFETCH(QString, penalty);
        QFETCH(QString, clientState);
        QFETCH(QString, dealingState);
        QFETCH(bool, ut);
        QFETCH(QString, expected);
        const charges::GstRates rates{Decimal(9), Decimal(9), Decimal(18), Decimal(9)};
        const PenaltyGst g = SplitPenaltyGst(Decimal::fromString(penalty), rates, clientState, dealingState, ut);
        QCOMPARE(QStringList({g.cgst.toFixed(2), g.sgst.toFixed(2), g.igst.toFixed(2), g.utt.toFixed(2)}).join(QLatin1Char(' ')),
                 expected);
        QCOMPARE(PenaltyInvoiceNo(QStringLiteral("27"), QDate(2025, 1, 10), 4), QStringLiteral("PND27JAN25/4"));
    }

    // The file posts every record before its "Penal" line, seven-line bills
    // (tax lines only where a tax applies) that balance, one invoice serial per
    // bill; a second run replaces the first without giving a serial twice.
    void postsWithGstAndReplacesEarlierRun()
    {
        PenaltyCompany c;
        const PenaltyFileOutcome first = PostPenaltyFile(c.t.db(), c.request());
        QCOMPARE(first.records, 3);
        QCOMPARE(first.ledgerLines, 14);
        QVERIFY(first.message.startsWith(QStringLiteral("SuccessFully Posted Penalty On ShortFall Margin\n3 records posted")));
        const QStringList expected{
            "A1 Dr 1000.05 Cr 0.00 |  PEN/A1-0301 PND27JAN25/1 1 | PENALTY FOR SHORTFALL(03-01-2025)(NSE)",
            "A1 Dr 180.00 Cr 0.00 |  PEN/A1-0301 PND27JAN25/1 1 | PENALTY FOR SHORTFALL(03-01-2025)(NSE)-GST",
            "SHORTPEN Dr 0.00 Cr 1000.05 | A1 PEN/A1-0301 PND27JAN25/1 1 | CLNT: A1-Client A1-(NSE)",
            "CGST-27 Dr 0.00 Cr 90.00 | A1 PEN/A1-0301 PND27JAN25/1 1 | CLNT: A1",
            "SGST-27 Dr 0.00 Cr 90.00 | A1 PEN/A1-0301 PND27JAN25/1 1 | CLNT: A1",
            "B2 Dr 100.50 Cr 0.00 |  PEN/B2-0301 PND27JAN25/2 1 | PENALTY FOR SHORTFALL(03-01-2025)(NSE)",
            "B2 Dr 18.09 Cr 0.00 |  PEN/B2-0301 PND27JAN25/2 1 | PENALTY FOR SHORTFALL(03-01-2025)(NSE)-GST",
            "SHORTPEN Dr 0.00 Cr 100.50 | B2 PEN/B2-0301 PND27JAN25/2 1 | CLNT: B2-Client B2-(NSE)",
            "IGST-27 Dr 0.00 Cr 18.09 | B2 PEN/B2-0301 PND27JAN25/2 1 | CLNT: B2",
            "U3 Dr 100.50 Cr 0.00 |  PEN/U3-0301 PND04JAN25/1 1 | PENALTY FOR SHORTFALL(03-01-2025)(NSE)",
            "U3 Dr 18.08 Cr 0.00 |  PEN/U3-0301 PND04JAN25/1 1 | PENALTY FOR SHORTFALL(03-01-2025)(NSE)-GST",
            "SHORTPEN Dr 0.00 Cr 100.50 | U3 PEN/U3-0301 PND04JAN25/1 1 | CLNT: U3-Client U3-(NSE)",
            "CGST-04 Dr 0.00 Cr 9.04 | U3 PEN/U3-0301 PND04JAN25/1 1 | CLNT: U3",
            "UTT-04 Dr 0.00 Cr 9.04 | U3 PEN/U3-0301 PND04JAN25/1 1 | CLNT: U3",
            "PENALTY_TB A1 25000.00 1000.05 1",
            "PENALTY_TB B2 5000.00 100.50 1",
            "PENALTY_TB U3 1000.00 100.50 1",
        };
        QCOMPARE(c.ledger(), expected);
        QVERIFY(c.unbalanced().isEmpty());
        QCOMPARE(Decimal::fromVariant(c.t->scalar(
                     QStringLiteral("SELECT P_CGST FROM {PARTYTRN} WHERE PARTY_CD = 'A1' AND GST_TAXABLE_AMT IS NOT NULL"))),
                 Decimal(90));

        const PenaltyFileOutcome again = PostPenaltyFile(c.t.db(), c.request());
        QCOMPARE(again.removedLines, 14);
        QCOMPARE(again.removedRows, 3);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN}")).toInt(), 14);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PENALTY_TB}")).toInt(), 3);
        // The replaced invoices' serials are not issued again.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT MIN(GSTNO) FROM {PARTYTRN} WHERE DEALING_STATECD = '27'")).toInt(), 3);
        QVERIFY(c.unbalanced().isEmpty());
    }

    // Without a GST rate the run posts two lines a record, and they carry
    // their file type, so a re-run of file type 2 removes them.
    void postsWithoutGstUnderItsFileType()
    {
        PenaltyCompany c;
        PenaltyFileRequest r = c.request();
        r.includeGst = false;
        r.fileType = 2;
        const PenaltyFileOutcome first = PostPenaltyFile(c.t.db(), r);
        QCOMPARE(first.ledgerLines, 6);
        QVERIFY(!first.withGst);
        QCOMPARE(c.ledger().first(), QStringLiteral("A1 Dr 1000.05 Cr 0.00 |  PEN/A1-0301  2 | PENALTY FOR F&O SHORTFALL(03-01-2025)(NSE)"));
        r.deleteOnly = true;
        const PenaltyFileOutcome removed = PostPenaltyFile(c.t.db(), r);
        QCOMPARE(removed.removedLines, 6);
        QVERIFY(removed.message.startsWith(QStringLiteral("Successfully  Deleted Posting")));
        QVERIFY(c.ledger().isEmpty());
        const PenaltyFileOutcome nothing = PostPenaltyFile(c.t.db(), r);
        QVERIFY(!nothing.message.contains(QStringLiteral("Successfully")));
    }

    // Member files name the trading member: "123" finds the row kept as
    // "00123"; a participant code is tried under the company setting; short
    // codes resolve through the client settings; a code of two clients is refused.
    void resolvesMembersAndShortCodes()
    {
        PenaltyCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {TMMASTER} (TMID, CLIENTID, EXCHANGE) VALUES ('00123', 'A1', 'NSE')"));
        c.t->exec(QStringLiteral("INSERT INTO {TM_CUST} (CPCODE, CLIENTID, EXCHANGE) VALUES ('CP77', 'B2', 'NSE')"));
        const QString member = c.file(QStringLiteral("member.csv"), QStringLiteral("hdr\n03-01-2025,123,500.00\n03-01-2025,CP77,40\n"));
        PenaltyFileRequest r = c.request(member);
        r.fileType = 3;
        QCOMPARE(refusalOf([&] { PostPenaltyFile(c.t.db(), r); }),
                 QStringLiteral("These codes of the penalty file are no client of NSE; map them and post again: CP77"));
        r.matchCpCodes = true;
        PostPenaltyFile(c.t.db(), r);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PENALTY_TB} WHERE SHORTFAL_AMT IS NULL AND FILETYPE = 3")).toInt(), 2);
        QCOMPARE(Decimal::fromVariant(c.t->scalar(QStringLiteral("SELECT PENALTY_AMT FROM {PENALTY_TB} WHERE CODE = 'A1'"))), Decimal(500));
        QCOMPARE(Decimal::fromVariant(c.t->scalar(QStringLiteral("SELECT PENALTY_AMT FROM {PENALTY_TB} WHERE CODE = 'B2'"))), Decimal(40));

        PenaltyFileRequest s = c.request(c.file(QStringLiteral("short.csv"), QStringLiteral("hdr\n03-01-2025,'SU3',10,200\n")));
        s.shortCodes = true;
        PostPenaltyFile(c.t.db(), s);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT CODE FROM {PENALTY_TB} WHERE FILETYPE = 1")).toString(), QStringLiteral("U3"));
        // A member id two clients share debits neither.
        c.t->exec(QStringLiteral("INSERT INTO {TMMASTER} (TMID, CLIENTID, EXCHANGE) VALUES ('00123', 'U3', 'NSE')"));
        QCOMPARE(refusalOf([&] { PostPenaltyFile(c.t.db(), r); }),
                 QStringLiteral("These codes of the penalty file belong to more than one client of NSE; nothing is posted: 123"));
    }

    // Bad input is refused by name before anything is removed: the earlier
    // posting stays as it was.
    void refusesBadInput_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        const QString good = QStringLiteral("03-01-2025,A1,25000,250\n");
        QTest::newRow("file of another date") << "hdr\n04-01-2025,A1,25000,250\n" << ""
                                              << "File Does not Belong to Give Date!";
        QTest::newRow("later record of another date") << "hdr\n" + good + "02-01-2025,B2,10,1\n" << ""
                                                       << "Line 3 of the penalty file is dated \"02-01-2025\", not 03-01-2025: "
                                                          "the file mixes dates and is not posted.";
        QTest::newRow("short line") << "hdr\n" + good + "03-01-2025,B2,10\n" << ""
                                    << "Line 3 of the penalty file has 3 fields; this exchange and file type need 4.";
        QTest::newRow("bad amount") << "hdr\n03-01-2025,A1,25000,2x50\n" << ""
                                    << "Line 2 of the penalty file: the penalty \"2x50\" (field 4) is not an amount.";
        QTest::newRow("header only") << "hdr\n" << "" << "The penalty file holds no record after its header.";
        QTest::newRow("unmapped codes") << "hdr\n" + good + "03-01-2025,ZZ9,1,1\n03-01-2025,'A 2',1,1\n" << ""
                                        << "These codes of the penalty file are no client of NSE; map them and post again: ZZ9, A 2";
        QTest::newRow("missing GST account") << "hdr\n" + good << "DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'SGST-27'"
                                             << "Open these GST accounts first: SGST-27";
        QTest::newRow("missing control account") << "hdr\n" + good << "UPDATE {CUPARA} SET SHORTCONTROLCD = NULL"
                                                 << "Penalty Control Code Not defined";
        QTest::newRow("locked posting date") << "hdr\n" + good << "lock"
                                             << "Data is Locked for this date! Contact ADMIN to Release Lock ";
    }
    void refusesBadInput()
    {
        QFETCH(QString, file);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        PenaltyCompany c;
        PostPenaltyFile(c.t.db(), c.request());
        const QStringList before = c.ledger();
        if (!setup.isEmpty()) {
            if (setup == QLatin1String("lock"))
                c.t->exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ?"), {QDate(2025, 1, 31)});
            else
                c.t->exec(setup);
        }
        QCOMPARE(refusalOf([&] { PostPenaltyFile(c.t.db(), c.request(c.file(QStringLiteral("bad.csv"), file))); }), message);
        QCOMPARE(c.ledger(), before);
    }

    // A failure at any statement of the run leaves the ledger as it was: the
    // earlier posting is not lost and nothing new is half-written.
    void failureAtEveryStatementLeavesLedger()
    {
        PenaltyCompany c;
        PenaltyFileRequest r = c.request();
        r.reverseProvisional = [](db::Database &d) {
            return qint64(d.exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, DEBIT, CREDIT, SCRIPCD, TRN_TYPE, CONTROLNO) "
                                                "VALUES ('A1', 0, 0, 'PROV', 'R', 0)")));
        };
        PostPenaltyFile(c.t.db(), r);
        c.t->exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE SCRIPCD = 'PROV'"));
        const QStringList before = c.ledger();
        int failures = 0;
        for (int n = 1; n < 200; ++n) {
            c.t->failStatement(n);
            try {
                PostPenaltyFile(c.t.db(), r);
                c.t->failStatement(0);
                break;
            } catch (const db::DbError &) {
            } catch (const db::BulkLoadError &) {
            }
            c.t->failStatement(0);
            ++failures;
            QCOMPARE(c.ledger(), before);
        }
        QVERIFY(failures > 5);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE SCRIPCD = 'PROV'")).toInt(), 1);
    }
};

KOVRA_TEST(PenaltyFileTest)
#include "PenaltyFileTest.moc"
