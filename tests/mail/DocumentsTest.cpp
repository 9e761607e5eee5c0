/*
 * Checks how a day's client documents are gathered from a data folder, copied to the upload folder
 * and logged in DIGITAL_UPLOAD, and which mail text goes with each document type. DocCompany makes
 * the folders and three clients, and its request() gives a CollectRequest that passes the checks.
 * A test changes the part it is about, calls collectDocuments and then looks at the returned
 * Collection, the copied files and the log rows. Refusals come as Refusal exceptions, and after
 * one the log must still be empty.
 */
#include "MailFixture.h"
#include "TestMain.h"

#include "mail/Documents.h"
#include "mail/ReportMessages.h"

#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "core/SharedFile.h"

#include <unistd.h>

using namespace kovra;
using namespace kovra::mail;
using namespace kovra::test;

namespace documentstest {

// Must name the same day as the last part of the data folder, 16062025, or each request made by
// DocCompany would be refused.
const QString DocDay = QStringLiteral("16-06-2025");

// The constructor fills upload and data from home, so home has to be declared before env and
// before anything that uses the path.
struct DocCompany : MailCompany {
    QTemporaryDir home;   // the program folder
    QString upload;       // the company's upload folder
    QString data;         // the day's folder
    // Makes the temporary folder the program folder, where documents other than contract notes and
    // margin statements are copied to.
    ScopedEnv env{{"KOVRA_HOME", home.path()}};
    DocCompany()
    {
        upload = QDir(home.path()).filePath(QStringLiteral("up"));
        // The last folder name is the day as ddMMyyyy, which collectDocuments compares with the
        // date of the request.
        data = QDir(home.path()).filePath(QStringLiteral("notes/16062025"));
        QDir().mkpath(upload);
        // The folders for type and day below the upload folder are not made here; collectDocuments
        // has to make them.
        QDir().mkpath(data);
        addClient(QStringLiteral("A1001"), QStringLiteral("Asha Traders"), QStringLiteral("a1001@clients.test"));
        addClient(QStringLiteral("A1002"), QStringLiteral("Bina Exports"), QStringLiteral("a1002@clients.test"));
        // A client without an e-mail address still counts as existing: the ledgers row expects
        // A1003 to be accepted.
        addClient(QStringLiteral("A1003"), QStringLiteral("Chetan Co"), QString());
    }
    // Each file's content holds its own name, so comparing a copy with its source also shows that
    // the right file was copied.
    void files(const QStringList &names)
    {
        for (const QString &n : names)
            writeBytes(QDir(data).filePath(n), "document " + n.toLatin1());
    }
    // A request for the day that passes every check of "Get Data". codeFrom and codeTo keep their
    // defaults; the range and box tests set them.
    CollectRequest request(const QString &type) const
    {
        CollectRequest r;
        r.digitalId = QStringLiteral("AB12|Broker Firm");
        r.documentType = type;
        r.dateText = DocDay;
        r.dataFolder = data;
        r.exchange = QStringLiteral("NSE");
        r.uploadPath = upload;
        r.userId = QStringLiteral("OPER");
        return r;
    }
};

// Codes in the order the collection holds them. A code with no client gets a question mark, so
// X999 becomes "X999?".
QStringList codes(const Collection &c)
{
    QStringList out;
    for (const auto &d : c.documents)
        out << d.code + (d.clientExists ? QString() : QStringLiteral("?"));
    return out;
}

} // namespace documentstest

using namespace documentstest;

