/*
 * Gathers a day's finished client documents for mailing: it picks files out of a date folder by
 * their names, copies them into a folder by type and day, and logs them. Static tables hold the
 * document types and the way a name of each collected type is read; a type without a collector is
 * known here but gathers nothing. A collection runs in a fixed order: checks, target folder, walk
 * through the names, copies, then the log rows in one transaction. Documents of unknown clients
 * pass through the same steps and are only counted and marked apart.
 */
#include "mail/Documents.h"
#include "common/Lookups.h"

#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "core/SharedFile.h"
#include "mail/MailChecks.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace kovra::mail {

namespace {

// How a collector reads a file name: the field (parted at "_") that holds the
// client code and the test the whole name must pass.
struct Collector {
    // Counted from 0: MGN_C123_05032024_X splits into four fields, and field 1 is C123.
    int codeField;
    bool companyUpload;   // under the company's upload folder (else the program folder)
    // Left empty for the two contract note types: any name with a code in the right field and
    // inside the range is then taken, whatever its prefix or date.
    std::function<bool(const QString &name, const QString &code, const QString &day, const QString &exchange)> accepts;
};

// Null for a type that has no collector, such as BILL_FILE. The pointer stays valid after the call
// because the table is static and is not changed once built.
const Collector *collectorFor(const QString &type)
{
    static const QHash<QString, Collector> collectors = {
        {QStringLiteral("CONTRACT_NOTE"), {1, true, nullptr}},
        {QStringLiteral("CUST_CONTRACT_NOTE"), {2, true, nullptr}},
        {QStringLiteral("MARGIN_FILE"),
         {1, true,
          [](const QString &name, const QString &code, const QString &day, const QString &exchange) {
              // Only the name is put into capitals, so the prefix may be in either case, while the
              // code, cut from the name as it stands, matches only if it is in capitals already.
              return name.toUpper().startsWith(QStringLiteral("MGN_") + code + QLatin1Char('_') + day + QLatin1Char('_') + exchange);
          }}},
        {QStringLiteral("FIN_LEDGER"),
         {1, false,
          [](const QString &name, const QString &code, const QString &day, const QString &) {
              return name.toUpper().startsWith(QStringLiteral("FIN_") + code + QLatin1Char('_') + day + QLatin1Char('.'));
          }}},
        {QStringLiteral("Quarterly_Settle"),
         {0, false,
          [](const QString &name, const QString &code, const QString &, const QString &) {
              // The date in the brackets is not compared with the day; for this type the date
              // folder alone ties a file to its day.
              return name.startsWith(code + QStringLiteral("_setl_unsetl_DAV("));
          }}},
        {QStringLiteral("Trade_Confirmation"),
         {0, false,
          [](const QString &name, const QString &code, const QString &, const QString &exchange) {
              return name.startsWith(code + QLatin1Char('_') + exchange + QStringLiteral("_CONF_DAV_"));
          }}},
        {QStringLiteral("NetPosition"),
         {2, false,
          [](const QString &name, const QString &code, const QString &day, const QString &) {
              return name.startsWith(QStringLiteral("NetPosition_") + day + QLatin1Char('_') + code);
          }}},
    };
    auto it = collectors.constFind(type);
    return it == collectors.constEnd() ? nullptr : &it.value();
}

// The client code a collector cuts from a file name; empty when the name has
// no such field.
QString codeOf(const QString &type, const QString &fileName, int field)
{
    // The number of parts is checked before one is taken, so a name with too few fields gives an
    // empty code, which makes collectDocuments skip the file.
    const QStringList parts = fileName.split(QLatin1Char('_'));
    if (parts.size() <= field)
        return QString();
    QString code = parts.at(field);
    // The code is the last field of these names and still carries the extension:
    // NetPosition_05032024_C123.pdf gives C123.pdf, cut at the first dot to C123.
    if (type == QLatin1String("NetPosition"))
        code = code.section(QLatin1Char('.'), 0, 0);
    return code;
}

} // namespace

// Built on the first call and kept for the life of the program, which is what lets documentType
// hand out pointers into the list.
const QList<DocumentType> &documentTypes()
{
    static const QList<DocumentType> types = {
        {QStringLiteral("CONTRACT_NOTE"), QStringLiteral("CN_CODE_DDMMYYYY_SEGMENT_SETTNO.html"), QStringLiteral("Email Body"), true},
        {QStringLiteral("CUST_CONTRACT_NOTE"), QStringLiteral("CUCN_CUST_CODE_DDMMYYYY_SEGMENT_SETTNO.html"),
         QStringLiteral("Email Body"), true},
        {QStringLiteral("BILL_FILE"), QStringLiteral("BILL_CODE_DDMMYYYY_SEGMENT_SETTNO.txt"), QStringLiteral("Email-Bill"), false},
        {QStringLiteral("FIN_LEDGER"), QStringLiteral("FIN_CODE_DDMMYYYY_SEGMENT_SETTNO.pdf"), QStringLiteral("Email-Fin"), true},
        {QStringLiteral("MARGIN_FILE"), QStringLiteral("MGN_CODE_DDMMYYYY_SEGMENT.pdf"), QStringLiteral("Email-Margin"), true},
        // The quarterly statements have no mail text of their own.
        {QStringLiteral("Quarterly_Settle"), QStringLiteral("Code_setl_unsetl_DAV(dd-mm-yyyy).pdf"), QString(), true},
        {QStringLiteral("Trade_Confirmation"), QStringLiteral("CODE_EXCHANGE_CONF_DAV_DDMMYYYY.pdf"),
         QStringLiteral("Email-Confirmation"), true},
        {QStringLiteral("NetPosition"), QStringLiteral("NetPosition_DDMMYYYY_CODE.pdf"), QStringLiteral("Email-NetPosition"), true},
    };
    return types;
}

