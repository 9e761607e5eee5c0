/*
 * Tests the log summary window, which counts a day's logged client and voucher changes, lists
 * them, shows the detail of a client's saves and exports each list. Log rows are mostly inserted
 * directly by logSave and logLine, so that their times and stamps are known, while one deletion
 * goes through the client master's own code. The tests then work the window by control names: they
 * fill boxes, press buttons or click summary cells, and read the grids back as text through listed
 * and summary. Exports are read back from the workbook and compared with golden files.
 */
#include "TestMain.h"
#include "UtilitiesFixture.h"

#include "core/Messages.h"
#include "db/Dialect.h"
#include "masters/ClientDelete.h"
#include "ui/ExportFile.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "utilities/forms/Log_Summ.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <quazip/quazipfile.h>

#include "../report/SheetReader.h"

using namespace kovra;

namespace logsummarytest {

// The window opens on this day in the tests, and many expected texts spell it out as 14-06-2024,
// so changing it means changing those too.
const QDate kDay(2024, 6, 14);

QDateTime at(const QDate &d, int h, int m, int s = 0) { return QDateTime(d, QTime(h, m, s)); }

// One logged save of a client: its master row and its settings row of one
// exchange, at one instant.
struct Save {
    // The order of the fields matters, because the tests fill them by position; an empty {} for
    // city or mobile stores no value. The status is the kind the window sorts by: ADD, CHANGE or
    // DELETE.
    QString code, name, status;
    QDateTime when;
    QString city, mobile;
    // Applies to the settings row only, as the master row has no exchange.
    QString exchange = QStringLiteral("NSE");
    // When false only the master row is logged, which gives a save that the detail cannot match
    // with settings.
    bool withSettings = true;
};

// The rows of `table` that `where` picks stamped as a clerk's session on
// its desk stamps them: on a server a session's own rows take its own role
// and address, so the test's session, the owner's, sets these after.
void stampAsTheClerks(db::Database &db, const char *table, const char *where, const QVariantList &binds)
{
    // Table and condition become part of the statement's text and only the values are bound, so
    // both must be literals from this code.
    db.exec(QStringLiteral("UPDATE {%1} SET DB_ROLE = 'desk_clerk', CLIENT_ADDR = '192.168.4.20' WHERE %2").arg(QLatin1String(table), QLatin1String(where)),
            binds);
}

void logSave(db::Database &db, const Save &s)
{
    // PAR_ADD2 stays NULL on purpose of the detail: the joined address then reads "1 MG ROAD | |",
    // with the gap kept.
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_LOG} (PAR_CODE, PAR_NAME, PAR_ADD1, PAR_ADD2, CITY, MOBILENOS, BRANCHIND, "
                           "LOGIN_USERID, STATUS, CHNGDATE, MACHINEIP) VALUES (?, ?, '1 MG ROAD', NULL, ?, ?, "
                           "'HO', 'CLERK', ?, ?, '10.0.0.7')"),
            {s.code, s.name, s.city, s.mobile, s.status, s.when});
    stampAsTheClerks(db, "CUPARTYMST_LOG", "PAR_CODE = ? AND STATUS = ? AND CHNGDATE = ?", {s.code, s.status, s.when});
    // The settings row carries the same instant and status as the master row, which is what ties
    // the two together as one save.
    if (s.withSettings)
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES_LOG} (PARTY_CD, EXCHANGE, DPID, SHORTCODE, BROKUPTODECIMAL, STATUS, "
                               "CHNGDATE) VALUES (?, ?, 'IN300476', ?, '2', ?, ?)"),
                {s.code, s.exchange, s.code.toLower(), s.status, s.when});
}

