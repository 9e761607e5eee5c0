/*
 * Builds clients' financial ledger statements for a date range and delivers them as a report, as
 * text or PDF files, by mail, or as a grid for CSV and workbook. The report, the files and the
 * grid take their rows from statementSql(), which checks the arguments and puts an opening row per
 * client before the period's lines. Rows have to arrive grouped by client, because each reader
 * restarts the running balance when the code changes. writeStatementFiles() reads in one pass,
 * hands text statements to the StatementWriters threads and makes PDFs itself; its list of paths
 * and errors is what mailStatements() sends and logs.
 */
#include "accounts/Statements.h"

#include "mail/MailRun.h"

#include "common/Lookups.h"
#include "common/SqlText.h"
#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "db/Dialect.h"
#include "report/TextReport.h"
#include "report/XlsxBook.h"

#include <QFile>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kovra::accounts {

namespace {

using db::Database;
using report::Align;
using report::ReportColumn;
using report::textColumn;
using report::ReportLayout;
using report::ReportTable;

// The key of a statement row that is no ledger line (the opening balance).
const QString kNoLedgerKey = QStringLiteral("CAST(NULL AS BIGINT)");

QString footerText(Database &db)
{
    // No row for this report type gives an empty text, and comFinled() then leaves the message out
    // of the layout.
    auto q = db.query(QStringLiteral("SELECT REPORTFOOTER FROM {REPORTMSG} WHERE REPORTTYPE = 'Financial Ledger'"));
    return q.next() ? q.text(0) : QString();
}

// The statement layout; its table gets BALANCE and CLIENT of its own.
ReportLayout comFinled(const QString &company, const QDate &from, const QDate &to, const QString &footer, bool ack)
{
    ReportLayout l;
    l.name = QStringLiteral("ComFinled");
    l.title = company;
    l.setText(QStringLiteral("Heading"), QStringLiteral("Financial Ledger"));
    l.setText(QStringLiteral("Period"), QStringLiteral("From ") + DateText::format(from) + QStringLiteral(" To ") + DateText::format(to));
    if (!footer.isEmpty())
        l.setText(QStringLiteral("ReportMsg"), footer);
    if (ack)
        l.setText(QStringLiteral("Acknowledgement"), QStringLiteral("Please acknowledge the balance of this statement."));
    // The field names are the link to the data: each must be spelled as in emptyTable(), from
    // which statementColumns() makes the table.
    l.columns = {textColumn("wdate", "Date", 10, QStringLiteral("dd-MM-yyyy"), Align::Left), textColumn("narr", "Narration", 40),
                 textColumn("billno", "Bill No", 22),
                 textColumn("chqno", "Chq No", 10), textColumn("debit", "Debit", 14, QStringLiteral("0.00"), Align::Right, true),
                 textColumn("credit", "Credit", 14, QStringLiteral("0.00"), Align::Right, true),
                 textColumn("BALANCE", "Balance", 15, QStringLiteral("0.00"), Align::Right)};
    // The rows carry their client's label in CLIENT, so grouping on it gives one heading and one
    // closing total per client. A grand total is switched off because a statement speaks to one
    // client at a time.
    report::ReportGroup g;
    g.field = QStringLiteral("CLIENT");
    g.header = QStringLiteral("{value}");
    g.footer = QStringLiteral("Closing Total");
    l.groups = {g};
    l.grandTotal = false;
    l.linesPerPage = 60;
    l.setUserPaper(2400, 3500);
    return l;
}

// Reads the rows of one client into a table the layout shows, with its running balance.
struct ClientRows {
    QString code, name, footer;
    bool ack = false;
    ReportTable table;
};

ReportTable emptyTable()
{
    ReportTable t;
    t.fields = {QStringLiteral("wdate"), QStringLiteral("narr"), QStringLiteral("billno"), QStringLiteral("chqno"),
                QStringLiteral("debit"), QStringLiteral("credit"), QStringLiteral("BALANCE"), QStringLiteral("CLIENT")};
    return t;
}

// The narration of the statement rows `s`, a missing one last: each engine
// puts it at its own end otherwise (SQLite first, PostgreSQL last), and a
// day's running balances would differ between them.
const QString kByNarration = QStringLiteral("CASE WHEN s.narr IS NULL THEN 1 ELSE 0 END, s.narr");

// Per client its opening row, then its lines as the ledger orders them.
QString orderedStatement(const QString &sql, const QString &orderBy)
{
    // The two texts go in through one arg() call, which fills both markers in a single pass.
    // Chained calls would scan the inserted SQL again, and that SQL has percent signs of its own
    // in its LIKE pattern. The CASE puts the opening row at 0 and ledger lines at 1, so the
    // balance starts from the opening amount.
    return QStringLiteral("SELECT * FROM (%1) s ORDER BY s.party_cd, CASE WHEN s.billno IS NULL AND s.narr = '***Opening Balance' "
                          "THEN 0 ELSE 1 END, %2")
        .arg(sql, LedgerLineOrder(orderBy, QStringLiteral("s")));
}

// A running balance at 2 places, half to even; a balance in whole paise is itself.
Decimal balanceShown(const Decimal &running)
{
    // Only the figure shown is rounded; the caller's running sum keeps all its places, so
    // roundings do not add up over a long statement. Half to even means 10.005 shows as 10.00 and
    // 10.015 as 10.02, while 12.5 is returned as it is.
    if (running.places() <= 2)
        return running;
    return running.roundHalfEven(2);
}

// A statement row as read: the values are made into the statement's table
// (amounts, running balance) by the thread that writes the file.
struct ReadRow {
    // The date and the amounts stay as the database gave them; statementTable() converts them
    // later, which moves that work from the reading thread to the writing one for text files.
    QVariant wdate;
    QString narr, billno, chqno;
    QVariant debit, credit;
};

// A statement's table, its columns as the report engine lays them out.
report::ColumnTable statementColumns()
{
    using Type = report::ColumnTable::Type;
    report::ColumnTable t;
    const ReportTable shape = emptyTable();
    // Paired by position with the fields of emptyTable(), eight of each. The loop runs over the
    // fields, so a field added there needs a type here at the same place, or the loop reads past
    // the end of this array. The column numbers in addStatementRow() follow the same order.
    const Type types[] = {Type::Date, Type::Text, Type::Text, Type::Text, Type::Number, Type::Number, Type::Number, Type::Text};
    for (int c = 0; c < shape.fields.size(); ++c)
        t.addColumn(shape.fields[c], types[c]);
    return t;
}

// One statement row: its amounts, the running balance after it (`running`
// adds the row) and its client's line.
void addStatementRow(report::ColumnTable &t, const QVariant &wdate, const QString &narr, const QString &billno,
                     const QString &chqno, const Decimal &dr, const Decimal &cr, Decimal &running, quint32 client)
{
    // Credit raises the balance and debit lowers it, so a positive figure is in the client's
    // favour: an opening credit of 500 followed by a debit of 200 shows 500 and then 300. The
    // caller owns the sum and must set it to zero at each new client.
    running += cr - dr;
    t.addDate(0, wdate.isNull() ? QDate() : db::Query::toDate(wdate));
    t.addText(1, narr);
    t.addText(2, billno);
    t.addText(3, chqno);
    t.addNumber(4, dr);
    t.addNumber(5, cr);
    t.addNumber(6, balanceShown(running));
    t.addText(7, client);
    t.endRow();
}

// One client's statement table from its rows in order, with the running
// balance.
report::ColumnTable statementTable(const std::vector<ReadRow> &rows, const QString &label)
{
    report::ColumnTable t = statementColumns();
    t.reserve(qint64(rows.size()));
    // The label is interned once and each row then refers to it by number, so the text is not
    // passed again for every line.
    const quint32 client = t.intern(label);
    Decimal running;
    for (const ReadRow &r : rows)
        addStatementRow(t, r.wdate, r.narr, r.billno, r.chqno, Decimal::fromVariant(r.debit), Decimal::fromVariant(r.credit),
                        running, client);
    return t;
}

// Text statements written beside the reading of the next clients' rows: a
// few threads take whole statements (layout, rows, file) from a short queue.
// Each statement's outcome lands in its own slot; the destructor waits for
// every statement handed over.
class StatementWriters {
public:
    struct Job {
        int slot = 0;
        QString file, footer, label;
        bool ack = false;
        std::vector<ReadRow> rows;
        QString folderError; // why its folder could not be made
    };

