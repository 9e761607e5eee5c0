/*
 * Checks the merge of one client's business into another over a date range of one exchange, on a
 * database filled afresh for each case. The fixture builds its rows from clientCodeTables(), so a
 * table listed there as moved is filled and counted too. rows() counts what one client holds in a
 * table, and snapshot() counts by code over the listed tables, which lets the refusal and failure
 * cases compare the state before and after. The last case drives the same merge through its form,
 * on a second connection to the same database.
 */
#include "TestDb.h"
#include "TestMain.h"

#include "clients/ClientMerge.h"
#include "clients/forms/clntmerg.h"
#include "common/Session.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "schema/Schema.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace kovra;
using namespace kovra::clients;

namespace {

// Both ends belong to the range: the expected counts take 1 and 31 December as inside, 30 November
// and 1 January as outside.
const QDate kFrom(2026, 12, 1), kTo(2026, 12, 31);

// Two clients of MCX with business in and around December, a third client
// untouched; the new client already holds a contract number on the 1st.
struct MergeCompany {
    test::TestDb t;
    db::Database &db() { return t.db(); }

    MergeCompany()
    {
        // All three codes are in the client master, but only C001 and C002 get a settings row for
        // MCX further down. The refusal of C003 depends on that gap.
        for (const char *c : {"C001", "C002", "C003"})
            db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"),
                      {QString::fromLatin1(c), QStringLiteral("CLIENT %1").arg(QLatin1String(c))});
        db().exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE) VALUES ('MCX')"));
        db().exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE) VALUES ('NSE')"));
        db().exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('OPER')"));
        db().exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, CONTNAME, SYMBOL, EXPIRYDATE) VALUES "
                                 "('MCX', 'FUTCURUSDINR29DEC2026', 'USDINR', ?)"),
                  {QDate(2026, 12, 29)});
        // In the range on its first and last day, outside it by a day, and on another exchange.
        const QList<QPair<QDate, QString>> days = {{kFrom, QStringLiteral("MCX")}, {kTo, QStringLiteral("MCX")},
                                                   {kFrom.addDays(-1), QStringLiteral("MCX")},
                                                   {kTo.addDays(1), QStringLiteral("MCX")}, {kFrom, QStringLiteral("NSE")}};
        // Five days give each code 5 rows in a table with an exchange column and 4 in one without.
        // C002 gets none of these, so what it holds after a merge was moved to it, apart from the
        // number N2 below.
        for (const auto &[day, exchange] : days)
            for (const char *code : {"C001", "C003"})
                dayRows(QString::fromLatin1(code), day, exchange);
        // This takes the place C001's row of 1 December would move to, so that row has to stay
        // with C001 while the one of the 31st moves.
        db().exec(QStringLiteral("INSERT INTO {CUPARTYCONT} (PARTY_CD, PDATE, EXCHANGE, CONTNO) VALUES ('C002', ?, 'MCX', 'N2')"),
                  {kFrom});
        for (const char *c : {"C001", "C002"})
            db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE) VALUES (?, 'MCX')"), {QString::fromLatin1(c)});
    }

    // One row of every moved table for the client, day and exchange; trades
    // and stock rows of the contract on the last day, of another before.
    void dayRows(const QString &code, const QDate &day, const QString &exchange)
    {
        // Only the MCX row of 31 December carries the USDINR contract. A merge narrowed to that
        // contract thus finds 1 of the 2 rows in the range.
        const bool ours = exchange == QLatin1String("MCX") && day == kTo;
        for (const ClientCodeTable &t : clientCodeTables()) {
            // The NSE day is 1 December as well. In a table without an exchange column its row
            // would be a second one inside the range, and the counts of 2 moved and 2 stayed would
            // no longer hold.
            if (t.action != ClientCodeTable::Action::Move || (!t.byExchange && exchange != QLatin1String("MCX")))
                continue;
            // Names and values are appended in the same order, since the INSERT binds by position:
            // three columns give VALUES (?, ?, ?).
            QStringList columns{t.codeColumn, t.dateColumn};
            QVariantList values{code, day};
            if (t.byExchange)
                columns << t.exchangeColumn, values << exchange;
            if (t.contractMatch == QLatin1String("trade"))
                columns << QStringLiteral("SECURITYNAME"),
                    values << (ours ? QStringLiteral("FUTCURUSDINR29DEC2026") : QStringLiteral("FUTCUREURINR29DEC2026"));
            if (t.contractMatch == QLatin1String("stock"))
                columns << QStringLiteral("SYMBOL") << QStringLiteral("EXPIRYDATE"),
                    values << (ours ? QStringLiteral("USDINR") : QStringLiteral("EURINR")) << QDate(2026, 12, 29);
            db().exec(QStringLiteral("INSERT INTO {%1} (%2) VALUES (?%3)")
                          .arg(t.table, columns.join(QLatin1Char(',')), QStringLiteral(", ?").repeated(columns.size() - 1)),
                      values);
        }
        // Writes the code into the bill number, such as N/C001-0112, which later shows that a
        // merge changes CLIENTID and leaves BILLNO alone. It must follow the inserts, as it
        // updates rows that exist.
        db().exec(QStringLiteral("UPDATE {CUBILL} SET BILLNO = ? WHERE CLIENTID = ?"), {QStringLiteral("N/%1-0112").arg(code), code});
    }

    // "TABLE.COLUMN CODE rows" for every client and table a merge touches.
    QStringList snapshot()
    {
        QStringList lines;
        for (const ClientCodeTable &t : clientCodeTables()) {
            if (t.action == ClientCodeTable::Action::Keep)
                continue;
            // One line for each code present, in a fixed order, so that two snapshots compare as
            // lists. A row that changes hands alters the counts of both codes.
            auto q = db().query(QStringLiteral("SELECT %1, COUNT(*) FROM {%2} WHERE %1 IS NOT NULL GROUP BY %1 ORDER BY %1")
                                    .arg(t.codeColumn, t.table));
            while (q.next())
                lines << QStringLiteral("%1.%2 %3 %4").arg(t.table, t.codeColumn, q.text(0)).arg(q.integer(1));
        }
        return lines;
    }
    int rows(const QString &table, const QString &column, const QString &code)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM {%1} WHERE %2 = ?").arg(table, column), {code}).toInt();
    }
};