// One logged voucher line.
void logLine(db::Database &db, const QString &exchange, qint64 control, const QString &voucher, const QString &party,
             const char *debit, const char *credit, const QString &status, const QDate &day, const QString &time)
{
    // A line has an amount on one side, and the caller passes a null pointer for the other. The
    // narration contains a comma and the cheque number leading zeros, so a list or export that
    // splits or converts them is noticed.
    db.exec(QStringLiteral("INSERT INTO {VOUFILE_LOG} (EXCHANGE, WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, USERID, "
                           "STATUS, CHNGDATE, CHNGTIME, MACHINEIP, CHQNO, ACNO) VALUES (?, ?, ?, ?, "
                           "'Being paid, in full', ?, ?, ?, 'CLERK', ?, ?, ?, '10.0.0.7', '000123', NULL)"),
            {exchange, day, voucher, party, test::num(debit), test::num(credit), control, status, day, time});
    // The condition includes the time because the same line is logged more than once, for example
    // as ADD at 10:00:00 and as CHANGE at 11:00:00.
    stampAsTheClerks(db, "VOUFILE_LOG", "EXCHANGE = ? AND CONTROLNO = ? AND PARTY_CD = ? AND STATUS = ? AND CHNGTIME = ?",
                     {exchange, control, party, status, time});
}

// The day the summary is read on: two clients added (one at 15:30), one
// changed, one deleted through the client master's delete; a three-line
// voucher added and changed on the day, one deleted, another exchange's
// voucher and the day before's.
void logTheDay(test::UtilityCompany &c)
{
    db::Database &db = c.db();
    logSave(db, {QStringLiteral("C1"), QStringLiteral("ONE"), QStringLiteral("ADD"), at(kDay, 9, 0), QStringLiteral("PUNE"), {}});
    // A save in the afternoon shows that the day's range reaches past midnight at its start;
    // comparing the full time with the bare date would lose it.
    logSave(db, {QStringLiteral("C2"), QStringLiteral("TWO"), QStringLiteral("ADD"), at(kDay, 15, 30), QStringLiteral("GOA"), {}});
    logSave(db, {QStringLiteral("C1"), QStringLiteral("ONE"), QStringLiteral("CHANGE"), at(kDay, 16, 0), QStringLiteral("PUNE"), {}});
    // One second before the day begins, so it must not be counted.
    logSave(db, {QStringLiteral("C0"), QStringLiteral("ZERO"), QStringLiteral("ADD"), at(kDay.addDays(-1), 23, 59, 59), {}, {}});
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, CITY) VALUES ('C9', 'NINE', 'AGRA')"));
    // The client has settings for two exchanges, yet its deletion has to count once in the
    // summary.
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, OPBAL) VALUES ('C9', 'NSE', 0), ('C9', 'MCX', 0)"));
    {
        // The deletion takes its time from the database clock, which is set to 17:45 of the day
        // for this block alone. Without it the log row could fall on another day and the counts
        // would change.
        db::ScopedClock clock(at(kDay, 17, 45));
        masters::ClientDelete::remove(db, QStringLiteral("C9"), {}, {}, {QStringLiteral("clerk"), QStringLiteral("10.0.0.7"), {}});
    }
    // The voucher balances, 100 + 50.5 = 150.5, and its three lines share control number 501. It
    // is logged whole under both kinds, so counting lines would give 3 where 1 is expected.
    for (const char *status : {"ADD", "CHANGE"}) {
        const QString time = QString::fromLatin1(status) == QLatin1String("ADD") ? QStringLiteral("10:00:00") : QStringLiteral("11:00:00");
        logLine(db, QStringLiteral("NSE"), 501, QStringLiteral("JV1"), QStringLiteral("C1"), "100", nullptr, QString::fromLatin1(status), kDay, time);
        logLine(db, QStringLiteral("NSE"), 501, QStringLiteral("JV1"), QStringLiteral("C2"), "50.5", nullptr, QString::fromLatin1(status), kDay, time);
        logLine(db, QStringLiteral("NSE"), 501, QStringLiteral("JV1"), QStringLiteral("BANK"), nullptr, "150.5", QString::fromLatin1(status), kDay, time);
    }
    logLine(db, QStringLiteral("NSE"), 502, QStringLiteral("JV2"), QStringLiteral("C1"), "7", nullptr, QStringLiteral("DELETE"), kDay, QStringLiteral("12:00:00"));
    // The single voucher of the other exchange, which is why the summary for MCX reads "Vouchers 1
    // 0 0".
    logLine(db, QStringLiteral("MCX"), 503, QStringLiteral("JV3"), QStringLiteral("C1"), "9", nullptr, QStringLiteral("ADD"), kDay, QStringLiteral("12:30:00"));
    logLine(db, QStringLiteral("NSE"), 500, QStringLiteral("JV0"), QStringLiteral("C1"), "1", nullptr, QStringLiteral("ADD"), kDay.addDays(-1), QStringLiteral("18:00:00"));
}

