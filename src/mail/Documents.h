#pragma once

#include "db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::mail {

// A kind of mailed document: its key (the "File Type"), the name pattern shown
// to the operator, the report type whose text is its mail body, and whether
// "Get Data" can collect it.
struct DocumentType {
    QString name;
    QString pattern;
    QString bodyType; // empty: no text of its own
    bool collected = true;
};

// "CONTRACT_NOTE", "CUST_CONTRACT_NOTE", "BILL_FILE", "FIN_LEDGER",
// "MARGIN_FILE", "Quarterly_Settle", "Trade_Confirmation", "NetPosition".
const QList<DocumentType> &documentTypes();
QStringList documentTypeNames();
const DocumentType *documentType(const QString &name);

// The folder of a day's documents: the date as ddmmyyyy.
QString dateFolderName(const QDate &date);

// The folder a type's documents are copied to before they are mailed: the
// upload root, the type, the date folder. Contract notes (ordinary and
// custodian) and margin statements go under the company's upload folder,
// the other types under the company's work folder (`workFolder`:
// Session::workFolder; empty: the operator's own work folder, workFolder()).
QString uploadRootFor(const QString &documentType, const QString &uploadPath, const QString &workFolder);
QString uploadFolder(const QString &documentType, const QString &uploadPath, const QDate &date, const QString &workFolder);

// The company's upload folder: UPLOAD_PATH of the mail settings, else the
// company's work folder (as uploadRootFor).
QString companyUploadPath(db::Database &db, const QString &workFolder);

// What "Get Data" is given.
struct CollectRequest {
    QString digitalId;     // the chosen certificate entry
    QString documentType;
    QString dateText;      // "dd-mm-yyyy"
    QString dataFolder;    // the date folder holding the documents
    QString codeFrom = QStringLiteral("0");
    QString codeTo = QStringLiteral("Z");
    QString exchange;
    QString uploadPath;    // the company's upload folder
    QString userId;        // written into the upload log
    QString workFolder;    // the company's work folder (Session::workFolder)
};

struct CollectedDocument {
    QString code;
    QString name;          // the client's name, "Client Not Exist" when there is none
    bool clientExists = false;
    QString stamp;         // the document date and the time of the collection
    QString sourcePath;
    QString uploadPath;    // the copy that is signed and mailed
};

struct Collection {
    QStringList fileNames;           // every file of the folder, skipped ones included
    QList<CollectedDocument> documents;
    int accepted = 0;                // documents of known clients
    int rejected = 0;                // documents of unknown clients
    bool blankZeros = false;         // the closing message leaves a zero count out
    // "No. Of Rejected Files: n", CR LF, "No Of Accepted Files: m".
    QString message() const;
};

// The checks of "Get Data", in order, each a Refusal naming its box; last,
// that the type's upload folder (uploadRootFor) and the folders above it are
// the operator's, root's or the installation owner's (untrustedFolderProblem).
void checkCollectRequest(const CollectRequest &r);

// Lists the documents of the request's type in its date folder whose client
// code lies in the range (and whose name follows the type's pattern), copies
// each into the type's upload folder (made when missing) and logs each copy
// in DIGITAL_UPLOAD, in one transaction after the copies. Documents of unknown
// clients are listed, copied and logged as such. A type without a collector
// gives an empty collection. `progress` is told of every file walked.
Collection collectDocuments(db::Database &db, const CollectRequest &r,
                            const std::function<void(int done, int total)> &progress = {});

} // namespace kovra::mail