QStringList documentTypeNames()
{
    QStringList names;
    for (const auto &t : documentTypes())
        names << t.name;
    return names;
}

// The spelling must match exactly, capitals included; null for a name that is not in the list, so
// callers have to test the result.
const DocumentType *documentType(const QString &name)
{
    for (const auto &t : documentTypes())
        if (t.name == name)
            return &t;
    return nullptr;
}

QString dateFolderName(const QDate &date) { return date.toString(QStringLiteral("ddMMyyyy")); }

QString uploadRootFor(const QString &type, const QString &uploadPath, const QString &companyWork)
{
    // A type without a collector falls to the upload path as well, so BILL_FILE shares the root of
    // the contract notes. For the other types an empty company folder means the operator's own
    // work folder.
    const Collector *c = collectorFor(type);
    return (!c || c->companyUpload) ? uploadPath : companyWork.isEmpty() ? workFolder() : companyWork;
}

QString uploadFolder(const QString &type, const QString &uploadPath, const QDate &date, const QString &companyWork)
{
    // Only puts the path together and creates nothing. MARGIN_FILE on 5 March 2024 gives
    // MARGIN_FILE/05032024 below the root, the same levels collectDocuments makes.
    return QDir(uploadRootFor(type, uploadPath, companyWork)).filePath(type + QLatin1Char('/') + dateFolderName(date));
}

QString companyUploadPath(db::Database &db, const QString &companyWork)
{
    // The work folder steps in only when the table has no row; the value of an existing row is
    // returned as it is.
    auto q = db.query(QStringLiteral("SELECT UPLOAD_PATH FROM {MSGSETUP}"));
    if (q.next())
        return q.text(0);
    return companyWork.isEmpty() ? workFolder() : companyWork;
}

QString Collection::message() const
{
    // With blankZeros set, 0 rejected and 3 accepted read as a first line with nothing after its
    // colon and a second line ending in 3.
    auto count = [this](int n) { return (n == 0 && blankZeros) ? QString() : QString::number(n); };
    return QStringLiteral("No. Of Rejected Files: ") + count(rejected) + QStringLiteral("\r\nNo Of Accepted Files: ") + count(accepted);
}

void checkCollectRequest(const CollectRequest &r)
{
    // The first check that fails ends the request, so an operator sees one message at a time.
    // Empty boxes come before the checks that need their contents: the folder name can be compared
    // only once the date is known to be valid.
    if (r.digitalId.trimmed().isEmpty())
        throw invalid(QStringLiteral("Please Specify The Digital ID"), QStringLiteral("Combo2"));
    if (r.documentType.trimmed().isEmpty())
        throw invalid(QStringLiteral("Please Specify The File Type"), QStringLiteral("Combo3"));
    if (r.dateText.trimmed().isEmpty())
        throw invalid(QStringLiteral("Please Specify The Date"), QStringLiteral("Text3"));
    if (r.dataFolder.trimmed().isEmpty())
        throw invalid(QStringLiteral("Please Specify The Data Folder"), QStringLiteral("Text1"));
    if (r.codeFrom.trimmed().isEmpty() || r.codeTo.trimmed().isEmpty())
        throw invalid(QStringLiteral("Please Specify Valid Client Codes"), QStringLiteral("Text5"));
    const QDate date = DateText::parse(r.dateText.trimmed()).value_or(QDate());
    if (!date.isValid())
        throw invalid(QStringLiteral("Invalid Date"), QStringLiteral("Text3"));
    // For 05-03-2024 the last folder of the path must be named 05032024. cleanPath drops a
    // trailing slash, which would otherwise leave fileName() empty and refuse a correct folder.
    if (QFileInfo(QDir::cleanPath(r.dataFolder.trimmed())).fileName() != dateFolderName(date))
        throw invalid(QStringLiteral("File Folder Is Not Of The Date Specified"), QStringLiteral("Text3"));
    if (!QFileInfo(r.dataFolder.trimmed()).isDir())
        throw invalid(QStringLiteral("The data folder %1 does not exist").arg(r.dataFolder.trimmed()), QStringLiteral("Text1"));
    // The copies that are signed and mailed are written only where no other
    // operator may remove or replace them.
    if (const QString problem = untrustedFolderProblem(QStringLiteral("the upload folder"),
                                                       uploadRootFor(r.documentType, r.uploadPath, r.workFolder));
        !problem.isEmpty())
        throw invalid(problem, QString());
}

