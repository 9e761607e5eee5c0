/*
 * Selects the clients to register with an exchange, writes them to a numbered text file and, after
 * the operator's Yes, flags them as sent. A selection turns the window's choices into one query
 * over the client master and its per-exchange rows; a writer derives the extra values, composes
 * the lines and returns a UccWritten. That record is the only link to the marking step, which uses
 * its exchange, client codes, batch table and number without selecting again. Refusals over
 * choices and data come before a number is drawn, so they use none up. runUccExport keeps the
 * order of write, question and mark.
 */
#include "exports/UccExport.h"

#include "exports/ExportFiles.h"
#include "exports/NameSplit.h"
#include "exports/UccLayouts.h"

#include "common/Numbering.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "db/Dialect.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>

#include <algorithm>

namespace kovra::exports {

namespace {

using db::Database;

// Both export selections match this group in full, as a bound value; the pending list compares
// only the first six letters.
const QString kSundry = QStringLiteral("Sundry Debtors/Creditors");

// Oracle kept an empty text as null; rows written here may hold either.
QString isBlank(const QString &expr) { return QStringLiteral("COALESCE(TRIM(%1), '') = ''").arg(expr); }
// Unlike isBlank this does not trim, so a value made of blanks may still pass it. writeUccFile
// therefore tests the PAN and the address again, trimmed.
QString hasValue(const QString &expr) { return QStringLiteral("COALESCE(%1, '') <> ''").arg(expr); }

// The firm on an exchange: its member id and name, from the exchange's CUPARA row.
struct Firm {
    // Tells an exchange without a CUPARA row from one whose row has no member id; the proposed
    // file name is left empty at once in the first case.
    bool found = false;
    QString memberId, company;
};

Firm firmOn(Database &db, const QString &exchange)
{
    Firm f;
    auto q = db.query(QStringLiteral("SELECT NSETRDID, COMPANY FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    // Only the first row is read, so a second row for the same exchange would go unnoticed.
    if (q.next()) {
        f.found = true;
        f.memberId = q.text(0).trimmed();
        f.company = q.text(1);
    }
    return f;
}

// The member id a file names and heads with; refused when missing.
QString requireMemberId(Database &db, const QString &exchange)
{
    // A missing row and a blank id both arrive here as an empty memberId, so one test refuses
    // both.
    const Firm f = firmOn(db, exchange);
    if (f.memberId.isEmpty())
        throw Refusal(QStringLiteral("The member id (NSETRDID) of %1 is missing from the exchange parameters (CUPARA): "
                                     "no file was written.")
                          .arg(exchange));
    // The id becomes part of the USE and MCX file names, hence the check as a name part and not
    // just for presence.
    return checkedNamePart(f.memberId, QStringLiteral("member id of %1").arg(exchange));
}

// The client rows of a selection: his master row with his row of the
// exchange, sorted by client code here so that a file is the same on both
// engines (their text orders differ).
QList<Record> readClients(Database &db, const QString &sql, const QVariantList &binds)
{
    QList<Record> out;
    auto q = db.query(sql, binds);
    QStringList names;
    while (q.next()) {
        // Column names are taken once, from the first row, and put in upper case because the
        // layouts and this code look values up by upper-case name, whatever case the engine
        // reports.
        if (names.isEmpty()) {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                names << rec.fieldName(i).toUpper();
        }
        // Values go in by position under their name. If two selected columns shared a name, the
        // later one would win, which matters when adding columns of F beside P.*.
        QHash<QString, QVariant> values;
        values.reserve(names.size());
        for (int i = 0; i < names.size(); ++i)
            values.insert(names.at(i), q.value(i));
        out.append(Record(std::move(values)));
    }
    // QString's own comparison goes by character code and not by locale, so the order does not
    // depend on the machine's language either.
    std::sort(out.begin(), out.end(), [](const Record &a, const Record &b) {
        return a.text(QStringLiteral("PAR_CODE")) < b.text(QStringLiteral("PAR_CODE"));
    });
    return out;
}

// The join yields a row for every exchange a client is on, so a caller must restrict F.EXCHANGE or
// a client repeats. The text ends inside the ON clause: nseClients continues it with AND,
// uccClients with WHERE, and for an inner join both select the same rows.
const QString kClientColumns = QStringLiteral("SELECT P.*, F.SHORTCODE, F.EXPFLAG FROM {CUPARTYMST} P "
                                              "JOIN {CUPARTYMST_FIXES} F ON F.PARTY_CD = P.PAR_CODE ");

// What every line of a client carries besides his columns: the code of the
// chosen type and the parts of his name.
void deriveClientValues(Record &r, const QString &codeColumn)
{
    // Must run before the client's lines are composed, since the values exist only once they are
    // set here. The column named has to be in the selection: SHORTCODE comes from the exchange
    // row, PAR_CODE and SHORTNM from P.*.
    r.set(QStringLiteral("CLIENT_CODE"), r.value(codeColumn));
    const FullName n = GET_FULLNAME(r.text(QStringLiteral("PAR_NAME")));
    r.set(QStringLiteral("FIRST_NAME"), n.first);
    r.set(QStringLiteral("MIDDLE_NAME"), n.middle);
    r.set(QStringLiteral("LAST_NAME"), n.last);
}

// The count is of clients, not of lines, and is passed in as the size of the selection, before any
// client line has been composed.
Record headerRecord(const QString &memberId, const QString &company, const QDate &day, const QString &number, qsizetype count)
{
    Record h;
    h.set(QStringLiteral("MEMBER_ID"), memberId);
    h.set(QStringLiteral("COMPANY"), company);
    h.set(QStringLiteral("FILE_DATE"), day);
    h.set(QStringLiteral("FILE_NO"), number);
    h.set(QStringLiteral("COUNT"), QString::number(count));
    return h;
}

// Composes the lines of each client, remembering whose values were blanked.
void addClientLines(ExportText &text, UccWritten &w, const Record &client, const QList<const Layout *> &layouts)
{
    // Gathered over all lines of the client, so that he is listed once in cleaned even if several
    // of his lines were changed.
    bool cleaned = false;
    for (const Layout *l : layouts) {
        const Layout::Line line = l->compose(client);
        text.addLine(line.text);
        cleaned = cleaned || line.cleaned;
    }
    // PAR_CODE is recorded even when the file carries the short code, because markUccClients finds
    // the rows by PARTY_CD, which the selection joined to PAR_CODE. Recording CLIENT_CODE here
    // would mark the wrong rows or none.
    const QString code = client.text(QStringLiteral("PAR_CODE"));
    w.written << code;
    if (cleaned)
        w.cleaned << code;
}

// Gives the window's own exchange only. NCDEX, which a window may also offer, is not covered, so
// callers test for it before comparing with this name.
QString exchangeNameOf(UccWindow window)
{
    switch (window) {
    case UccWindow::Use:
        return QStringLiteral("USE");
    case UccWindow::Mcx:
        return QStringLiteral("MCX");
    case UccWindow::Bse:
        return QStringLiteral("BSE");
    }
    return {};
}

// Called before a number is drawn, so an empty selection leaves no gap in the day's numbering.
void requireClients(const QList<Record> &clients, const QString &exchange)
{
    if (clients.isEmpty())
        throw Refusal(QStringLiteral("No client of %1 to export with these choices: no file was written.").arg(exchange));
}

} // namespace

// --- NSE ---------------------------------------------------------------------

QString nseFileName(const QDate &day, qint64 number)
{
    return QStringLiteral("UCI_") + dateText(day, DateForm::YyyyMmDd) + QStringLiteral(".T")
        + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

qint64 nseFilesInFolder(const QString &folder, const QDate &day)
{
    // Dropping the two digits of number 0 leaves the stem, for instance "UCI_20240305.T". A file
    // ending in "T07" then counts as 7, while an ending that is not a number converts to 0 and
    // cannot raise the highest.
    const QString stem = nseFileName(day, 0).chopped(2);
    qint64 highest = 0;
    for (const QString &name : QDir(folder).entryList({stem + QStringLiteral("??")}, QDir::Files | QDir::System))
        highest = std::max(highest, name.mid(stem.size()).toLongLong());
    return highest;
}

QString nseProposedPath(Database &db, const QString &folder)
{
    // Only a proposal: the larger of the database's count and the folder's highest number, plus
    // one. With 3 counted and 05 in the folder it offers 06. writeNseFile draws its own number, so
    // the written name can differ if another run came between.
    const QDate day = db::Clock::today(db);
    return QDir(folder).filePath(nseFileName(day, std::max(UccFilesOfDay(db, day), nseFilesInFolder(folder, day)) + 1));
}

QList<Record> nseClients(Database &db, const NseChoice &c)
{
    const QString dp = db.dialect().dateParam();
    QString sql = kClientColumns + QStringLiteral("AND F.EXCHANGE = 'NSE' WHERE P.GROUPCODE = ? AND COALESCE(TRIM(P.MEMBER), '') IN ('', 'N')");
    // Values are bound by position, so each condition below must append its values in the same
    // order as its placeholders enter the text.
    QVariantList binds{kSundry};
    if (c.newLayout)
        sql += QStringLiteral(" AND SUBSTR(P.ACTIVEFLAG, 1, 1) = '1'");
    // A null PAN has a null length, which fails the comparison, so this test also drops clients
    // without one.
    if (c.panNo)
        sql += QStringLiteral(" AND LENGTH(TRIM(P.ITAXNO)) = 10");
    if (c.address1)
        sql += QStringLiteral(" AND NOT ") + isBlank(QStringLiteral("P.PAR_ADD1"));
    if (c.pinCode)
        sql += QStringLiteral(" AND NOT ") + isBlank(QStringLiteral("P.PINCODE"));
    if (c.address2)
        sql += QStringLiteral(" AND NOT ") + isBlank(QStringLiteral("P.PAR_ADD2"));
    if (c.address3)
        sql += QStringLiteral(" AND NOT ") + isBlank(QStringLiteral("P.PAR_ADD3"));
    // This is added to the mandatory-field conditions above, not put in their place. It can find
    // clients only while at least one of panNo, address1 and pinCode is off, because with all
    // three on each alternative is already excluded.
    if (c.missingPanOrAddressOnly) {
        // Accounts that stand for another client's margin or daily difference are no clients to register.
        sql += QStringLiteral(" AND (COALESCE(LENGTH(TRIM(P.ITAXNO)), 0) <> 10 OR %1 OR %2)"
                              " AND NOT EXISTS (SELECT 1 FROM {CUPARTYMST} Q WHERE P.PAR_CODE IN "
                              "(Q.MARGINACCOUNT, Q.MARGINACCOUNTCODE, Q.FODAILYDIFFCODE))")
                   .arg(isBlank(QStringLiteral("P.PAR_ADD1")), isBlank(QStringLiteral("P.PINCODE")));
    }
    // A range with just one valid date is ignored. The same placeholder text is inserted twice, so
    // it takes two bound dates.
    if (c.openedFrom.isValid() && c.openedTo.isValid()) {
        sql += QStringLiteral(" AND P.INTRODATE BETWEEN %1 AND %1").arg(dp);
        binds << c.openedFrom << c.openedTo;
    }
    if (!c.clientCode.isEmpty()) {
        sql += QStringLiteral(" AND P.PAR_CODE = ?");
        binds << c.clientCode;
    }
    // The same subquery serves both activity choices: active keeps clients with at least one trade
    // in the range, and inactive puts NOT before it to keep those with none.
    if (c.tradedFrom.isValid() && c.tradedTo.isValid()) {
        sql += QStringLiteral(" AND %1 EXISTS (SELECT 1 FROM {CUTRNMAST} T WHERE T.CLIENTCODE = P.PAR_CODE "
                              "AND T.TRADE_DATE BETWEEN %2 AND %2)")
                   .arg(c.active ? QString() : QStringLiteral("NOT"), dp);
        binds << c.tradedFrom << c.tradedTo;
    }
    if (c.incremental)
        sql += QStringLiteral(" AND ") + isBlank(QStringLiteral("F.EXPFLAG"));
    return readClients(db, sql, binds);
}

UccWritten writeNseFile(Database &db, const NseChoice &choice, const QString &path)
{
    const QString folder = QFileInfo(path).path();
    // A blank path is handed on as an empty folder. For a bare name QFileInfo::path() answers ".",
    // which would send the file to the program's working directory.
    requireWritableFolder(path.trimmed().isEmpty() ? QString() : folder, QStringLiteral("Text1"));
    const QString memberId = requireMemberId(db, QStringLiteral("NSE"));
    QList<Record> clients = nseClients(db, choice);
    requireClients(clients, QStringLiteral("NSE"));

    // Name and header take one day and one number, both from the database.
    UccWritten w;
    w.exchange = QStringLiteral("NSE");
    w.marks = choice.incremental;
    w.day = db::Clock::today(db);
    // never the name of a file of the day already in the folder
    const qint64 number = NextUccFileNo(db, w.day, nseFilesInFolder(folder, w.day));
    w.number = QString::number(number);
    // Only the folder of the given path survives; its file name is replaced by the one built from
    // the number just drawn.
    w.path = QDir(folder).filePath(nseFileName(w.day, number));

    ExportText text;
    // The NSE header is given no company name, and its count is the number of clients selected.
    text.addLine(ucc::nseHeader().compose(headerRecord(memberId, QString(), w.day, w.number, clients.size())).text);
    const Layout &line = choice.newLayout ? ucc::nseClientNew() : ucc::nseClientOld();
    for (Record &c : clients) {
        deriveClientValues(c, choice.actualCode ? QStringLiteral("PAR_CODE") : QStringLiteral("SHORTCODE"));
        addClientLines(text, w, c, {&line});
    }
    writeExportFile(w.path, text.bytes());
    return w;
}

// --- USE, MCX, BSE ------------------------------------------------------------

QString batchTableOf(UccWindow window, const QString &exchange)
{
    // The NCDEX file's name holds no member id nor window: both windows
    // must draw its batches from one sequence, or one file replaces the other.
    if (exchange == QLatin1String("NCDEX") && window != UccWindow::Bse)
        return QStringLiteral("BATCHFILE");
    // The name comes back without braces; markUccClients adds them. An empty result means that no
    // batch is recorded.
    switch (window) {
    case UccWindow::Use:
        return QStringLiteral("USEBATCHFILE");
    case UccWindow::Mcx:
        return QStringLiteral("BATCHFILE");
    case UccWindow::Bse:
        break;
    }
    return {};
}

QString batchText(qint64 batch) { return QStringLiteral("%1").arg(batch, 2, 10, QLatin1Char('0')); }

// For USE with member id 0123 and batch 3 the name is "USE_", the day, then "_UCC0123.M03". The
// batch is ignored for the BSE window, and an exchange that a window does not serve gives an empty
// name, not a refusal.
QString uccFileName(UccWindow window, const QString &exchange, const QDate &day, const QString &memberId, qint64 batch)
{
    const QString date = dateText(day, DateForm::DdMmYyyy);
    if (window == UccWindow::Bse)
        return exchange == QLatin1String("BSE") ? QStringLiteral("UCC_BSE(") + date + QStringLiteral(").TXT") : QString();
    if (exchange == QLatin1String("NCDEX"))
        return QStringLiteral("CLI_") + date + QStringLiteral(".T") + batchText(batch);
    if (memberId.isEmpty() || exchange != exchangeNameOf(window))
        return {};
    const QString prefix = window == UccWindow::Use ? QStringLiteral("USE_") : QStringLiteral("MSEI_");
    return prefix + date + QStringLiteral("_UCC") + memberId + QStringLiteral(".M") + batchText(batch);
}

QString uccProposedFileName(Database &db, UccWindow window, const QString &exchange)
{
    const QDate day = db::Clock::today(db);
    if (window == UccWindow::Bse)
        return uccFileName(window, exchange, day, QString(), 0);
    const Firm firm = firmOn(db, exchange);
    if (!firm.found)
        return {};
    // Last batch plus one is a preview. The number in the written file comes from NextUccBatchNo,
    // so the two can differ if another file was written meanwhile.
    return uccFileName(window, exchange, day, firm.memberId, LastUccBatchNo(db, batchTableOf(window, exchange), exchange, day) + 1);
}

// The placeholders stand in the order exchange, two dates if used, client group, and the values
// must be appended in that order.
QList<Record> uccClients(Database &db, const UccChoice &c)
{
    const QString dp = db.dialect().dateParam();
    QString sql = kClientColumns + QStringLiteral("WHERE F.EXCHANGE = ? AND ")
        + (c.actualCode ? hasValue(QStringLiteral("P.PAR_CODE")) : hasValue(QStringLiteral("F.SHORTCODE")));
    QVariantList binds{c.exchange};
    // Both dates must be valid for incremental to narrow by introduction date. For the USE window
    // incremental also decides whether marked clients are left out; the MCX and BSE windows leave
    // them out in either case.
    if (c.incremental && c.from.isValid() && c.to.isValid()) {
        sql += QStringLiteral(" AND P.INTRODATE BETWEEN %1 AND %1").arg(dp);
        binds << c.from << c.to;
    }
    sql += QStringLiteral(" AND P.CATG = 'CLIENT' AND P.GROUPCODE = ?");
    binds << kSundry;
    // The USE window sends every client again on a full export.
    if (c.window != UccWindow::Use || c.incremental)
        sql += QStringLiteral(" AND COALESCE(TRIM(F.EXPFLAG), '') IN ('', 'N')");
    // ACTIVEFLAG holds one character per exchange: the first is tested for NSE, the second for MCX
    // and the fourth for BSE. A flag of "1001" is thus active on NSE and BSE but not on MCX.
    if (c.window == UccWindow::Mcx)
        sql += QStringLiteral(" AND SUBSTR(P.ACTIVEFLAG, 2, 1) = '1'");
    if (c.window == UccWindow::Bse)
        sql += QStringLiteral(" AND SUBSTR(P.ACTIVEFLAG, 4, 1) = '1'");
    sql += QStringLiteral(" AND SUBSTR(P.PAR_NAME, 1, 3) NOT IN ('SM-', 'DM-')");
    // A client lacking one of these columns is passed over silently; he is neither written nor
    // named in a refusal.
    for (const char *column : {"P.ITAXNO", "P.PAR_NAME", "P.PAR_ADD1", "P.CITY", "P.STATE", "P.COUNTRY", "P.PINCODE"})
        sql += QStringLiteral(" AND ") + hasValue(QString::fromLatin1(column));
    return readClients(db, sql, binds);
}

UccWritten writeUccFile(Database &db, const UccChoice &choice, const QString &folder)
{
    requireWritableFolder(folder, QStringLiteral("Text3"));
    // NCDEX is let through apart from the window's own exchange because exchangeNameOf does not
    // know it.
    const bool ncdex = choice.exchange == QLatin1String("NCDEX");
    if (!ncdex && choice.exchange != exchangeNameOf(choice.window))
        throw Refusal(QStringLiteral("The %1 window exports no file for \"%2\".").arg(exchangeNameOf(choice.window), choice.exchange),
                      QStringLiteral("Combo1"));
    // The BSE window takes its file name from the operator and draws no batch, so it needs no
    // member id. The other windows build the name themselves and refuse a missing id before
    // clients are read.
    const bool bse = choice.window == UccWindow::Bse;
    QString memberId, company;
    if (!bse) {
        memberId = requireMemberId(db, choice.exchange);
        company = firmOn(db, choice.exchange).company;
    }
    const QString fileName = bse ? checkedNamePart(choice.bseFileName.trimmed(), QStringLiteral("file name"), QStringLiteral("Text4"))
                                 : QString();
    QList<Record> clients = uccClients(db, choice);
    requireClients(clients, choice.exchange);
    // Every one of these files registers a client by his PAN and address.
    for (const Record &c : clients) {
        // One incomplete client stops the whole file, and the first in code order is the one
        // named. When both values are missing, the message names the PAN.
        if (c.trimmed(QStringLiteral("ITAXNO")).isEmpty() || c.trimmed(QStringLiteral("PAR_ADD1")).isEmpty())
            throw Refusal(QStringLiteral("The client %1 has no %2: the %3 file needs it. No file was written.")
                              .arg(c.text(QStringLiteral("PAR_CODE")),
                                   c.trimmed(QStringLiteral("ITAXNO")).isEmpty() ? QStringLiteral("PAN No") : QStringLiteral("address"),
                                   choice.exchange));
    }

    UccWritten w;
    w.exchange = choice.exchange;
    // Read once, so that the file name, the header and the recorded batch carry the same day even
    // if the run passes midnight.
    w.day = db::Clock::today(db);
    w.batchTable = batchTableOf(choice.window, choice.exchange);
    if (bse) {
        w.path = QDir(folder).filePath(fileName);
    } else {
        // Drawn only after the checks on folder, exchange, member id and clients have passed. The
        // name, the header and the batch row all use this number.
        w.batchNo = NextUccBatchNo(db, w.batchTable, choice.exchange, w.day);
        w.number = batchText(w.batchNo);
        w.path = QDir(folder).filePath(uccFileName(choice.window, choice.exchange, w.day, memberId, w.batchNo));
    }

    ExportText text;
    const Record header = headerRecord(memberId, company, w.day, w.number, clients.size());
    QString codeColumn = choice.actualCode ? QStringLiteral("PAR_CODE") : QStringLiteral("SHORTCODE");
    // Only pointers are kept, so the layout functions must return objects that outlive the loop
    // below.
    QList<const Layout *> lines;
    if (ncdex) {
        text.addLine(ucc::ncdexHeader().compose(header).text);
        // The NCDEX file carries the client's short name for a short code.
        if (!choice.actualCode)
            codeColumn = QStringLiteral("SHORTNM");
        lines = {&ucc::ncdexClient()};
    } else if (choice.window == UccWindow::Use) {
        text.addLine(ucc::batchHeader().compose(header).text);
        lines = {&ucc::useClient()};
    } else if (choice.window == UccWindow::Mcx) {
        text.addLine(ucc::batchHeader().compose(header).text);
        // Chooses the client line only; the batch header above is the same for the old and the new
        // layout, and the same as for USE.
        lines = {choice.newMcxLayout ? &ucc::mcxClientNew() : &ucc::mcxClientOld()};
    }
    for (Record &c : clients) {
        deriveClientValues(c, codeColumn);
        if (bse) {
            // A client takes one to three lines. The second director is looked at only when
            // bseHasDirectors is true, and the lines are handed over together so that the client
            // is recorded once.
            QList<const Layout *> bseLines{&ucc::bseClient()};
            if (ucc::bseHasDirectors(c)) {
                bseLines << &ucc::bseDirector(1);
                if (ucc::bseHasSecondDirector(c))
                    bseLines << &ucc::bseDirector(2);
            }
            addClientLines(text, w, c, bseLines);
        } else {
            addClientLines(text, w, c, lines);
        }
    }
    // All lines are composed in memory first, so a failure while composing leaves no partial file.
    // No client has been marked at this point.
    writeExportFile(w.path, text.bytes());
    return w;
}

// --- every window -------------------------------------------------------------

int markUccClients(Database &db, const UccWritten &file)
{
    db::Transaction tx(db);
    // The table name is set into the text because a table cannot be a bound value. It is empty for
    // NSE and BSE files, which record no batch here.
    if (!file.batchTable.isEmpty())
        db.exec(QStringLiteral("INSERT INTO {%1} (BATCH_DATE, BATCHNO, EXCHANGE) VALUES (%2, ?, ?)")
                    .arg(file.batchTable, db.dialect().dateParam()),
                {file.day, file.batchNo, file.exchange});
    // Adds up the rows the updates report, so it can differ from the number of clients written.
    int marked = 0;
    // In slices, so that a long file stays within the engines' limits on bound values.
    constexpr qsizetype kSlice = 500;
    // 1200 clients go out as slices of 500, 500 and 200, since mid() stops at the end of the list.
    // An empty list skips the loop, so an IN () without values is never sent.
    for (qsizetype at = 0; at < file.written.size(); at += kSlice) {
        const QStringList slice = file.written.mid(at, kSlice);
        QStringList marks;
        // The exchange comes first because its placeholder stands before the IN list; a full slice
        // binds 501 values.
        QVariantList binds{file.exchange};
        for (const QString &code : slice) {
            marks << QStringLiteral("?");
            binds << code;
        }
        marked += db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET EXPFLAG = 'Y' WHERE EXCHANGE = ? AND PARTY_CD IN (%1)")
                              .arg(marks.join(QStringLiteral(", "))),
                          binds);
    }
    tx.commit();
    return marked;
}

UccOutcome runUccExport(Database &db, const std::function<UccWritten()> &write, const UccConfirm &confirm)
{
    // Runs the staged version with stages made from this connection. The wrapper ignores the
    // Database it is handed, because this form's write callback takes none.
    return runUccExport(stagesHere(db), [write](Database &) { return write(); }, confirm);
}

UccOutcome runUccExport(const RunStages &stages, const std::function<UccWritten(Database &)> &write, const UccConfirm &confirm)
{
    UccOutcome out;
    out.file = inStage<UccWritten>(stages, [write](Database &db, const StageSay &say) {
        say(QStringLiteral("writing the client file"));
        return write(db);
    });
    // A file that does not mark ends the run without the question being asked, so confirmed stays
    // false and marked 0.
    if (!out.file.marks)
        return out;
    // Runs between the two stages and outside the try below, so an exception from the question
    // reaches the caller unchanged.
    out.confirmed = confirm(out.file);
    if (!out.confirmed)
        return out;
    try {
        // The lambda holds its own copy of the file record, so it does not refer to out while the
        // stage runs.
        out.marked = inStage<int>(stages, [file = out.file](Database &db, const StageSay &say) {
            say(QStringLiteral("marking the clients as sent"));
            return markUccClients(db, file);
        });
    } catch (const Refusal &) {
        // A Refusal passes on as it is, so the caller can still tell it from other failures. Any
        // other exception is reworded to say that the file exists although no client was marked.
        throw;
    } catch (const std::exception &e) {
        throw std::runtime_error(QStringLiteral("The file %1 was written, but no client was marked as sent: %2")
                                     .arg(out.file.path, QString::fromUtf8(e.what()))
                                     .toStdString());
    }
    return out;
}

namespace {

// Both callers add this line only when cleaned is not empty; otherwise the sentence would end
// without a client.
QString cleanedLine(const UccWritten &file)
{
    return QStringLiteral("A separator or line break in a value was written as a blank for: %1")
        .arg(file.cleaned.join(QStringLiteral(", ")));
}

} // namespace

// Made for the question, so it says nothing of marking, which has not happened yet.
QString uccFileDetails(const UccWritten &file)
{
    QStringList lines{QStringLiteral("File: %1").arg(QDir::toNativeSeparators(file.path)),
                      QStringLiteral("Clients written: %1").arg(file.written.size())};
    if (!file.cleaned.isEmpty())
        lines << cleanedLine(file);
    return lines.join(QLatin1Char('\n'));
}

QString uccSummary(const UccOutcome &o)
{
    QStringList lines;
    lines << QStringLiteral("Clients written: %1").arg(o.file.written.size());
    // A full NSE file gets no line on marking at all. Otherwise a Yes shows the count, even when
    // it is 0, and a No states that nothing was marked.
    if (o.file.marks)
        lines << (o.confirmed ? QStringLiteral("Clients marked as sent: %1").arg(o.marked)
                              : QStringLiteral("No client was marked as sent."));
    if (!o.file.cleaned.isEmpty())
        lines << cleanedLine(o.file);
    return lines.join(QLatin1Char('\n'));
}

// --- the pending list ---------------------------------------------------------

QList<QStringList> pendingUccClients(Database &db, const QString &exchange, bool withoutPan, bool withoutAddress)
{
    // Wider than the export selections: it asks neither for an active flag nor for complete client
    // data. A client can therefore be listed here and still be left out of the next file.
    QString sql = QStringLiteral("SELECT P.PAR_CODE, P.PAR_NAME, P.ITAXNO, P.BRANCHIND FROM {CUPARTYMST} P "
                                 "JOIN {CUPARTYMST_FIXES} F ON P.PAR_CODE = F.PARTY_CD "
                                 "WHERE F.EXCHANGE = ? AND SUBSTR(P.PAR_NAME, 1, 3) NOT IN ('SM-', 'DM-') "
                                 "AND SUBSTR(P.GROUPCODE, 1, 6) = 'Sundry' AND COALESCE(TRIM(F.EXPFLAG), '') IN ('', 'N')");
    // With both switches on the conditions combine, so only clients lacking the PAN and the
    // address are listed.
    if (withoutPan)
        sql += QStringLiteral(" AND ") + isBlank(QStringLiteral("P.ITAXNO"));
    if (withoutAddress)
        sql += QStringLiteral(" AND ") + isBlank(QStringLiteral("P.PAR_ADD1"));
    QList<QStringList> rows;
    auto q = db.query(sql, {exchange});
    while (q.next())
        rows.append({q.text(0), q.text(1), q.text(2), q.text(3)});
    // Sorted here by client code, the first column, for the same reason as in readClients: the
    // engines order text differently.
    std::sort(rows.begin(), rows.end(), [](const QStringList &a, const QStringList &b) { return a.first() < b.first(); });
    return rows;
}

} // namespace kovra::exports
