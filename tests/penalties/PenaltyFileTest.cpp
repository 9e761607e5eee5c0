/*
 * Checks posting a day's penalty file to the ledger, from splitting the GST of one penalty to
 * replacing, deleting and refusing whole runs. The tests share a company fixture that supplies the
 * database, a ready request and the ledger as lines of text. The usual course is to post, change
 * the request or the tables, post again and compare that text. Refusal checks pair the message
 * with an unchanged ledger. One test lets a second operator repost the file during a run, and
 * another makes the run fail at one statement after the other.
 */
#include "PenaltyFixture.h"
#include "TestMain.h"

#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/DbError.h"
#include "db/Clock.h"
#include "penalties/PenaltyFile.h"
#include "penalties/ProvisionalPenalty.h"
#include "penalties/ProvisionalReversal.h"

#include <QTest>

using namespace penaltytest;

namespace penaltyfiletest {

// OP2 posts the day's penalty file again, its lines stamped 10-01-2025
// 11:00:00, and holds the day until let go.
int repostPenaltyFile(const QStringList &args)
{
    return test::holdOperator(args, [](db::Database &db) {
        // The clock is fixed before posting, so the lines carry a known time that the refusal
        // message can be compared with.
        db::Clock::setFixed(QDateTime(QDate(2025, 1, 10), QTime(11, 0)));
        PenaltyFileRequest r = PenaltyCompany::request();
        r.user = QStringLiteral("op2");
        PostPenaltyFile(db, r);
    });
}

} // namespace penaltyfiletest

