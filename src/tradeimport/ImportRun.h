#pragma once

#include "common/RunStages.h"
#include "db/Database.h"
#include "tradeimport/ImportContext.h"
#include "tradeimport/ImportTypes.h"

#include <functional>

namespace kovra::tradeimport {

// One import of a trade file, run as a service.
//
// The checks of the window's codes and the data lock come first and refuse
// before anything is opened. Then the reader that fits the file type and
// exchange runs, with the validation, the transfer and the brokerage, inside
// one transaction that the run owns (readers never end it).
//
// The operator confirms before anything is kept, and no question is ever
// asked while a transaction is open. So the run works in two passes: the
// first does everything and rolls back, keeping only its outcome (the trade
// rows it would book it counts rather than writes, where no later step reads
// them, and a day's first import keeps its legs in a work table of its own:
// see TransferArgs::countOnly and AskedLegs); the
// question is asked with no transaction open; on OK the second pass does the
// same work again and commits, but only when it comes to the same outcome
// (otherwise another import of the day ran in between, and the operator is
// asked to import again), and only when it read the very file the first
// counted: its size and content (FileSeal) the same, else it is refused
// naming the file, what changed and when (changedSinceQuestion, before it is
// read again). The unattended mode asks nothing and runs one pass,
// which commits only an import that reached its end.
//
// Runs of one exchange and day never overlap: each pass first takes the
// day's lock (LockDay).
// The question before the import is kept: "Commit 240 trades of 16-06-2025?"
// (OK and Cancel), with the trades already imported that the file repeats,
// and whose the file is when another user may have written it or put it in
// its folder (anotherWriterOf).
QString commitQuestion(const ImportOutcome &firstPass, const QDate &tradeDate);
// A file every trade of which is imported already: "240 trades already imported".
QString alreadyImportedText(const ImportOutcome &outcome, const QString &who = QString());

class ImportRun {
public:
    ImportRun(db::Database &db, CompanySettings settings);

    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // Prices the imported trades when "Calculate Brokerage" is ticked: the
    // brokerage engine's import pricing unless another is set.
    void setBrokerage(BrokerageHook hook) { m_brokerage = std::move(hook); }
    // Recalculates a day's brokerage after the NSE "Admin NOTIS" import; runs
    // after the import has ended (committed or not), outside its transaction:
    // the brokerage recalculation of that day unless another is set.
    using Recalculation = std::function<void(db::Database &db, const ImportRequest &request)>;
    void setRecalculation(Recalculation hook) { m_recalculation = std::move(hook); }
    // The question before commit ("Trade Imported Successfully"); true keeps
    // the import. Asked with no transaction open.
    using Confirm = std::function<bool(const ImportOutcome &firstPass)>;

    // The passes go through `stages` (a window's, off its thread), the
    // question asked between them; each pass's progress is then said to its
    // stage ("Validating: 1200 trades read, 3 rejected"), not to the progress.
    void setStages(RunStages stages) { m_stages = std::move(stages); }

    ImportOutcome run(const ImportRequest &request, const Confirm &confirm);

    // The checks before any transaction: the pro account and broker codes, the
    // data lock. Throws Refusal naming the box.
    void check(const ImportRequest &request);

private:
    // One pass: the reader in one transaction, committed when `keep` (and,
    // with `expected`, only when it read the same file and came to the same
    // outcome).
    ImportOutcome pass(const ImportRequest &request, const QString &reader, bool keep,
                       const ImportOutcome *expected = nullptr);
    // The checks and the first pass, and what follows it.
    enum class Next { Ends, Asks, Goes };
    ImportOutcome firstPass(const ImportRequest &request, Next *next);
    // The pass that keeps it, when the operator said so, and what follows any import.
    ImportOutcome lastPass(const ImportRequest &request, ImportOutcome result, bool asked, bool keep);

    db::Database &m_db;
    CompanySettings m_settings;
    Progress m_progress;
    BrokerageHook m_brokerage;
    Recalculation m_recalculation;
    RunStages m_stages;
};

// "Not available in this version": the reader of a dispatch row is not built.
QString notAvailableText();

} // namespace kovra::tradeimport