// Filled by position, so the order must match the members of MergeRequest. Both codes are strings,
// and swapping them would still compile.
MergeRequest request(const QString &contract = {})
{
    return {QStringLiteral("MCX"), kFrom, kTo, QStringLiteral("C001"), QStringLiteral("C002"), contract, QStringLiteral("OPER")};
}

} // namespace

class ClientMergeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Code that asks db::Clock gets 5 January 2027, after the range has ended, on whatever day the
    // tests run. Qt Test calls init() and cleanup() around each test function and each data row,
    // even a failed one, so the setting does not carry over.
    void init() { db::Clock::setFixed(QDateTime(QDate(2027, 1, 5), QTime(10, 0))); }
    void cleanup() { db::Clock::setFixed({}); }

    // Every table with a client-code column is either moved, copied or kept on purpose.
    void everyClientCodeColumnIsDecided()
    {
        // Anchored at both ends, so CLIENTCODE matches but a longer name that contains it does
        // not. A client-code column under a new name has to be added here before this test can
        // notice it.
        static const QRegularExpression codeColumn(
            QStringLiteral("^(PAR_CODE|PARTY_CD|CLIENTCODE|CLIENTCD|CLIENTID|SLB_CLIENTCD|ETAX_CLIENT|CLIENT_CD|CODE)$"));
        QSet<QString> decided;
        for (const ClientCodeTable &t : clientCodeTables())
            decided.insert(t.table + QLatin1Char('.') + t.codeColumn);
        // Gaps are collected first and reported together, so one failing run names every undecided
        // column.
        QStringList undecided;
        const db::Catalogue catalogue = schema::fullCatalogue();
        for (const db::TableDecl &t : catalogue.tables)
            for (const db::Column &c : t.columns)
                if (codeColumn.match(c.name).hasMatch() && !decided.contains(t.name + QLatin1Char('.') + c.name))
                    undecided << t.name + QLatin1Char('.') + c.name;
        QVERIFY2(undecided.isEmpty(), qPrintable(undecided.join(QLatin1Char(' '))));
        // A moved table must be declared (the merge writes it); a kept one may
        // be one the catalogue does not declare yet.
        for (const ClientCodeTable &t : clientCodeTables()) {
            const db::TableDecl *decl = catalogue.table(t.table);
            // A table that is not moved may be absent from the catalogue, but once it is declared
            // its code column must be declared too.
            if (decl || t.action == ClientCodeTable::Action::Move)
                QVERIFY2(decl && decl->column(t.codeColumn), qPrintable(t.table + QLatin1Char('.') + t.codeColumn));
        }
    }

    void mergeMovesTheRangeOfTheExchange()
    {
        MergeCompany c;
        QStringList captions;
        const MergeResult r = mergeClients(c.db(), request(), [&](const QString &s) { captions << s; });
        QCOMPARE(captions.first(), QStringLiteral("Merging Transaction Master"));
        // Each moved table: the first and last day of the range moved, the
        // days outside and the other exchange stayed; the third client untouched.
        for (const ClientCodeTable &t : clientCodeTables()) {
            if (t.action != ClientCodeTable::Action::Move)
                continue;
            // By exchange, 30 November, 1 January and the NSE row stay, which makes 3. Without an
            // exchange column there is no NSE row, which leaves 2.
            const int stayed = t.byExchange ? 3 : 2;
            int moved = 2;
            if (t.table == QLatin1String("CUPARTYCONT"))
                moved = 1; // the new client had its own number on the 1st
            // In a table by exchange, 3 + 2 - 2 = 3 rows are left with C001. CUPARTYCONT leaves
            // one more behind, because the row that clashes is not moved.
            QCOMPARE(c.rows(t.table, t.codeColumn, QStringLiteral("C001")), stayed + 2 - moved);
            QCOMPARE(c.rows(t.table, t.codeColumn, QStringLiteral("C003")), stayed + 2);
            const int own = t.table == QLatin1String("CUPARTYCONT") ? 1 : 0;
            QCOMPARE(c.rows(t.table, t.codeColumn, QStringLiteral("C002")), moved + own);
        }
        // Finds the merge's own report on one table; a table without a step gives a default
        // MergeStep.
        const auto step = [&](const QString &table) {
            for (const MergeStep &s : r.steps)
                if (s.table == table)
                    return s;
            return MergeStep{};
        };
        QCOMPARE(step(QStringLiteral("CUPARTYCONT")).kept, 1);
        // The merge moves business, not the client: C001 keeps its settings row and its entry in
        // the client master.
        QCOMPARE(c.rows(QStringLiteral("CUPARTYMST_FIXES"), QStringLiteral("PARTY_CD"), QStringLiteral("C001")), 1);
        QVERIFY(c.db().exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE PAR_CODE = 'C001'")));
        // The bill number keeps the old code written in it.
        QVERIFY(c.db().exists(QStringLiteral("SELECT 1 FROM {CUBILL} WHERE CLIENTID = 'C002' AND BILLNO = 'N/C001-0112'")));
        QVERIFY2(r.message(request()).startsWith(QStringLiteral("Client Merging Completed: %1 rows of C001 moved to C002").arg(r.moved())),
                 qPrintable(r.message(request())));
        QVERIFY(r.message(request()).contains(QStringLiteral("CUTRNMAST: 2")));
        auto audit = c.db().query(QStringLiteral("SELECT LOGIN_USERID, OLDCODE, NEWCODE, ROWSMOVED FROM {CLIENTMERGE_LOG}"));
        QVERIFY(audit.next());
        QCOMPARE(audit.text(0) + audit.text(1) + audit.text(2), QStringLiteral("OPERC001C002"));
        // The log must hold exactly one row for the merge, with the same total that the result and
        // the message give.
        QCOMPARE(int(audit.integer(3)), r.moved());
        QVERIFY(!audit.next());
        // A second merge of the same range finds nothing more to move but the clashing number.
        QCOMPARE(mergeClients(c.db(), request()).moved(), 0);
    }

    // A company whose COPARTYCONT rows became CUPARTYCONT has no such table
    // any more: the merge moves what it has.
    void aCompanyWithoutTheOldRegisterMerges()
    {
        MergeCompany c;
        // The drop changes the database but not the list in clientCodeTables(), so the merge has
        // to cope with a listed table that is absent.
        c.db().exec(QStringLiteral("DROP TABLE {COPARTYCONT}"));
        const MergeResult r = mergeClients(c.db(), request());
        // The two rows are C002's own N2 and the number moved from the 31st.
        QCOMPARE(c.rows(QStringLiteral("CUPARTYCONT"), QStringLiteral("PARTY_CD"), QStringLiteral("C002")), 2);
        QCOMPARE(c.rows(QStringLiteral("CUTRNMAST"), QStringLiteral("CLIENTCODE"), QStringLiteral("C002")), 2);
        // The absent table gets no step at all, not even one of zero rows.
        for (const MergeStep &s : r.steps)
            QVERIFY(s.table != QLatin1String("COPARTYCONT"));
    }

    // With a contract, only its trades and stock rows move; the rest of the range moves whole.
    void aContractNarrowsTradesAndStocks()
    {
        MergeCompany c;
        // Of C001's two trades in the range only the one of 31 December is of this contract, hence
        // 1. PARTYTRN and VOUFILE are not narrowed and move both days.
        mergeClients(c.db(), request(QStringLiteral("FUTCURUSDINR29DEC2026")));
        QCOMPARE(c.rows(QStringLiteral("CUTRNMAST"), QStringLiteral("CLIENTCODE"), QStringLiteral("C002")), 1);
        QCOMPARE(c.rows(QStringLiteral("CUCTRNMAST"), QStringLiteral("CLIENTCODE"), QStringLiteral("C002")), 1);
        QCOMPARE(c.rows(QStringLiteral("CUSTOCKTRN"), QStringLiteral("CLIENTCODE"), QStringLiteral("C002")), 1);
        QCOMPARE(c.rows(QStringLiteral("PARTYTRN"), QStringLiteral("PARTY_CD"), QStringLiteral("C002")), 2);
        QCOMPARE(c.rows(QStringLiteral("VOUFILE"), QStringLiteral("CLIENTCODE"), QStringLiteral("C002")), 2);
    }

    // Each refusal names what is wrong and moves nothing.
    void refusals_data()
    {
        // "field" says which part of a good request is spoiled, "value" what goes in, and
        // "expected" is a piece of the refusal's text. The "to" and "lock" rows leave the value
        // empty because refusals() uses kFrom for them.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("old code empty") << "old" << "" << "Client Codes are Mandatory!";
        QTest::newRow("equal codes rewrote rows to themselves") << "new" << "C001" << "the same";
        QTest::newRow("new code not in the master") << "new" << "ZZ9" << "ZZ9 is not in the client master";
        QTest::newRow("new code without settings on the exchange") << "new" << "C003" << "C003 has no settings for MCX";
        QTest::newRow("range reversed") << "to" << "" << "before the first";
        QTest::newRow("contract that does not exist") << "contract" << "FUTCURJPYINR29DEC2026" << "FUTCURJPYINR29DEC2026 does not exist";
        QTest::newRow("locked period") << "lock" << "" << "Data is Locked";
    }
    void refusals()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        MergeCompany c;
        MergeRequest r = request();
        // One thing is spoiled at a time, so the refusal can have no other cause. "to" becomes 30
        // November, a day before the first. Anything else sets the lock date to 1 December, which
        // shows that a lock on the very first day of the range is enough to refuse.
        if (field == QLatin1String("old"))
            r.oldCode = value;
        else if (field == QLatin1String("new"))
            r.newCode = value;
        else if (field == QLatin1String("to"))
            r.to = kFrom.addDays(-1);
        else if (field == QLatin1String("contract"))
            r.contract = value;
        else
            c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'MCX'"), {kFrom});
        const QStringList before = c.snapshot();
        try {
            mergeClients(c.db(), r);
            QFAIL("the merge ran");
        } catch (const Refusal &refusal) {
            QVERIFY2(refusal.text().contains(expected), qPrintable(refusal.text()));
        }
        QCOMPARE(c.snapshot(), before);
        QVERIFY(!c.db().exists(QStringLiteral("SELECT 1 FROM {CLIENTMERGE_LOG}")));
    }

    // A merge stopped by an error left the first tables merged and the rest not.
    void aFailureAtAnyStatementLeavesBothClientsAsTheyWere()
    {
        MergeCompany c;
        const QStringList before = c.snapshot();
        // Makes the first statement of the merge fail, then the second, and so on until a run gets
        // through. The same database serves all the runs, which works because each failed one must
        // leave it as it was. The limit of 60 ends the loop if no run succeeds.
        int n = 1;
        for (;; ++n) {
            QVERIFY2(n < 60, "the merge never succeeded");
            c.db().failStatement(n);
            bool failed = false;
            try {
                mergeClients(c.db(), request());
            } catch (const db::DbError &) {
                failed = true;
            }
            // Disarmed before the checks, since snapshot() and exists() run statements of their
            // own.
            c.db().failStatement(0);
            if (!failed)
                break;
            QCOMPARE(c.snapshot(), before);
            QVERIFY(!c.db().exists(QStringLiteral("SELECT 1 FROM {CLIENTMERGE_LOG}")));
        }
        // At least 15 runs must have failed first, which proves that the injected errors reached
        // well into the merge.
        QVERIFY(n > 15);
        QVERIFY(c.snapshot() != before);
    }

    // The form: codes required before the question, No changes nothing, Yes merges and says how much moved.
    void theFormAsksThenSaysWhatMoved()
    {
        MergeCompany c;
        Session session;
        session.con3 = c.t.openAnother();
        // MCX is second in the list, so finding it in Combo1 shows that the form selects the
        // session's exchange and not the first entry.
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("MCX")};
        session.exchange = QStringLiteral("MCX");
        session.LoginUser = QStringLiteral("OPER");
        session.FinYrFrom = kFrom;
        session.FinYrTo = kTo;
        ScopedRecorder rec;
        clntmerg form(session);
        const auto box = [&](const char *name) { return form.findChild<QLineEdit *>(QString::fromLatin1(name)); };
        const auto start = [&] { form.findChild<QAbstractButton *>(QStringLiteral("Command1"))->click(); };
        QCOMPARE(form.findChild<QComboBox *>(QStringLiteral("Combo1"))->currentText(), QStringLiteral("MCX"));
        start();
        QCOMPARE(rec.last(), QStringLiteral("Client Codes are Mandatory!"));
        // Typed in lower case on purpose: the merge must still find C001.
        box("Text5")->setText(QStringLiteral("c001"));
        box("Text6")->setText(QStringLiteral("C002"));
        const QStringList before = c.snapshot();
        // Answers No to the first question. No answer is queued for the next start, which is
        // expected to go through.
        rec.answers = {false};
        start();
        QCOMPARE(rec.shown.last().text, QStringLiteral("Are You Sure to do Client Account Merging!"));
        QCOMPARE(c.snapshot(), before);
        start();
        QVERIFY2(rec.last().startsWith(QStringLiteral("Client Merging Completed:")), qPrintable(rec.last()));
        // No transaction may be open while the closing message waits for the user, as it would
        // hold its locks for that long.
        QCOMPARE(rec.shown.last().openTransactions, 0);
        // The test enters no dates; the session's financial year is exactly December, which gives
        // the usual 2 rows.
        QCOMPARE(c.rows(QStringLiteral("CUTRNMAST"), QStringLiteral("CLIENTCODE"), QStringLiteral("C002")), 2);
    }
};

// The moc file is included after the class because Q_OBJECT stands in a .cpp file, and the
// generated code needs the full class definition.
KOVRA_TEST(ClientMergeTest)
#include "ClientMergeTest.moc"