// Registers the function by name, so that it can be started as the second operator's side of the
// test.
KOVRA_CHILD(repostPenaltyFile, penaltyfiletest::repostPenaltyFile)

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
        // 9% of 1000.05 is 90.0045, which rounds down to 90.00 for each half of the tax.
        QTest::newRow("same state, 90.0045 to the paisa") << "1000.05" << "27" << "27" << false << "90.00 90.00 0.00 0.00";
        // 9% of 100.50 is 9.045, exactly between two paise. Rounding to the even paisa gives 9.04,
        // where rounding halves up would give 9.05.
        QTest::newRow("exact half goes to the even paisa") << "100.50" << "27" << "27" << false << "9.04 9.04 0.00 0.00";
        // With the union territory flag set, UTT takes the place of SGST and CGST stays.
        QTest::newRow("union territory takes UTT") << "100.50" << "04" << "04" << true << "9.04 0.00 0.00 9.04";
        // Client state 09 and dealing state 27 differ, so the single IGST applies: 18% of 100.50
        // is 18.09 with nothing to round.
        QTest::newRow("across states") << "100.50" << "09" << "27" << false << "0.00 0.00 18.09 0.00";
        // An empty state matches no dealing state, so the full 18% of 250, which is 45.00, goes to
        // IGST.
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
        // The number is made of PND, the dealing state, the month and two-digit year of the date,
        // and the serial after the slash. The day does not appear in it.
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
        // A1 and U3 take five lines each: penalty and tax on the client, the penalty account and
        // two tax accounts. B2 pays one tax and takes four.
        QCOMPARE(first.ledgerLines, 14);
        QVERIFY(first.message.startsWith(QStringLiteral("SuccessFully Posted Penalty On ShortFall Margin\n3 records posted")));
        // Each bill balances by itself. A1 is debited 1000.05 and 180.00 against credits of
        // 1000.05, 90.00 and 90.00. U3 is debited 18.08 of tax and not 18.09, because the client
        // is charged the sum of the two rounded halves, 9.04 and 9.04. B2's single tax on the same
        // penalty gives 18.09.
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
        // One line of each bill carries the taxable amount, so this condition narrows A1's lines
        // to a single one.
        QCOMPARE(Decimal::fromVariant(c.t->scalar(
                     QStringLiteral("SELECT P_CGST FROM {PARTYTRN} WHERE PARTY_CD = 'A1' AND GST_TAXABLE_AMT IS NOT NULL"))),
                 Decimal(90));

        // The second run said "The earlier posting's 14 lines replaced",
        // naming neither whose they were nor when.
        const QString stamped = c.t->scalar(QStringLiteral("SELECT MAX(CHNGTIME) FROM {PARTYTRN}")).toString();
        PenaltyFileRequest op2 = c.request();
        op2.user = QStringLiteral("op2");
        // The time of the first posting was read just above, because this run removes the lines
        // that hold it.
        const PenaltyFileOutcome again = PostPenaltyFile(c.t.db(), op2);
        QCOMPARE(again.removedLines, 14);
        QCOMPARE(again.removedRows, 3);
        QVERIFY2(again.message.contains(QStringLiteral("\nThe earlier posting's 14 lines replaced (posted by OP1 on %1 at %2).")
                                            .arg(DateText::format(db::Clock::today(c.t.db())), stamped)),
                 qPrintable(again.message));
        // Still 14 lines and 3 rows: the second run took the place of the first and did not add to
        // it.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN}")).toInt(), 14);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PENALTY_TB}")).toInt(), 3);
        QCOMPARE(c.ledger(), expected);
        QVERIFY(c.unbalanced().isEmpty());
    }

    // A file posted again keeps each invoice's number: a client's record
    // keeps the number of its invoice in the replaced run (of the same
    // dealing state and month); a record new to the file takes a number never
    // given, not the number of a client no longer in it. Each re-post used to
    // give every invoice a new number, the old ones gone.
    void repostingKeepsEachInvoicesNumber()
    {
        PenaltyCompany c;
        PostPenaltyFile(c.t.db(), c.request());
        // Lists one entry per bill by picking the line with the taxable amount. Ordering by
        // CONTROLNO returns the bills in the order of the file.
        const auto invoices = [&] {
            QStringList got;
            db::Query q = c.t->query(QStringLiteral("SELECT PARTY_CD, GSTBILLNO, GSTNO FROM {PARTYTRN} "
                                                    "WHERE SCRIPCD = 'PEN' AND GST_TAXABLE_AMT IS NOT NULL ORDER BY CONTROLNO"));
            while (q.next())
                got << QStringLiteral("%1 %2 %3").arg(q.text(0), q.text(1), q.text(2));
            return got;
        };
        // Serials run separately for each dealing state: A1 and B2 share state 27 and get 1 and 2,
        // while U3 starts at 1 in state 04.
        const QStringList first{"A1 PND27JAN25/1 1", "B2 PND27JAN25/2 2", "U3 PND04JAN25/1 1"};
        QCOMPARE(invoices(), first);
        // Posts twice more, since a number lost in one replacement might show up only in the next.
        for (int run = 0; run < 2; ++run) {
            PostPenaltyFile(c.t.db(), c.request());
            QCOMPARE(invoices(), first);
        }
        // B2 left out, A1 twice, U3 first
        PenaltyFileRequest changed = c.request(c.file(QStringLiteral("changed.csv"),
                                                      QStringLiteral("Trade Date,Client Code,Shortfall Amount,Penalty Amount\n"
                                                                     "03-01-2025,U3,1000.00,100.50\n"
                                                                     "03-01-2025,A1,25000.00,1000.05\n"
                                                                     "03-01-2025,A1,500.00,50.00\n")));
        PostPenaltyFile(c.t.db(), changed);
        // A1's first record keeps 1 and its second is new to the file. It gets 3, because 2 was
        // B2's and is not given again although B2 is gone.
        QCOMPARE(invoices(), (QStringList{"U3 PND04JAN25/1 1", "A1 PND27JAN25/1 1", "A1 PND27JAN25/3 3"}));
        PostPenaltyFile(c.t.db(), changed);
        // The 3 given in the last run is now an earlier number itself and is kept, not raised to
        // 4.
        QCOMPARE(invoices(), (QStringList{"U3 PND04JAN25/1 1", "A1 PND27JAN25/1 1", "A1 PND27JAN25/3 3"}));
        // posted on a day of another month: that month's series
        changed.postingDate = QDate(2025, 2, 3);
        PostPenaltyFile(c.t.db(), changed);
        // February has no series yet, so the serials of both states start at 1 and A1's two
        // records get 1 and 2.
        QCOMPARE(invoices(), (QStringList{"U3 PND04FEB25/1 1", "A1 PND27FEB25/1 1", "A1 PND27FEB25/2 2"}));
        QVERIFY(c.unbalanced().isEmpty());
    }

    // The invoice serial carries on from the month's series of the dealing
    // state, whether the counter or an older invoice in the ledger holds it.
    void invoiceSerialContinuesTheSeries_data()
    {
        QTest::addColumn<QString>("setup");
        // The counter is kept per month and state, with the month written as its first day.
        QTest::newRow("the month's counter at 3") << "INSERT INTO {GSTBILLNOFILE} (BILLMONTH, STATECD, PREFIX, LASTNO) "
                                                     "VALUES ('2025-01-01', '27', 'PND', 3)";
        // This older invoice comes from another kind of posting (OTH) and has no counter row. Its
        // number must still count, or 3 would be given a second time in the same series.
        QTest::newRow("an invoice numbered 3 in the ledger")
            << "INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, DEBIT, CREDIT, SCRIPCD, DEALING_STATECD, GSTBILLNO, GSTNO) "
               "VALUES ('A1', '2025-01-02', 10, 0, 'OTH', '27', 'PND27JAN25/3', 3)";
    }
    void invoiceSerialContinuesTheSeries()
    {
        QFETCH(QString, setup);
        PenaltyCompany c;
        c.t->exec(setup);
        PostPenaltyFile(c.t.db(), c.request());
        QStringList got;
        db::Query q = c.t->query(QStringLiteral("SELECT PARTY_CD, GSTBILLNO FROM {PARTYTRN} WHERE SCRIPCD = 'PEN' AND GST_TAXABLE_AMT IS NOT NULL "
                                                "ORDER BY CONTROLNO"));
        while (q.next())
            got << q.text(0) + QLatin1Char(' ') + q.text(1);
        // State 27 goes on from 3 with 4 and 5. State 04 is untouched by either setup and starts
        // at 1.
        QCOMPARE(got, (QStringList{"A1 PND27JAN25/4", "B2 PND27JAN25/5", "U3 PND04JAN25/1"}));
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
        // Three records with two lines each: the client's debit and the penalty account's credit.
        QCOMPARE(first.ledgerLines, 6);
        QVERIFY(!first.withGst);
        // The place of the invoice number is blank, since a run without GST makes no invoice. The
        // 2 is the file type.
        QCOMPARE(c.ledger().first(), QStringLiteral("A1 Dr 1000.05 Cr 0.00 |  PEN/A1-0301  2 | PENALTY FOR F&O SHORTFALL(03-01-2025)(NSE)"));
        // The same request with deleteOnly set removes the posting without reading in a new one.
        r.deleteOnly = true;
        const PenaltyFileOutcome removed = PostPenaltyFile(c.t.db(), r);
        QCOMPARE(removed.removedLines, 6);
        QVERIFY(removed.message.startsWith(QStringLiteral("Successfully  Deleted Posting")));
        QVERIFY(c.ledger().isEmpty());
        const PenaltyFileOutcome nothing = PostPenaltyFile(c.t.db(), r);
        // Nothing was left to delete, so the message must not claim a deletion.
        QVERIFY(!nothing.message.contains(QStringLiteral("Successfully")));
        // "Include GST" ticked with no rate for the posting date posts without GST
        c.t->exec(QStringLiteral("DELETE FROM {STAXMST}"));
        const PenaltyFileOutcome noRate = PostPenaltyFile(c.t.db(), c.request());
        // The request still asks for GST, so the caller has to read withGst in the outcome to
        // learn what was really posted.
        QVERIFY(!noRate.withGst);
        QCOMPARE(noRate.ledgerLines, 6);
    }

    // MCX files keep the client in field 6 and the amounts further on: the
    // penalty of field 14 without GST (and no penalty row), of field 19 with
    // GST beside the shortfall of field 14.
    void mcxFileTakesItsOwnFields_data()
    {
        QTest::addColumn<bool>("gst");
        QTest::addColumn<QString>("expected");
        QTest::newRow("without GST") << false << "A1 Dr 75.25 Cr 0.00|SHORTPEN Dr 0.00 Cr 75.25|rows 0";
        // 9% of 40 is 3.60 for each of CGST and SGST, and the client's tax line is their sum,
        // 7.20.
        QTest::newRow("with GST") << true << "A1 Dr 40.00 Cr 0.00|A1 Dr 7.20 Cr 0.00|SHORTPEN Dr 0.00 Cr 40.00|"
                                             "CGST-27 Dr 0.00 Cr 3.60|SGST-27 Dr 0.00 Cr 3.60|rows 1 75.25 40.00";
    }
    void mcxFileTakesItsOwnFields()
    {
        QFETCH(bool, gst);
        QFETCH(QString, expected);
        PenaltyCompany c;
        // The other exchange needs its own settings row, client row and tax rates. Rates for CGST
        // and SGST are enough here, as A1 is billed within state 27.
        c.t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FINYRFROM, FINYRTO, SHORTCONTROLCD, STAXCD, DEF_STCODE) "
                                 "VALUES ('MCX', ?, ?, 'SHORTPEN', 'STAX', '27')"),
                  {QDate(2024, 4, 1), QDate(2025, 3, 31)});
        c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE) VALUES ('A1', 'MCX')"));
        for (const char *type : {"CGST", "SGST"})
            c.t->exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('MCX', ?, ?, ?, 9)"),
                      {QString::fromLatin1(type), QDate(2024, 4, 1), QDate(2025, 3, 31)});
        // The other fields hold "x", so a date, client or amount read from a wrong position would
        // not pass unnoticed.
        QStringList fields(20, QStringLiteral("x"));
        fields[0] = QStringLiteral("03-01-2025");
        // List positions count from 0 and the file's fields from 1: position 5 is field 6, 13 is
        // field 14 and 18 is field 19.
        fields[5] = QStringLiteral("A1");
        fields[13] = QStringLiteral("75.25");
        fields[18] = QStringLiteral("40");
        PenaltyFileRequest r = c.request(c.file(QStringLiteral("mcx.csv"), QStringLiteral("hdr\n") + fields.join(QLatin1Char(',')) + "\n"));
        r.exchange = QStringLiteral("MCX");
        r.includeGst = gst;
        PostPenaltyFile(c.t.db(), r);
        QStringList got;
        db::Query q = c.t->query(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT FROM {PARTYTRN} ORDER BY PARTYTRN_ID"));
        while (q.next())
            got << QStringLiteral("%1 Dr %2 Cr %3").arg(q.text(0), q.decimal(1).toFixed(2), q.decimal(2).toFixed(2));
        db::Query p = c.t->query(QStringLiteral("SELECT SHORTFAL_AMT, PENALTY_AMT FROM {PENALTY_TB}"));
        // Stays "rows 0" when the table is empty, as expected without GST. With GST the row shows
        // field 14 as the shortfall and field 19 as the penalty.
        QString rows = QStringLiteral("rows 0");
        if (p.next())
            rows = QStringLiteral("rows 1 %1 %2").arg(p.decimal(0).toFixed(2), p.decimal(1).toFixed(2));
        got << rows;
        QCOMPARE(got.join(QLatin1Char('|')), expected);
    }

    // Member files name the trading member: "123" finds the row kept as
    // "00123"; a participant code is tried under the company setting; short
    // codes resolve through the client settings; a code of two clients is refused.
    void resolvesMembersAndShortCodes()
    {
        PenaltyCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {TMMASTER} (TMID, CLIENTID, EXCHANGE) VALUES ('00123', 'A1', 'NSE')"));
        c.t->exec(QStringLiteral("INSERT INTO {TM_CUST} (CPCODE, CLIENTID, EXCHANGE) VALUES ('CP77', 'B2', 'NSE')"));
        // A member file has three fields, date, code and penalty, with no shortfall amount.
        const QString member = c.file(QStringLiteral("member.csv"), QStringLiteral("hdr\n03-01-2025,123,500.00\n03-01-2025,CP77,40\n"));
        PenaltyFileRequest r = c.request(member);
        // The company setting for participant codes is still off, so CP77 finds no client although
        // TM_CUST lists it.
        r.fileType = 3;
        // A line whose code is no client is left out and named (it refused the whole file).
        const PenaltyFileOutcome partly = PostPenaltyFile(c.t.db(), r);
        QCOMPARE(partly.records, qint64(1));
        QCOMPARE(partly.skipped, QStringList{QStringLiteral("CP77 (line 3)")});
        QVERIFY2(partly.message.endsWith(QStringLiteral("\nNot posted, no client of NSE: CP77 (line 3).")), qPrintable(partly.message));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PENALTY_TB} WHERE FILETYPE = 3")).toInt(), 1);
        r.matchCpCodes = true;
        PostPenaltyFile(c.t.db(), r);
        // Two rows and not three: this run replaced the one posted above. The shortfall is NULL
        // because the member file has none to give.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PENALTY_TB} WHERE SHORTFAL_AMT IS NULL AND FILETYPE = 3")).toInt(), 2);
        QCOMPARE(Decimal::fromVariant(c.t->scalar(QStringLiteral("SELECT PENALTY_AMT FROM {PENALTY_TB} WHERE CODE = 'A1'"))), Decimal(500));
        QCOMPARE(Decimal::fromVariant(c.t->scalar(QStringLiteral("SELECT PENALTY_AMT FROM {PENALTY_TB} WHERE CODE = 'B2'"))), Decimal(40));

        // The quotes around the short code are taken off before it is looked up.
        PenaltyFileRequest s = c.request(c.file(QStringLiteral("short.csv"), QStringLiteral("hdr\n03-01-2025,'SU3',10,200\n")));
        s.shortCodes = true;
        PostPenaltyFile(c.t.db(), s);
        // The rows of file type 3 posted above are still there, since a run replaces its own file
        // type only; hence the condition on type 1.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT CODE FROM {PENALTY_TB} WHERE FILETYPE = 1")).toString(), QStringLiteral("U3"));
        // A member id two clients share debits neither.
        c.t->exec(QStringLiteral("INSERT INTO {TMMASTER} (TMID, CLIENTID, EXCHANGE) VALUES ('00123', 'U3', 'NSE')"));
        // 00123 now belongs to both A1 and U3. The message quotes the code as the file writes it,
        // 123, without the zeros of the stored one.
        QCOMPARE(refusalOf([&] { PostPenaltyFile(c.t.db(), r); }),
                 QStringLiteral("These codes of the penalty file belong to more than one client of NSE; nothing is posted: 123"));
    }

    // A line whose code is no client beside one of A1, in each run: without
    // GST and in the member files it is left out and named while A1 posts;
    // the client file with GST posts nothing (it was left out and named too).
    void aCodeOfNoClientInEachRun_data()
    {
        QTest::addColumn<bool>("gst");
        QTest::addColumn<int>("fileType");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("refusal");
        // An empty refusal text means that the run is expected to post A1 and leave ZZ9 out.
        QTest::newRow("without GST") << false << 1 << "03-01-2025,A1,25000,250\n03-01-2025,ZZ9,10,1\n" << "";
        QTest::newRow("with GST, file type 1") << true << 1 << "03-01-2025,A1,25000,250\n03-01-2025,ZZ9,10,1\n"
                                               << "These codes of the penalty file are no client of NSE; map them and post again: ZZ9";
        // File type 3 has one field fewer, so its lines come without the shortfall amount.
        QTest::newRow("with GST, file type 3") << true << 3 << "03-01-2025,A1,250\n03-01-2025,ZZ9,1\n" << "";
    }
    void aCodeOfNoClientInEachRun()
    {
        QFETCH(bool, gst);
        QFETCH(int, fileType);
        QFETCH(QString, lines);
        QFETCH(QString, refusal);
        PenaltyCompany c;
        PenaltyFileRequest r = c.request(c.file(QStringLiteral("partly.csv"), QStringLiteral("hdr\n") + lines));
        r.includeGst = gst;
        r.fileType = fileType;
        if (!refusal.isEmpty()) {
            QCOMPARE(refusalOf([&] { PostPenaltyFile(c.t.db(), r); }), refusal);
            // A1's line was good, but it is not posted either when the file is refused.
            QCOMPARE(c.ledger(), QStringList());
            return;
        }
        const PenaltyFileOutcome out = PostPenaltyFile(c.t.db(), r);
        QCOMPARE(out.records, qint64(1));
        QCOMPARE(out.skipped, QStringList{QStringLiteral("ZZ9 (line 3)")});
        // The client's own debit lines have no ETAX_CLIENT, while the lines on the penalty and tax
        // accounts do. The condition leaves the debited clients, and there must be one, A1.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(DISTINCT PARTY_CD) FROM {PARTYTRN} WHERE ETAX_CLIENT IS NULL")).toInt(), 1);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT MAX(PARTY_CD) FROM {PARTYTRN} WHERE ETAX_CLIENT IS NULL")).toString(), QStringLiteral("A1"));
    }

    // Bad input is refused by name before anything is removed: the earlier
    // posting stays as it was.
    void refusesBadInput_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        const QString good = QStringLiteral("03-01-2025,A1,25000,250\n");
        // The first record already has another date, so the file is taken to be for another day.
        // In the next case the first record fits and a later one does not, which is reported as
        // mixed dates with its line.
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
        // Both unknown codes are named in one message. The quotes around A 2 are removed and the
        // space inside is kept.
        QTest::newRow("no code a client") << "hdr\n03-01-2025,ZZ9,1,1\n03-01-2025,'A 2',1,1\n" << ""
                                          << "These codes of the penalty file are no client of NSE; map them and post again: ZZ9, A 2";
        // SGST-27 is needed because A1 is billed within state 27, and it is looked for before the
        // earlier posting is touched.
        QTest::newRow("missing GST account") << "hdr\n" + good << "DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'SGST-27'"
                                             << "Open these GST accounts first: SGST-27";
        QTest::newRow("missing control account") << "hdr\n" + good << "UPDATE {CUPARA} SET SHORTCONTROLCD = NULL"
                                                 << "Penalty Control Code Not defined";
        // "lock" and the words starting with "earlier" below are read by the test itself; any
        // other text in this column is run as SQL.
        QTest::newRow("locked posting date") << "hdr\n" + good << "lock"
                                             << "Data is Locked for this date! Contact ADMIN to Release Lock ";
        // The earlier run was removed whatever the days it was posted on. The
        // refusal names who posted the lines that stand, and when (the rows
        // of PENALTY_TB tell nobody).
        const QString earlier = QStringLiteral("the earlier penalty posting of 03-01-2025 (NSE, file type 1) is dated ");
        const QString poster = QStringLiteral(", posted by OP1 on 16-06-2025 at 10:30:00");
        QTest::newRow("earlier run on a locked day was replaced")
            << "hdr\n" + good << "earlierLocked"
            << "Data is Locked for this date! Contact ADMIN to Release Lock \n(" + earlier + "06-01-2025" + poster + "; it cannot be removed)";
        // Only the penalty rows are moved to the locked day here. The message therefore names no
        // poster, since those rows do not record one.
        QTest::newRow("earlier penalty rows on a locked day were deleted")
            << "hdr\n" + good << "earlierRowsLockedDelete"
            << "Data is Locked for this date! Contact ADMIN to Release Lock \n(" + earlier + "06-01-2025; it cannot be removed)";
        QTest::newRow("earlier run of a closed year was replaced")
            << "hdr\n" + good << "earlierOutsideYear"
            << "Posting Date should be in Financial Year!\n(" + earlier + "29-03-2024" + poster
                   + ", outside the financial year; it cannot be removed)";
    }
    void refusesBadInput()
    {
        QFETCH(QString, file);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        PenaltyCompany c;
        // A good posting stands before each case, so the closing comparison would show if a
        // refused run had removed it.
        PostPenaltyFile(c.t.db(), c.request());
        const QStringList before = c.ledger();
        PenaltyFileRequest r = c.request(c.file(QStringLiteral("bad.csv"), file));
        if (setup == QLatin1String("lock")) {
            // The lock reaches to the end of January and so covers the run's own posting date.
            c.t->exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ?"), {QDate(2025, 1, 31)});
        } else if (setup.startsWith(QLatin1String("earlier"))) {
            const bool outside = setup == QLatin1String("earlierOutsideYear");
            // 29-03-2024 lies just before the financial year starting 01-04-2024. 06-01-2025 is
            // within the year but under the lock set below.
            const QDate on = outside ? QDate(2024, 3, 29) : QDate(2025, 1, 6);
            // The word "Rows" in the setup leaves the ledger lines at their own date and moves the
            // penalty rows alone.
            if (!setup.contains(QLatin1String("Rows")))
                c.t->exec(QStringLiteral("UPDATE {PARTYTRN} SET WDATE = ?"), {on});
            c.t->exec(QStringLiteral("UPDATE {PENALTY_TB} SET WDATE = ?"), {on});
            // Locking up to the 7th covers the earlier posting on the 6th but not the new one, so
            // the refusal can only come from the lines to be removed.
            if (!outside)
                c.t->exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ?"), {QDate(2025, 1, 7)});
            // Deleting without a new posting must respect the lock just as replacing does.
            r.deleteOnly = setup.endsWith(QLatin1String("Delete"));
        } else if (!setup.isEmpty()) {
            c.t->exec(setup);
        }
        QCOMPARE(refusalOf([&] { PostPenaltyFile(c.t.db(), r); }), message);
        // The ledger text does not include the posting date, so moving WDATE above does not
        // disturb this comparison.
        QCOMPARE(c.ledger(), before);
    }

    // A penalty run of the day asked for while another operator posted the
    // day's file waited for that posting and then replaced it unseen (or
    // deleted it, or posted and reversed provisional penalties over it): now
    // it is refused, naming whose posting stands, which stays as it is.
    void aRunAskedForBeforeAnotherOperatorsPostingPostsNothing_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("again");
        QTest::newRow("the penalty file posted") << "post" << "Look at the day's penalty posting first; post again only to replace it.";
        QTest::newRow("the penalty file's posting deleted") << "delete" << "Look at the day's penalty posting first; delete again only to remove it.";
        QTest::newRow("the provisional penalties posted") << "provisional" << "Look at the day's provisional penalties first; proceed again only to replace them.";
        QTest::newRow("the provisional penalties reversed") << "reverse" << "Look at the day's provisional penalties first; post again only to reverse them.";
    }
    void aRunAskedForBeforeAnotherOperatorsPostingPostsNothing()
    {
        QFETCH(QString, run);
        QFETCH(QString, again);
        PenaltyCompany c;
        PostPenaltyFile(c.t.db(), c.request());
        const QStringList one = c.ledger();
        // The helper runs this code while the second operator's repost holds the day, and returns
        // the text of the refusal it ends in.
        const QString refused = whileOp2Reposts(c, [&] {
            auto &db = c.t.db();
            if (run == QLatin1String("post") || run == QLatin1String("delete")) {
                // Posting and deleting go through the same call and differ in deleteOnly alone,
                // but each is told in its own words what to do next.
                PenaltyFileRequest r = c.request();
                r.deleteOnly = run == QLatin1String("delete");
                PostPenaltyFile(db, r);
            } else if (run == QLatin1String("provisional")) {
                ProvisionalRequest r{QStringLiteral("NSE"), c.tradeDate, c.postingDate, QStringLiteral("SHORTPEN")};
                r.user = QStringLiteral("op1");
                // Planning and applying both take place while the other operator is at work, so
                // the refusal may come from either step.
                applyProvisionalPenalty(db, planProvisionalPenalty(db, r));
            } else {
                runProvisionalReversal(db, {QStringLiteral("NSE"), c.tradeDate, QDate(2025, 1, 13), QStringLiteral("op1"), QString()});
            }
        });
        // OP2 and 11:00:00 come from the child function's user and fixed clock. The first part of
        // the message is the same for all four runs.
        QCOMPARE(refused, QStringLiteral("NSE 03-01-2025 was posted for penalties by OP2 on 10-01-2025 at 11:00:00 meanwhile: "
                                         "nothing was posted. ") + again);
        // The second operator posted the same file, so the ledger reads as before. That alone does
        // not tell whose lines these are.
        QCOMPARE(c.ledger(), one);
        // The lowest and highest user id are both OP2, so all the lines are the second operator's
        // and none of the refused run's.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT MIN(USERID) || MAX(USERID) FROM {PARTYTRN}")).toString(), QStringLiteral("OP2OP2"));
    }

    // A failure at any statement of the run leaves the ledger as it was: the
    // earlier posting is not lost and nothing new is half-written.
    void failureAtEveryStatementLeavesLedger()
    {
        PenaltyCompany c;
        PenaltyFileRequest r = c.request();
        // Stands in for the reversal of provisional penalties by writing one marked line. This
        // shows whether the step is committed and undone together with the rest of the run.
        r.reverseProvisional = [](db::Database &d) {
            return qint64(d.exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, DEBIT, CREDIT, SCRIPCD, TRN_TYPE, CONTROLNO) "
                                                "VALUES ('A1', 0, 0, 'PROV', 'R', 0)")));
        };
        PostPenaltyFile(c.t.db(), r);
        // Removes the marker of the first run, so that a marker found at the end can come only
        // from the loop.
        c.t->exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE SCRIPCD = 'PROV'"));
        const QStringList before = c.ledger();
        int failures = 0;
        // Moves the failure one statement further each round until a run gets through. The limit
        // of 200 keeps the loop from going on without end if that never happens.
        for (int n = 1; n < 200; ++n) {
            c.t->failStatement(n);
            try {
                PostPenaltyFile(c.t.db(), r);
                // Reached when statement n was never executed, so the run is complete. The failure
                // is switched off before leaving, as the checks below query the same database.
                c.t->failStatement(0);
                break;
            } catch (const db::DbError &) {
            } catch (const db::BulkLoadError &) {
            }
            // Switched off before the ledger is read, or the check itself could fail.
            c.t->failStatement(0);
            ++failures;
            QCOMPARE(c.ledger(), before);
        }
        // Guards against a loop that proves nothing, for instance if the first run had already
        // succeeded.
        QVERIFY(failures > 5);
        // Exactly one marker: the failed runs left none behind, and the one that succeeded wrote
        // its own.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE SCRIPCD = 'PROV'")).toInt(), 1);
    }
};

KOVRA_TEST(PenaltyFileTest)
#include "PenaltyFileTest.moc"
