/*
 * Races child processes of the test program against each other, or has one child hold something
 * while the test acts. Racing children wait at a shared barrier, run and print their outcome; the
 * parent keeps each one's last line, in operator order, for `RaceOutcome` to judge. A holder and
 * the test signal through files in a folder: the child makes `held` once it has what it takes, the
 * test makes `letgo` to release it. The parent's argument lists and the child's `args` indexes
 * must agree: barrier or folder at 2, `extra` from 3.
 */
#include "SameDayRace.h"

#include "TestDb.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "db/Database.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kovra::test {

QStringList RaceOutcome::unexpectedRefusals(const QStringList &allowed) const
{
    // The refusals a race may bring: the day or the company is taken, or was changed meanwhile, by
    // somebody named. "refused ABC 18-12-2026 is being posted by op1 on pc2" matches; "refused The
    // company file is still being written by another operator's run" does not, because the
    // lookahead wants a real name there.
    static const QRegularExpression held(QStringLiteral("^refused (([A-Z0-9]+ \\d\\d-\\d\\d-\\d{4}|The company) "
                                                        "(is (still )?being .+ by .+|was .+ by .+ (since the question|meanwhile): nothing was posted\\..*)"
                                                        "|The company file is still being written by (?!another operator's run).+)$"));
    QStringList out;
    for (const QString &l : lines) {
        if (!l.startsWith(QLatin1String("refused ")) || held.match(l).hasMatch())
            continue;
        // Cuts the 8 characters of "refused ", so `allowed` holds beginnings of the refusal's own
        // text, while the whole line is returned.
        const QString text = l.mid(8);
        if (std::none_of(allowed.begin(), allowed.end(), [&](const QString &a) { return text.startsWith(a); }))
            out << l;
    }
    return out;
}

int RaceOutcome::poster() const
{
    if (posted() != 1)
        return -1;
    // The index is the operator's number, since `raceOperators` adds one line for each operator in
    // turn, an empty one for a child that printed nothing.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i] == QLatin1String("posted") || lines[i].startsWith(QLatin1String("posted ")))
            return int(i);
    return -1;
}

QStringList RaceOutcome::refusalsNotNaming(const QString &who) const
{
    QStringList out;
    for (const QString &l : unexpectedRefusals({}))
        if (!l.contains(QStringLiteral("by %1 on ").arg(who)))
            out << l;
    return out;
}

// The child's side of a race. Being refused is a proper outcome and exits with 0 like a posting; 1
// means another exception, and 3 that the barrier did not open.
int raceOperator(const QStringList &args, const std::function<void()> &run)
{
    QTextStream out(stdout);
    if (!StartBarrier::wait(args.value(2)))
        return 3;
    try {
        run();
        out << "posted" << Qt::endl;
    } catch (const Refusal &e) {
        out << "refused " << e.text() << Qt::endl;
    } catch (const std::exception &e) {
        out << "error " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}

RaceOutcome raceOperators(const TestDb &company, const QString &child, const QStringList &extra, int operators)
{
    static int races = 0;
    // A folder for each race, so that no race sees the barrier files of an earlier one.
    const QString folder = QDir(company.folder()).filePath(QStringLiteral("race%1").arg(++races));
    QDir().mkpath(folder);
    const StartBarrier barrier(folder);
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < operators; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(selfPath(), QStringList{QStringLiteral("--child"), child} + company.childArgs() + QStringList{barrier.path()} + extra
                                 + QStringList{QString::number(i)});
        children.push_back(std::move(p));
    }
    RaceOutcome out;
    if (!barrier.release(operators)) {
        out.failures << QStringLiteral("the operators did not all reach the start line");
        // The killed children still go through the loop below, which keeps one line for each
        // operator and reports each as a failure.
        for (auto &p : children)
            p->kill();
    }
    for (int i = 0; i < operators; ++i) {
        QProcess &p = *children[size_t(i)];
        const bool ended = p.waitForFinished(600000);
        const QString printed = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        // Only the last line counts, so a run may print before its outcome: "note", then "posted",
        // is kept as "posted".
        out.lines << printed.section(QLatin1Char('\n'), -1);
        if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            out.failures << QStringLiteral("operator %1: %2").arg(i).arg(printed.isEmpty() ? QStringLiteral("(nothing printed)") : printed);
    }
    return out;
}

