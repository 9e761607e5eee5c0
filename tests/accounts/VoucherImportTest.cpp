/*
 * Tests the two ways bank and journal vouchers come in from files, a workbook sheet and a
 * comma-separated text file, from reading to the books. An import checks its input and stages the
 * rows under a run id, planRelease turns that run into a plan with a question, and applyRelease
 * writes the vouchers and removes the staged rows; most tests walk this path on an ImportCompany
 * with a fixed clock. Others drive the same path through the windows' buttons, or break a
 * statement, or put a second operator between plan and release. One test starts real processes
 * that meet at two barriers, so that all of them have their answer before any writes. The workbook
 * reader is tested by itself on packages written by hand, since a library would not produce the
 * odd forms it must accept or refuse.
 */
#include "AccountsFixture.h"
#include "SameDayRace.h"
#include "TestMain.h"

#include "accounts/VoucherImport.h"
#include "accounts/WorkbookSheet.h"
#include "accounts/forms/VoucherImportForms.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "report/XlsxBook.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <optional>
#include <thread>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace {

using SheetRows = QList<QVariantList>;

// An amount cell as the workbook reader gives it.
QVariant amt(const char *text) { return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text))); }

// Tests change single cells by position, so the order matters: 0 is the bank code, 1 the date, 3
// the cheque, 6 the amount and 7 the exchange. The refusal for a sheet read in the wrong layout
// quotes these headings in this order as well.
const QVariantList kBankHead{QStringLiteral("BankCode"), QStringLiteral("Date"), QStringLiteral("Client"), QStringLiteral("Chqno"),
                             QStringLiteral("Narr"), QStringLiteral("filetype"), QStringLiteral("Amount"), QStringLiteral("Exch"),
                             QStringLiteral("ACNO"), QStringLiteral("PURPOSE"), QStringLiteral("REASON")};
// Position 2 is the contra account and 4 the narration, both changed by index further down. A
// branch column, when there is one, follows as a ninth cell without a heading.
const QVariantList kJournalHead{QStringLiteral("Date"), QStringLiteral("Client"), QStringLiteral("ContraCode"), QStringLiteral("Amount"),
                                QStringLiteral("Narr"), QStringLiteral("Exch"), QStringLiteral("ACNO"), QStringLiteral("PURPOSE")};

// The date and the amount are variants so that a test can pass a text, or a bad value, where a
// workbook would give a date or a number. The default cheque number is the same for every row; a
// test that needs distinct cheques has to pass its own.
QVariantList bankRow(const QString &client, const QString &type, const QVariant &amount, const QVariant &date = QDate(2024, 4, 5),
                     const QString &chq = QStringLiteral("100200"), const QString &acno = QString())
{
    // The bank code is in small letters on purpose: the staged and released rows are expected to
    // show HDFC01.
    return {QStringLiteral("hdfc01"), date, client, chq, QStringLiteral("sheet receipt"), type, amount, QStringLiteral("NSE"),
            acno, QStringLiteral("margin"), QStringLiteral("P01")};
}

// The first code is debited and the second credited, so one row of this layout becomes two voucher
// lines. It has no cheque cell.
QVariantList journalRow(const QString &debit, const QString &credit, const QVariant &amount, const QVariant &date = QDate(2024, 4, 5))
{
    return {date, debit, credit, amount, QStringLiteral("transfer"), QStringLiteral("NSE"), QString(), QStringLiteral("adjust")};
}

// A workbook package of one sheet whose part holds `sheetData` (its elements
// prefixed by `prefix`), one shared string "Cash" and a date style (index 1).
void writeBook(const QString &path, const QString &prefix, const QString &sheetData, const QString &shared = QStringLiteral("Cash"))
{
    // The package is put together by hand to control the exact XML of the sheet. The QVERIFY
    // checks here and in the lambda return from their own function when they fail, not from the
    // calling test.
    QuaZip zip(path);
    QVERIFY(zip.open(QuaZip::mdCreate));
    const auto put = [&](const char *name, const QString &text) {
        QuaZipFile f(&zip);
        QVERIFY(f.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name))));
        f.write(text.toUtf8());
        f.close();
    };
    const QString ns = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    // The reader has to follow a chain to reach the sheet: the workbook part names rId1, the
    // relationships part maps rId1 to a target, and the target is relative to the xl folder.
    put("xl/workbook.xml", QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"rel\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                                          "</sheets></workbook>")
                               .arg(ns));
    put("xl/_rels/workbook.xml.rels", QStringLiteral("<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                                                     "</Relationships>"));
    put("xl/sharedStrings.xml", QStringLiteral("<sst xmlns=\"%1\"><si><t>%2</t></si></sst>").arg(ns, shared));
    // Number format 14 is the built-in date format, so a cell with s="1" is a date and one with
    // s="0" a plain number.
    put("xl/styles.xml", QStringLiteral("<styleSheet xmlns=\"%1\"><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>")
                             .arg(ns));
    const QString colon = prefix.isEmpty() ? QString() : prefix + QLatin1Char(':');
    QString body = sheetData;
    // With the prefix x, <v>1</v> first becomes <x:v>1<x:/v>, and the second replacement turns
    // <x:/ into </x:. The order matters, as the second looks for what the first has made. An empty
    // prefix leaves the text unchanged.
    body.replace(QStringLiteral("<"), QStringLiteral("<") + colon).replace(QStringLiteral("<") + colon + QStringLiteral("/"),
                                                                           QStringLiteral("</") + colon);
    // Comments and CDATA sections also start with < and were given the prefix by the step above;
    // they take none, so it is removed again.
    body.replace(QStringLiteral("<") + colon + QStringLiteral("!"), QStringLiteral("<!"));
    // One arg call with all four values fills the places at the same time. Chained calls would
    // search the sheet's own text for place markers as well.
    put("xl/worksheets/sheet1.xml",
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<%1worksheet xmlns%2=\"%3\"><%1sheetData>%4"
                       "</%1sheetData></%1worksheet>")
            .arg(colon, prefix.isEmpty() ? QString() : QLatin1Char(':') + prefix, ns, body));
    zip.close();
}

// A read cell as "kind:value", so that numbers, dates, texts and empty cells tell apart.
QStringList cellsOf(const QVariantList &row)
{
    // The letter before the colon keeps apart values that print alike, such as the number 1 and
    // the text 1. The null test comes first, so an empty cell is a dash and not an empty text.
    QStringList out;
    for (const QVariant &v : row)
        out << (v.isNull()                               ? QStringLiteral("-")
                : v.userType() == qMetaTypeId<Decimal>() ? QStringLiteral("n:") + v.value<Decimal>().toString()
                : v.typeId() == QMetaType::QDate          ? QStringLiteral("d:") + v.toDate().toString(Qt::ISODate)
                                                          : QStringLiteral("s:") + v.toString());
    return out;
}

// A cell as text, numbers plain whichever engine gave them ("500", "7.5").
QString cellOf(const QVariant &v)
{
    // A database null becomes an empty text, so a joined row shows it as nothing between two bars.
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double)
        return Decimal::fromDouble(v.toDouble()).toString();
    // Texts with digits on both sides of a point go through Decimal, so 7.50 and 7.5 compare
    // equal. Dates, codes and whole numbers do not match the pattern and stay as they are.
    static const QRegularExpression fraction(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
    if (v.typeId() == QMetaType::QString && fraction.match(v.toString()).hasMatch())
        return Decimal::fromString(v.toString()).toString();
    return v.toString();
}

// A test company with the session and the import context that both windows and the direct calls
// work from. Its rows in the masters are chosen so that branch, series and short code each show in
// the expected results.
struct ImportCompany : AccountsCompany {
    Session s;
    ImportContext ictx;
    // The order counts: the session is filled first, because the context is made from it. The
    // tests expect the session's values in the books, RAVI as the user and PUNE as the branch of
    // vouchers from a text file.
    ImportCompany()
    {
        s.con3 = t.openAnother();
        s.LoginUser = QStringLiteral("RAVI");
        s.MachineIp = ctx.machineIp;
        s.CompanyName = ctx.companyName;
        s.CompPrefix = ctx.compPrefix;
        s.FinYrFrom = ctx.finYrFrom;
        s.FinYrTo = ctx.finYrTo;
        s.user = t.owner();
        s.SchemaUser = t.owner();
        s.BRANCHNAME = QStringLiteral("PUNE");
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
        // The current exchange is BSE while the sheet rows name NSE, so a voucher that took its
        // exchange from the wrong place would show it.
        s.exchange = QStringLiteral("BSE");
        ictx = importContext(s);
        // Only the series for April 2024 is defined. A row of May 2024 needs A0524 and one of
        // April 2025 needs A0425, and the tests either add the series or expect it to be reported.
        for (const char *type : {"BPV", "BRV", "JV"})
            db().exec(QStringLiteral("INSERT INTO {VOU_SERIES} (SERIES, VOUTYPE) VALUES ('A0424', ?)"), {QString::fromLatin1(type)});
        // C001 and RENT01 get different branches and C002 gets none here, so a journal's two lines
        // can be told apart by branch and an account without one leaves the column empty.
        db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET BRANCHIND = 'MUM' WHERE PAR_CODE = 'C001'"));
        db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET BRANCHIND = 'DEL' WHERE PAR_CODE = 'RENT01'"));
        // RX stands for C002 on NSE. Sheets use it in both cases, rx and RX, and the books must
        // show C002.
        db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, SHORTCODE) VALUES ('C002', 'NSE', 'RX')"));
        postAtOnce(true);
        // The expected texts quote this moment, as in "on 06-04-2024 at 10:00:00", and the age of
        // staged rows is measured against it.
        db::Clock::setFixed(QDateTime(QDate(2024, 4, 6), QTime(10, 0)));
    }
    // The clock is set through a static call and outlives the company, so the fixed time is taken
    // back here with a null one.
    ~ImportCompany() { db::Clock::setFixed(QDateTime()); }

    void postAtOnce(bool on)
    {
        // N lets a sheet's vouchers post to the ledger at once and Y holds them for the voucher
        // release.
        db().exec(QStringLiteral("UPDATE {CUPARA} SET VOUCHERFLAG = ? WHERE EXCHANGE = 'NSE'"), {on ? QStringLiteral("N") : QStringLiteral("Y")});
    }
    SheetImport sheet(const SheetRows &rows, SheetLayout layout = SheetLayout::Bank, bool branch = false)
    {
        return importSheet(db(), ictx, rows, {layout, branch});
    }
    ReleaseResult release(ImportSource source, qint64 runId)
    {
        // Plans and applies in one go, without looking at the question a window would ask in
        // between.
        return applyRelease(db(), ictx, planRelease(db(), ictx, source, runId));
    }
    QStringList rows(const QString &sql, const QVariantList &binds = {})
    {
        QStringList out;
        // Each record becomes one text with its cells joined by bars, so an expected result reads
        // as a list of lines. Callers give an ORDER BY where the order matters to them.
        for (auto q = t->query(sql, binds); q.next();) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i)
                cells << cellOf(q.value(i));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // What a failed release must leave as it found.
    QString state()
    {
        // Every query is ordered, so two states compare equal when the same rows are there. The
        // bill counters are included because a failed release that used up a number would leave a
        // gap that the voucher rows alone would not show.
        return (rows(QStringLiteral("SELECT VOUFILE_ID, VOUNO, CONTROLNO FROM {VOUFILE} ORDER BY 1"))
                + rows(QStringLiteral("SELECT PARTYTRN_ID, BILLNO FROM {PARTYTRN} ORDER BY 1"))
                + rows(QStringLiteral("SELECT BILLTYPE, BILLDATE, LASTNO FROM {BILLNOFILE} ORDER BY 1, 2"))
                + rows(QStringLiteral("SELECT RUNID, LINENO, CLIENTCODE FROM {VOU_BANK_IMP} ORDER BY 1, 2, 3"))
                + rows(QStringLiteral("SELECT RUNID, LINENO FROM {TEMPVOU} ORDER BY 1, 2")))
            .join(QLatin1Char('\n'));
    }
    QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
    {
        // The file is closed when f goes out of scope, so its text is on disk before a caller
        // imports it. A second call with the same name replaces the first file.
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
};

