#pragma once

#include "clients/CodeResolution.h"
#include "common/CompanySettings.h"
#include "core/FileSeal.h"
#include "core/Messages.h"
#include "core/Refusal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace kovra::tradeimport {

// The file types of the trade import window, in the order of its options.
enum class FileType {
    FtpFile,          // Option1  "FTP File"
    TradeTxt,         // Option2  "Trade.txt(Single Ter. File)"
    NowFile,          // Option3  "NOW File"
    NotisFile,        // Option4  "NOTIS FILE"
    FastTrade,        // Option5  "Fast Trade"
    Greek,            // Option6  "Greek "
    VantelBackoffice, // Option7  "Vantel Backoffice"
    PositionFile,     // Option8  "Position  File(EX/AS) Trades"
    Tr01,             // Option9  "TR01 File"
    OmniSys,          // Option10 "OmniSys"
    Manual,           // Option11 "Manual"
    TradeTxtOdion,    // Option12 "Trade TXT (ODION)"
    TradeTxtTws,      // Option13 "Trade TXT (TWS)"
    FynMnul,          // Option14 "FynMnul"
    Kex,              // Option15 "Kex"
    Us,               // Option16 "US"
    Tr02,             // Option17 "TR02 File"
    AdminNotis,       // Option18 "Admin NOTIS"
    VantelWeb,        // Option19 "Vantel Web"
    QtImport,         // Option20 "QT Import"
    Trcm,             // Option21 "TRCM"
    NclTr02,          // Option22 "NCL TR02"
    NclTr01,          // Option23 "NCL TR01"
    IcclBfxTr02,      // Option24 "ICCL_BFX_TR02"
    MseCdsTrd,        // Option25 "MSE_CDS_TRD"
    Ncl,              // Option26 "NCL"
};

struct FileTypeInfo {
    FileType type;
    QString option;  // the option button's name
    QString caption; // its caption, verbatim
};
// Every file type, Option1 to Option26.
const QList<FileTypeInfo> &fileTypes();
const FileTypeInfo &fileTypeInfo(FileType type);

// What the operator chose on the trade import window for one run.
struct ImportRequest {
    QString exchange;           // Combo1
    QDate tradeDate;            // Text1
    FileType fileType = FileType::FtpFile;
    QString fileName;           // TxtFileName
    bool shortNameBasis = false; // Combo2 reads "Short Name"
    bool ignoreSpread = true;   // Check5
    bool speedy = true;         // Check3
    bool calculateBrokerage = false; // Check1
    bool userIdWiseTransfer = false; // Check2
    bool qub = false;           // Check6
    QString proCode;            // Text2
    QString brokerCode;         // Text3
    QString memberId;           // Text6
    QString custodianCodes;     // Text7
    QString loginUser;
    QString company;            // the company's own folder's name (Session::CompanyFolder): its reject lists' folder
    bool quiet = false;         // the unattended import: no question, never commits a refusal
};

// The end of one import run, told apart explicitly.
struct ImportOutcome {
    enum class Kind {
        Imported,        // the reader reached its end; the work is committed
        Refused,         // a reader stop or a validation refusal: nothing kept
        Failed,          // an error: nothing kept
        NothingToImport, // no reader fits the choice: nothing done, nothing said
        Cancelled,       // the operator answered Cancel: nothing kept
    };
    Kind kind = Kind::NothingToImport;
    QString reader;           // the reader that ran
    // What the operator is told (a refusal's or error's text).
    QString message;
    QString title = QStringLiteral("Validate");
    Messages::Icon icon = Messages::Icon::Information;
    QString field;            // the box to focus after a refusal
    QStringList missingCodes; // lines of the missing codes grid (cells parted by tabs)
    qint64 imported = 0;      // legs written
    qint64 rejected = 0;      // records refused as duplicates (or by the loader's rules)
    qint64 booked = 0;        // rows added to the trade tables
    qint64 brokerageClients = 0;
    // The readers whose count box ends with the clients of the legs still
    // waiting that were priced at import set it (the box shows it in place
    // of the imported count).
    std::optional<qint64> clientCount;
    // False for the readers that keep no imported or rejected count of their
    // own (the speedy NSE and MCX imports): the count box shows only the
    // clients priced, and the rejected box is left as it was.
    bool rowCountsShown = true;
    bool transferred = false; // the legs went on into the trade tables
    QString rejectFile;       // the reject file of a speedy import that was aborted
    QString rejectFileProblem; // why it could not be written
    QStringList notes;        // what else the operator should know (trades set aside, ...)
    // "The file is not yours: it was written by anita at 16-06-2025
    // 19:36:55.": the file, or its folder, is another user's (anotherWriterOf);
    // empty for the operator's own, root's or the installation owner's.
    QString fileWriter;
    // The trade file as the reader read it: the run that books after the
    // question reads it again and books only when it is the same.
    FileSeal fileRead;
    // The runs that had taken the day when this pass took it (as committed),
    // and what the last of them did, who and when ("NSE 16-06-2025 was
    // imported by OP3 on 16-06-2025 at 10:00:00", and with "was last";
    // empty when none is known).
    qint64 dayRunsBefore = 0;
    QString dayTakenBy, dayLastTaken;
    std::exception_ptr error; // the error of a failed run, for the central error handler

    bool ok() const { return kind == Kind::Imported; }
};

// A stop of a reader or a refusal of the validation: the operator's message,
// the codes for the missing codes grid, and nothing kept.
class ImportRefusal : public Refusal {
public:
    explicit ImportRefusal(QString text, QString title = QStringLiteral("Validate"),
                           Messages::Icon icon = Messages::Icon::Information, QStringList grid = {})
        : Refusal(std::move(text), QString(), std::move(title), icon), m_grid(std::move(grid))
    {}
    const QStringList &grid() const { return m_grid; }

private:
    QStringList m_grid;
};

// Progress of a run: the caption of the step and the counts so far.
using Progress = std::function<void(const QString &caption, qint64 imported, qint64 rejected)>;

} // namespace kovra::tradeimport
