#pragma once

#include "margin/MarginSettings.h"

#include "core/Messages.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// The margin file readers of the import window, one per file kind and layout.
enum class MarginReader {
    NseMg13,             // NSE_import: NSE MG13 into CUMARGIN
    NseInterestFutures,  // NSE_INT_import: the interest-futures file into CUMARGIN_INTFUT
    NseMg18,             // NSE_MG18import
    NseMg12,             // NSE_MG12import
    NseMg17,             // NSE_MG17import("MG17", ...)
    NseMg16,             // NSE_MG17import("MG16", ...)
    NsePeak,             // NSE_PEAKimport: the peak margin file into CUPEAKMGN
    NclMg13,             // NCL_NSE_import: the clearing corporation's MGTM file
    NclMg18,             // NCL_NSE_MG18import: the clearing corporation's MG18 file
    BseMg01,             // BSE_MG01_import
    Mcx,                 // mcx_import: MCX-SX in its three layouts
    Use,                 // USE_import
    BseMg13,             // BSE_import
    BseMg02,             // BSE_MG02_import: the firm's own lines of the MG02 file
};

// The import window's choices that decide which readers run.
struct ImportChoices {
    QString exchange;           // Combo1
    bool bseMg02 = false;       // Check4 "MG02 BSE FILE FORMAT"
    bool interestFutures = false; // Check5 "NSE Interest Future Index"
    bool nclFormat = false;     // Check7 "NCL Format"
    // The path boxes by their names (Text3, Text5, Text6, Text7, Text8, Text9).
    QHash<QString, QString> paths;
};

// One reader the run calls, and the box it reads its file from.
struct ReaderCall {
    MarginReader reader;
    QString box;
};

// The readers of a run, in their order (the exchange and the format options
// choose them; most run only when their box holds a path).
QList<ReaderCall> readersFor(const ImportChoices &choices);

// What a reader reads of the window.
struct ImportRequest {
    QString exchange;          // the exchange box's text
    QDate tradeDate;           // Text1
    QString path;              // the reader's path box
    QString box;               // that box's name, focused when its file is refused
    bool shortBasis = false;   // Combo2 "SHORT" (otherwise "ACTUAL")
    QString proCode;           // Text2
    bool deleteOnly = false;   // Check1 "Delete Previous import only"
    bool newFormat = true;     // Check6 "New Format"
    bool mcxCir728 = true;     // Check3 "New Format MCX-SX(Cir.728, Aug2012)"
    bool agtm = false;         // Check8 "AGTM FILE"
    MarginSettings settings;
    QString mcxMemberId;       // NSETRDID of the MCX parameter row (the MCX own-account code)
    QString user;              // the operator, who holds the day while its rows are replaced
    // Called as lines are read and when the reader moves on to the client
    // codes (the window's status and count); may be empty.
    std::function<void(const QString &status, qint64 count)> progress;
};

// What the reader tells the operator once it is done (after its transaction).
struct ImportOutcome {
    enum class Kind { Imported, Deleted, Stopped };
    Kind kind = Kind::Imported;
    QString text;
    QString title;
    Messages::Icon icon = Messages::Icon::Information;
    bool quietable = false;    // not said while the unattended import runs
    qint64 count = 0;          // "Imported Records"
    QStringList missingCodes;  // the peak reader's codes left without a client
};

// Runs one reader: checks the file, reads and checks every line, resolves the
// client codes, then replaces the rows of its file kind for the date in one
// transaction (delete, insert, own-account rows). A file the reader does not
// take (wrong name, missing file, another date) comes back as Stopped with the
// reader's words and changes nothing; a bad line, an empty file or a code of
// two clients is thrown (Refusal or DbError) and changes nothing either.
ImportOutcome importMarginFile(db::Database &db, MarginReader reader, const ImportRequest &request);

// The code list of an exchange ("Valid Code For MG13 Import"); empty when the
// exchange keeps none, and then every line is imported.
QSet<QString> marginCodes(db::Database &db, const QString &exchange);

// The codes of CUMARGIN rows of the date and exchange left without a client code.
QStringList blankClientCodes(db::Database &db, const QDate &tradeDate, const QString &exchange);

// The default file names of an exchange and date (SetImpPath), by box name;
// the boxes an exchange does not name are left out.
QHash<QString, QString> defaultMarginPaths(const QString &exchange, const QDate &tradeDate, const MarginSettings &settings);

// The exchange's PRO code and import basis (null read as "A").
struct ExchangeImportDefaults {
    QString proCode;
    bool shortBasis = false;
};
ExchangeImportDefaults importDefaults(db::Database &db, const QString &exchange);

// The file type a reader stores its rows under.
QString fileTypeOf(MarginReader reader);

} // namespace kovra::margin