// The last two cells of a row its session logged: the database role and the
// client's address as the server knows them (none on a company file).
QString stampsOf(db::Database &db)
{
    // The result starts with a bar so that it can be appended to a row as listed() writes it.
    // Without a role and address it is "||".
    return QLatin1Char('|') + db.scalar(QStringLiteral("SELECT {SESSION_ROLE}")).toString() + QLatin1Char('|')
        + db.scalar(QStringLiteral("SELECT {CLIENT_ADDRESS}")).toString();
}

// Opens the window through the registry by its menu key. The result is null if the registered form
// is of another type, and the caller owns it because it has no parent.
std::unique_ptr<utilities::Log_Summ> openLogSummary(test::UtilityCompany &c)
{
    QWidget *w = ui::formFor(QStringLiteral("m_logsumm"))(c.session, nullptr);
    return std::unique_ptr<utilities::Log_Summ>(qobject_cast<utilities::Log_Summ *>(w));
}

void press(utilities::Log_Summ &form, const char *name)
{
    // Looked up as QAbstractButton, so the same helper serves the command buttons and the export
    // icons.
    auto *b = form.findChild<QAbstractButton *>(QString::fromLatin1(name));
    // A failed check leaves this helper only and the calling test goes on; the button's name is
    // printed to show which one was not found.
    QVERIFY2(b, name);
    b->click();
}

// A click on a cell (row and column from 1, as the grid addresses them).
void click(ui::Grid *g, int row, int col) { Q_EMIT g->clicked(g->model()->index(row - 1, col - 1)); }

bool checked(utilities::Log_Summ &form, const char *name) { return form.findChild<QRadioButton *>(QString::fromLatin1(name))->isChecked(); }
void choose(utilities::Log_Summ &form, const char *name) { form.findChild<QRadioButton *>(QString::fromLatin1(name))->setChecked(true); }
// Asks for isHidden and not isVisible, because the window itself is never shown here and isVisible
// would be false for both frames.
bool frameShown(utilities::Log_Summ &form, const char *name) { return !form.findChild<QGroupBox *>(QString::fromLatin1(name))->isHidden(); }