// Seven records and a blank line: the first is the heading and six carry vouchers. The quoted
// narration holds a comma, one receipt has no cheque, and the two payments, three receipts and one
// journal must become three vouchers of seven rows, the journal line counting twice.
const QByteArray kTextFile = "TYPE,CODE,NARR,CHQNO,AMT\n"
                             "BPV,C001,rent for the month,501,1200\n"
                             "BPV,C002,\"salary, april\",502,800\n"
                             "\n"
                             "BRV,C001,margin received in full,,300\n"
                             "BRV,ABC01,fees,77,50\n"
                             "BRV,XYZ02,fees,78,25.5\n"
                             "JV,RENT01,rent provision,,400\n";

// A bank's sheet of 40 receipts and payments of one day, each with its cheque.
SheetRows bankDaySheet()
{
    // The remainders 2 and 3 mix the accounts and the types independently. Rows 0, 3, 6 up to 39
    // are payments, 14 of them, and the other 26 are receipts. Cheques run from 300000 to 300039
    // and amounts from 100 to 139, so no two vouchers look alike to the check for entries already
    // in the books.
    SheetRows sheet{kBankHead};
    for (int i = 0; i < 40; ++i)
        sheet << bankRow(i % 2 ? QStringLiteral("C002") : QStringLiteral("C001"), i % 3 ? QStringLiteral("R") : QStringLiteral("P"),
                         QVariant::fromValue(Decimal(100 + i)), QDate(2024, 4, 5), QString::number(300000 + i));
    return sheet;
}

// The same day's vouchers as "Voucher Import" reads them: the date and the
// bank come from the window.
QByteArray bankDayText()
{
    // Must stay in step with the sheet above: the same account, side, cheque and amount for each
    // i, or the race and the repeat tests would compare different days.
    QByteArray out = "TYPE,CODE,NARR,CHQNO,AMT\n";
    for (int i = 0; i < 40; ++i)
        out += QStringLiteral("%1,%2,sheet receipt,%3,%4\n")
                   .arg(i % 3 ? QStringLiteral("BRV") : QStringLiteral("BPV"), i % 2 ? QStringLiteral("C002") : QStringLiteral("C001"))
                   .arg(300000 + i)
                   .arg(100 + i)
                   .toLatin1();
    return out;
}

void writeXlsx(const QString &path, const SheetRows &rows)
{
    // The type of each value decides the kind of cell: dates and decimals become date and number
    // cells, and the rest text. Empty values are left out, so the reader also meets rows with
    // cells missing. The cheques of the bank's day are texts here.
    report::XlsxBook book(path, QStringLiteral("Bank April"));
    for (int r = 0; r < rows.size(); ++r)
        for (int col = 0; col < rows[r].size(); ++col) {
            const QVariant &v = rows[r][col];
            if (v.typeId() == QMetaType::QDate)
                book.date(r, col, v.toDate(), QStringLiteral("dd-MM-yyyy"));
            else if (v.userType() == qMetaTypeId<Decimal>())
                book.number(r, col, v.value<Decimal>(), QStringLiteral("0.00"));
            else if (!v.toString().isEmpty())
                book.text(r, col, v.toString());
        }
    book.close();
}

// The bank's day as each file a voucher import reads, by its suffix: a
// workbook written here (.xlsx) or kept among the fixtures (.xls, the same
// rows, its dates, cheques and amounts in number cells), or the same
// vouchers as a comma-separated file (.csv, .txt). No suffix: the sheet's
// rows themselves.
QString bankDayFile(const QString &folder, const QString &suffix)
{
    if (suffix.isEmpty())
        return QString();
    // The older format is not written here, so its rows are fixed in the fixture. A change to the
    // generated day has to be made in that file too.
    if (suffix == QLatin1String("xls"))
        return accountsFixture(QStringLiteral("bank_day.xls"));
    const QString path = QDir(folder).filePath(QStringLiteral("bank_day.") + suffix);
    if (suffix == QLatin1String("xlsx")) {
        writeXlsx(path, bankDaySheet());
    } else {
        QFile f(path);
        // A QVERIFY cannot stand here, because it returns without a value and this function must
        // give one. Ending the run is better than letting a test import a missing file.
        if (!f.open(QIODevice::WriteOnly) || f.write(bankDayText()) < 0)
            qFatal("%s was not written", qPrintable(path));
    }
    return path;
}

bool isTextFile(const QString &path)
{
    // The comparison is by exact lower-case suffix, and an empty path has none, so the case of the
    // sheet's own rows counts as no text file.
    const QString suffix = QFileInfo(path).suffix();
    return suffix == QLatin1String("csv") || suffix == QLatin1String("txt");
}

// Stages the bank's day from `path` (bankDayFile) as the window that reads it does.
QPair<ImportSource, qint64> stageBankDay(db::Database &db, const ImportContext &ctx, const QString &path)
{
    // The source is returned with the run id because planRelease needs both: the two sources stage
    // into different tables.
    if (path.isEmpty())
        return {ImportSource::Sheet, importSheet(db, ctx, bankDaySheet(), {}).runId};
    if (isTextFile(path))
        return {ImportSource::TextFile, importVoucherText(db, ctx, {path, QStringLiteral("05-04-2024"), QStringLiteral("HDFC01"),
                                                                    QStringLiteral("JV"), QStringLiteral("NSE")})
                                            .runId};
    return {ImportSource::Sheet, importWorkbook(db, ctx, path, {}).runId};
}

// The company's books as a release leaves them.
QStringList booksOf(db::Database &db)
{
    // One line for the vouchers and one for the ledger, as in "vouchers 40, 40 numbers". The
    // distinct counts tell forty separate vouchers from forty rows of the same two, which the
    // plain counts would not.
    return db.texts(QStringLiteral("SELECT 'vouchers ' || COUNT(*) || ', ' || COUNT(DISTINCT CONTROLNO) || ' numbers' FROM {VOUFILE}"))
           + db.texts(QStringLiteral("SELECT 'ledger ' || COUNT(*) || ' lines, ' || COUNT(DISTINCT BILLNO) || ' vouchers' FROM {PARTYTRN}"));
}