namespace holding_detail {
QString heldSignal(const QString &folder) { return QDir(folder).filePath(QStringLiteral("held")); }
QString letGoSignal(const QString &folder) { return QDir(folder).filePath(QStringLiteral("letgo")); }
} // namespace holding_detail
using namespace holding_detail;

HoldingOperator::HoldingOperator(const TestDb &company, const QString &child, const QStringList &extra)
    : m_process(std::make_unique<QProcess>())
{
    static int holders = 0;
    m_folder = QDir(company.folder()).filePath(QStringLiteral("holder%1").arg(++holders));
    QDir().mkpath(m_folder);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(selfPath(), QStringList{QStringLiteral("--child"), child} + company.childArgs() + QStringList{m_folder} + extra);
}

HoldingOperator::HoldingOperator(const QStringList &company, const QString &folder, unsigned uid, unsigned gid, const QString &child,
                                 const QStringList &extra)
    : m_process(std::make_unique<QProcess>()), m_folder(folder)
{
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // A process that was never started takes the place of one that failed to, so `holds` need not
    // wait out its time.
    if (!startChildAs(*m_process, m_own, uid, gid, QStringList{child} + company + QStringList{m_folder} + extra, {}, &m_output))
        m_process.reset(new QProcess);
}

qint64 HoldingOperator::process() const { return m_process->processId(); }

// Gives no signal to let go, so a holder that is still waiting does not reach its commit.
void HoldingOperator::kill()
{
    m_process->kill();
    m_process->waitForFinished();
}

HoldingOperator::~HoldingOperator()
{
    if (m_process->state() != QProcess::NotRunning && !ended()) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

// The signal file is looked for before the process's state, so a child that signalled and has
// ended since still counts as having held.
bool HoldingOperator::holds(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!QFile::exists(heldSignal(m_folder))) {
        if (deadline.hasExpired() || m_process->state() == QProcess::NotRunning)
            return false;
        QThread::msleep(5);
    }
    return true;
}

void HoldingOperator::letGo() const { QFile(letGoSignal(m_folder)).open(QIODevice::WriteOnly); }

// Lets go first, as the child would otherwise wait on while the test waits for it. A holder that
// exits with 1 or 3 gives false, and what it printed is added to `m_output`.
bool HoldingOperator::ended(int timeoutMs)
{
    letGo();
    const bool finished = m_process->state() == QProcess::NotRunning || m_process->waitForFinished(timeoutMs);
    m_output += QString::fromUtf8(m_process->readAll());
    return finished && m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
}

namespace holding_detail {
// Says the child holds, and waits until the test lets go, however long it
// takes: false when the test ended without letting go (no holder is left
// behind).
bool heldUntilLetGo(const QString &folder, const std::function<void()> &meanwhile)
{
    QFile(heldSignal(folder)).open(QIODevice::WriteOnly);
    const pid_t test = ::getppid();
    while (!QFile::exists(letGoSignal(folder))) {
        // A child whose parent has ended is given another parent, so a changed id tells that the
        // test is gone.
        if (::getppid() != test)
            return false;
        // There is no sleep between the calls of `meanwhile`, so it sets the pace of the loop
        // itself.
        if (meanwhile)
            meanwhile();
        else
            QThread::msleep(5);
    }
    return true;
}
} // namespace holding_detail