// A grid's rows below its heading, cells joined by "|", trailing empty rows
// left out; `rows` gets the grid's row count (heading included).
QStringList listed(ui::Grid *g, int *rows = nullptr)
{
    QStringList out;
    // Row 0 and column 0 are left out: the first holds the headings and the second is not part of
    // the data.
    for (int r = 1; r < g->rows(); ++r) {
        QStringList cells;
        for (int c = 1; c < g->cols(); ++c)
            cells << g->cellText(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    // The count is taken from the grid and not from the list, so it includes the empty rows
    // removed below.
    if (rows)
        *rows = g->rows();
    // A row whose text consists of bars alone has no filled cell: nine empty cells give eight
    // bars, and the count equals the length. The loop stops at the last filled row, so an empty
    // row between filled ones stays.
    while (!out.isEmpty() && out.last().count(QLatin1Char('|')) == out.last().size())
        out.removeLast();
    return out;
}

// Gives the two summary rows as "label new changed deleted", for example "Vouchers 1 1 1". Cells
// still blank leave their separating spaces, so an uncounted row ends in three spaces.
QStringList summary(utilities::Log_Summ &form)
{
    ui::Grid *g = form.grid("Grid1");
    QStringList out;
    for (int r = 1; r <= 2; ++r)
        out << QStringLiteral("%1 %2 %3 %4").arg(g->cellText(r, 1), g->cellText(r, 2), g->cellText(r, 3), g->cellText(r, 4));
    return out;
}

// Reads one part out of the workbook, which is a zip file. A part that cannot be opened gives
// empty bytes, and the comparison with the golden text then fails.
QByteArray zipPart(const QString &zip, const QString &name)
{
    QuaZipFile f(zip, name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The workbook read back: its sheet's name, then a line per cell.
QString sheetDump(const QString &path)
{
    // The name starts 13 characters after the match, the length of the searched text with its
    // quote, and ends before the next quote. Only the first sheet's name is taken.
    const QByteArray book = zipPart(path, QStringLiteral("xl/workbook.xml"));
    const int at = book.indexOf("<sheet name=\"");
    QStringList lines{QStringLiteral("sheet ") + QString::fromUtf8(book.mid(at + 13, book.indexOf('"', at + 13) - at - 13))};
    // The reader asks for the parts it needs by name, and the lambda fetches each from the zip
    // file.
    const test::Sheet sheet = test::readSheet([&](const QString &e) { return zipPart(path, e); });
    for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it)
        lines << QStringLiteral("%1,%2: %3").arg(it.key().first).arg(it.key().second).arg(it.value());
    // The closing line break makes the golden file end with a complete line.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Compares with a golden file of tests/fixtures/utilities (KOVRA_WRITE_GOLDEN=1 rewrites it).
void compareGolden(const QString &text, const QString &name)
{
    // The folder comes from the environment, so the test has to be run with KOVRA_FIXTURES set to
    // find its golden files.
    const QString path = QDir(qEnvironmentVariable("KOVRA_FIXTURES")).filePath(QStringLiteral("utilities/") + name);
    QFile f(path);
    // In this mode the text is written and the function returns, so nothing is compared; the new
    // file has to be looked over before it is kept.
    if (qEnvironmentVariableIsSet("KOVRA_WRITE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return;
    }
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    QCOMPARE(text, QString::fromUtf8(f.readAll()));
}

class LogSummaryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fixes the locale, so that formatted numbers and dates do not depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void opensOnTodayAndCountsTheDay()
    {
        test::UtilityCompany c;
        logTheDay(c);
        // Made before the window, so that a message raised while it opens is recorded too and
        // fails the isEmpty check at the end.
        ScopedRecorder rec;
        auto form = openLogSummary(c);
        QVERIFY(form);
        QCOMPARE(form->kit().text(QStringLiteral("Text1")), QStringLiteral("14-06-2024"));
        QCOMPARE(form->kit().text(QStringLiteral("Combo1")), QStringLiteral("MCX"));
        QVERIFY(frameShown(*form, "Frame1") && !frameShown(*form, "Frame2"));
        QVERIFY(checked(*form, "Option1") && checked(*form, "Option9") && checked(*form, "Option6"));
        // The labels are there from the start but the counts are blank until Command1 is pressed;
        // blank is not the same as 0.
        QCOMPARE(summary(*form), (QStringList{"Client Master   ", "Vouchers   "}));

        // The window opened on MCX, so the exchange of most of the day's vouchers has to be chosen
        // first.
        form->kit().setText(QStringLiteral("Combo1"), QStringLiteral("NSE"));
        press(*form, "Command1");
        // The three-line voucher counts once as new and once as changed; the
        // client deleted through the client master counts as deleted (it never
        // was logged before, so "Deleted" was always 0).
        QCOMPARE(summary(*form), (QStringList{"Client Master 2 1 1", "Vouchers 1 1 1"}));
        // The exchange chooses the vouchers only.
        form->kit().setText(QStringLiteral("Combo1"), QStringLiteral("MCX"));
        press(*form, "Command1");
        QCOMPARE(summary(*form), (QStringList{"Client Master 2 1 1", "Vouchers 1 0 0"}));
        // An emptied date is not refused here: the summary counts nothing and shows zeros, without
        // a message.
        form->kit().setText(QStringLiteral("Text1"), QString());
        press(*form, "Command1");
        QCOMPARE(summary(*form), (QStringList{"Client Master 0 0 0", "Vouchers 0 0 0"}));
        QVERIFY(rec.shown.isEmpty());
    }

    void summaryCellsOpenTheirLists()
    {
        test::UtilityCompany c;
        logTheDay(c);
        ScopedRecorder rec;
        auto form = openLogSummary(c);
        form->kit().setText(QStringLiteral("Combo1"), QStringLiteral("NSE"));
        // Row 2 is the vouchers and column 4 the deleted ones. The click has to switch frames,
        // select the kind and carry the day into both ends of the range.
        click(form->grid("Grid1"), 2, 4);
        QVERIFY(!frameShown(*form, "Frame1") && frameShown(*form, "Frame2"));
        QVERIFY(checked(*form, "Option7"));
        QCOMPARE(form->kit().text(QStringLiteral("Text8")), QStringLiteral("14-06-2024"));
        QCOMPARE(form->kit().text(QStringLiteral("Text7")), QStringLiteral("14-06-2024"));
        // The empty cells are the credit side after 7.00 and the account number after the cheque
        // number.
        QCOMPARE(listed(form->grid("Grid4")),
                 QStringList{"14-06-2024|JV2|C1|Being paid, in full|7.00||000123||14-06-2024|12:00:00|CLERK|10.0.0.7|desk_clerk|"
                             "192.168.4.20"});
        click(form->grid("Grid1"), 1, 2);
        QVERIFY(frameShown(*form, "Frame1") && !frameShown(*form, "Frame2"));
        // Both of the day's new clients, the one saved at 15:30 too, by name.
        QCOMPARE(listed(form->grid("Grid2")), (QStringList{"C1|ONE|HO|||14-06-2024|CLERK|desk_clerk|192.168.4.20",
                                                           "C2|TWO|HO|||14-06-2024|CLERK|desk_clerk|192.168.4.20"}));
        // The client master's delete logs the server's role and address of
        // the session (none on a company file), whatever the program says.
        click(form->grid("Grid1"), 1, 4);
        // C9 was deleted by the program in the test's own session, so its last two cells are that
        // session's and not the clerk's set by stampAsTheClerks.
        QCOMPARE(listed(form->grid("Grid2")), QStringList{"C9|NINE||||14-06-2024|CLERK" + stampsOf(c.db())});
        // The role is empty exactly when the database keeps no roles, so the text starts with two
        // bars on a company file and with a role name on a server.
        QCOMPARE(stampsOf(c.db()).startsWith(QLatin1String("||")), !c.db().dialect().keepsRoles());
        QCOMPARE(form->grid("Grid2")->cellText(0, 8), QStringLiteral("DB Role"));
        QCOMPARE(form->grid("Grid4")->cellText(0, 14), QStringLiteral("Client Address"));
        // The label column chooses no other kind.
        click(form->grid("Grid1"), 1, 1);
        // Option3 was selected by the click on the deleted clients above and must still be.
        QVERIFY(checked(*form, "Option3"));
        QVERIFY(rec.shown.isEmpty());
    }

    void listGridsKeepAnEmptyRowUnderTheLast_data()
    {
        QTest::addColumn<int>("clients");
        QTest::addColumn<int>("gridRows");
        // The row counts are written as 1 heading plus the rest. The grid begins with eight rows,
        // so seven clients still leave the eighth empty, while eight clients need a ninth.
        QTest::newRow("none") << 0 << 1 + 8;
        QTest::newRow("seven fill rows 1 to 7") << 7 << 1 + 8;
        QTest::newRow("eight grow the grid to nine") << 8 << 1 + 9;
    }

    void listGridsKeepAnEmptyRowUnderTheLast()
    {
        QFETCH(int, clients);
        QFETCH(int, gridRows);
        test::UtilityCompany c;
        // Each client gets its own code, name and minute, so none can be merged with another in
        // the list.
        for (int i = 0; i < clients; ++i)
            logSave(c.db(), {QStringLiteral("K%1").arg(i), QStringLiteral("NAME %1").arg(i), QStringLiteral("ADD"), at(kDay, 9, i), {}, {}});
        auto form = openLogSummary(c);
        form->kit().setDate(QStringLiteral("Text2"), kDay);
        form->kit().setDate(QStringLiteral("Text3"), kDay);
        press(*form, "Command3");
        int rows = 0;
        // The size is that of the trimmed list, while rows receives the grid's full count.
        QCOMPARE(listed(form->grid("Grid2"), &rows).size(), clients);
        QCOMPARE(rows, gridRows);
    }

    void detailMarksWhatEachSaveChanged()
    {
        test::UtilityCompany c;
        db::Database &db = c.db();
        const QString change = QStringLiteral("CHANGE");
        // The first three saves differ in one field at a time: the city changes from PUNE to
        // MUMBAI at 10:00, then the mobile number from 98200 to 99300 at 11:00.
        logSave(db, {QStringLiteral("C1"), QStringLiteral("ONE"), change, at(kDay, 9, 0), QStringLiteral("PUNE"), QStringLiteral("98200")});
        logSave(db, {QStringLiteral("C1"), QStringLiteral("ONE"), change, at(kDay, 10, 0), QStringLiteral("MUMBAI"), QStringLiteral("98200")});
        logSave(db, {QStringLiteral("C1"), QStringLiteral("ONE"), change, at(kDay, 11, 0), QStringLiteral("MUMBAI"), QStringLiteral("99300")});
        // Saves whose settings row is of another exchange, or missing, are not the client's detail here.
        logSave(db, {QStringLiteral("C1"), QStringLiteral("ONE"), change, at(kDay, 12, 0), QStringLiteral("AGRA"), {}, QStringLiteral("MCX")});
        Save bare{QStringLiteral("C1"), QStringLiteral("ONE"), change, at(kDay, 13, 0), QStringLiteral("DELHI"), {}};
        // The save at 13:00 has no settings row at all, so it has no exchange to match the chosen
        // one.
        bare.withSettings = false;
        logSave(db, bare);
        // Another client's save falls between the first two of C1, so comparing neighbouring rows
        // without regard to the client would mark wrong cells.
        logSave(db, {QStringLiteral("C2"), QStringLiteral("TWO"), change, at(kDay, 9, 30), QStringLiteral("GOA"), {}});
        ScopedRecorder rec;
        auto form = openLogSummary(c);
        form->kit().setText(QStringLiteral("Combo1"), QStringLiteral("NSE"));
        form->kit().setDate(QStringLiteral("Text2"), kDay);
        form->kit().setDate(QStringLiteral("Text3"), kDay);
        // The saves were logged as CHANGE, so the list has to be switched to that kind before it
        // is read.
        choose(*form, "Option2");
        press(*form, "Command3");
        QCOMPARE(form->grid("Grid2")->cellText(1, 1), QStringLiteral("C1"));
        // A click on the code opens its detail with the list's range and kind.
        click(form->grid("Grid2"), 1, 1);
        QVERIFY(checked(*form, "Option5"));
        QCOMPARE(form->kit().text(QStringLiteral("Text5")), QStringLiteral("14-06-2024"));
        ui::Grid *detail = form->grid("Grid3");
        const QStringList rows = listed(detail);
        // The recorded messages are printed on failure, as an unexpected one would explain why the
        // detail is empty.
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.texts().join(QLatin1Char('/'))));
        // Three of C1's five saves remain, those whose settings row is of NSE.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], QStringLiteral("C1|ONE|1 MG ROAD | ||PUNE|||98200|||IN300476||c1|2|HO|||||||"));
        QStringList red;
        // Collects the red cells as "row heading". The first save has no earlier one to differ
        // from, and the third keeps MUMBAI, so its city stays unmarked.
        for (int r = 1; r < detail->rows(); ++r)
            for (int col = 1; col < detail->cols(); ++col)
                if (detail->cellColour(r, col) == QColor(255, 0, 0))
                    red << QStringLiteral("%1 %2").arg(r).arg(detail->cellText(0, col));
        QCOMPARE(red, (QStringList{"2 City", "3 Mobile No"}));
        QVERIFY(rec.shown.isEmpty());
        // A click outside the code column leaves no code to show.
        click(form->grid("Grid2"), 1, 2);
        // The click on column 2 empties the code box, and the detail is then refused for want of a
        // code. The rows already shown are kept.
        QCOMPARE(rec.texts(), QStringList{"Client Code is Missing"});
        QCOMPARE(rec.shown.first().title, QStringLiteral("Validate"));
        QCOMPARE(form->kit().text(QStringLiteral("Text6")), QString());
        QCOMPARE(listed(detail), rows);
    }

    // A date box left: digits become "dd-mm-yyyy"; a text that is no date
    // keeps the focus and stays as typed, and "Invalid Date" comes under
    // "Validate" with the information icon (it came untitled, without one).
    void dateBoxesSayInvalidDateUnderValidate_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("told");
        // Six digits are read as day, month and a year of two digits, which is completed to 2024.
        QTest::newRow("summary date, six digits") << "Text1" << "140624" << "14-06-2024" << "";
        QTest::newRow("summary date, 31 February") << "Text1" << "31022024" << "31022024" << "Invalid Date";
        // An empty box is left without a message here; a missing date is refused when a list is
        // asked for.
        QTest::newRow("client list, empty") << "Text2" << "" << "" << "";
        QTest::newRow("detail, 31 February") << "Text4" << "31-02-2024" << "31-02-2024" << "Invalid Date";
    }
    void dateBoxesSayInvalidDateUnderValidate()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, told);
        test::UtilityCompany c;
        ScopedRecorder rec;
        auto form = openLogSummary(c);
        auto *edit = form->findChild<QLineEdit *>(box);
        // The window is never shown, so it gets no real focus changes. The events are sent by
        // hand, focus in before focus out, with the text set between them as a user would type it.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &in);
        edit->setText(typed);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
        // Lets anything queued by leaving the box run before the text and messages are compared.
        QCoreApplication::processEvents();
        QCOMPARE(edit->text(), shown);
        // Compares the whole list, so a box that reported the same date twice would fail as well.
        QCOMPARE(rec.texts(), told.isEmpty() ? QStringList() : QStringList{told});
        if (!told.isEmpty()) {
            QCOMPARE(rec.shown.last().title, QStringLiteral("Validate"));
            QCOMPARE(int(rec.shown.last().icon), int(Messages::Icon::Information));
        }
    }

    // Every list refuses a date that is no date, a missing one or a range
    // that ends before it begins, before it reads anything; the voucher
    // list's dates went unchecked before.
    void listsRefuseBadRanges_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        QTest::newRow("no date") << "31-02-2024" << "14-06-2024" << "Invalid Date";
        QTest::newRow("missing first day") << "" << "14-06-2024" << "From Date is Mising!";
        QTest::newRow("missing last day") << "14-06-2024" << "" << "To Date is Mising!";
        // The days differ by one, the smallest inverted range, and the message names both.
        QTest::newRow("inverted") << "14-06-2024" << "13-06-2024" << "To Date 13-06-2024 is before From Date 14-06-2024!";
    }

    void listsRefuseBadRanges()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        test::UtilityCompany c;
        logTheDay(c);
        auto form = openLogSummary(c);
        form->kit().setText(QStringLiteral("Combo1"), QStringLiteral("NSE"));
        // The detail needs a client code, and C9 is the client with a logged deletion, the kind
        // chosen below.
        form->kit().setText(QStringLiteral("Text6"), QStringLiteral("C9"));
        // The controls that make up one list: the boxes for its first and last day, the button
        // that shows it and the grid it fills.
        struct Frame {
            const char *from, *to, *show, *grid;
        };
        // The client list, the voucher list and the detail are put through the same steps, so
        // their refusals cannot drift apart.
        for (const Frame &f : {Frame{"Text2", "Text3", "Command3", "Grid2"}, Frame{"Text8", "Text7", "Command5", "Grid4"},
                               Frame{"Text5", "Text4", "Command4", "Grid3"}}) {
            // Chooses the deleted ones in all three frames. With the data of logTheDay each list
            // then has one row: client C9, voucher JV2 and the detail of C9.
            choose(*form, "Option3");
            choose(*form, "Option7");
            choose(*form, "Option4");
            form->kit().setDate(QString::fromLatin1(f.from), kDay);
            form->kit().setDate(QString::fromLatin1(f.to), kDay);
            press(*form, f.show);
            // A good range is listed first, so that there is something in the grid which a refused
            // request could wrongly clear.
            const QStringList shown = listed(form->grid(f.grid));
            QCOMPARE(shown.size(), 1);
            // The text is set directly and no box is left, so the bad date reaches the button's
            // own check and not that of the box.
            form->kit().setText(QString::fromLatin1(f.from), from);
            form->kit().setText(QString::fromLatin1(f.to), to);
            // Made after the good request and anew for each frame, so it holds the messages of the
            // refused request only.
            ScopedRecorder rec;
            press(*form, f.show);
            QCOMPARE(rec.texts(), QStringList{message});
            QCOMPARE(listed(form->grid(f.grid)), shown);
        }
    }

    // Each icon exports its own frame's list (all three wrote the summary
    // grid before), to a workbook with the sheet "CodeSummary".
    void eachIconExportsItsOwnList()
    {
        test::UtilityCompany c;
        logTheDay(c);
        // C1 then has two ADD saves on the day, at 9:00 in PUNE and at 9:05 in MUMBAI, so there is
        // more than one save to export.
        logSave(c.db(), {QStringLiteral("C1"), QStringLiteral("ONE"), QStringLiteral("ADD"), at(kDay, 9, 5), QStringLiteral("MUMBAI"), {}});
        QTemporaryDir dir;
        QString chosen;
        // Takes the place of the file dialog. It captures chosen by reference, so assigning to
        // that variable decides the answer to the next export.
        ui::ScopedSaveFileChooser chooser([&](QWidget *, const QString &, const QString &, const QString &) { return chosen; });
        ScopedRecorder rec;
        auto form = openLogSummary(c);
        form->kit().setText(QStringLiteral("Combo1"), QStringLiteral("NSE"));
        // The three grids are filled before any export: this click lists the new clients, Command4
        // the detail of C1, and the click on row 2 the new vouchers. As their contents differ, an
        // icon writing the wrong grid fails its golden file.
        click(form->grid("Grid1"), 1, 2);
        form->kit().setText(QStringLiteral("Text6"), QStringLiteral("C1"));
        form->kit().setText(QStringLiteral("Text5"), QStringLiteral("13-06-2024"));
        form->kit().setText(QStringLiteral("Text4"), QStringLiteral("14-06-2024"));
        press(*form, "Command4");
        click(form->grid("Grid1"), 2, 2);
        // Drops what was recorded while the lists were filled, so that the count of success
        // messages below is exact.
        rec.clear();
        for (const char *icon : {"Picture2", "Picture1", "Picture3"}) {
            // The name is given without an extension and the export adds .xlsx, which is why the
            // file is read back under the longer name.
            chosen = dir.filePath(QString::fromLatin1(icon));
            press(*form, icon);
            compareGolden(sheetDump(chosen + QStringLiteral(".xlsx")), QStringLiteral("logsumm_%1.txt").arg(QString::fromLatin1(icon)));
        }
        QCOMPARE(rec.texts(), QStringList(3, QStringLiteral("File Exported Successfully")));
        // No file chosen: nothing is written.
        chosen.clear();
        rec.clear();
        press(*form, "Picture2");
        QCOMPARE(rec.texts(), QStringList{"Enter Filename to Export"});
        // Still the three workbooks of the loop, so the export without a name left no file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    }
};

// Registered inside the namespace, where the class name is visible. The moc output below is
// included outside it, because it refers to the class by its qualified name.
KOVRA_TEST(LogSummaryTest)

} // namespace logsummarytest

#include "LogSummaryTest.moc"