    // `slots` must be greater than the slot number of every job added, since the outcomes are
    // stored by that index. The document run is taken here, on the caller's thread, so the caller
    // has to open its run before making the writers.
    StatementWriters(const QString &company, const QDate &from, const QDate &to, int slots)
        : m_company(company), m_from(from), m_to(to), m_errors(size_t(slots)), m_run(DocumentRun::current())
    {
        // One processor is left to the reading thread, within limits of one and three writers: 2
        // processors give 1 writer, 8 give 3. The lower limit also covers a count of 1 or an
        // unknown one, as without a writer add() would wait forever once the queue was full.
        const int n = std::clamp(QThread::idealThreadCount() - 1, 1, 3);
        for (int i = 0; i < n; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    // A caller leaving through an exception still passes here, so the threads are joined before
    // the members they use are destroyed. After an explicit finish() the second call finds no
    // joinable thread and does nothing more.
    ~StatementWriters() { finish(); }

    // Waits while the queue is full.
    void add(Job job)
    {
        // Declared outside the locked block on purpose: the finished jobs swapped into it are
        // destroyed when the function ends, after the mutex has been released, so freeing many
        // rows does not hold up the writers.
        std::deque<Job> written;
        {
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [this] { return m_queue.size() < kQueued; });
            m_queue.push_back(std::move(job));
            written.swap(m_written);
        }
        m_ready.notify_one();
        // the rows were made on this thread and are let go here, which keeps
        // the threads out of each other's memory arenas
    }

    // Waits for every statement handed over; then the outcome of each slot
    // (empty: written).
    const std::vector<QString> &finish()
    {
        {
            // The flag is set under the mutex so that a writer cannot test it, find it false and
            // go to sleep just after the notification. No job may be added after this point, as
            // the threads leave once the queue is empty.
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_ready.notify_all();
        for (auto &t : m_threads)
            if (t.joinable())
                t.join();
        m_written.clear();
        return m_errors;
    }

    // One statement as a text file.
    static QString write(const Job &job, const QString &company, const QDate &from, const QDate &to)
    {
        // An exception leaving a thread's function would end the whole program, so a failure is
        // turned into the text kept in the job's slot. A folder that could not be made is reported
        // the same way, without trying to write the file.
        try {
            if (!job.folderError.isEmpty())
                return job.folderError;
            report::Report(comFinled(company, from, to, job.footer, job.ack), statementTable(job.rows, job.label)).writeText(job.file);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

private:
    // Limits the memory held by rows that were read but not yet written. When 64 statements are
    // waiting, add() blocks the reading until a writer takes one out.
    static constexpr size_t kQueued = 64;

    void work()
    {
        const DocumentRun::Member member(m_run); // the caller's run takes the files
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                // Closing alone does not end a thread: the wait also returns for a queue that
                // still has jobs, and the thread leaves only when it finds the queue empty. Every
                // statement handed over before finish() is therefore still written.
                m_ready.wait(lock, [this] { return m_closing || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            m_room.notify_one();
            // Runs without the mutex, so that several statements can be written at once. This
            // relies on each job having a slot of its own and on the vector never changing its
            // size; finish() reads the outcomes only after joining the threads.
            m_errors[size_t(job.slot)] = write(job, m_company, m_from, m_to);
            std::lock_guard lock(m_mutex);
            m_written.push_back(std::move(job));
        }
    }

    const QString m_company;
    const QDate m_from, m_to;
    std::vector<QString> m_errors;
    DocumentRun *m_run;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_room;
    std::deque<Job> m_queue, m_written;
    bool m_closing = false;
    // The threads start in the constructor's body, when the queue, mutex and conditions already
    // exist.
    std::vector<std::thread> m_threads;
};

} // namespace

void checkStatementArgs(Database &db, const StatementArgs &a)
{
    if (!a.from.isValid())
        throw Refusal(QStringLiteral("Enter a valid From date (dd-mm-yyyy)."), QStringLiteral("Text3"));
    if (!a.to.isValid())
        throw Refusal(QStringLiteral("Enter a valid To date (dd-mm-yyyy)."), QStringLiteral("Text4"));
    // Tested only after both dates are known to be valid. Equal dates pass and give the statement
    // of a single day.
    if (a.to < a.from)
        throw Refusal(QStringLiteral("Invalid Date Range!"), QStringLiteral("Text4"));
    // An empty code means no limit at that end and is not looked up. Each code travels with the
    // name of its own box, so the refusal points to the input that was wrong.
    for (const auto &[code, box] : {std::pair(a.fromClient, "Text1"), std::pair(a.toClient, "Text2")})
        if (!code.isEmpty() && !ClientExists(db, code))
            throw Refusal(QStringLiteral("Invalid Client Code!"), QString::fromLatin1(box));
}

namespace {

// The statement rows, in full (the columns statementQuery() names) or, for
// the files, only what a statement shows: party_cd, k (0 for the opening
// row), wdate, narr, billno, chqno, Debit, Credit, and the ledger line's key
// trn_id (none for the opening row). Checked as statementQuery().
BuiltQuery statementSql(Database &db, const StatementArgs &a, bool lean)
{
    checkStatementArgs(db, a);
    const QString dp = db.dialect().dateParam();
    const bool all = a.exchange == QLatin1String("All");

    // Collected once and added to both the opening part and the period part, so the two halves
    // pick the same clients. The binds are positional: a condition and its values have to be added
    // together, in the order in which the question marks appear in the text.
    Sql client;
    if (!a.groupCode.isEmpty())
        client.add(QStringLiteral(" AND m.GROUPCODE = ?"), {a.groupCode});
    if (!a.branch.isEmpty())
        client.add(QStringLiteral(" AND m.BRANCHIND = ?"), {a.branch});
    if (!a.clientGroup.isEmpty())
        client.add(QStringLiteral(" AND m.GROUPCLIENT = ?"), {a.clientGroup});
    // The From code alone decides whether the range applies, so both ends have to be filled
    // together. A single client is asked for by giving the same code twice.
    if (!a.fromClient.isEmpty())
        client.add(QStringLiteral(" AND m.PAR_CODE >= ? AND m.PAR_CODE <= ?"), {a.fromClient, a.toClient});
    // Drops the rows whose BILLNO is 'CDSMarg' and which also have a SCRIPCD; a 'CDSMarg' row
    // without one stays in.
    const QString margin = a.excludeMargin ? QStringLiteral(" AND (t.BILLNO <> 'CDSMarg' OR t.SCRIPCD IS NULL)") : QString();
    Sql active;
    if (a.activeOnly) {
        // This arg() call fills only %1, the lowest marker, and leaves %2 open for the column
        // holding the client's code. That column is o.code in the opening part and t.PARTY_CD in
        // the period part, so each part takes a copy and fills it in later.
        active.add(QStringLiteral(" AND %2 IN (SELECT b.PARTY_CODE FROM {BALANCEFILE} b WHERE b.BDATE >= %1 AND b.BDATE <= %1").arg(dp),
                   {a.from, a.to});
        if (!all)
            active.add(QStringLiteral(" AND b.EXCHANGE = ?"), {a.exchange});
        if (!a.fromClient.isEmpty())
            active.add(QStringLiteral(" AND b.PARTY_CODE >= ? AND b.PARTY_CODE <= ?"), {a.fromClient, a.toClient});
        active.add(QStringLiteral(")"));
    }
    Sql head;
    // These columns repeat the same values on every row, and the flag is turned round: 'N' stands
    // for a statement that asks for an acknowledgement. statementReport() tests for 'N'
    // accordingly, so both places must change together.
    if (!lean)
        head.add(QStringLiteral("SELECT ? AS ack, COALESCE(CAST(? AS VARCHAR(1000)), '') AS ReportMsg, %1 AS FDate, %1 AS TDate, ").arg(dp),
                 {a.acknowledgement ? QStringLiteral("N") : QStringLiteral("Y"), footerText(db), a.from, a.to});
    const QString who = lean ? QString()
                             : QStringLiteral(", m.PAR_NAME AS par_name, COALESCE(m.PAR_ADD1, '') || ' ' || COALESCE(m.PAR_ADD2, '') AS add1, "
                                              "COALESCE(m.PAR_ADD3, '') || ' ' || COALESCE(m.PAR_ADD4, '') AS add2, m.PHNOS AS phnos");
    // The separate NULL test is needed because NULL NOT LIKE gives NULL in SQL, which would
    // silently drop every line without a narration.
    const QString notOpening = QStringLiteral("(t.NARR IS NULL OR t.NARR NOT LIKE 'Op.Bal%')");

    Sql sql;
    if (!a.ignoreOpening) {
        Sql inner;
        // Two sources make the opening balance: the figure in CUPARTYMST_FIXES, negative for a
        // debit, and the sum of all postings before the From date. The first part ends in WHERE 1
        // = 1 so that each optional condition can simply begin with AND.
        inner.add(QStringLiteral("SELECT f.PARTY_CD AS code") + who
                  + QStringLiteral(", CASE WHEN f.OPBAL < 0 THEN -f.OPBAL ELSE 0 END AS dr, "
                                   "CASE WHEN f.OPBAL > 0 THEN f.OPBAL ELSE 0 END AS cr "
                                   "FROM {CUPARTYMST_FIXES} f JOIN {CUPARTYMST} m ON m.PAR_CODE = f.PARTY_CD WHERE 1 = 1"))
            .add(client);
        if (!all)
            inner.add(QStringLiteral(" AND f.EXCHANGE = ?"), {a.exchange});
        inner.add(QStringLiteral(" UNION ALL SELECT t.PARTY_CD") + who
                      + QStringLiteral(", COALESCE(t.DEBIT, 0), COALESCE(t.CREDIT, 0) FROM {PARTYTRN} t "
                                       "JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD WHERE t.WDATE < %1 AND %2%3")
                            .arg(dp, notOpening, margin),
                  {a.from})
            .add(client);
        if (!all)
            inner.add(QStringLiteral(" AND t.EXCHANGE = ?"), {a.exchange});
        const QString sum = QStringLiteral("SUM(o.cr - o.dr)");
        Sql activeOnO = active;
        // Left alone when no active filter was asked for, since arg() on a text without a marker
        // only prints a warning.
        if (!activeOnO.text.isEmpty())
            activeOnO.text = activeOnO.text.arg(QStringLiteral("o.code"));
        const QString opening = QStringLiteral("'***Opening Balance' AS narr, CAST(NULL AS VARCHAR(30)) AS billno, "
                                               "CAST(NULL AS VARCHAR(20)) AS chqno, ");
        // The net sum is split so that one side is always zero. An OPBAL of -500 with an earlier
        // credit of 200 sums to -300 and becomes Debit 300, Credit 0; a sum of zero still gives a
        // row, with both sides 0.
        const QString amounts = QStringLiteral("CASE WHEN %1 < 0 THEN -%1 ELSE 0 END AS Debit, CASE WHEN %1 > 0 THEN %1 ELSE 0 END AS Credit")
                                    .arg(sum);
        // The column order of both forms is a contract. writeStatementFiles() reads the short form
        // by position and finledGridRows() the full one, and the UNION needs the period part below
        // to list the same columns in the same order.
        if (lean)
            sql.add(QStringLiteral("SELECT o.code AS party_cd, 0 AS k, %1 AS wdate, ").arg(dp) + opening + amounts
                        + QStringLiteral(", %1 AS trn_id, %2 FROM (").arg(kNoLedgerKey, kNoOrderColumns),
                    {a.from});
        else
            sql.add(head)
                .add(QStringLiteral("%1 AS wdate, ").arg(dp) + opening
                         + QStringLiteral("CAST(NULL AS VARCHAR(1)) AS trn_flag, o.code AS party_cd, ") + amounts
                         + QStringLiteral(", %1 AS Total, o.par_name, o.add1, o.add2, o.phnos, %2 AS trn_id, %3 FROM (")
                               .arg(sum, kNoLedgerKey, kNoOrderColumns),
                     {a.from});
        sql.add(inner)
            .add(QStringLiteral(") o WHERE 1 = 1"))
            .add(activeOnO)
            .add(lean ? QStringLiteral(" GROUP BY o.code UNION ALL ")
                      : QStringLiteral(" GROUP BY o.code, o.par_name, o.add1, o.add2, o.phnos UNION ALL "));
    }
    Sql activeOnT = active;
    if (!activeOnT.text.isEmpty())
        activeOnT.text = activeOnT.text.arg(QStringLiteral("t.PARTY_CD"));
    const QString posting = QStringLiteral("t.WDATE AS wdate, t.NARR AS narr, t.BILLNO AS billno, CAST(t.CHQNO AS VARCHAR(20)) AS chqno, ");
    const QString amounts = QStringLiteral("COALESCE(t.DEBIT, 0) AS Debit, COALESCE(t.CREDIT, 0) AS Credit");
    if (lean)
        sql.add(QStringLiteral("SELECT t.PARTY_CD AS party_cd, CASE WHEN t.BILLNO IS NULL AND t.NARR = '***Opening Balance' THEN 0 "
                               "ELSE 1 END AS k, ")
                + posting + amounts + QStringLiteral(", t.PARTYTRN_ID AS trn_id, ") + kOrderColumns);
    else
        sql.add(head).add(posting + QStringLiteral("t.TRN_FLAG AS trn_flag, t.PARTY_CD AS party_cd, ") + amounts
                          + QStringLiteral(", COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0) AS Total") + who
                          + QStringLiteral(", t.PARTYTRN_ID AS trn_id, ") + kOrderColumns);
    // The flag is tested for NULL first because NULL <> 'X' is not true in SQL, and unflagged
    // postings would otherwise disappear from the statement.
    sql.add(QStringLiteral(" FROM {PARTYTRN} t JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD "
                           "WHERE %2 AND t.WDATE >= %1 AND t.WDATE <= %1 AND (t.TRN_FLAG IS NULL OR t.TRN_FLAG <> 'X')%3")
                .arg(dp, notOpening, margin),
            {a.from, a.to})
        .add(client);
    if (!all)
        sql.add(QStringLiteral(" AND t.EXCHANGE = ?"), {a.exchange});
    sql.add(activeOnT);
    return {sql.text, sql.binds};
}

} // namespace

BuiltQuery statementQuery(Database &db, const StatementArgs &a) { return statementSql(db, a, false); }

BuiltQuery orderedStatementQuery(const BuiltQuery &query, const QString &orderBy)
{
    return {orderedStatement(query.sql, orderBy), query.binds};
}

std::shared_ptr<report::Report> statementReport(Database &db, const BuiltQuery &query, const QString &company, const QDate &from,
                                                const QDate &to, const QString &orderBy)
{
    report::ColumnTable table = statementColumns();
    QString footer;
    bool ack = false;
    QString current;
    quint32 client = 0;
    Decimal running;
    const BuiltQuery ordered = orderedStatementQuery(query, orderBy);
    auto q = db.query(ordered.sql, ordered.binds);
    const int wdate = q.indexOf(QStringLiteral("wdate")), narr = q.indexOf(QStringLiteral("narr")),
              billno = q.indexOf(QStringLiteral("billno")), chqno = q.indexOf(QStringLiteral("chqno")),
              party = q.indexOf(QStringLiteral("party_cd")), name = q.indexOf(QStringLiteral("par_name")),
              debit = q.indexOf(QStringLiteral("debit")), credit = q.indexOf(QStringLiteral("credit")),
              message = q.indexOf(QStringLiteral("ReportMsg")), ackColumn = q.indexOf(QStringLiteral("ack"));
    while (q.next()) {
        const QString code = q.text(party);
        // The test for 0 opens the first client even if its code is empty and so equals the
        // initial `current`. It counts on intern() returning a number other than 0 for a label.
        // Resetting the sum here keeps one client's balance out of the next.
        if (client == 0 || code != current) {
            current = code;
            running = 0;
            client = table.intern(QStringLiteral("Client : %1 - %2").arg(code, q.text(name)));
        }
        // Each row of the full query carries the same message and flag, so the last row read
        // settles them. A query without rows leaves the message empty and asks for no
        // acknowledgement.
        footer = q.text(message);
        ack = q.text(ackColumn) == QLatin1String("N");
        addStatementRow(table, q.value(wdate), q.text(narr), q.text(billno), q.text(chqno), q.decimal(debit), q.decimal(credit), running,
                        client);
    }
    return std::make_shared<report::Report>(comFinled(company, from, to, footer, ack), std::move(table));
}

// --- files and mail --------------------------------------------------------------------

QList<StatementClient> statementClients(Database &db, const StatementArgs &a, bool withEmail)
{
    checkStatementArgs(db, a);
    const QString dp = db.dialect().dateParam();
    // each client of the master once, looked up in the ledger by its code
    QString posted = QStringLiteral("SELECT 1 FROM {PARTYTRN} t WHERE t.PARTY_CD = m.PAR_CODE AND t.WDATE >= %1 AND t.WDATE <= %1").arg(dp);
    // The dates and the exchange belong to the inner SELECT, which stands before the branch and
    // range conditions in the finished text, so their values must be bound first. A client without
    // any posting in the period is not listed, even if it has an opening balance.
    QVariantList binds{a.from, a.to};
    if (a.exchange != QLatin1String("All")) {
        posted += QStringLiteral(" AND t.EXCHANGE = ?");
        binds << a.exchange;
    }
    QString sql = QStringLiteral("SELECT m.PAR_CODE, m.EMAILNO FROM {CUPARTYMST} m WHERE EXISTS (%1)").arg(posted);
    if (!a.branch.isEmpty()) {
        sql += QStringLiteral(" AND m.BRANCHIND = ?");
        binds << a.branch;
    }
    if (!a.fromClient.isEmpty()) {
        sql += QStringLiteral(" AND m.PAR_CODE >= ? AND m.PAR_CODE <= ?");
        binds << a.fromClient << a.toClient;
    }
    // An address that is present but blank still passes this test; mailStatements() catches it and
    // logs the client as failed.
    if (withEmail)
        sql += QStringLiteral(" AND m.EMAILNO IS NOT NULL");
    QList<StatementClient> out;
    auto q = db.query(sql + QStringLiteral(" ORDER BY m.PAR_CODE"), binds);
    while (q.next())
        out.append({q.text(0), q.text(1)});
    return out;
}

namespace {

// Where a client's statement goes: the export folder (else the program
// folder), the folders below it and the file's name.
struct StatementPlace {
    QString root;
    QStringList folders;
    QString name;
    QString path() const { return QDir(root).filePath((folders + QStringList{name}).join(QLatin1Char('/'))); }
};

StatementPlace statementPlace(const StatementArgs &a, const StatementFiles &f, const QString &client)
{
    StatementPlace p;
    // A blank export path counts as none; then the folder given in the arguments is used, and
    // failing that the general work folder.
    p.root = !f.exportPath.trimmed().isEmpty() ? f.exportPath.trimmed() : !f.workFolder.isEmpty() ? f.workFolder : workFolder();
    const QString d = a.to.toString(QStringLiteral("ddMMyyyy"));
    p.folders << d;
    if (f.clientFolders)
        p.folders << client;
    // The three names differ in prefix and order: text is Finlgr_, date, code; PDF is Fin_, code,
    // date; the alternate PDF is FIN_, date, code. The date is the To date, so another run with
    // the same end date leads to the same path.
    if (!f.pdf)
        p.name = QStringLiteral("Finlgr_%1_%2.txt").arg(d, client);
    else if (f.alternateNaming)
        p.name = QStringLiteral("FIN_%1_%2.pdf").arg(d, client);
    else
        p.name = QStringLiteral("Fin_%1_%2.pdf").arg(client, d);
    return p;
}

} // namespace

QString statementFile(const StatementArgs &a, const StatementFiles &f, const QString &client)
{
    return statementPlace(a, f, client).path();
}

QList<StatementResult> writeStatementFiles(Database &db, const StatementArgs &a, const StatementFiles &f,
                                           const QList<StatementClient> &clients, const QString &company,
                                           const std::function<bool(int, int)> &progress)
{
    const QString path = f.exportPath.trimmed();
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        if (!info.isDir())
            throw Refusal(QStringLiteral("Export Path is Invalid!"), QStringLiteral("Text5"));
        if (!info.isWritable())
            throw Refusal(QStringLiteral("The export folder %1 cannot be written.").arg(path), QStringLiteral("Text5"));
    }
    QList<StatementResult> results;
    QHash<QString, int> wanted;
    for (const auto &c : clients) {
        StatementResult r{c.code, c.email, QString(), QString()};
        // a code that cannot be part of a file name stops only its own statement
        const QString problem = pathPartProblem(c.code);
        if (!problem.isEmpty())
            r.error = QStringLiteral("The client code \"%1\" cannot be part of a file name: %2").arg(c.code, problem);
        else {
            r.file = statementFile(a, f, c.code);
            // The size before the append is the index this client's row is about to get. That
            // index finds the result again in flush() and serves as the slot number for the
            // writers.
            wanted.insert(c.code, int(results.size()));
        }
        results << r;
    }
    if (wanted.isEmpty())
        return results;

    // One pass over the statements of every client asked for, reading only
    // what a statement shows; the client's name comes from the master.
    StatementArgs all = a;
    // A single client is narrowed down in the SQL. Several may be any selection, not a range, so
    // the query then covers all clients that pass the other filters, and rows of clients not asked
    // for are skipped while reading.
    all.fromClient = clients.size() == 1 ? clients.first().code : QString();
    all.toClient = all.fromClient;
    const BuiltQuery query = statementSql(db, all, true);
    const QString footer = footerText(db);
    QHash<QString, QString> names;
    {
        auto q = all.fromClient.isEmpty() ? db.query(QStringLiteral("SELECT PAR_CODE, PAR_NAME FROM {CUPARTYMST}"))
                                          : db.query(QStringLiteral("SELECT PAR_CODE, PAR_NAME FROM {CUPARTYMST} WHERE PAR_CODE = ?"),
                                                     {all.fromClient});
        while (q.next()) {
            const QString code = q.text(0);
            if (wanted.contains(code))
                names.insert(code, q.text(1));
        }
    }
    int done = 0;
    QString current, label;
    bool ack = false; // as the rows of the clients written so far say
    std::vector<ReadRow> rows;
    QSet<QString> written;
    // Text files are written beside the reading; a PDF is made here.
    DocumentRun documents;
    // Declared after `documents` so that it is destroyed first: if an exception leaves this
    // function, the writers finish and join while the run they write into still exists.
    std::optional<StatementWriters> writers;
    QHash<QString, QString> folders; // each folder made once: why it could not be
    auto makeFolder = [&](const QString &code) {
        const StatementPlace place = statementPlace(a, f, code);
        // Without client folders every statement shares the date folder, so it is made once and
        // the outcome, good or bad, is reused. Folders are made on this thread only, which lets
        // the cache do without a lock.
        const QString key = place.folders.join(QLatin1Char('/'));
        auto it = folders.constFind(key);
        if (it != folders.constEnd())
            return *it;
        QString error;
        try {
            makeDocumentFolder(place.root, place.folders);
        } catch (const DocumentError &e) {
            error = e.text();
        }
        folders.insert(key, error);
        return error;
    };
    if (!f.pdf)
        writers.emplace(company, a.from, a.to, int(results.size()));
    // Closes the client in `current`, and does nothing before the first row or for a client not
    // asked for. It needs `label`, `ack` and `rows` as they stood for that client, so it has to
    // run before any of them is set for the next one.
    auto flush = [&](const QString &footerShown) {
        if (current.isEmpty() || !wanted.contains(current))
            return;
        const int slot = wanted.value(current);
        StatementResult &r = results[slot];
        written.insert(current);
        ++done;
        const QString folderError = makeFolder(current);
        if (writers) {
            writers->add({slot, r.file, footerShown, label, ack, std::move(rows), folderError});
            // A vector that was moved from has no defined content, so it is set back to empty
            // before the next client's rows go in.
            rows = {};
            return;
        }
        if (!folderError.isEmpty()) {
            r.error = folderError;
            return;
        }
        try {
            report::Report(comFinled(company, a.from, a.to, footerShown, ack), statementTable(rows, label)).exportPdf(r.file);
        } catch (const std::exception &e) {
            r.error = QString::fromUtf8(e.what());
        }
    };
    {
        // by position: party_cd, k, wdate, narr, billno, chqno, Debit, Credit, trn_id
        auto q = db.query(QStringLiteral("SELECT * FROM (%1) s ORDER BY s.party_cd, s.k, %2")
                              .arg(query.sql, LedgerLineOrder(QStringLiteral("Date"), QStringLiteral("s"))),
                          query.binds);
        bool inWanted = false;
        while (q.next()) {
            const QString code = q.text(0);
            if (code != current) {
                flush(footer);
                // Called at each change of client, also before the first one with a count of 0. A
                // false answer ends the pass with Cancelled; text statements already handed over
                // are still completed by the writers' destructor.
                if (progress && !progress(done, int(wanted.size())))
                    throw report::Cancelled();
                current = code;
                rows.clear();
                inWanted = wanted.contains(code);
                if (inWanted) {
                    label = QStringLiteral("Client : %1 - %2").arg(code, names.value(code));
                    ack = a.acknowledgement;
                }
            }
            if (!inWanted)
                continue;
            rows.push_back({q.value(2), q.text(3), q.text(4), q.text(5), q.value(6), q.value(7)});
        }
        flush(footer);
    }
    // Clients whose filters leave no row still get their (empty) statement.
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (written.contains(it.key()))
            continue;
        current = it.key();
        rows.clear();
        // The empty message matches statementReport(), which also has none to show when its query
        // returns no row.
        flush(QString());
    }
    if (writers) {
        const std::vector<QString> &errors = writers->finish();
        // Only a non-empty outcome is copied. A client refused earlier for its code never used its
        // slot, and copying the empty text would wipe out that error.
        for (int i = 0; i < int(results.size()); ++i)
            if (!errors[size_t(i)].isEmpty())
                results[i].error = errors[size_t(i)];
    }
    // Comes after the writers have been joined, as their files belong to this run too.
    documents.finish();
    return results;
}

void mailStatements(Database &db, QList<StatementResult> &results, const MailSender &send, const QString &user,
                    const QString &exchange, const QDate &fileDate)
{
    for (StatementResult &r : results) {
        // The texts are cut to fixed lengths for the log: 10 characters for client and user, 60
        // for the address, 200 for the path. The mail itself uses the full address and path.
        const mail::DocumentLogRow log{r.client.left(10), r.email.left(60), user.left(10), r.file.left(200), QString(), QString(),
                                       QStringLiteral("FIN_LEDGER"), QString(), exchange, exchange, fileDate, QDate()};
        // Set only if there is no error yet, so a statement that failed to be written keeps its
        // real reason in the log. Either way the client is logged as failed and the loop goes on
        // with the next.
        if (r.error.isEmpty() && r.email.trimmed().isEmpty())
            r.error = QStringLiteral("EMAIL ADD. NOT DEFINED");
        if (!r.error.isEmpty()) {
            mail::logDocument(db, log, QStringLiteral("FAILED: ") + r.error);
            continue;
        }
        MailMessage m;
        // One client may have several addresses, separated by semicolons or commas. The trimming
        // below removes the blank that usually follows a separator.
        m.to = r.email.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts);
        for (QString &t : m.to)
            t = t.trimmed();
        m.subject = QStringLiteral("Financial Ledger");
        m.attachmentPath = r.file;
        r.error = mail::mailDocument(db, log, [&] { send(m); }, QStringLiteral("FAILED: "));
    }
}

QString statementTextPrint(Database &db, const StatementArgs &a, const QString &company)
{
    // The name is fixed, so each print in the same work folder uses the same path; a caller who
    // wants to keep a print has to copy it first.
    const QString file = workFile(QStringLiteral("report.txt"));
    statementReport(db, statementQuery(db, a), company, a.from, a.to)->writeText(file);
    return file;
}

// --- the statement grid ------------------------------------------------------------------------

bool finledFormulaTotals(const QString &companyName)
{
    const QString patterns = Settings::value(QStringLiteral("FinLedgerFormulaTotals"), QString(), QStringLiteral("VAN*;QOZ*"));
    for (const QString &p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // A pattern ending in an asterisk matches by its beginning, any other must equal the whole
        // name. Case counts, and blanks around a pattern are not removed, so the setting must be
        // written without spaces after the semicolons.
        if (p.endsWith(QLatin1Char('*')) ? companyName.startsWith(p.chopped(1)) : companyName == p)
            return true;
    }
    return false;
}

QList<FinledGridRow> finledGridRows(Database &db, const StatementArgs &a, bool formulaTotals, int firstRow)
{
    const BuiltQuery query = statementQuery(db, a);
    QList<FinledGridRow> out;
    QString current;
    Decimal running, clientDr, clientCr, grandDr, grandCr;
    int firstEntry = 0;
    // The sheet row that the next appended entry will get, which is why closeClient() subtracts
    // one to find the last entry. With firstRow 6, the heading takes row 6, three entries take 7
    // to 9, and the totals in row 10 read =SUM(E7:E9). After two blank rows the next heading
    // stands in row 13.
    auto sheetRow = [&] { return firstRow + int(out.size()); };
    auto closeClient = [&](bool last) {
        FinledGridRow t;
        t.kind = FinledGridRow::ClientTotals;
        const int lastEntry = sheetRow() - 1; // the totals row itself is not summed
        t.cells = {QString(), QStringLiteral("** Client Totals"), QString(), QString(),
                   formulaTotals ? QStringLiteral("=SUM(E%1:E%2)").arg(firstEntry).arg(lastEntry) : clientDr.toString(),
                   formulaTotals ? QStringLiteral("=SUM(F%1:F%2)").arg(firstEntry).arg(lastEntry) : clientCr.toString(), QString()};
        out << t;
        grandDr += clientDr;
        grandCr += clientCr;
        out << FinledGridRow{FinledGridRow::Blank, {}};
        if (!last)
            out << FinledGridRow{FinledGridRow::Blank, {}};
    };
    {
        // party_cd, wdate, narr, then as the ledger orders its lines; read by position
        auto q = db.query(QStringLiteral("SELECT * FROM (%1) s ORDER BY s.party_cd, s.wdate, %2, %3")
                              .arg(query.sql, kByNarration, LedgerLineOrder(QStringLiteral("Date"), QStringLiteral("s"))),
                          query.binds);
        while (q.next()) {
            // Positions follow the full form of statementSql(): 4 to 7 are date, narration, bill
            // and cheque number, 9 the client's code, 10 and 11 debit and credit, 13 the client's
            // name. A column added there before any of these shifts the numbers here.
            const QString code = q.text(9);
            if (code != current) {
                if (!current.isEmpty())
                    closeClient(false);
                current = code;
                running = clientDr = clientCr = 0;
                out << FinledGridRow{FinledGridRow::ClientHeading,
                                     {QStringLiteral("Client:  ") + code + QStringLiteral("   ") + q.text(13)}};
                firstEntry = sheetRow();
            }
            const Decimal dr = q.decimal(10), cr = q.decimal(11);
            running += cr - dr;
            // The totals add amounts without their sign, while the running balance keeps it: a
            // debit of -50 raises the balance by 50 and also adds 50 to the debit total.
            clientDr += dr.abs();
            clientCr += cr.abs();
            out << FinledGridRow{FinledGridRow::Entry,
                                 {q.isNull(4) ? QString() : DateText::format(q.date(4)), q.text(5), q.text(6), q.text(7),
                                  dr.toFixed(2), cr.toFixed(2), running.roundHalfEven(2).toFixed(2)}};
        }
    }
    // The loop closes a client only when the next one begins, so the last is closed here. Without
    // any row the grid stays empty and gets no grand total.
    if (!current.isEmpty()) {
        closeClient(true);
        out << FinledGridRow{FinledGridRow::GrandTotals,
                             {QStringLiteral("* Totals"), QString(), QString(), QString(), grandDr.toString(), grandCr.toString(),
                              QString()}};
    }
    return out;
}

QList<QStringList> finledSheet(const QString &company, const QString &address, const QDate &from, const QDate &to,
                               const QList<FinledGridRow> &rows)
{
    // Exactly five lines stand above the rows, the fourth of them blank. writeFinledWorkbook()
    // counts on that number for its headings and frozen part, and formula totals match the sheet
    // only if finledGridRows() was given 6 as its first row.
    QList<QStringList> sheet{{company},
                             {address},
                             {QStringLiteral("Client Financial Ledger :") + DateText::format(from) + QStringLiteral(" To ")
                              + DateText::format(to)},
                             {},
                             {QStringLiteral("Date"), QStringLiteral("Narration"), QStringLiteral("Billno"), QStringLiteral("Chq.No"),
                              QStringLiteral("Debit"), QStringLiteral("Credit"), QStringLiteral("Net. Balance")}};
    for (const auto &r : rows)
        sheet << r.cells;
    return sheet;
}

void writeFinledCsv(const QString &path, const QList<QStringList> &sheet)
{
    // The content counts only once commit() is reached, so an exception while writing a line
    // leaves the file uncommitted.
    DocumentFile f(path);
    for (const QStringList &line : sheet) {
        QStringList fields;
        for (const QString &cell : line)
            fields << report::csvField(cell);
        f.write((fields.join(QLatin1Char(',')) + QLatin1String("\r\n")).toUtf8());
    }
    f.commit();
}

void writeFinledWorkbook(const QString &path, const QList<QStringList> &sheet)
{
    report::XlsxBook book(path, QStringLiteral("FinLedger"));
    static const QRegularExpression amount(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    for (int r = 0; r < sheet.size(); ++r)
        for (int c = 0; c < sheet[r].size(); ++c) {
            const QString &cell = sheet[r][c];
            if (cell.isEmpty())
                continue;
            // Only debit, credit and balance below the headings become numbers. A cheque number
            // such as 000123 stays text and keeps its zeros, and a =SUM cell does not match the
            // pattern, so it is passed on as text.
            if (r >= 5 && c >= 4 && amount.match(cell).hasMatch())
                book.number(r, c, Decimal::fromString(cell), QStringLiteral("0.00"));
            else
                book.text(r, c, cell, r < 5);
        }
    book.freezeRows(5);
    book.close();
}

} // namespace kovra::accounts
