#pragma once

#include "core/PlainFile.h"
#include "tradeimport/FileLayout.h"
#include "tradeimport/ImportContext.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kovra::tradeimport {

// A reader of one trade file format: it loads the file's legs into the run's
// slice of the import legs and takes them through its own steps, the
// validation and the transfer. It stops by throwing ImportRefusal.
using ReaderFn = std::function<void(ImportContext &ctx)>;

// The trade file layouts, in file order (the staging tables' columns).
const FileLayout &nseTradeLayout();  // trCU: the NSE exchange trade file
const FileLayout &mcxTradeLayout();  // TRMCX: the MCX exchange trade file
const FileLayout &useTradeLayout();  // TRUSE: the USE exchange trade file, two-sided
const FileLayout &bseTradeLayout();  // TRBSE: the BSE exchange trade file, two-sided
const FileLayout &mseTradeLayout();  // MSECDSTEMP: the MSE currency trade file
const FileLayout &ps03Layout();      // the NSE position file
const FileLayout &adminNotisLayout(); // the NSE terminals' Admin NOTIS trade file
const FileLayout &webExportLayout();  // the web front end's NSE trade export

// How a reader walks its file: the shared part of every reader.
struct FileWalk {
    const FileLayout *layout = nullptr;
    int fieldsNeeded = 0;      // a record needs at least this many fields
    bool quotes = false;       // fields may be enclosed in double quotes
    bool mayHaveHeader = false; // a first line that is no record is passed over
    // Speedy readers count every record that does not fit its layout and
    // write it to the run's reject file ("import Aborted" when there is one);
    // row-by-row readers stop at the first such record.
    bool countRejects = false;
    // The duplicate test against the day's legs (trade number, order number, lots).
    bool duplicateTest = true;
    // Each apostrophe of a line is read as a blank, as the bulk loader of the
    // format was given the file.
    bool apostrophesAsBlanks = false;
    // The trade date of a record: every record must be of the run's date.
    std::function<QDate(const Record &)> recordDate;
    // The date by which the file's first record names its day, when the
    // format names it elsewhere than in the trade date (checked first).
    std::function<QDate(const Record &)> firstRecordDate;
    // True when the first line is a heading (only with mayHaveHeader).
    std::function<bool(const Record &)> isHeader;
    // The legs of a record that pass the reader's own conditions.
    std::function<void(const Record &, QList<Leg> &legs)> legs;
    // The reader refreshes the statistics of the legs itself (see
    // refreshLegStatistics), when a step that reads them as a set follows.
    bool statisticsLater = false;
};

// The trade file the request names, once requireFile() has found it there:
// the reader's words (and title) for a file that is not there, which
// walkFile() refuses it in should it be gone by the time it is opened.
class RequiredFile {
public:
    const MissingFileWords &missing() const { return m_missing; }
    const QString &title() const { return m_title; }

private:
    friend RequiredFile requireFile(ImportContext &ctx, const QString &text, const QString &title);
    RequiredFile(const QString &text, const QString &title) : m_missing(text), m_title(title) {}
    MissingFileWords m_missing;
    QString m_title;
};

// Reads the file named by the request through `walk`: the date check on
// every record, the duplicate test, and the legs written into the slice.
// Throws ImportRefusal for a file of another date, a record that cannot be
// read (row by row), rejected records (speedy) or an empty file.
void walkFile(ImportContext &ctx, const RequiredFile &file, const FileWalk &walk);
// After a large file, what the day's legs hold is measured again for the
// planner (PostgreSQL).
void refreshLegStatistics(ImportContext &ctx);
// The masters the readers' set-based steps join the day's legs with.
const QStringList &legMasters();

// The file name box must name a file: empty or naming nothing there, it is
// refused as `text`, the reader's words (title `title`); where an entry
// stands that is no file to be read, in those words and then what it is and
// whose (fileToReadRefusal). The file to hand to walkFile().
[[nodiscard]] RequiredFile requireFile(ImportContext &ctx, const QString &text, const QString &title);

// "File Doesn't belong to given date".
QString wrongDateText();

// What the count box shows after the brokerage at import.
enum class ClientCountBox {
    Imported, // the imported count, whatever was priced
    Clients,  // the number of clients of the waiting legs, 0 included (speedy MCX and others)
    Priced,   // that number when a client was priced, else the imported count (MCX row by row)
    Given,    // the number of clients given brokerage, waiting and booked alike, 0 included (speedy NSE)
};
// Brokerage at import: for the clients of the legs still waiting and of the
// trades just booked.
void importBrokerage(ImportContext &ctx, const struct ValidationResult &validation,
                     ClientCountBox box = ClientCountBox::Imported);

// What closes a trade reader once its file is read.
struct ReaderTail {
    bool bse = false; // the validation's BSE rules
    ClientCountBox box = ClientCountBox::Imported;
    // Where "Opening New Contracts" is shown: after the validation, or
    // before the contracts are opened too, or before them only.
    enum class Caption { After, BeforeAndAfter, Before } caption = Caption::After;
    // The trades the file gave, when the reader counts them: none, and no
    // rejected line either, refuses the file as empty.
    std::optional<qint64> trades;
};
// The common tail of the readers: the empty-file refusal, the new contracts
// opened (OpenCont), the legs validated and transferred (DoValidate), then
// the brokerage at import.
void finishReader(ImportContext &ctx, const ReaderTail &tail);

// The clients of the slice's waiting legs that are clients of the master.
QStringList waitingClients(ImportContext &ctx);

} // namespace kovra::tradeimport