// One operator of a race: once released at the start line, imports the
// day's bank file (bankDayFile; no path: the sheet's rows) as OP<number / 2>
// (two windows of each user) and asks the question of Proceed (or Update);
// once every operator has answered, goes on. Prints "posted" or "refused
// <what it was told>".
int sheetOperator(const QStringList &args)
{
    // Runs in a process of its own, so nothing set by the test carries over: the connection is
    // opened from the arguments and the clock is fixed again. Positions 2 and 3 hold the two
    // barriers, 4 the file and 5 the operator's number.
    auto db = TestDb::openFromArgs(args);
    const QString start = args.value(2), answered = args.value(3), path = args.value(4);
    db::Clock::setFixed(QDateTime(QDate(2024, 4, 6), QTime(10, 0)));
    ImportContext ctx;
    // Whole division pairs the operators: 0 and 1 are OP0, 2 and 3 are OP1.
    ctx.voucher.loginUser = QStringLiteral("OP%1").arg(args.value(5).toInt() / 2);
    ctx.voucher.machineIp = QStringLiteral("10.0.0.7");
    ctx.voucher.compPrefix = QStringLiteral("Kov");
    ctx.voucher.finYrFrom = QDate(2024, 4, 1);
    ctx.voucher.finYrTo = QDate(2025, 3, 31);
    QTextStream out(stdout);
    // The exit codes 3 and 4 tell which of the two barriers failed, and 1 stands for an error in
    // the release itself.
    if (!StartBarrier::wait(start))
        return 3;
    std::optional<ReleasePlan> plan;
    QString told;
    // A refusal or an error is kept in told instead of ending the process, since this operator
    // must still arrive at the second barrier that the others are waiting at.
    try {
        const auto [source, runId] = stageBankDay(*db, ctx, path);
        plan = planRelease(*db, ctx, source, runId);
        // Being asked with No as the default counts as answering No: the operator writes nothing,
        // and the question becomes the reason it reports.
        if (releaseAsksNo(*plan))
            told = QStringLiteral("asked: ") + releaseQuestion(*plan);
    } catch (const Refusal &r) {
        told = r.text();
    } catch (const std::exception &e) {
        told = QStringLiteral("error ") + QString::fromUtf8(e.what());
    }
    if (!StartBarrier::wait(answered))
        return 4;
    try {
        // What was told before the barrier is thrown here, so it prints in the same form as a
        // refusal by applyRelease. It also stops a failed import from reaching *plan, which would
        // have no value then.
        if (!told.isEmpty())
            throw Refusal(told);
        applyRelease(*db, ctx, *plan);
        out << "posted\n";
    } catch (const Refusal &r) {
        out << "refused " << r.text() << '\n';
    } catch (const std::exception &e) {
        out << "error " << e.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

// Registers the function under the name that raceOperators is given when it starts the child
// processes.
KOVRA_CHILD(sheetOperator, sheetOperator)

class VoucherImportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A bank receipt of 500 from C001 into HDFC01: staged as a credit,
    // released as one voucher of the series, C001 credited and the bank debited.
    void bankReceiptPostsUnderOneNumber()
    {
        // One row followed through both steps. The client comes in as c001 and has to be staged
        // and posted as C001.
        ImportCompany c;
        const SheetImport r = c.sheet({kBankHead, bankRow(QStringLiteral("c001"), QStringLiteral("R"), amt("500"))});
        QVERIFY(!r.refused());
        QCOMPARE(r.receiptTotal, Decimal(500));
        // The staged line number counts voucher rows from 0, whereas the findings and refusals
        // shown to a user count them from 1.
        QCOMPARE(c.rows(QStringLiteral("SELECT VOUTYPE, CLIENTCODE, BANKCD, DEBIT, CREDIT, CHQNO, LINENO FROM {VOU_BANK_IMP}")),
                 QStringList{QStringLiteral("BRV|C001|HDFC01|0|500|100200|0")});
        const ReleaseResult done = c.release(ImportSource::Sheet, r.runId);
        QCOMPARE(done.posted, qint64(1));
        // The number is made of the voucher type, the series and seven digits: BRV, A0424 and
        // 0000001. MUM is the branch of C001, not the PUNE of the session.
        QCOMPARE(c.rows(QStringLiteral("SELECT VOUNO, CLIENTCODE, BANKCASHCD, DEBIT, CREDIT, SETTNO, VOU_SERIES, NARR1, REASON, "
                                       "BRANCHCODE, USERID, CHQNO FROM {VOUFILE}")),
                 QStringList{QStringLiteral("BRVA04240000001|C001|HDFC01|0|500|NSE|A0424|sheet receipt|P01|MUM|RAVI|100200")});
        // Both ledger lines carry the voucher's number, and the sides are opposite: C001 is
        // credited with 500 and the bank debited with it.
        QCOMPARE(c.rows(QStringLiteral("SELECT BILLNO, PARTY_CD, DEBIT, CREDIT, SEGMENT FROM {PARTYTRN} ORDER BY PARTY_CD")),
                 (QStringList{QStringLiteral("BRVA04240000001|C001|0|500|NSE-SX"), QStringLiteral("BRVA04240000001|HDFC01|500|0|NSE-SX")}));
        QCOMPARE(c.count(QStringLiteral("VOU_BANK_IMP")), 0);
        QCOMPARE(c.count(QStringLiteral("VOUFILE_LOG"), QStringLiteral("STATUS = 'ADD'")), 2);
    }

    // Journal rows become vouchers of two lines sharing one control number,
    // each line on its account's branch unless the sheet carries one; bank
    // rows one voucher each; a short code is written as its client's code.
    void vouchersOfEachLayout_data()
    {
        // The layout travels as an int and is cast back in the test, which spares the enum a
        // metatype of its own.
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("branch");
        QTest::addColumn<int>("voucherRows");
        QTest::addColumn<QStringList>("lines");
        // The last field is the BILLDATE, which journal lines carry and bank rows leave empty.
        // C002 and ABC01 show no branch, since none was set for them.
        QTest::newRow("three journal rows") << int(SheetLayout::Journal) << false << 6
                                            << QStringList{QStringLiteral("JVA04240000001|C001|100|0|MUM|2024-04-05"),
                                                           QStringLiteral("JVA04240000001|RENT01|0|100|DEL|2024-04-05"),
                                                           QStringLiteral("JVA04240000002|C002|40|0||2024-04-05"),
                                                           QStringLiteral("JVA04240000002|C001|0|40|MUM|2024-04-05"),
                                                           QStringLiteral("JVA04240000003|ABC01|7.5|0||2024-04-05"),
                                                           QStringLiteral("JVA04240000003|C002|0|7.5||2024-04-05")};
        // The ninth cell of the row, hyd, replaces the branch of both accounts and is written in
        // capitals.
        QTest::newRow("branch column") << int(SheetLayout::Journal) << true << 2
                                       << QStringList{QStringLiteral("JVA04240000001|C001|100|0|HYD|2024-04-05"),
                                                      QStringLiteral("JVA04240000001|RENT01|0|100|HYD|2024-04-05")};
        // Each voucher type has its own counter: the two receipts take 1 and 2 while the payment
        // between them takes its own 1.
        QTest::newRow("three bank rows") << int(SheetLayout::Bank) << false << 3
                                         << QStringList{QStringLiteral("BRVA04240000001|C001|0|500|MUM|"),
                                                        QStringLiteral("BPVA04240000001|C002|70|0||"),
                                                        QStringLiteral("BRVA04240000002|C002|0|20||")};
    }
    void vouchersOfEachLayout()
    {
        QFETCH(int, layout);
        QFETCH(bool, branch);
        QFETCH(int, voucherRows);
        QFETCH(QStringList, lines);
        ImportCompany c;
        SheetRows sheet;
        if (layout == int(SheetLayout::Journal)) {
            sheet << kJournalHead;
            // Not const, because the branch case appends a ninth cell to this row.
            QVariantList j1 = journalRow(QStringLiteral("C001"), QStringLiteral("RENT01"), amt("100"));
            if (branch) {
                sheet << (j1 << QStringLiteral("hyd"));
            } else {
                // the row without an amount is skipped and keeps its number
                sheet << j1 << journalRow(QStringLiteral("C001"), QStringLiteral("C002"), QString())
                      << journalRow(QStringLiteral("C002"), QStringLiteral("C001"), QStringLiteral("40"))
                      << journalRow(QStringLiteral("ABC01"), QStringLiteral("rx"), amt("7.5"));
            }
        } else {
            // Every row bends the input a little: a small r, a short code, an amount given as
            // text, a type with a leading space, a date given as text and a missing cheque. All of
            // them must still be staged.
            sheet << kBankHead << bankRow(QStringLiteral("C001"), QStringLiteral("r"), amt("500"))
                  << bankRow(QStringLiteral("RX"), QStringLiteral("P"), QStringLiteral("70"))
                  << bankRow(QStringLiteral("C002"), QStringLiteral(" R"), amt("20"), QStringLiteral("05-04-2024"), QString());
        }
        const SheetImport r = c.sheet(sheet, SheetLayout(layout), branch);
        // value(0) gives an empty list when there are no findings, so building the failure text
        // cannot itself fail.
        QVERIFY2(!r.refused(), qPrintable(r.codeProblems.value(0).join(QLatin1Char(' '))));
        QCOMPARE(r.stagedRows, qint64(voucherRows));
        // Four records are counted with the skipped one. It keeps line number 1 for itself, so the
        // staged numbers are 0, 2 and 3 and a message still points at the right row of the sheet.
        if (!branch && layout == int(SheetLayout::Journal)) {
            QCOMPARE(r.records, qint64(4));
            QCOMPARE(c.rows(QStringLiteral("SELECT DISTINCT LINENO FROM {VOU_BANK_IMP} ORDER BY 1")),
                     (QStringList{QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("3")}));
        }
        const ReleaseResult done = c.release(ImportSource::Sheet, r.runId);
        QCOMPARE(done.voucherRows, qint64(voucherRows));
        QCOMPARE(done.posted, done.vouchers);
        QCOMPARE(c.rows(QStringLiteral("SELECT VOUNO, CLIENTCODE, DEBIT, CREDIT, BRANCHCODE, BILLDATE FROM {VOUFILE} "
                                       "ORDER BY CONTROLNO, VOUFILE_ID")),
                 lines);
        // Journal lines carry an entry date and bank vouchers from a sheet do not.
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("ENTRYDATE IS NOT NULL")),
                 layout == int(SheetLayout::Journal) ? voucherRows : 0);
        // each voucher its own control number, shared by its lines
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(DISTINCT CONTROLNO) FROM {VOUFILE}")).toLongLong(), done.vouchers);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(DISTINCT BILLNO) FROM {PARTYTRN}")).toLongLong(), done.vouchers);
        // A journal's two rows are already its two sides, so 6 voucher rows give 6 ledger lines. A
        // bank row names one side and the bank is added as the other, so 3 rows give 6 as well.
        QCOMPARE(c.count(QStringLiteral("PARTYTRN")), layout == int(SheetLayout::Journal) ? voucherRows : 2 * voucherRows);
        c.requireLedgerBalanced();
    }

    // While the NSE parameters hold vouchers for release, the rows wait
    // "UnPosted" and the ledger is untouched; the exchange names the
    // settlement, the month the series.
    void heldVouchersWaitForRelease()
    {
        ImportCompany c;
        c.postAtOnce(false);
        // One of the rows below is dated in May, and without this series the import would report
        // it and stage nothing.
        c.db().exec(QStringLiteral("INSERT INTO {VOU_SERIES} (SERIES, VOUTYPE) VALUES ('A0524', 'BPV')"));
        // 30 April and 1 May lie on either side of the month's end, which must give A0424 and
        // A0524. The exchange in small letters has to come out in capitals, and NSE-SX and MCX-SX
        // settle under NCUR and MCUR where NSE keeps its own name.
        QVariantList sx = bankRow(QStringLiteral("C001"), QStringLiteral("P"), amt("10"), QDate(2024, 4, 30));
        sx[7] = QStringLiteral("nse-sx");
        QVariantList mcx = sx;
        mcx[1] = QDate(2024, 5, 1);
        mcx[7] = QStringLiteral("MCX-SX");
        const SheetImport r = c.sheet({kBankHead, sx, mcx, bankRow(QStringLiteral("C001"), QStringLiteral("P"), amt("5"))});
        const ReleasePlan plan = planRelease(c.db(), c.ictx, ImportSource::Sheet, r.runId);
        QVERIFY(plan.hold);
        const ReleaseResult done = applyRelease(c.db(), c.ictx, plan);
        // Releasing a held plan still writes the three vouchers. What stays away is the posting:
        // the count says 0 posted, and the ledger check below finds it empty.
        QCOMPARE(releaseDone(plan, done),
                 QStringLiteral("Successfully Inserted\n3 vouchers of 3 rows written; 0 posted, 3 waiting for the voucher release."));
        QCOMPARE(c.rows(QStringLiteral("SELECT VOUNO, EXCHANGE, SETTNO, VOU_SERIES FROM {VOUFILE} ORDER BY CONTROLNO")),
                 (QStringList{QStringLiteral("UnPosted|NSE-SX|NCUR|A0424"), QStringLiteral("UnPosted|MCX-SX|MCUR|A0524"),
                              QStringLiteral("UnPosted|NSE|NSE|A0424")}));
        QCOMPARE(c.count(QStringLiteral("PARTYTRN")), 0);
    }

    // What the checks of the masters find is listed with the sheet row, and nothing is staged.
    void findingsStageNothing_data()
    {
        // Each finding is compared as one text of code, reason and place. Findings about accounts,
        // dates and series go to one list and those about banks to the other.
        QTest::addColumn<SheetRows>("sheet");
        QTest::addColumn<bool>("journal");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("banks");
        // The financial year ends on 31 March 2025. The row dated a day later is reported twice,
        // once for its date with sheet row 2 and once for the missing series A0425, where the
        // third field is the voucher type instead of a row.
        QTest::newRow("one day past the year")
            << SheetRows{kBankHead, bankRow(QStringLiteral("C001"), QStringLiteral("R"), amt("1")),
                     bankRow(QStringLiteral("C001"), QStringLiteral("R"), amt("1"), QDate(2025, 4, 1))}
            << false << QStringList{QStringLiteral("01-04-2025|Not In Fin Year|2"), QStringLiteral("A0425|Not Define Series|BRV")}
            << QStringList{};
        // The first row is good, so the findings must name row 2. Both codes of that row are
        // unknown, and each gives a finding of its own.
        QTest::newRow("unknown codes, each journal line")
            << SheetRows{kJournalHead, journalRow(QStringLiteral("C001"), QStringLiteral("C001"), amt("1")),
                     journalRow(QStringLiteral("NOPE"), QStringLiteral("GONE"), amt("1"))}
            << true << QStringList{QStringLiteral("NOPE|Not Define|2"), QStringLiteral("GONE|Not Define|2")} << QStringList{};
        QVariantList badBank = bankRow(QStringLiteral("C001"), QStringLiteral("P"), amt("1"));
        badBank[0] = QStringLiteral("SBI09");
        // Account 5010001 belongs to C001 and passes. In the third row RX is turned into its
        // client's code before the account is checked, so the finding reads C002-999. Row 2 fails
        // on the bank code itself.
        QTest::newRow("bank code and account")
            << SheetRows{kBankHead, bankRow(QStringLiteral("C001"), QStringLiteral("P"), amt("1"), QDate(2024, 4, 5), QString(),
                                        QStringLiteral("5010001")),
                     badBank,
                     bankRow(QStringLiteral("RX"), QStringLiteral("P"), amt("1"), QDate(2024, 4, 5), QString(), QStringLiteral("999"))}
            << false << QStringList{} << QStringList{QStringLiteral("SBI09|Not Define|2"), QStringLiteral("C002-999|Not Define|3")};
        // A bank row whose bank code is empty or missing: listed with its
        // row at import (it was staged and only refused at release, without it).
        QVariantList noBank = bankRow(QStringLiteral("C001"), QStringLiteral("P"), amt("1"));
        // Blanks and a null are both taken as no bank code and reported with an empty code. The
        // good first row shows again that the row numbers belong to the sheet.
        noBank[0] = QStringLiteral("  ");
        QVariantList nullBank = bankRow(QStringLiteral("C001"), QStringLiteral("R"), amt("2"));
        nullBank[0] = QVariant();
        QTest::newRow("bank code empty or missing")
            << SheetRows{kBankHead, bankRow(QStringLiteral("C001"), QStringLiteral("P"), amt("1")), noBank, nullBank} << false
            << QStringList{} << QStringList{QStringLiteral("|Missing|2"), QStringLiteral("|Missing|3")};
    }
    void findingsStageNothing()
    {
        QFETCH(SheetRows, sheet);
        QFETCH(bool, journal);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, banks);
        ImportCompany c;
        const SheetImport r = c.sheet(sheet, journal ? SheetLayout::Journal : SheetLayout::Bank);
        const auto joined = [](const QList<QStringList> &rows) {
            QStringList out;
            for (const QStringList &row : rows)
                out << row.join(QLatin1Char('|'));
            return out;
        };
        QCOMPARE(joined(r.codeProblems), codes);
        QCOMPARE(joined(r.bankProblems), banks);
        // A run id of 0 means nothing was staged. One bad row holds back the good ones too, so the
        // table must be empty and not just short.
        QCOMPARE(r.runId, qint64(0));
        QCOMPARE(c.count(QStringLiteral("VOU_BANK_IMP")), 0);
    }

    // Bad input is refused naming the row, before anything is staged.
    void badSheetsAreRefused_data()
    {
        QTest::addColumn<SheetRows>("sheet");
        QTest::addColumn<bool>("journal");
        QTest::addColumn<QString>("refusal");
        const QString nothing = QStringLiteral("\nNothing was imported.");
        QTest::newRow("unknown type") << SheetRows{kBankHead, bankRow(QStringLiteral("C001"), QStringLiteral("R"), amt("1")),
                                               bankRow(QStringLiteral("C001"), QStringLiteral("X"), amt("1"))}
                                      << false
                                      << QStringLiteral("Invalid Bank Voucher Type \"X\" in row 2: R (receipt) or P (payment).") + nothing;
        // The amount is a 5 followed by two capital letters O, which looks like 500 on the screen.
        QTest::newRow("amount no number") << SheetRows{kBankHead, bankRow(QStringLiteral("C001"), QStringLiteral("R"), QStringLiteral("5OO"))}
                                          << false << QStringLiteral("Row 1: the amount \"5OO\" is not a number.") + nothing;
        QTest::newRow("date no date") << SheetRows{kJournalHead, journalRow(QStringLiteral("C001"), QStringLiteral("C002"), amt("1"),
                                                                        QStringLiteral("31-13-2024"))}
                                      << true << QStringLiteral("Row 1: \"31-13-2024\" is not a date (dd-mm-yyyy).") + nothing;
        QTest::newRow("cheque no number")
            << SheetRows{kBankHead, bankRow(QStringLiteral("C001"), QStringLiteral("R"), amt("1"), QDate(2024, 4, 5), QStringLiteral("12A"))}
            << false << QStringLiteral("Row 1: the cheque number \"12A\" is not a number.") + nothing;
        QVariantList longNarr = journalRow(QStringLiteral("C001"), QStringLiteral("C002"), amt("1"));
        // One character past the limit of 50 that the refusal names. The narration comes back
        // whole in the message, so the user can find it in the sheet.
        longNarr[4] = QString(51, QLatin1Char('n'));
        QTest::newRow("narration too long") << SheetRows{kJournalHead, longNarr} << true
                                            << QStringLiteral("Row 1: the narration \"%1\" is longer than 50 characters.").arg(QString(51, QLatin1Char('n'))) + nothing;
        // The headings give a wrong layout away before any cell is read as the wrong thing. The
        // two cases together show that both directions are noticed and that each message says
        // which way to set the box.
        QTest::newRow("journal sheet read as bank")
            << SheetRows{kJournalHead, journalRow(QStringLiteral("C001"), QStringLiteral("C002"), amt("1"))} << false
            << QStringLiteral("The sheet has the journal layout (Date,Client,ContraCode,Amount,Narr,Exch,ACNO,PURPOSE): tick \"JV IMP\".") + nothing;
        QTest::newRow("bank sheet read as journal")
            << SheetRows{kBankHead, bankRow(QStringLiteral("C001"), QStringLiteral("R"), amt("1"))} << true
            << QStringLiteral("The sheet has the bank layout (BankCode,Date,Client,Chqno,Narr,filetype,Amount,Exch,ACNO,PURPOSE,REASON): "
                              "clear \"JV IMP\".") + nothing;
        QTest::newRow("headings only") << SheetRows{kBankHead} << false << QStringLiteral("The sheet holds no voucher rows.") + nothing;
        // The row carries the block date itself, so that day is closed too. Its text is the shared
        // message about locked data, without the line saying that nothing was imported.
        QTest::newRow("locked date") << SheetRows{kBankHead, bankRow(QStringLiteral("C001"), QStringLiteral("R"), amt("1"), QDate(2024, 4, 20))}
                                     << false << DataLockedMessage;
    }
    void badSheetsAreRefused()
    {
        QFETCH(SheetRows, sheet);
        QFETCH(bool, journal);
        QFETCH(QString, refusal);
        ImportCompany c;
        // Set for every case, though one alone is about it. The others are dated 5 April and must
        // still be refused for their own fault.
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NSE'"), {QDate(2024, 4, 20)});
        QCOMPARE(refusalOf([&] { c.sheet(sheet, journal ? SheetLayout::Journal : SheetLayout::Bank); }), refusal);
        QCOMPARE(c.count(QStringLiteral("VOU_BANK_IMP")), 0);
        // A run id of 0 is what a window holds before a successful import. Planning with it is
        // refused in words that tell the user which button comes first.
        QCOMPARE(refusalOf([&] { planRelease(c.db(), c.ictx, ImportSource::Sheet, 0); }),
                 QStringLiteral("Nothing is staged: import a sheet first (Import (F1))."));
    }

    // The text file: BPV lines make one payment voucher, BRV lines one receipt
    // voucher, a JV line a journal voucher against the JV code; a quoted
    // narration keeps its comma, long narrations stay whole, and the user,
    // branch and exchange are those of the import.
    void textFileVouchers()
    {
        ImportCompany c;
        QTemporaryDir dir;
        const QString path = c.writeFile(dir, QStringLiteral("vou.csv"), kTextFile);
        // The fields are the path, the voucher date, the bank code, the account that journals are
        // set against, and the exchange. The bank code is given in small letters and must be
        // stored in capitals.
        const TextImportRequest req{path, QStringLiteral("05-04-2024"), QStringLiteral("hdfc01"), QStringLiteral("CASH01"),
                                    QStringLiteral("BSE")};
        const TextImport r = importVoucherText(c.db(), c.ictx, req);
        // Six lines are staged out of the file: the heading and the blank line do not count. The
        // journal line is still one row here and becomes two when it is released.
        QCOMPARE(r.staged, qint64(6));
        QVERIFY(r.missing.isEmpty());
        const ReleasePlan plan = planRelease(c.db(), c.ictx, ImportSource::TextFile, r.runId);
        // Two BPV lines make one voucher, three BRV lines another and the JV line a third. The
        // seven rows written are 2 + 3 + 2.
        QCOMPARE(plan.vouchers, qint64(3));
        const ReleaseResult done = applyRelease(c.db(), c.ictx, plan);
        QCOMPARE(releaseDone(plan, done),
                 QStringLiteral(" Updated \n3 vouchers of 7 rows written; 0 posted, 3 waiting for the voucher release."));
        const QStringList got = c.rows(QStringLiteral("SELECT VOUTYPE, CLIENTCODE, BANKCASHCD, NARR, CHQNO, DEBIT, CREDIT, USERID, "
                                                      "BRANCHCODE, EXCHANGE, VOUNO, VOUDATE FROM {VOUFILE} ORDER BY CONTROLNO, VOUFILE_ID"));
        // PUNE is the branch of the session, although C001 and RENT01 have branches of their own
        // in this company. The journal rows have no bank, and the receipt without a cheque keeps
        // an empty number rather than a 0.
        QCOMPARE(got, (QStringList{QStringLiteral("BPV|C001|HDFC01|rent for the month|501|1200|0|RAVI|PUNE|BSE|UnPosted|2024-04-05"),
                                   QStringLiteral("BPV|C002|HDFC01|salary, april|502|800|0|RAVI|PUNE|BSE|UnPosted|2024-04-05"),
                                   QStringLiteral("BRV|C001|HDFC01|margin received in full||0|300|RAVI|PUNE|BSE|UnPosted|2024-04-05"),
                                   QStringLiteral("BRV|ABC01|HDFC01|fees|77|0|50|RAVI|PUNE|BSE|UnPosted|2024-04-05"),
                                   QStringLiteral("BRV|XYZ02|HDFC01|fees|78|0|25.5|RAVI|PUNE|BSE|UnPosted|2024-04-05"),
                                   QStringLiteral("JV|RENT01||rent provision||400|0|RAVI|PUNE|BSE|UnPosted|2024-04-05"),
                                   QStringLiteral("JV|CASH01||rent provision||0|400|RAVI|PUNE|BSE|UnPosted|2024-04-05")}));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(DISTINCT CONTROLNO) FROM {VOUFILE}")).toInt(), 3);
        QCOMPARE(c.count(QStringLiteral("TEMPVOU")), 0);
        QCOMPARE(c.count(QStringLiteral("PARTYTRN")), 0);
        // a second Update finds nothing and says so
        QCOMPARE(refusalOf([&] { planRelease(c.db(), c.ictx, ImportSource::TextFile, r.runId); }),
                 QStringLiteral("Nothing is staged: import a file first (Import)."));
    }

    void badTextFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("bankCode");
        QTest::addColumn<QString>("refusal");
        const QString nothing = QStringLiteral("\nNothing was imported.");
        QTest::newRow("lower-case type") << QByteArray("h\nbpv,C001,x,1,5\n") << QStringLiteral("HDFC01")
                                         << QStringLiteral("Line 2: the voucher type \"bpv\" is not BPV, BRV or JV.") + nothing;
        QTest::newRow("amount no number") << QByteArray("h\nBRV,C001,x,1,ten\n") << QStringLiteral("HDFC01")
                                          << QStringLiteral("Line 2: the amount \"ten\" is not a number.") + nothing;
        QTest::newRow("negative amount") << QByteArray("h\nBRV,C001,x,1,-5\n") << QStringLiteral("HDFC01")
                                         << QStringLiteral("Line 2: the amount -5 is not a positive number.") + nothing;
        QTest::newRow("four fields") << QByteArray("h\nBRV,C001,x,1\n") << QStringLiteral("HDFC01")
                                     << QStringLiteral("Line 2 has 4 fields: type, code, narration, cheque and amount are needed.") + nothing;
        // The first line is taken as the heading whatever it holds. This one is a proper voucher
        // line, and still the file counts as empty.
        QTest::newRow("heading only") << QByteArray("BPV,C001,x,1,5\n") << QStringLiteral("HDFC01")
                                      << QStringLiteral("The file holds no voucher lines.") + nothing;
        // The last two cases concern the window's fields and not the file, so their refusals name
        // no line.
        QTest::newRow("no bank code") << QByteArray("h\nBPV,C001,x,1,5\n") << QString() << QStringLiteral("Bank Code is Missing");
        QTest::newRow("bank code no account") << QByteArray("h\nBPV,C001,x,1,5\n") << QStringLiteral("UBI")
                                              << QStringLiteral("Bank Code \"UBI\" is not an account of the account master");
    }
    void badTextFilesAreRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, bankCode);
        QFETCH(QString, refusal);
        ImportCompany c;
        QTemporaryDir dir;
        const QString path = c.writeFile(dir, QStringLiteral("bad.txt"), file);
        QCOMPARE(refusalOf([&] {
                     importVoucherText(c.db(), c.ictx, {path, QStringLiteral("05-04-2024"), bankCode, QStringLiteral("JV"), QStringLiteral("NSE")});
                 }),
                 refusal);
        QCOMPARE(c.count(QStringLiteral("TEMPVOU")), 0);
    }

    // A failure at any statement of either release leaves the vouchers, the
    // ledger, the counters and the staged rows as they were.
    void failureLeavesNothing()
    {
        // Both sources go through the same loop, because they stage into different tables and each
        // release has its own statements to break.
        for (const ImportSource source : {ImportSource::Sheet, ImportSource::TextFile}) {
            ImportCompany c;
            QTemporaryDir dir;
            qint64 runId = 0;
            if (source == ImportSource::Sheet)
                runId = c.sheet({kBankHead, bankRow(QStringLiteral("C001"), QStringLiteral("R"), amt("5")),
                                 bankRow(QStringLiteral("C002"), QStringLiteral("P"), amt("7"))})
                            .runId;
            else
                runId = importVoucherText(c.db(), c.ictx,
                                          {c.writeFile(dir, QStringLiteral("v.csv"), kTextFile), QStringLiteral("05-04-2024"),
                                           QStringLiteral("HDFC01"), QStringLiteral("CASH01"), QStringLiteral("NSE")})
                            .runId;
            // Planned once and applied again in every round. That works as long as a failed round
            // leaves the staged rows untouched, which is what the test checks.
            const ReleasePlan plan = planRelease(c.db(), c.ictx, source, runId);
            const QString before = c.state();
            // Round n makes the n-th statement of the release fail. When n passes the last
            // statement, nothing fails, the release succeeds and the loop ends, so every statement
            // has been broken once without the test knowing how many there are.
            for (int n = 1;; ++n) {
                c.db().failStatement(n);
                bool done = true;
                try {
                    applyRelease(c.db(), c.ictx, plan);
                } catch (const std::exception &) {
                    done = false;
                }
                // Switched off before the state is read, so that the test's own queries are not
                // the ones to fail.
                c.db().failStatement(0);
                if (done)
                    break;
                QCOMPARE(c.state(), before);
                // A bound for the loop: a release that failed for another reason in every round
                // would otherwise run for ever.
                QVERIFY(n < 80);
            }
            // The round that succeeded must have changed the books. Without this check a release
            // that wrote nothing at all would pass every comparison above.
            QVERIFY(c.state() != before);
            QCOMPARE(c.count(QStringLiteral("VOU_BANK_IMP")) + c.count(QStringLiteral("TEMPVOU")), 0);
        }
    }

    // Two windows of one user, each with a sheet (or a file) staged: the
    // second's import threw away the first's rows ("Nothing is staged: import
    // a sheet first" right after its own import). Each proceeds with its own;
    // a run left for more than a day is thrown away by a later import.
    void aSecondWindowOfTheUserLeavesTheFirstsRowsStaged_data()
    {
        QTest::addColumn<int>("source");
        QTest::newRow("sheet") << int(ImportSource::Sheet);
        QTest::newRow("text file") << int(ImportSource::TextFile);
    }
    void aSecondWindowOfTheUserLeavesTheFirstsRowsStaged()
    {
        QFETCH(int, source);
        ImportCompany c;
        QTemporaryDir dir;
        const QString file = c.writeFile(dir, QStringLiteral("v.csv"), "h\nBPV,C001,rent,1,10\nBRV,C002,fee,2,4\n");
        const ImportContext &ctx = c.ictx;
        // Takes the connection as an argument, so the same steps serve both windows. The client
        // matters for the sheet alone; the file has its accounts written in it.
        const auto import = [&ctx, &file, source](db::Database &db, const QString &client) {
            if (source == int(ImportSource::Sheet))
                return importSheet(db, ctx, {kBankHead, bankRow(client, QStringLiteral("R"), amt("5"))}, {}).runId;
            return importVoucherText(db, ctx, {file, QStringLiteral("05-04-2024"), QStringLiteral("HDFC01"), QStringLiteral("JV"),
                                               QStringLiteral("NSE")})
                .runId;
        };
        const auto release = [&ctx, source](db::Database &db, qint64 run) {
            return applyRelease(db, ctx, planRelease(db, ctx, ImportSource(source), run)).vouchers;
        };
        // A second connection with the same context, so the two windows have one user and the
        // staged rows can be told apart by run id and nothing else.
        auto second = c.t.openAnother();
        // Both imports come before either release. The first release must then find its own rows
        // still there and leave those of the other window alone.
        const qint64 first = import(c.db(), QStringLiteral("C001"));
        const qint64 other = import(*second, QStringLiteral("C002"));
        QVERIFY(first != other);
        QVERIFY(release(c.db(), first) > 0);
        QVERIFY(release(*second, other) > 0);
        const QString staged = source == int(ImportSource::Sheet) ? QStringLiteral("VOU_BANK_IMP") : QStringLiteral("TEMPVOU");
        // Each release removed its own run, so together they leave the table empty.
        QCOMPARE(c.count(staged), 0);
        // a window that never went on: its rows stay for a day, then go with a later import
        const qint64 left = import(c.db(), QStringLiteral("C001"));
        // The run left behind was staged on 6 April at 10:00. At 9:00 the next day it is 23 hours
        // old and survives another import; at 10:01 it is a minute over a day old and the next
        // import removes it. Imports do the clearing, so moving the clock alone would not be
        // enough.
        db::Clock::setFixed(QDateTime(QDate(2024, 4, 7), QTime(9, 0)));
        import(*second, QStringLiteral("C002"));
        QVERIFY(c.count(staged, QStringLiteral("RUNID = ?"), {left}) > 0);
        db::Clock::setFixed(QDateTime(QDate(2024, 4, 7), QTime(10, 1)));
        const qint64 last = import(*second, QStringLiteral("C002"));
        QCOMPARE(c.count(staged, QStringLiteral("RUNID = ?"), {left}), 0);
        QVERIFY(c.count(staged, QStringLiteral("RUNID = ?"), {last}) > 0);
    }

    // The text file's window kept its staged rows when it closed (the
    // workbook's threw them away): rows never written go with either window.
    void aClosedWindowLeavesNoRowsStaged_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("Vou Imp(xls), .xlsx") << QStringLiteral("xlsx");
        QTest::newRow("Voucher Import, .csv") << QStringLiteral("csv");
    }
    void aClosedWindowLeavesNoRowsStaged()
    {
        QFETCH(QString, suffix);
        ImportCompany c;
        QTemporaryDir dir;
        const QString path = bankDayFile(dir.path(), suffix);
        const bool text = isTextFile(path);
        QWidget host;
        // The form is looked up by the name its menu item uses and gets the host as its parent,
        // which deletes it at the end of the test.
        QWidget *f = ui::formFor(text ? QStringLiteral("m_vouimp") : QStringLiteral("vou_impo"))(c.s, &host);
        ui::FormKit &k = text ? qobject_cast<vou_imp *>(f)->kit() : qobject_cast<Vou_BankIMP *>(f)->kit();
        // The two windows give the same field names different jobs: Text2 is the path in the
        // sheet's window and the bank code in the other, where the path is Text4.
        k.setText(text ? QStringLiteral("Text4") : QStringLiteral("Text2"), path);
        if (text) {
            k.setDate(QStringLiteral("Text1"), QDate(2024, 4, 5));
            k.setText(QStringLiteral("Text2"), QStringLiteral("HDFC01"));
        }
        // Stands before the first click, so that every message of the window is recorded.
        ScopedRecorder rec;
        f->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        const QString staged = text ? QStringLiteral("TEMPVOU") : QStringLiteral("VOU_BANK_IMP");
        // Shows that rows were staged before the window closes; without it an import that failed
        // would also leave the table empty and the test would pass. The recorded messages are
        // printed to tell why.
        QVERIFY2(c.count(staged) > 0, qPrintable(rec.texts().join(QLatin1Char('\n'))));
        // The closing button is Command3 in the text file's window and Command2 in the sheet's.
        f->findChild<QPushButton *>(text ? QStringLiteral("Command3") : QStringLiteral("Command2"))->click();
        QVERIFY(f->isHidden());
        QCOMPARE(c.count(staged), 0);
        QCOMPARE(c.count(QStringLiteral("VOUFILE")), 0);
    }

    // A sheet imported again was posted again, with nothing said. Proceed
    // counts the vouchers the books hold already (the same date, account,
    // cheque number and amount on every row of one) and asks, No the
    // default; Yes writes them once more.
    void aSheetInTheBooksAlreadyIsAskedAbout_data()
    {
        QTest::addColumn<SheetRows>("first");
        QTest::addColumn<SheetRows>("again");
        QTest::addColumn<bool>("journal");
        QTest::addColumn<QString>("question");
        // Two vouchers on different days, 5 and 8 April, so the question must give a range. When
        // one of them matches, it names that day alone and changes to "is".
        const SheetRows bank{kBankHead, bankRow(QStringLiteral("C001"), QStringLiteral("R"), amt("500")),
                             bankRow(QStringLiteral("C002"), QStringLiteral("P"), amt("70"), QDate(2024, 4, 8), QStringLiteral("100201"))};
        const QString twoOfTwo = QStringLiteral("2 of the sheet's 2 vouchers are in the books already (dated 05-04-2024 to 08-04-2024, "
                                                "with the same account, cheque number and amount).\nMake 2 vouchers of the 2 staged rows "
                                                "and post them all the same? Yes: they are written once more. No: nothing is written.");
        QTest::newRow("the same bank sheet") << bank << bank << false << twoOfTwo;
        SheetRows changed = bank;
        // Row 0 of the sheet is the heading, so row 1 is the first voucher and cell 6 its amount.
        // A difference of one hundredth makes it a new voucher, and the one left in the books is
        // that of 8 April.
        changed[1][6] = amt("500.01");
        QTest::newRow("one amount changed") << bank << changed << false
                                            << QStringLiteral("1 of the sheet's 2 vouchers is in the books already (dated 08-04-2024, with "
                                                              "the same account, cheque number and amount).\nMake 2 vouchers of the 2 staged "
                                                              "rows and post them all the same? Yes: they are written once more. No: nothing "
                                                              "is written.");
        SheetRows cheque = bank;
        // Both cheques differ from the first import, one by its number and one by being empty. An
        // empty cheque does not match 100200, so nothing is counted and the plain question is
        // asked.
        cheque[2][3] = QStringLiteral("100202");
        cheque[1][3] = QString();
        QTest::newRow("other cheque numbers") << bank << cheque << false << QStringLiteral("Make 2 vouchers of the 2 staged rows and post them?");
        const SheetRows journal{kJournalHead, journalRow(QStringLiteral("C001"), QStringLiteral("RENT01"), amt("100")),
                                journalRow(QStringLiteral("C002"), QStringLiteral("C001"), amt("40"))};
        // The second voucher keeps its debit of 40 to C002 and changes the contra account. One of
        // its two rows is in the books and the other is not, so the voucher counts as new and the
        // question speaks of 1 out of 2.
        SheetRows oneLine = journal;
        oneLine[2][2] = QStringLiteral("RENT01");
        QTest::newRow("a journal sheet, one contra line changed")
            << journal << oneLine << true
            << QStringLiteral("1 of the sheet's 2 vouchers is in the books already (dated 05-04-2024, with the same account, cheque "
                              "number and amount).\nMake 2 vouchers of the 4 staged rows and post them all the same? Yes: they are "
                              "written once more. No: nothing is written.");
    }
    void aSheetInTheBooksAlreadyIsAskedAbout()
    {
        QFETCH(SheetRows, first);
        QFETCH(SheetRows, again);
        QFETCH(bool, journal);
        QFETCH(QString, question);
        ImportCompany c;
        const SheetLayout layout = journal ? SheetLayout::Journal : SheetLayout::Bank;
        // The books are empty at this point, so the first import must not lead to a question that
        // defaults to No.
        const ReleasePlan once = planRelease(c.db(), c.ictx, ImportSource::Sheet, c.sheet(first, layout).runId);
        QVERIFY(!releaseAsksNo(once));
        applyRelease(c.db(), c.ictx, once);
        const int written = c.count(QStringLiteral("VOUFILE"));
        const QStringList books = booksOf(c.db());
        const ReleasePlan plan = planRelease(c.db(), c.ictx, ImportSource::Sheet, c.sheet(again, layout).runId);
        QCOMPARE(releaseQuestion(plan), question);
        // The default answer follows the count alone: any voucher found in the books makes it No.
        QCOMPARE(releaseAsksNo(plan), plan.inBooks > 0);
        // Importing and planning have staged rows, but the books must read as before until the
        // plan is applied.
        QCOMPARE(booksOf(c.db()), books);
        // answered Yes, the sheet is written as it stands
        QCOMPARE(applyRelease(c.db(), c.ictx, plan).vouchers, qint64(2));
        // The staged rows of a sheet are already voucher rows, two for each journal, so their
        // number is what the books must gain.
        QCOMPARE(c.count(QStringLiteral("VOUFILE")), written + int(plan.stagedRows));
        c.requireLedgerBalanced();
    }

    // Another operator's import of the same sheet (or file) between the
    // question and the answer: it was written twice. The books are read
    // again under the days' hold, and the answer is refused, naming who
    // imported and when.
    void aSheetImportedMeanwhileIsWrittenOnce_data()
    {
        // Both sources are refused in the same way but in the words of their own window: vouchers
        // and Proceed for the sheet, lines and Update for the file.
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("sheet") << int(ImportSource::Sheet)
                               << QStringLiteral("MEERA imported 2 of these vouchers meanwhile on 06-04-2024 at 10:00:00 (dated 05-04-2024): "
                                                 "nothing was written. "
                                                 "Press Proceed again to be asked about them.");
        QTest::newRow("comma-separated file")
            << int(ImportSource::TextFile)
            << QStringLiteral("MEERA imported 2 of these lines meanwhile on 06-04-2024 at 10:00:00 (dated 05-04-2024): nothing was "
                              "written. Press Update again to be asked about them.");
    }
    void aSheetImportedMeanwhileIsWrittenOnce()
    {
        QFETCH(int, source);
        QFETCH(QString, refusal);
        ImportCompany c;
        QTemporaryDir dir;
        // Holds the same accounts, sides, cheque and amounts as the sheet below, so either source
        // must find two entries.
        const QString file = c.writeFile(dir, QStringLiteral("v.csv"), "h\nBRV,C001,receipt,100200,500\nBPV,C002,payment,100200,70\n");
        const SheetRows sheet{kBankHead, bankRow(QStringLiteral("C001"), QStringLiteral("R"), amt("500")),
                              bankRow(QStringLiteral("C002"), QStringLiteral("P"), amt("70"))};
        const auto plan = [&](db::Database &db, const ImportContext &ctx) {
            const qint64 run = source == int(ImportSource::Sheet)
                                   ? importSheet(db, ctx, sheet, {}).runId
                                   : importVoucherText(db, ctx, {file, QStringLiteral("05-04-2024"), QStringLiteral("HDFC01"),
                                                                 QStringLiteral("JV"), QStringLiteral("NSE")})
                                         .runId;
            return planRelease(db, ctx, ImportSource(source), run);
        };
        // This plan is made while the books are empty, so it knows of no duplicates. It grows
        // stale when the other operator writes, and applyRelease must find that out by itself.
        const ReleasePlan mine = plan(c.db(), c.ictx);
        QCOMPARE(mine.inBooks, qint64(0));
        auto other = c.t.openAnother();
        // A copy of the same context with another login name, which the refusal is expected to
        // quote.
        ImportContext meera = c.ictx;
        meera.voucher.loginUser = QStringLiteral("MEERA");
        applyRelease(*other, meera, plan(*other, meera));
        const QStringList books = booksOf(c.db());
        db::Database &db = c.db();
        const ImportContext &ctx = c.ictx;
        // The whole text is compared, so the name, the count, the moment and the voucher date all
        // have to come from what the other operator wrote.
        QCOMPARE(refusalOf([&db, &ctx, &mine] { applyRelease(db, ctx, mine); }), refusal);
        QCOMPARE(booksOf(c.db()), books);
        // The refusal has kept the staged rows, or this plan would be refused for want of them.
        // Now that the books are read anew it counts both vouchers, as the message promises for
        // the next press.
        QCOMPARE(planRelease(c.db(), c.ictx, ImportSource(source), mine.runId).inBooks, qint64(2));
    }

    // A comma-separated file imported again was written again, with nothing
    // said. Its lines are counted in the books as a sheet's vouchers are (a
    // BPV line the payment's row, a BRV line the receipt's, a JV line both
    // rows of its journal voucher) and asked about, No the default; Yes
    // writes them once more.
    void aFileInTheBooksAlreadyIsAskedAbout_data()
    {
        QTest::addColumn<QByteArray>("again");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("jvCode");
        QTest::addColumn<QString>("question");
        const QByteArray file = "h\nBPV,C001,rent,501,1200\nBRV,C002,fee,,300\nJV,RENT01,provision,,400\n";
        // n is the number of lines found in the books and vouchers the number the release would
        // make. They differ because lines of one type share a voucher.
        const auto asked = [](int n, int vouchers) {
            return QStringLiteral("%1 of the file's 3 lines %2 in the books already (dated 05-04-2024, with the same account, cheque "
                                  "number and amount).\nMake %3 vouchers of the 3 staged rows (they wait for the voucher release) all "
                                  "the same? Yes: they are written once more. No: nothing is written.")
                .arg(n)
                .arg(n == 1 ? QStringLiteral("is") : QStringLiteral("are"))
                .arg(vouchers);
        };
        QTest::newRow("the same file") << file << QStringLiteral("05-04-2024") << QStringLiteral("CASH01") << asked(3, 3);
        QByteArray amount = file;
        amount.replace(",,300", ",,300.01");
        QTest::newRow("one amount changed") << amount << QStringLiteral("05-04-2024") << QStringLiteral("CASH01") << asked(2, 3);
        // The account, cheque and amount of the line stay the same, but 1200 now stands on the
        // credit side, so the line is new and 2 of 3 remain. Both BRV lines go into one receipt,
        // which leaves two vouchers instead of three.
        QByteArray side = file;
        side.replace("BPV,C001", "BRV,C001");
        QTest::newRow("a payment turned receipt") << side << QStringLiteral("05-04-2024") << QStringLiteral("CASH01") << asked(2, 2);
        // The debit row of the journal is in the books and the contra row is not. A JV line counts
        // when both are found, so 2 of 3 remain.
        QTest::newRow("another JV code") << file << QStringLiteral("05-04-2024") << QStringLiteral("XYZ02") << asked(2, 3);
        // The date comes from the window and applies to every line, so one day's difference makes
        // the whole file new.
        QTest::newRow("another date") << file << QStringLiteral("06-04-2024") << QStringLiteral("CASH01")
                                      << QStringLiteral("Make 3 vouchers of the 3 staged rows (they wait for the voucher release)?");
    }
    void aFileInTheBooksAlreadyIsAskedAbout()
    {
        QFETCH(QByteArray, again);
        QFETCH(QString, date);
        QFETCH(QString, jvCode);
        QFETCH(QString, question);
        ImportCompany c;
        QTemporaryDir dir;
        const auto stage = [&](const QByteArray &text, const QString &day, const QString &jv) {
            const QString path = c.writeFile(dir, QStringLiteral("v.csv"), text);
            const qint64 run = importVoucherText(c.db(), c.ictx, {path, day, QStringLiteral("HDFC01"), jv, QStringLiteral("NSE")}).runId;
            return planRelease(c.db(), c.ictx, ImportSource::TextFile, run);
        };
        // The text has to be the same as the file of the data function, or no case would find what
        // it expects. NSE is set to post at once in this company, and the vouchers of a text file
        // wait for the release all the same.
        const ReleasePlan once = stage("h\nBPV,C001,rent,501,1200\nBRV,C002,fee,,300\nJV,RENT01,provision,,400\n",
                                       QStringLiteral("05-04-2024"), QStringLiteral("CASH01"));
        QVERIFY(!releaseAsksNo(once));
        applyRelease(c.db(), c.ictx, once);
        const int written = c.count(QStringLiteral("VOUFILE"));
        const ReleasePlan plan = stage(again, date, jvCode);
        QCOMPARE(releaseQuestion(plan), question);
        QCOMPARE(releaseAsksNo(plan), plan.inBooks > 0);
        QCOMPARE(c.count(QStringLiteral("VOUFILE")), written);
        // answered Yes, the file is written as it stands
        QCOMPARE(applyRelease(c.db(), c.ictx, plan).voucherRows, qint64(4));
        QCOMPARE(c.count(QStringLiteral("VOUFILE")), written + 4);
    }

    // Each window imports the bank's day from every file it reads, then the
    // same file again: "Voucher Import" wrote a comma-separated file twice
    // without a word. The second Proceed (or Update) asks, No the default;
    // No writes nothing and keeps the rows staged, Yes writes them once more.
    void aFileImportedTwiceIsAskedAbout_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("done");
        QTest::addColumn<int>("ledgerLines"); // of one import
        // Every row of the sheet is a voucher, so both counts are 40. The file's 40 lines make 2
        // vouchers, one of payments and one of receipts, and its question therefore has two
        // different numbers.
        const QString sheet = QStringLiteral("40 of the sheet's 40 vouchers are in the books already (dated 05-04-2024, with the same "
                                             "account, cheque number and amount).\nMake 40 vouchers of the 40 staged rows and post them "
                                             "all the same? Yes: they are written once more. No: nothing is written.");
        const QString posted =
            QStringLiteral("Successfully Inserted\n40 vouchers of 40 rows written; 40 posted, 0 waiting for the voucher release.");
        const QString file = QStringLiteral("40 of the file's 40 lines are in the books already (dated 05-04-2024, with the same account, "
                                            "cheque number and amount).\nMake 2 vouchers of the 40 staged rows (they wait for the voucher "
                                            "release) all the same? Yes: they are written once more. No: nothing is written.");
        const QString waiting = QStringLiteral(" Updated \n2 vouchers of 40 rows written; 0 posted, 2 waiting for the voucher release.");
        // The last figure is the ledger: 40 posted bank vouchers of two lines each give 80. The
        // text file's vouchers wait for the release and give none.
        QTest::newRow("Vou Imp(xls), .xlsx") << QStringLiteral("xlsx") << sheet << posted << 80;
        QTest::newRow("Vou Imp(xls), .xls") << QStringLiteral("xls") << sheet << posted << 80;
        QTest::newRow("Voucher Import, .csv") << QStringLiteral("csv") << file << waiting << 0;
        QTest::newRow("Voucher Import, .txt") << QStringLiteral("txt") << file << waiting << 0;
    }
    void aFileImportedTwiceIsAskedAbout()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, question);
        QFETCH(QString, done);
        QFETCH(int, ledgerLines);
        ImportCompany c;
        QTemporaryDir dir;
        const QString path = bankDayFile(dir.path(), suffix);
        const bool text = isTextFile(path);
        QWidget host;
        QWidget *f = ui::formFor(text ? QStringLiteral("m_vouimp") : QStringLiteral("vou_impo"))(c.s, &host);
        ui::FormKit &k = text ? qobject_cast<vou_imp *>(f)->kit() : qobject_cast<Vou_BankIMP *>(f)->kit();
        if (text) {
            k.setText(QStringLiteral("Text4"), path);
            k.setDate(QStringLiteral("Text1"), QDate(2024, 4, 5));
            k.setText(QStringLiteral("Text2"), QStringLiteral("HDFC01"));
            // The window would otherwise keep the session's exchange, BSE.
            k.setText(QStringLiteral("Combo1"), QStringLiteral("NSE"));
        } else {
            k.setText(QStringLiteral("Text2"), path);
        }
        ScopedRecorder rec;
        auto click = [&](const char *name) { f->findChild<QPushButton *>(QString::fromLatin1(name))->click(); };
        // The button that releases is Command2, Update, in the text file's window and Command4,
        // Proceed, in the sheet's.
        const char *go = text ? "Command2" : "Command4";
        click("Command1");
        // With the variable unset nothing happens. With it set, a picture of each window is saved
        // into the folder it names, and the test goes on as before.
        if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
            f->grab().save(QDir(pictures).filePath(f->objectName() + QLatin1Char('_') + suffix + QStringLiteral(".png")));
        click(go);
        QCOMPARE(rec.last(), done);
        // The message before the last one is the question of the first import. It is a plain Yes
        // or No, since nothing was in the books yet.
        QCOMPARE(rec.shown[rec.shown.size() - 2].buttons, Messages::Answers::YesNo);
        const QStringList once = booksOf(c.db());
        QCOMPARE(c.count(QStringLiteral("VOUFILE")), 40);
        QCOMPARE(c.count(QStringLiteral("PARTYTRN")), ledgerLines);
        click("Command1");
        rec.clear();
        // One answer is queued, a No for the next question. The click after the checks finds the
        // queue used up and goes through as Yes.
        rec.answers = {false};
        click(go);
        QCOMPARE(rec.texts(), QStringList{question});
        QCOMPARE(rec.shown.last().buttons, Messages::Answers::YesNoDefaultNo);
        QCOMPARE(booksOf(c.db()), once);
        // Pressed again without another import, so it works on the rows that the No left staged.
        click(go);
        QCOMPARE(rec.last(), done);
        QCOMPARE(c.count(QStringLiteral("VOUFILE")), 80);
        QCOMPARE(c.count(QStringLiteral("PARTYTRN")), 2 * ledgerLines);
        // No message may appear while a transaction is open, as the locks would then be held for
        // as long as a user takes to answer.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        c.requireLedgerBalanced();
    }

    // Operators, as real processes, import the same bank sheet (or file) at
    // once (two windows of each user) and answer the question before any goes
    // on: it was written by each of them (a comma-separated file too, with no
    // question at all). It is written once, whichever file it came in; every
    // other operator is told who imported it, or who holds the day.
    void operatorsImportingOneSheetAtOncePostItOnce_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QStringList>("one");
        // Forty vouchers with forty numbers and two ledger lines each. The comma-separated file
        // below gives the same forty rows under two numbers and no ledger lines, because its
        // vouchers wait for the release.
        const QStringList posted{QStringLiteral("vouchers 40, 40 numbers"), QStringLiteral("ledger 80 lines, 40 vouchers")};
        QTest::newRow("the sheet's rows") << QString() << QStringLiteral("vouchers") << posted;
        QTest::newRow("workbook .xlsx") << QStringLiteral("xlsx") << QStringLiteral("vouchers") << posted;
        QTest::newRow("workbook .xls") << QStringLiteral("xls") << QStringLiteral("vouchers") << posted;
        QTest::newRow("comma-separated .csv")
            << QStringLiteral("csv") << QStringLiteral("lines")
            << QStringList{QStringLiteral("vouchers 40, 2 numbers"), QStringLiteral("ledger 0 lines, 0 vouchers")};
    }
    void operatorsImportingOneSheetAtOncePostItOnce()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, entries);
        QFETCH(QStringList, one);
        QTemporaryDir files;
        const QString path = bankDayFile(files.path(), suffix);
        {
            // One operator alone comes first. It proves that the expected books are those of a
            // single import, so a race that ends with the same books has written the day once.
            ImportCompany c;
            const auto [source, runId] = stageBankDay(c.db(), c.ictx, path);
            applyRelease(c.db(), c.ictx, planRelease(c.db(), c.ictx, source, runId));
            QCOMPARE(booksOf(c.db()), one);
        }
        for (const int operators : raceSizes()) {
            ImportCompany c;
            QStringList allowed;
            for (int i = 0; i < operators; ++i) {
                // Any of the users may win the race, so each of their names is allowed in a
                // refusal, with the full count of 40. A smaller count would mean that someone saw
                // a release half done.
                allowed << QStringLiteral("OP%1 imported 40 of these %2 meanwhile on 06-04-2024 at 10:00:00 (dated 05-04-2024)")
                               .arg(i / 2)
                               .arg(entries);
                // Two operators share a user, so the user is added for the even number of each
                // pair.
                if (i % 2 == 0)
                    c.db().exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, UNLOCKVOU) VALUES (?, 0)"), {QStringLiteral("OP%1").arg(i / 2)});
            }
            const QString folder = QDir(c.t.folder()).filePath(QStringLiteral("answered%1").arg(operators));
            QVERIFY(QDir().mkpath(folder));
            const StartBarrier answered(folder);
            // The children reach the second barrier while raceOperators is still running on this
            // thread, so a thread of its own has to open it for them.
            std::thread release([&answered, operators] { answered.release(operators); });
            const RaceOutcome race = raceOperators(c.t, QStringLiteral("sheetOperator"), {answered.path(), path}, operators);
            // Joined before the first check: a failing QVERIFY2 returns from the test, and
            // destroying a thread that has not been joined ends the whole program.
            release.join();
            const QString what = QStringLiteral("%1 operators: ").arg(operators);
            QVERIFY2(race.failures.isEmpty(), qPrintable(what + race.failures.join(QLatin1Char('\n'))));
            // Exactly one operator may post. None would mean that they blocked one another, and
            // two that the day was written twice.
            QVERIFY2(race.posted() == 1, qPrintable(what + race.lines.join(QLatin1Char('\n'))));
            QVERIFY2(race.unexpectedRefusals(allowed).isEmpty(), qPrintable(what + race.unexpectedRefusals(allowed).join(QLatin1Char('\n'))));
            QCOMPARE(booksOf(c.db()), one);
            c.requireLedgerBalanced();
            qInfo("%s%d posted, %lld told who imported it", qPrintable(what), race.posted(),
                  race.lines.filter(QStringLiteral("imported 40 of these")).size());
        }
    }

    // The first sheet's cells by position, whatever way the sheet's part is
    // written: shared and inline texts (in runs, with entities), numbers,
    // dates by their style, a formula's result, rows and cells without their
    // reference, empty cells; prefixed elements and CDATA read alike.
    void workbookCellsByPosition()
    {
        // Row 1 has no B1, so a gap must appear there, and C1 joins two runs of text. Row 2 has no
        // reference and follows row 1; its cells count on from A until E2 jumps over D. Row 3 is
        // absent. Row 4 has a formula's text, a reference in small letters and an empty cell that
        // has a style.
        const QString rows = QStringLiteral(
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"inlineStr\"><is><r><t>Fish </t></r><r>"
            "<t xml:space=\"preserve\">&amp; Chips</t></r></is></c></row>"
            "<row><c t=\"inlineStr\"><is><t>&#x20B9;5 &lt;net&gt;</t></is></c><c s=\"1\"><v>45387</v></c><c/>"
            "<c r=\"E2\"><v>-12.50</v></c></row><!-- left blank -->\n"
            "<row r=\"4\"><c r=\"B4\" t=\"str\"><f>A1&amp;\"x\"</f><v>Cashx</v></c><c r=\"c4\" t=\"b\"><v>1</v></c><c r=\"D4\" s=\"0\"/></row>");
        // The date is serial 45387 under the date style, which is 5 April 2024. The absent third
        // row is an empty list, so the positions below it still fit, and the boolean cell reads as
        // the text 1.
        const QList<QStringList> expected{{QStringLiteral("s:Cash"), QStringLiteral("-"), QStringLiteral("s:Fish & Chips")},
                                          {QStringLiteral("s:\u20B95 <net>"), QStringLiteral("d:2024-04-05"), QStringLiteral("-"),
                                           QStringLiteral("-"), QStringLiteral("n:-12.5")},
                                          {},
                                          {QStringLiteral("-"), QStringLiteral("s:Cashx"), QStringLiteral("s:1"), QStringLiteral("-")}};
        QString withCdata = rows;
        // The text inside the CDATA section is the same, trailing blank included, so the expected
        // cells hold for all four cases.
        withCdata.replace(QStringLiteral("<t>Fish </t>"), QStringLiteral("<t><![CDATA[Fish ]]></t>"));
        QTemporaryDir dir;
        const struct {
            const char *name, *prefix;
            QString data;
        } cases[] = {{"plain", "", rows}, {"prefixed", "x", rows}, {"cdata", "", withCdata}, {"prefixed cdata", "x", withCdata}};
        for (const auto &k : cases) {
            const QString path = dir.filePath(QString::fromLatin1(k.name) + QStringLiteral(".xlsx"));
            writeBook(path, QString::fromLatin1(k.prefix), k.data);
            const QList<QVariantList> read = readWorkbookFirstSheet(path, MissingFileWords::named());
            QList<QStringList> got;
            for (const QVariantList &r : read)
                got << cellsOf(r);
            QVERIFY2(got == expected, k.name);
        }
        // a part that is no well-formed XML is refused, naming the file
        for (const QString &broken : {QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</c></row>"), QStringLiteral("<row r=\"1\"><c r=\"A1\">")}) {
            const QString path = dir.filePath(QStringLiteral("broken.xlsx"));
            // Both broken sheets are written under one name, so the package of the round before is
            // removed first.
            QFile::remove(path);
            writeBook(path, QString(), broken);
            try {
                readWorkbookFirstSheet(path, MissingFileWords::named(), QStringLiteral("Text2"));
                // QFAIL returns instead of throwing, so the handler below cannot swallow it.
                QFAIL("a broken sheet was read");
            } catch (const Refusal &r) {
                QVERIFY2(r.text().startsWith(QStringLiteral("The file ") + path + QStringLiteral(" is not an Excel workbook")), qPrintable(r.text()));
            }
        }
    }

    // A cell reference is read or the sheet refused naming it, by the fast
    // reader and by the XML reader (which a CDATA section calls in): a
    // column past what a whole number holds used to overflow and its cell
    // dropped out of the sheet unseen.
    void workbookReferencesReadOrRefused_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("column"); // where the cell "x" is read, from 0
        QTest::addColumn<QString>("refused");
        // Columns are numbers in base 26 with A as 1: XFD is 24 * 676 + 6 * 26 + 4 = 16384, which
        // is index 16383 counted from 0. XFE, one further, is refused below.
        QTest::newRow("last column") << "<row r=\"2\"><c r=\"XFD2\" t=\"inlineStr\"><is><t>x</t></is></c></row>" << 16383 << "";
        // AB is 26 + 2 = 28, so index 27; small letters count the same.
        QTest::newRow("lower case") << "<row r=\"2\"><c r=\"ab2\" t=\"inlineStr\"><is><t>x</t></is></c></row>" << 27 << "";
        QTest::newRow("long column") << "<row r=\"2\"><c r=\"ZZZZZZZZ2\" t=\"inlineStr\"><is><t>x</t></is></c></row>" << -1
                                     << "the cell reference \"ZZZZZZZZ2\" names no column from A to XFD";
        QTest::newRow("one past the last") << "<row r=\"2\"><c r=\"XFE2\" t=\"inlineStr\"><is><t>x</t></is></c></row>" << -1
                                           << "the cell reference \"XFE2\" names no column from A to XFD";
        QTest::newRow("no column") << "<row r=\"2\"><c r=\"2\" t=\"inlineStr\"><is><t>x</t></is></c></row>" << -1
                                   << "the cell reference \"2\" names no column from A to XFD";
        // One past the last row of a sheet, 1048576. The cell has no reference of its own, so the
        // refusal has to come from the row's number.
        QTest::newRow("row past the last") << "<row r=\"1048577\"><c t=\"inlineStr\"><is><t>x</t></is></c></row>" << -1
                                           << "the row number \"1048577\" is not one from 1 to 1048576";
        QTest::newRow("row past a whole number") << "<row r=\"99999999999\"><c t=\"inlineStr\"><is><t>x</t></is></c></row>" << -1
                                                 << "the row number \"99999999999\" is not one from 1 to 1048576";
    }
    void workbookReferencesReadOrRefused()
    {
        QFETCH(QString, row);
        QFETCH(int, column);
        QFETCH(QString, refused);
        QTemporaryDir dir;
        for (const bool cdata : {false, true}) {
            // A good first row stands before the one under test, so the reader has already
            // accepted part of the sheet when it meets the bad reference. The refusal must still
            // hold for the whole file.
            QString data = QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>") + row;
            if (cdata)
                data.replace(QStringLiteral("<t>x</t>"), QStringLiteral("<t><![CDATA[x]]></t>"));
            const QString path = dir.filePath(cdata ? QStringLiteral("cdata.xlsx") : QStringLiteral("plain.xlsx"));
            writeBook(path, QString(), data);
            try {
                const QList<QVariantList> read = readWorkbookFirstSheet(path, MissingFileWords::named(), QStringLiteral("Text2"));
                // Reached when the reader gave cells back; if a refusal was expected, the test
                // stops here with a plain message.
                QVERIFY2(refused.isEmpty(), "a bad reference was read");
                QCOMPARE(read.size(), 2);
                // A row is as long as its last cell, so a cell at index 27 gives 28 entries, the
                // first 27 of them empty.
                QCOMPARE(read[1].size(), column + 1);
                QCOMPARE(read[1][column].toString(), QStringLiteral("x"));
            } catch (const Refusal &r) {
                QCOMPARE(r.text(), QStringLiteral("The file %1 is not an Excel workbook that can be read (%2).\nNothing was imported.")
                                       .arg(path, refused));
            }
        }
    }

    // A cell's text is read up to 65,536 characters and refused past them,
    // naming the cell, by the fast reader and the XML reader, and a shared
    // text alike; a run of text too long for any cell is refused as its part
    // is unpacked, never held whole. A cell of any length was read whole.
    void workbookCellsPastTheBoundAreRefused_data()
    {
        QTest::addColumn<QString>("cell");   // the text of B2, inline
        QTest::addColumn<QString>("shared"); // the text A1 shares
        QTest::addColumn<QString>("refused");
        // The longest text still read. The cases lie on both sides of it: exactly 65536 characters
        // pass and one more is refused.
        const QString bound(65536, QLatin1Char('x'));
        const QString cellB2 = QStringLiteral("its cell B2 is longer than 65536 characters");
        QTest::newRow("at the bound") << bound << "Cash" << "";
        QTest::newRow("one past it") << bound + QLatin1Char('x') << "Cash" << cellB2;
        // Each reference is five characters in the file and one in the cell. The decoded text is
        // 65537 characters, one past the bound.
        QTest::newRow("past it in references") << QStringLiteral("&amp;").repeated(65537) << "Cash" << cellB2;
        QTest::newRow("a run longer than any cell") << QString(700000, QLatin1Char('x')) << "Cash" << cellB2;
        // A1 refers to shared text 0 in the file, and the message counts from 1. It names the text
        // and not A1, as one shared text may serve many cells.
        QTest::newRow("a shared text past it") << "x" << bound + QLatin1Char('x') << "its shared text 1 is longer than 65536 characters";
    }
    void workbookCellsPastTheBoundAreRefused()
    {
        QFETCH(QString, cell);
        QFETCH(QString, shared);
        QFETCH(QString, refused);
        QTemporaryDir dir;
        for (const bool cdata : {false, true}) {
            // References are not decoded inside a CDATA section, so they are turned into plain
            // characters first. Otherwise the cell would hold five characters for each one, and
            // the two readers would be given different texts.
            const QString text = cdata ? QStringLiteral("<![CDATA[%1]]>").arg(QString(cell).replace(QStringLiteral("&amp;"), QStringLiteral("&"))) : cell;
            const QString path = dir.filePath(cdata ? QStringLiteral("cdata.xlsx") : QStringLiteral("plain.xlsx"));
            writeBook(path, QString(),
                      QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                     "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>%1</t></is></c></row>")
                          .arg(text),
                      shared);
            try {
                const QList<QVariantList> read = readWorkbookFirstSheet(path, MissingFileWords::named(), QStringLiteral("Text2"));
                QVERIFY2(refused.isEmpty(), "a cell past the bound was read");
                // Reached by the one case at the bound, whose text has no references, so its
                // length in the file is its length in the cell. It shows that the text is read
                // whole and not cut at the limit.
                QCOMPARE(read[1][1].toString().size(), cell.size());
            } catch (const Refusal &r) {
                QCOMPARE(r.text(), QStringLiteral("The file %1 is not an Excel workbook that can be read (%2).\nNothing was imported.")
                                       .arg(path, refused));
            }
        }
    }

    // "Vou Imp(xls)" from its menu item: a workbook read by position, the
    // label following "JV IMP", the rows listed, Proceed after its question.
    void sheetWindowFromTheMenu()
    {
        ImportCompany c;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bank.xlsx"));
        {
            // The block closes the workbook and lets go of it before the window opens the file.
            report::XlsxBook book(path, QStringLiteral("Bank April"));
            for (int col = 0; col < kBankHead.size(); ++col)
                book.text(0, col, kBankHead[col].toString());
            const QVariantList rows[] = {bankRow(QStringLiteral("C001"), QStringLiteral("R"), amt("500")),
                                         bankRow(QStringLiteral("C002"), QStringLiteral("P"), amt("120.25"))};
            // Sheet row 0 holds the headings, so the data starts one row down. The cheques are
            // number cells here, 100200 and 100201, and must still be listed without decimals.
            for (int r = 0; r < 2; ++r) {
                book.text(r + 1, 0, rows[r][0].toString());
                book.date(r + 1, 1, rows[r][1].toDate(), QStringLiteral("dd-MM-yyyy"));
                book.text(r + 1, 2, rows[r][2].toString());
                book.number(r + 1, 3, Decimal(100200 + r), QStringLiteral("0"));
                // Column 8, the account number, is left out, so the reader meets a gap in the
                // middle of each row.
                for (int col : {4, 5, 7, 9, 10})
                    book.text(r + 1, col, rows[r][col].toString());
                book.number(r + 1, 6, rows[r][6].value<Decimal>(), QStringLiteral("0.00"));
            }
            book.close();
        }
        QVERIFY(ui::hasForm(QStringLiteral("vou_impo")));
        QWidget host;
        auto *f = qobject_cast<Vou_BankIMP *>(ui::formFor(QStringLiteral("vou_impo"))(c.s, &host));
        QVERIFY(f);
        ScopedRecorder rec;
        auto &k = f->kit();
        auto click = [&](const char *name) { f->findChild<QPushButton *>(QString::fromLatin1(name))->click(); };
        auto *amountLabel = f->findChild<QLabel *>(QStringLiteral("lblText3"));
        k.setChecked(QStringLiteral("Check1"), true);
        QCOMPARE(amountLabel->text(), QStringLiteral("JV Amount"));
        k.setChecked(QStringLiteral("Check1"), false);
        QCOMPARE(amountLabel->text(), QStringLiteral("BPV Amount"));
        // nothing imported yet: Proceed says so and writes nothing
        click("Command4");
        QCOMPARE(rec.last(), QStringLiteral("Nothing is staged: import a sheet first (Import (F1))."));
        k.setText(QStringLiteral("Text2"), path);
        click("Command1");
        QCOMPARE(rec.last(), QStringLiteral("Successfully Imported the File"));
        // Two rows were read. The payment total of 120.25 and the receipt total of 500.00 are kept
        // in separate fields.
        QCOMPARE(k.text(QStringLiteral("Text1")), QStringLiteral("2"));
        QCOMPARE(k.text(QStringLiteral("Text3")), QStringLiteral("120.25"));
        QCOMPARE(k.text(QStringLiteral("Text4")), QStringLiteral("500.00"));
        auto *staged = f->findChild<ui::Grid *>(QStringLiteral("Grid2"));
        // Three rows are the headings and the two staged ones. The last column checked gives the
        // row of the sheet, so the second voucher shows 2.
        QCOMPARE(staged->rows(), 3);
        QCOMPARE(staged->cellText(1, 1), QStringLiteral("HDFC01"));
        QCOMPARE(staged->cellText(1, 2), QStringLiteral("05-04-2024"));
        QCOMPARE(staged->cellText(1, 4), QStringLiteral("100200"));
        QCOMPARE(staged->cellText(2, 7), QStringLiteral("120.25"));
        QCOMPARE(staged->cellText(2, 9), QStringLiteral("2"));
        // The No must write nothing and keep the rows, since the next click proceeds without
        // another import.
        rec.answers = {false};
        click("Command4");
        QCOMPARE(c.count(QStringLiteral("VOUFILE")), 0);
        click("Command4");
        QCOMPARE(rec.last(), QStringLiteral("Successfully Inserted\n2 vouchers of 2 rows written; 2 posted, 0 waiting for the voucher release."));
        // Two bank vouchers, each with the client's line and the bank's.
        QCOMPARE(c.count(QStringLiteral("PARTYTRN")), 4);
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        // the same workbook again: Proceed asks, No the default, and No writes nothing
        click("Command1");
        rec.clear();
        rec.answers = {false};
        click("Command4");
        QVERIFY2(rec.last().startsWith(QStringLiteral("2 of the sheet's 2 vouchers are in the books already (dated 05-04-2024")),
                 qPrintable(rec.last()));
        QCOMPARE(rec.shown.last().buttons, Messages::Answers::YesNoDefaultNo);
        QCOMPARE(c.count(QStringLiteral("VOUFILE")), 2);
        QCOMPARE(c.count(QStringLiteral("PARTYTRN")), 4);
        // a refused sheet lists its findings and stages nothing
        c.db().exec(QStringLiteral("DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'C002'"));
        // Cleared so that the empty list of messages belongs to this import alone: findings go to
        // the grid, and no message claims a success.
        rec.clear();
        click("Command1");
        QVERIFY(rec.texts().isEmpty());
        auto *codes = f->findChild<ui::Grid *>(QStringLiteral("Grid3"));
        // The headings and one finding: C002, now gone from the account master, in row 2 of the
        // sheet.
        QCOMPARE(codes->rows(), 2);
        QCOMPARE(codes->cellText(1, 1), QStringLiteral("C002"));
        QCOMPARE(codes->cellText(1, 3), QStringLiteral("2"));
        QCOMPARE(c.count(QStringLiteral("VOU_BANK_IMP")), 0);
    }

    // "Voucher Import" from its menu item: the missing code listed, Update
    // refused until it is mended, then the vouchers written for release.
    void textWindowFromTheMenu()
    {
        ImportCompany c;
        QTemporaryDir dir;
        const QString path = c.writeFile(dir, QStringLiteral("v.txt"), "h\nBPV,C001,rent,1,10\nBRV,NEW01,fee,2,4\n");
        QVERIFY(ui::hasForm(QStringLiteral("m_vouimp")));
        QWidget host;
        auto *f = qobject_cast<vou_imp *>(ui::formFor(QStringLiteral("m_vouimp"))(c.s, &host));
        QVERIFY(f);
        ScopedRecorder rec;
        auto &k = f->kit();
        auto click = [&](const char *name) { f->findChild<QPushButton *>(QString::fromLatin1(name))->click(); };
        // The date starts as the day of the fixed clock and the exchange as the session's, while
        // the bank code is left for the user to fill in.
        QCOMPARE(k.text(QStringLiteral("Text1")), QStringLiteral("06-04-2024"));
        QCOMPARE(k.text(QStringLiteral("Text2")), QString());
        QCOMPARE(k.text(QStringLiteral("Combo1")), QStringLiteral("BSE"));
        // Pressed with no path, so the import must stop at the missing field with a message of its
        // own.
        click("Command1");
        QCOMPARE(rec.last(), QStringLiteral("Path Do Not Left Blank"));
        k.setText(QStringLiteral("Text4"), path);
        k.setText(QStringLiteral("Text2"), QStringLiteral("HDFC01"));
        click("Command1");
        QCOMPARE(rec.last(), QStringLiteral("File Successfully Imported"));
        // Both lines are staged even though one code is unknown. Unlike a sheet with findings, a
        // file with a missing code is kept, and it is Update that refuses it.
        QCOMPARE(k.text(QStringLiteral("Text5")), QStringLiteral("2"));
        auto *g = f->findChild<ui::Grid *>(QStringLiteral("grid1"));
        QCOMPARE(g->rows(), 2);
        QCOMPARE(g->cellText(1, 1), QStringLiteral("NEW01"));
        QCOMPARE(g->cellText(1, 4), QStringLiteral("4.00"));
        // The unknown code stops both lines, so the payment of the known account must not be
        // written either.
        click("Command2");
        QCOMPARE(rec.last(), QStringLiteral("Blank Record Found "));
        QCOMPARE(c.count(QStringLiteral("VOUFILE")), 0);
        // Adding the account is enough. The next Update looks at the codes again on the staged
        // rows, and the file does not have to be imported a second time.
        c.account(QStringLiteral("NEW01"), QStringLiteral("New Client"), QStringLiteral("Sundry Debtors/Creditors"));
        click("Command2");
        QCOMPARE(rec.last(), QStringLiteral(" Updated \n2 vouchers of 2 rows written; 0 posted, 2 waiting for the voucher release."));
        // The date was left at the window's default, 6 April, and both vouchers must carry it
        // together with the session's exchange.
        QCOMPARE(c.count(QStringLiteral("VOUFILE"), QStringLiteral("EXCHANGE = 'BSE' AND VOUNO = 'UnPosted' AND VOUDATE = ?"),
                         {QDate(2024, 4, 6)}),
                 2);
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }
};

KOVRA_TEST(VoucherImportTest)

#include "VoucherImportTest.moc"