// `take` runs inside the open transaction and before the `held` file is made, so once the test
// sees that file the work is done but not committed. The commit comes only after `letgo`; if the
// test ends first, the child returns 3 without it.
int holdOperator(const QStringList &args, const std::function<void(db::Database &)> &take,
                 const std::function<void(db::Database &)> &meanwhile)
{
    try {
        auto db = TestDb::openFromArgs(args);
        db::Transaction tx(*db);
        take(*db);
        db::Database *held = db.get();
        // An empty `meanwhile` is passed on as empty, because a lambda around it would look
        // callable and throw when called.
        if (!heldUntilLetGo(args.value(2), meanwhile ? std::function<void()>([&meanwhile, held] { meanwhile(*held); }) : nullptr))
            return 3;
        tx.commit();
    } catch (const std::exception &e) {
        QTextStream(stdout) << "error " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}

// The same hold without a database. When `take` fails no `held` file is made, and `holds` gives
// false.
int holdUntilLetGo(const QStringList &args, const std::function<bool()> &take)
{
    if (!take())
        return 1;
    return heldUntilLetGo(args.value(2), {}) ? 0 : 3;
}

// Takes a write lock on bytes of the "-shm" file beside a SQLite database. `args` 3 picks the kind
// ("ofd" for one owned by the open file, otherwise the process's), 4 is the first byte and 5 the
// length: "120" and "8" lock bytes 120 to 127. 6, when given, names another database than `args`
// 0.
int holdIndexBytes(const QStringList &args)
{
    return holdUntilLetGo(args, [&args] {
        const QString company = args.value(6).isEmpty() ? args.value(0) : args.value(6);
        // The descriptor stays open on purpose: closing it would drop the lock before the test
        // lets go.
        const int fd = ::open(QFile::encodeName(company + QStringLiteral("-shm")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        l.l_start = args.value(4).toInt();
        l.l_len = args.value(5).toInt();
        return fd >= 0 && ::fcntl(fd, args.value(3) == QLatin1String("ofd") ? F_OFD_SETLK : F_SETLK, &l) == 0;
    });
}

// How many operators race, one race for each entry. `KOVRA_LONG_TESTS` matters on PostgreSQL only,
// where 1 adds a race of 32.
QList<int> raceSizes()
{
    if (!TestDb::onPostgres())
        return {8};
    if (qEnvironmentVariableIntValue("KOVRA_LONG_TESTS") == 1)
        return {2, 4, 32};
    return {2, 4};
}

// Sums up what was posted as lines of text in a fixed order, so that the results of two runs can
// be compared as lists. Empty amounts count as 0 and totals have two decimals.
QStringList postedDay(db::Database &db)
{
    QStringList out;
    const auto money = [](const Decimal &d) { return d.toFixed(2); };
    db::Query b = db.query(QStringLiteral("SELECT EXCHANGE, CLIENTID, COUNT(*), SUM(COALESCE(GROSSAMT, 0)), SUM(COALESCE(NETAMT, 0)) FROM {CUBILL} "
                                          "GROUP BY EXCHANGE, CLIENTID ORDER BY EXCHANGE, CLIENTID"));
    while (b.next())
        out << QStringLiteral("bills %1 %2: %3, gross %4 net %5").arg(b.text(0), b.text(1), b.text(2), money(b.decimal(3)), money(b.decimal(4)));
    db::Query l = db.query(QStringLiteral("SELECT PARTY_CD, COUNT(*), SUM(COALESCE(DEBIT, 0)), SUM(COALESCE(CREDIT, 0)) FROM {PARTYTRN} "
                                          "GROUP BY PARTY_CD ORDER BY PARTY_CD"));
    while (l.next())
        out << QStringLiteral("ledger %1: %2 lines, Dr %3 Cr %4").arg(l.text(0), l.text(1), money(l.decimal(2)), money(l.decimal(3)));
    db::Query s = db.query(QStringLiteral("SELECT CLIENTCODE, EXCHANGE, COUNT(*), SUM(COALESCE(DEBIT, 0)), SUM(COALESCE(CREDIT, 0)) "
                                          "FROM {CUSTOCKTRN} GROUP BY CLIENTCODE, EXCHANGE ORDER BY CLIENTCODE, EXCHANGE"));
    while (s.next())
        out << QStringLiteral("positions %1 %2: %3 lines, Dr %4 Cr %5").arg(s.text(0), s.text(1), s.text(2), money(s.decimal(3)), money(s.decimal(4)));
    // Lines that share an invoice number count as one invoice: A1, A1 and A2 give "GST invoices 2
    // on 3 lines". Without a GROUP BY the query returns a row even when no line has an invoice, so
    // this entry is there for an empty day too.
    db::Query g = db.query(QStringLiteral("SELECT COUNT(DISTINCT GSTBILLNO), COUNT(*), SUM(COALESCE(DEBIT, 0)), SUM(COALESCE(CREDIT, 0)) "
                                          "FROM {PARTYTRN} WHERE GSTBILLNO IS NOT NULL"));
    if (g.next())
        out << QStringLiteral("GST invoices %1 on %2 lines, Dr %3 Cr %4").arg(g.text(0), g.text(1), money(g.decimal(2)), money(g.decimal(3)));
    return out;
}

} // namespace kovra::test