Collection collectDocuments(db::Database &db, const CollectRequest &r, const std::function<void(int, int)> &progress)
{
    // Checked again here so that the lines below can rely on a valid date and an existing data
    // folder, whoever calls.
    checkCollectRequest(r);
    const QDate date = DateText::parse(r.dateText.trimmed()).value_or(QDate());
    const QString day = dateFolderName(date);
    const QString dataFolder = QDir::cleanPath(r.dataFolder.trimmed());
    // the copies mailed to clients: owner-only folders and files
    const QString target = makeDocumentFolder(uploadRootFor(r.documentType, r.uploadPath, r.workFolder), {r.documentType, day});

    Collection result;
    const Collector *collector = collectorFor(r.documentType);
    if (!collector)
        return result; // nothing collects this type
    // Where the type is stored also settles how it is reported: types under the upload folder
    // blank their zero counts and are logged as CASH, the others show zeros and carry COM- with
    // the exchange.
    result.blankZeros = collector->companyUpload;
    const QString segment = collector->companyUpload ? QStringLiteral("CASH") : QStringLiteral("COM-") + r.exchange;

    const QStringList files = QDir(dataFolder).entryList(QDir::Files, QDir::Name);
    // Read once from the database clock, so all rows of a run share one time. Going through text
    // drops the milliseconds. The date is the document's, not today's: files of 05-03-2024
    // collected a day later at 14:20:09 are stamped 05-03-2024 14:20:09.
    const QString time = db::Clock::now(db).time().toString(QStringLiteral("hh:mm:ss"));
    const QDateTime uploadTime(date, QTime::fromString(time, QStringLiteral("hh:mm:ss")));
    const QString dateText = date.toString(QStringLiteral("dd-MM-yyyy"));
    int walked = 0;
    for (const QString &name : files) {
        result.fileNames << name;
        // Told before the filters below, so that skipped files count too and the last call reaches
        // the total.
        if (progress)
            progress(++walked, int(files.size()));
        const QString code = codeOf(r.documentType, name, collector->codeField);
        if (code.isEmpty())
            continue; // no client code in the name: not one of the type's documents
        if (collector->accepts && !collector->accepts(name, code, day, r.exchange))
            continue;
        // Compared as text, not as numbers: from 1 to 20 takes in 100 but leaves out 3. A longer
        // code sorts after its own beginning, so ZA1 lies beyond an upper limit of Z.
        if (code < r.codeFrom.trimmed() || code > r.codeTo.trimmed())
            continue;
        CollectedDocument d;
        d.code = code;
        d.clientExists = ClientExists(db, code);
        d.name = d.clientExists ? GetPartyName(db, code) : QStringLiteral("Client Not Exist");
        (d.clientExists ? result.accepted : result.rejected) += 1;
        d.stamp = dateText + QLatin1Char(' ') + time;
        d.sourcePath = QDir(dataFolder).filePath(name);
        d.uploadPath = QDir(target).filePath(name);
        result.documents << d;
    }

    // The copies first: a copy that fails stops the run before anything is logged.
    for (const auto &d : result.documents) {
        // When the data folder is itself the target, the file already lies where it belongs and
        // must not be copied onto itself.
        if (QFileInfo(d.uploadPath) == QFileInfo(d.sourcePath))
            continue;
        try {
            copyDocument(d.sourcePath, d.uploadPath);
        } catch (const DocumentError &e) {
            // Names both places, as the bare error would not tell which document of the run
            // failed. Copies made before it stay in the folder.
            throw std::runtime_error(
                QStringLiteral("The file %1 could not be copied to %2: %3").arg(d.sourcePath, target, e.text()).toStdString());
        }
    }
    if (result.documents.isEmpty())
        return result;
    db::Transaction tx(db);
    // The load calls below fill the columns by position, so their order and number must follow
    // this list.
    db::BulkLoad load(db, QStringLiteral("DIGITAL_UPLOAD"),
                      {QStringLiteral("CODE"), QStringLiteral("UPLOAD_TIME"), QStringLiteral("SOURCE_FILE"),
                       QStringLiteral("DESTINATION_FILE"), QStringLiteral("USERID"), QStringLiteral("SEGMENT"),
                       QStringLiteral("STATUS"), QStringLiteral("EXCHANGE")});
    qint64 line = 0;
    for (const auto &d : result.documents) {
        load.beginRow(++line);
        load.text(d.code);
        load.timestamp(uploadTime);
        load.text(d.sourcePath);
        load.text(d.uploadPath);
        load.text(r.userId);
        load.text(segment);
        // Only the log has the capitals; the name shown in the list reads "Client Not Exist".
        load.text(d.clientExists ? d.name : QStringLiteral("CLIENT NOT EXIST"));
        load.text(r.exchange);
    }
    load.finish();
    tx.commit();
    return result;
}

} // namespace kovra::mail