// Test slots with a _data partner run once per row of it, each time with a new DocCompany, so
// files and log rows never pass from one row to the next.
class DocumentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each type's collector: the code's place in the name, the name test, the
    // range, unknown clients listed (marked "?" here) and the names that are
    // no document of the type passed over.
    void collectorsPickTheirDocuments_data()
    {
        // QFETCH looks the columns up by these names, and a row's values must be streamed in this
        // order.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("message");
        // Five files give three documents. X999 is listed but counted as rejected, which leaves
        // two accepted. The file for b1001 and the log file are neither listed nor counted in the
        // message.
        QTest::newRow("contract notes; a stray file used to end the run") << "CONTRACT_NOTE"
            << QStringList{"CUCN_A1001_16062025_NSE.html", "CUCN_A1002_16062025_NSE.html", "CUCN_X999_16062025_NSE.html",
                           "CUCN_b1001_16062025_NSE.html", "currency.log"}
            << QStringList{"A1001", "A1002", "X999?"} << "No. Of Rejected Files: 1\r\nNo Of Accepted Files: 2";
        // A plain note among custodian notes yields its date as the code.
        QTest::newRow("custodian notes") << "CUST_CONTRACT_NOTE"
            << QStringList{"CUCN_CUST_A1001_16062025_NSE_1.html", "CUCN_A1002_16062025_NSE.html"}
            << QStringList{"16062025?", "A1001"} << "No. Of Rejected Files: 1\r\nNo Of Accepted Files: 1";
        // Just the first name fits. The others fail on the day, the exchange, the small letter in
        // the code, the empty code and the missing parts. The rejected figure is expected to be
        // blank for this type, where the ledgers have 0.
        QTest::newRow("margin statements") << "MARGIN_FILE"
            << QStringList{"MGN_A1001_16062025_NSE.Pdf", "MGN_A1002_15062025_NSE.Pdf", "MGN_A1002_16062025_BSE.Pdf",
                           "MGN_a1002_16062025_NSE.Pdf", "MGN__16062025_NSE.Pdf", "MGN.pdf"}
            << QStringList{"A1001"} << "No. Of Rejected Files: \r\nNo Of Accepted Files: 1";
        // A ledger's name ends straight after the date, so the one with _NSE_1 behind it is passed
        // over.
        QTest::newRow("ledgers") << "FIN_LEDGER"
            << QStringList{"FIN_A1001_16062025.pdf", "FIN_A1002_16062025_NSE_1.pdf", "FIN_A1003_16062025.pdf"}
            << QStringList{"A1001", "A1003"} << "No. Of Rejected Files: 0\r\nNo Of Accepted Files: 2";
        // Here the code comes first and the date is written with hyphens inside brackets.
        QTest::newRow("quarterly statements") << "Quarterly_Settle"
            << QStringList{"A1001_setl_unsetl_DAV(16-06-2025).pdf", "A1002_statement.pdf"} << QStringList{"A1001"}
            << "No. Of Rejected Files: 0\r\nNo Of Accepted Files: 1";
        // The second part is the exchange; the request is for NSE, so the MCX file is passed over.
        QTest::newRow("confirmations") << "Trade_Confirmation"
            << QStringList{"A1001_NSE_CONF_DAV_16062025.pdf", "A1002_MCX_CONF_DAV_16062025.pdf"} << QStringList{"A1001"}
            << "No. Of Rejected Files: 0\r\nNo Of Accepted Files: 1";
        // The code comes last and the day before it, so the file of 15 June is passed over.
        QTest::newRow("net positions") << "NetPosition"
            << QStringList{"NetPosition_16062025_A1002.pdf", "NetPosition_15062025_A1001.pdf"} << QStringList{"A1002"}
            << "No. Of Rejected Files: 0\r\nNo Of Accepted Files: 1";
    }
    void collectorsPickTheirDocuments()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        QFETCH(QString, message);
        DocCompany c;
        c.files(files);
        int walked = 0;
        // The callback reports progress. A QCOMPARE failing inside it returns from the lambda
        // alone: the failure is recorded, but collectDocuments runs on.
        const Collection got = collectDocuments(c.t.db(), c.request(type), [&](int done, int total) {
            walked = done;
            QCOMPARE(total, files.size());
        });
        // Progress must reach the number of files in the folder, so names passed over are counted
        // as well.
        QCOMPARE(walked, files.size());
        QCOMPARE(got.fileNames.size(), files.size());
        // Compared in the order collectDocuments returned them. Among the custodian notes,
        // CUCN_A1002_16062025_NSE sorts before CUCN_CUST_A1001, and its third part is the date
        // where the other has its code, so "16062025?" comes before A1001.
        QStringList sortedCodes = codes(got);
        QCOMPARE(sortedCodes, expected);
        QCOMPARE(got.message(), message);

        // Copied into the type's upload folder (contract notes and margin
        // statements under the company's, the others under the program folder).
        const bool company = type == QLatin1String("CONTRACT_NOTE") || type == QLatin1String("CUST_CONTRACT_NOTE")
                             || type == QLatin1String("MARGIN_FILE");
        // A margin statement goes to up/MARGIN_FILE/16062025, a ledger to FIN_LEDGER/16062025
        // directly under the program folder.
        const QString folder = QDir(company ? c.upload : c.home.path()).filePath(type + QStringLiteral("/16062025"));
        for (const auto &d : got.documents) {
            QCOMPARE(QFileInfo(d.uploadPath).absolutePath(), QFileInfo(folder).absoluteFilePath());
            QCOMPARE(readBytes(d.uploadPath), readBytes(d.sourcePath));
            // The expected stamp is a constant, so the time taken by collectDocuments has to be a
            // fixed one under test; UPLOAD_TIME below is the same moment.
            QCOMPARE(d.stamp, QStringLiteral("16-06-2025 10:30:00"));
        }
        // One upload log row per document, unknown clients so marked.
        QCOMPARE(c.count(QStringLiteral("{DIGITAL_UPLOAD}")), qint64(expected.size()));
        auto q = c.t->query(QStringLiteral("SELECT CODE, STATUS, SEGMENT, USERID, EXCHANGE, UPLOAD_TIME, DESTINATION_FILE "
                                           "FROM {DIGITAL_UPLOAD} ORDER BY CODE"));
        while (q.next()) {
            // The two codes in the tables that belong to no client: the date taken from a plain
            // note, and X999.
            const bool known = !q.text(0).startsWith(QLatin1String("16062025")) && q.text(0) != QLatin1String("X999");
            // Compares two truth values, so it fails both when an unknown client is not marked and
            // when a known one is.
            QCOMPARE(q.text(1) == QLatin1String("CLIENT NOT EXIST"), !known);
            // The segment follows the same split as the folder: CASH for the types under the
            // company's folder, COM- and the exchange for the rest.
            QCOMPARE(q.text(2), company ? QStringLiteral("CASH") : QStringLiteral("COM-NSE"));
            QCOMPARE(q.text(3), QStringLiteral("OPER"));
            QCOMPARE(q.text(4), QStringLiteral("NSE"));
            QCOMPARE(q.timestamp(QStringLiteral("UPLOAD_TIME")), QDateTime(QDate(2025, 6, 16), QTime(10, 30, 0)));
            QVERIFY(QFileInfo::exists(q.text(6)));
        }
    }

    // The range is compared as text; running twice overwrites the copies and logs again.
    void rangeAndRepeatedCollection()
    {
        DocCompany c;
        c.files({QStringLiteral("CUCN_A1001_16062025_NSE.html"), QStringLiteral("CUCN_A1002_16062025_NSE.html")});
        CollectRequest r = c.request(QStringLiteral("CONTRACT_NOTE"));
        // With A1002 as the lower end, A1001 sorts before it and is left out, though its file is
        // in the folder.
        r.codeFrom = QStringLiteral("A1002");
        QCOMPARE(codes(collectDocuments(c.t.db(), r)), QStringList{QStringLiteral("A1002")});
        // Changes the source after the first run, so the copy can hold the new text only if the
        // second run wrote over it.
        writeBytes(QDir(c.data).filePath(QStringLiteral("CUCN_A1002_16062025_NSE.html")), "corrected");
        const Collection again = collectDocuments(c.t.db(), r);
        QCOMPARE(readBytes(again.documents.first().uploadPath), QByteArray("corrected"));
        // Two runs with one document each make two rows; the log keeps both.
        QCOMPARE(c.count(QStringLiteral("{DIGITAL_UPLOAD}")), qint64(2));
    }

    // An operator set the mail settings' upload path to a folder of their
    // own, and another operator's "Get Data" copied the clients' documents
    // there, for its owner to remove or replace before they were signed and
    // mailed. The upload folder, as resolved through links, and the folders
    // above it must be the operator's own, root's or the installation
    // owner's (the program folder's): else "Get Data" is refused, naming the
    // folder and its owner, and nothing is copied, made or logged.
    void anUploadFolderOfAnotherIsRefused_data()
    {
        QTest::addColumn<QString>("upload"); // in the program folder
        QTest::addColumn<bool>("ownersHome"); // the program folder the owner 54323's, not root's
        QTest::addColumn<unsigned>("owner");   // of the folder "theirs"
        QTest::addColumn<bool>("refused");
        QTest::newRow("another operator's folder") << "theirs" << false << 54322u << true;
        // The path itself lies in the program folder; the refusal has to come from where the link
        // leads.
        QTest::newRow("a link to another operator's folder") << "link" << false << 54322u << true;
        // The folder does not exist yet, so its owner cannot be asked; the existing folder above
        // it decides.
        QTest::newRow("a folder yet to be made in another operator's") << "theirs/new" << false << 54322u << true;
        // The same kind of foreign folder is accepted here, because its owner also owns the
        // program folder.
        QTest::newRow("the installation owner's folder") << "theirs" << true << 54323u << false;
    }
    void anUploadFolderOfAnotherIsRefused()
    {
        QFETCH(QString, upload);
        QFETCH(bool, ownersHome);
        QFETCH(unsigned, owner);
        QFETCH(bool, refused);
        // Giving a folder to another user id takes root's rights. The ids need no account, as
        // chown takes plain numbers.
        if (::geteuid() != 0)
            QSKIP("a folder of another user is made by root");
        DocCompany c;
        c.files({QStringLiteral("CUCN_A1001_16062025_NSE.html")});
        const QString theirs = QDir(c.home.path()).filePath(QStringLiteral("theirs"));
        QVERIFY(QDir().mkpath(theirs));
        QVERIFY(QFile::link(theirs, QDir(c.home.path()).filePath(QStringLiteral("link"))));
        // A group of -1 leaves the group as it is.
        QCOMPARE(::chown(QFile::encodeName(theirs).constData(), owner, gid_t(-1)), 0);
        if (ownersHome)
            QCOMPARE(::chown(QFile::encodeName(c.home.path()).constData(), 54323, gid_t(-1)), 0);
        CollectRequest r = c.request(QStringLiteral("CONTRACT_NOTE"));
        r.uploadPath = QDir(c.home.path()).filePath(upload);
        // The accepted row ends here; everything below is about a refusal.
        if (!refused) {
            QCOMPARE(codes(collectDocuments(c.t.db(), r)), QStringList{QStringLiteral("A1001")});
            return;
        }
        try {
            collectDocuments(c.t.db(), r);
            QFAIL("the documents were copied to a folder of another user");
        } catch (const Refusal &e) {
            // The first folder named is the upload path as it was asked for, such as the link or
            // theirs/new; the second is the folder found to belong to someone else, which is
            // "theirs" in each refused row.
            QCOMPARE(e.text(), QStringLiteral("The clients' documents are not written in the upload folder %1: the folder %2 belongs to %3, "
                                              "not to you or root, and %3 may remove or replace any document put in it. Name a folder "
                                              "of yours or root's.")
                                   .arg(r.uploadPath, theirs, userName(owner)));
        }
        // Also covers theirs/new: the refusal must come before the missing folder is made.
        QCOMPARE(QDir(theirs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(c.count(QStringLiteral("{DIGITAL_UPLOAD}")), qint64(0));
    }

    // A type without a collector lists nothing and logs nothing.
    void billsAreNotCollected()
    {
        DocCompany c;
        c.files({QStringLiteral("BILL_A1001_16062025_NSE_1.txt")});
        // The type is known, so the result is an empty collection and not a refusal.
        const Collection got = collectDocuments(c.t.db(), c.request(QStringLiteral("BILL_FILE")));
        QVERIFY(got.documents.isEmpty());
        QVERIFY(!documentType(QStringLiteral("BILL_FILE"))->collected);
        QCOMPARE(c.count(QStringLiteral("{DIGITAL_UPLOAD}")), qint64(0));
    }

    // "Get Data" refuses in the order of its boxes; the folder must be the date's.
    void getDataChecks_data()
    {
        // Each row spoils one part of a valid request, named in the first column, and gives the
        // refusal text and the form field it must point to.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("no digital id") << "digitalId" << "" << "Please Specify The Digital ID" << "Combo2";
        QTest::newRow("no type") << "documentType" << "" << "Please Specify The File Type" << "Combo3";
        QTest::newRow("no date") << "dateText" << "" << "Please Specify The Date" << "Text3";
        QTest::newRow("no folder") << "dataFolder" << "" << "Please Specify The Data Folder" << "Text1";
        // Blanks alone do not count as a client code.
        QTest::newRow("blank range") << "codeTo" << "  " << "Please Specify Valid Client Codes" << "Text5";
        // The refusal points to the date box, Text3, although it is the folder that the row
        // changes.
        QTest::newRow("folder of another day") << "dataFolder" << "15062025" << "File Folder Is Not Of The Date Specified"
                                               << "Text3";
        // The folder name must be exactly 16062025; a shortened form of the same day does not
        // pass.
        QTest::newRow("day without its zero") << "dataFolder" << "1662025" << "File Folder Is Not Of The Date Specified"
                                              << "Text3";
    }
    void getDataChecks()
    {
        QFETCH(QString, box);
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(QString, field);
        DocCompany c;
        CollectRequest r = c.request(QStringLiteral("CONTRACT_NOTE"));
        // Points at the member the row is to spoil; a name not listed, here codeTo, falls through
        // to the last one.
        QString *target = box == QLatin1String("digitalId") ? &r.digitalId
                        : box == QLatin1String("documentType") ? &r.documentType
                        : box == QLatin1String("dateText") ? &r.dateText
                        : box == QLatin1String("dataFolder") ? &r.dataFolder
                                                              : &r.codeTo;
        *target = box == QLatin1String("dataFolder") && !value.isEmpty() ? QDir(c.home.path()).filePath(value) : value;
        try {
            collectDocuments(c.t.db(), r);
            QFAIL("accepted");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), text);
            QCOMPARE(e.field(), field);
            QCOMPARE(e.title(), QStringLiteral("Validate"));
        }
        QCOMPARE(c.count(QStringLiteral("{DIGITAL_UPLOAD}")), qint64(0));
    }

    // The mail body of each type comes from its report type; both contract
    // note types share "Email Body"; a type without a text gets the default.
    void mailBodyByDocumentType()
    {
        // The first lookup is made before a text has been saved, so it shows the default.
        DocCompany c;
        QCOMPARE(mailBodyFor(c.t.db(), QStringLiteral("CONTRACT_NOTE")), QStringLiteral("Your A/c Statements"));
        // Saved with blanks at both ends; the body read back below has lost them.
        saveReportMessage(c.t.db(), QStringLiteral("Email Body"), QStringLiteral("  Dear client, your note is attached.  "));
        // A text saved under this name does not become the mail body of FIN_LEDGER, which stays
        // the default.
        saveReportMessage(c.t.db(), QStringLiteral("Financial Ledger"), QStringLiteral("Footer of the ledger"));
        QCOMPARE(mailBodyFor(c.t.db(), QStringLiteral("CUST_CONTRACT_NOTE")), QStringLiteral("Dear client, your note is attached."));
        QCOMPARE(mailBodyFor(c.t.db(), QStringLiteral("FIN_LEDGER")), QStringLiteral("Your A/c Statements"));
        // no text of its own: never another type's footer
        QCOMPARE(mailBodyFor(c.t.db(), QStringLiteral("Quarterly_Settle")), QStringLiteral("Your A/c Statements"));
    }
};

KOVRA_TEST(DocumentsTest)
#include "DocumentsTest.moc"
