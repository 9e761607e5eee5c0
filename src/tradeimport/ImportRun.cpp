#include "tradeimport/ImportRun.h"

#include "brokerage/BrokerageRecal.h"
#include "brokerage/PerTradeBrokerage.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/Lookups.h"
#include "core/Counted.h"
#include "core/SharedFile.h"
#include "db/Dialect.h"
#include "db/StagedWorkTable.h"
#include "schema/TradeTables.h"
#include "tradeimport/Dispatch.h"
#include "tradeimport/PricingStage.h"
#include "tradeimport/ReaderTable.h"
#include "tradeimport/Readers.h"
#include "tradeimport/Transfer.h"
#include "tradeimport/Validation.h"

#include <optional>

namespace kovra::tradeimport {

QString notAvailableText() { return QStringLiteral("Not available in this version"); }

ImportRun::ImportRun(db::Database &db, CompanySettings settings) : m_db(db), m_settings(std::move(settings))
{
    const QString company = m_settings.company;
    m_recalculation = [company](db::Database &d, const ImportRequest &r) {
        brokerage::PrepareRecalcWorkTables(d);
        brokerage::RecalcRequest q;
        q.exchange = r.exchange;
        q.from = q.to = r.tradeDate;
        q.workTables = true;
        q.user = r.loginUser;
        q.options = brokerage::companyRecalcOptions(company);
        brokerage::BrokerageRecal(d, q);
    };
}

void ImportRun::check(const ImportRequest &r)
{
    if (r.proCode.isEmpty())
        throw Refusal(QStringLiteral("Pro A/c Code is Missing!"), QStringLiteral("Text2"));
    if (r.brokerCode.isEmpty())
        throw Refusal(QStringLiteral("Exchange Code is Missing!"), QStringLiteral("Text3"));
    if (!ClientExists(m_db, r.brokerCode))
        throw Refusal(QStringLiteral("Invalid Exchange/Broker Code!"), QStringLiteral("Text3"));
    // The manual file's reader names its own message for an empty date.
    if (!r.tradeDate.isValid() && r.fileType == FileType::FynMnul)
        throw Refusal(QStringLiteral("Path Do Not Left Blank"), QStringLiteral("Text1"), QStringLiteral("Message"),
                      Messages::Icon::Information);
    if (!r.tradeDate.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    if (IsTradeLocked(m_db, r.tradeDate, r.loginUser.toUpper(), r.exchange))
        throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
    // The transfer keeps only the custodians' trades of the list: a code that
    // names no custodian is refused here, never taken as a reason to delete.
    if (m_settings.CustodialChecks) {
        const QString unknown = unknownCustodian(m_db, r.exchange, custodianCodes(r.custodianCodes));
        if (!unknown.isEmpty())
            throw Refusal(QStringLiteral("Custodian Code %1 is not a custodian of %2!").arg(unknown, r.exchange),
                          QStringLiteral("Text7"));
    }
}

namespace importrun_detail {

void refused(ImportOutcome &out, const Refusal &e)
{
    out.kind = ImportOutcome::Kind::Refused;
    out.message = e.text();
    out.title = e.title();
    out.icon = e.icon();
    out.field = e.field();
    if (const auto *ir = dynamic_cast<const ImportRefusal *>(&e))
        out.missingCodes = ir->grid();
}

bool sameOutcome(const ImportOutcome &a, const ImportOutcome &b)
{
    return a.kind == b.kind && a.imported == b.imported && a.rejected == b.rejected && a.booked == b.booked
        && a.transferred == b.transferred;
}

// The pass after the question found the day other than the question
// counted it. Where another run of the day took it meanwhile and imported
// every trade of the file, the operator is told so, and by whom: there is
// nothing to import again. Otherwise the file is to be imported again,
// naming the run that came between where one did.
void refuseChangedSince(ImportOutcome &out, const ImportOutcome &asked)
{
    const bool overtaken = out.dayRunsBefore > asked.dayRunsBefore && !out.dayTakenBy.isEmpty();
    out.kind = ImportOutcome::Kind::Refused;
    out.title = QStringLiteral("Message");
    if (overtaken && out.imported == 0 && out.rejected > 0) {
        out.message = alreadyImportedText(out, out.dayTakenBy + QStringLiteral(" while the import waited for your answer."));
        return;
    }
    out.message = QStringLiteral("The trades of this day changed while the import waited for your answer (%1). "
                                 "Nothing was imported: import the file again.")
                      .arg(overtaken ? out.dayTakenBy : QStringLiteral("another import of the day ran"));
}

// The run's legs are written to the day's legs once, already marked as
// transferred: the reader loads them marked, the validation and the transfer
// find them by the slice's mark (see MarkedLegs), and the transfer books them
// without writing them again. Legs that no transfer of the run took are
// unmarked at its end, so that they wait as they would have. A day whose legs
// wait for transfer from an earlier run (they go with this run's) is run
// with unmarked legs, and so is a run whose legs are left waiting as they
// were read: without a transfer to mark them or brokerage to price them.
class LegMarks {
public:
    // Inside the transaction, with the day's row taken (no other run of the
    // day can then add waiting legs).
    LegMarks(db::Database &db, const ImportRequest &r) : m_db(db)
    {
        const QStringList slices = {r.exchange, ImportContext::exerciseSlice(r.exchange)};
        if (legsLeftWaiting(r)
            || m_db.exists(QStringLiteral("SELECT 1 FROM {IMPORTLEGS} W WHERE W.IMP_EXCHANGE IN (?, ?) AND W.IMP_DATE = ? "
                                          "AND W.IMP_FLAG IS NULL"),
                           {slices[0], slices[1], r.tradeDate}))
            return;
        // Every leg the run writes takes a higher id than any the table
        // holds (and the day's lock keeps other runs out of its slices).
        const qint64 after = lastId();
        m_marks.emplace(m_db);
        for (const QString &slice : slices)
            m_marks->open(slice, r.tradeDate, after);
    }
    LegMarks(const LegMarks &) = delete;
    LegMarks &operator=(const LegMarks &) = delete;

    // Before the commit: the legs written marked that no transfer took wait.
    void finish()
    {
        if (!m_marks)
            return;
        const qint64 last = lastId();
        for (auto it = m_marks->slices().cbegin(); it != m_marks->slices().cend(); ++it)
            if (it.value() < last)
                m_db.exec(QStringLiteral("UPDATE {IMPORTLEGS} SET IMP_FLAG = NULL WHERE IMP_EXCHANGE = ? AND IMP_DATE = ? "
                                         "AND IMP_FLAG = 'Y' AND IMP_ID > ?"),
                          {it.key().first, it.key().second, it.value()});
        m_marks.reset();
    }

private:
    qint64 lastId() const { return m_db.scalar(QStringLiteral("SELECT MAX(IMP_ID) FROM {IMPORTLEGS}")).toLongLong(); }

    // The run neither transfers its legs nor prices them: "Direct Transfer to
    // MAIN" is off for the exchange and no brokerage is asked for (the
    // exercise and assignment legs of the position file are always booked).
    bool legsLeftWaiting(const ImportRequest &r) const
    {
        if (r.calculateBrokerage || r.fileType == FileType::PositionFile)
            return false;
        const QVariant trfmain = m_db.scalar(QStringLiteral("SELECT TRFMAIN FROM {CUPARA} WHERE EXCHANGE = ?"), {r.exchange});
        return trfmain.toString() != QLatin1String("Y");
    }

    db::Database &m_db;
    std::optional<MarkedLegs> m_marks; // while the run writes marked legs
};

// The legs of the pass that asks, on a day that holds none of the run's
// slices yet (its first import): written into a work table of the session
// standing in for the day's legs. The pass is rolled back whatever it finds,
// and on the server a rollback leaves every row it wrote in the table and its
// indexes until the table's upkeep, where the pass that books after the
// answer would meet them again (the day's million legs read, and their index
// entries walked, a second time). A day with legs already is asked on the
// day's legs themselves, which its checks read.
class AskedLegs {
public:
    // Before the transaction, as the work table must be.
    AskedLegs(db::Database &db, bool asking)
    {
        if (!asking)
            return;
        db::TableDecl t = schema::importLegsTable();
        t.name = QStringLiteral("IMPORTLEGS_ASKED");
        for (db::Index &i : t.indexes)
            i.name += QStringLiteral("_ASKED");
        m_table.emplace(db, t, QStringLiteral("IMPORTLEGS"));
        m_db = &db;
    }
    // Inside the transaction, with the day's row taken: a day another run
    // gave legs meanwhile is asked on its legs.
    void keepToAnEmptyDay(const ImportRequest &r)
    {
        if (m_db && m_db->exists(QStringLiteral("SELECT 1 FROM {STORED:IMPORTLEGS} W WHERE W.IMP_EXCHANGE IN (?, ?) AND W.IMP_DATE = ?"),
                                 {r.exchange, ImportContext::exerciseSlice(r.exchange), r.tradeDate}))
            m_db->stageTable(QStringLiteral("IMPORTLEGS"), QString());
    }

private:
    db::Database *m_db = nullptr;
    std::optional<db::StagedWorkTable> m_table;
};

} // namespace importrun_detail
using namespace importrun_detail;

ImportOutcome ImportRun::pass(const ImportRequest &r, const QString &reader, bool keep, const ImportOutcome *expected)
{
    ImportOutcome out;
    out.reader = reader;
    // The file the question counted, read again to be booked: one changed
    // since is refused before it is read (a line it changed would be told
    // as a bad line), and again once read (changed while it was read).
    const auto changedFile = [&](const QString &text) {
        if (!text.isEmpty()) {
            out.kind = ImportOutcome::Kind::Refused;
            out.message = text;
            out.title = QStringLiteral("Message");
        }
        return !text.isEmpty();
    };
    const QString what = QStringLiteral("trade file");
    if (expected && changedFile(changedSinceQuestion(what, r.fileName, expected->fileRead)))
        return out;
    ImportContext ctx(m_db, r, m_settings, out);
    ctx.progress = m_progress;
    ctx.brokerage = m_brokerage;
    ctx.beforeQuestion = !keep;
    try {
        // Planned on no figures, a master of thousands of rows the server
        // never measured (a new company's clients, keyed or loaded since its
        // last upkeep) looks empty, and the server walks all of it for every
        // leg it joins: a small file's import took seconds a pass so. The
        // figures the masters lack are taken first, outside the transaction.
        m_db.refreshStaleStatistics(legMasters());
        PricingStage pricing(m_db, r.calculateBrokerage);
        AskedLegs askedLegs(m_db, !keep);
        db::Transaction tx(m_db);
        // The day's lock: a second import of the same exchange and day waits
        // here, and learns who took the day last.
        const DayTaken taken = TakeDay(m_db, DayRun::TradeImport, r.exchange, r.tradeDate, r.loginUser);
        askedLegs.keepToAnEmptyDay(r);
        out.dayRunsBefore = taken.runsBefore;
        out.dayTakenBy = TakenByText(DayRun::TradeImport, r.exchange, r.tradeDate, taken);
        out.dayLastTaken = LastTakenText(DayRun::TradeImport, r.exchange, r.tradeDate, taken);
        LegMarks marks(m_db, r);
        (*findReader(reader))(ctx);
        out.kind = ImportOutcome::Kind::Imported;
        if (expected && changedFile(fileChangedText(what, r.fileName, expected->fileRead, out.fileRead)))
            return out; // rolled back as the transaction ends
        if (expected && !sameOutcome(*expected, out)) {
            refuseChangedSince(out, *expected);
            return out; // rolled back as the transaction ends
        }
        if (keep) {
            marks.finish();
            tx.commit();
        }
    } catch (const Refusal &e) {
        refused(out, e);
    } catch (const std::exception &e) {
        out.kind = ImportOutcome::Kind::Failed;
        out.message = QString::fromUtf8(e.what());
        out.title = QStringLiteral("Error");
        out.error = std::current_exception();
    }
    return out;
}

namespace {
QString trades(qint64 n) { return counted(n, QStringLiteral("trade")); }
} // namespace

QString commitQuestion(const ImportOutcome &out, const QDate &tradeDate)
{
    QString text = QStringLiteral("Commit %1 of %2?").arg(trades(out.imported), tradeDate.toString(QStringLiteral("dd-MM-yyyy")));
    if (out.rejected > 0)
        text += QStringLiteral("\n%1 of the file already imported are left out.").arg(trades(out.rejected));
    if (!out.fileWriter.isEmpty())
        text += QLatin1Char('\n') + out.fileWriter;
    return text;
}

QString alreadyImportedText(const ImportOutcome &out, const QString &who)
{
    QString text = QStringLiteral("%1 already imported: nothing new in the file.").arg(trades(out.rejected));
    if (!who.isEmpty())
        text += QLatin1Char(' ') + who;
    if (!out.rejectFile.isEmpty())
        text += QStringLiteral("\nThey are listed in %1").arg(out.rejectFile);
    else if (!out.rejectFileProblem.isEmpty())
        text += QStringLiteral("\nThey could not be listed: %1").arg(out.rejectFileProblem);
    return text;
}

ImportOutcome ImportRun::run(const ImportRequest &r, const Confirm &confirm)
{
    const RunStages stages = m_stages ? m_stages : stagesHere(m_db);
    // What a stage works with: a copy of the run, its progress said to the stage.
    const auto staged = [copy = *this, given = bool(m_stages)](const StageSay &say) {
        ImportRun worker = copy;
        worker.m_stages = {};
        if (given)
            worker.m_progress = [say](const QString &caption, qint64 imported, qint64 rejected) {
                QString step = caption;
                if (imported >= 0)
                    step += QStringLiteral(": %1 read").arg(imported);
                if (rejected > 0)
                    step += QStringLiteral(", %1 rejected").arg(rejected);
                say(step);
            };
        return worker;
    };
    struct First {
        ImportOutcome outcome;
        Next next = Next::Ends;
    };
    const First first = inStage<First>(stages, [staged, r](db::Database &, const StageSay &say) {
        First f;
        f.outcome = staged(say).firstPass(r, &f.next);
        return f;
    });
    // (asked on the caller's thread, between the passes, no transaction open)
    if (first.next == Next::Ends)
        return first.outcome;
    const bool asks = first.next == Next::Asks;
    const bool keep = asks && confirm && confirm(first.outcome);
    return inStage<ImportOutcome>(stages, [staged, r, first, asks, keep](db::Database &, const StageSay &say) {
        return staged(say).lastPass(r, first.outcome, asks, keep);
    });
}

ImportOutcome ImportRun::firstPass(const ImportRequest &r, Next *next)
{
    *next = Next::Ends;
    ImportOutcome out;
    try {
        check(r);
    } catch (const Refusal &e) {
        refused(out, e);
        return out;
    } catch (const std::exception &e) {
        out.kind = ImportOutcome::Kind::Failed;
        out.message = QString::fromUtf8(e.what());
        out.title = QStringLiteral("Error");
        out.error = std::current_exception();
        return out;
    }
    const QString reader = readerFor(r);
    out.reader = reader;
    if (reader.isEmpty())
        return out; // nothing fits: nothing is read and nothing is said
    if (!findReader(reader)) {
        out.kind = ImportOutcome::Kind::Refused;
        out.message = notAvailableText();
        out.title = QStringLiteral("Message");
        return out;
    }

    ImportOutcome result = pass(r, reader, r.quiet);
    // A file read again: every trade is there already, and there is nothing to keep.
    if (result.ok() && result.imported == 0 && result.rejected > 0) {
        result.kind = ImportOutcome::Kind::Refused;
        result.message = alreadyImportedText(result, result.dayLastTaken.isEmpty() ? QString() : result.dayLastTaken + QLatin1Char('.'));
        result.title = QStringLiteral("Message");
        return result;
    }
    *next = Next::Goes;
    if (!r.quiet && result.ok()) {
        result.fileWriter = anotherWriterOf(r.fileName);
        *next = Next::Asks;
    }
    return result;
}

ImportOutcome ImportRun::lastPass(const ImportRequest &r, ImportOutcome result, bool asked, bool keep)
{
    if (asked && !keep) {
        result.kind = ImportOutcome::Kind::Cancelled;
        result.message = QStringLiteral("Trade Import is Cancelled!");
        result.title = QStringLiteral("Message");
    } else if (asked) {
        const ImportOutcome first = result;
        result = pass(r, result.reader, true, &first);
    }

    // After the NSE "Admin NOTIS" import the day's brokerage is recalculated,
    // whatever the import's end, outside its transaction.
    if (r.fileType == FileType::AdminNotis && r.exchange == QLatin1String("NSE") && m_recalculation) {
        if (m_progress)
            m_progress(QStringLiteral("Brokerage Calculating"), result.imported, result.rejected);
        try {
            m_recalculation(m_db, r);
        } catch (const std::exception &e) {
            // The import has ended: what the recalculation could not do is told beside it.
            const auto *refusal = dynamic_cast<const Refusal *>(&e);
            result.notes << QStringLiteral("The day's brokerage was not recalculated: %1")
                                .arg(refusal ? refusal->text() : QString::fromUtf8(e.what()));
        }
    }
    return result;
}

} // namespace kovra::tradeimport
