/*
 * Writes clients, balances, user ids and account profiles from the database to text files. Each
 * export checks its target path, runs its query, gathers the lines in an ExportText and writes
 * them in one step at the end, so a failing query leaves no half-written file. The MasterFile it
 * returns holds the path, the number of lines and, where values are cleaned, the records that were
 * changed. linkedCompanies only reads, and lists the link names an export from another database
 * can use.
 */
#include "exports/MasterExports.h"

#include "exports/ExportFiles.h"
#include "exports/RecordLayout.h"

#include "common/LinkedDatabase.h"

#include "core/Decimal.h"
#include "core/DocumentFile.h"
#include "core/Refusal.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace kovra::exports {

namespace {

// The name is judged with its extension already added, as that is what reaches the disk.
// "/data/out/clients" becomes "/data/out/clients.txt", while "clients" is refused for having no
// folder and "/data/out/" for having no name.
QString checkedPath(const QString &pathWithoutExtension)
{
    const QString typed = pathWithoutExtension.trimmed();
    const QFileInfo target(typed);
    if (typed.isEmpty() || target.fileName().isEmpty() || !pathPartProblem(target.fileName() + QStringLiteral(".txt")).isEmpty())
        throw Refusal(QStringLiteral("Not A Valid File Name"), QStringLiteral("Text3"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    // A bare name has no folder of its own: it would land wherever the program runs.
    if (typed.contains(QLatin1Char('/')))
        makeDocumentsFolderIfMissing(target.absolutePath());
    // Tested after the attempt to make the folder, so a folder that was created just now passes.
    if (!typed.contains(QLatin1Char('/')) || !target.absoluteDir().exists())
        throw Refusal(QStringLiteral("Not A Valid File Path"), QStringLiteral("Text3"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    return target.filePath() + QStringLiteral(".txt");
}

// Writes each row's columns as one line; `key` names the record in the list of cleaned ones.
void addRows(db::Query &q, int columns, ExportText &text, MasterFile &out, const QString &prefix = QString())
{
    while (q.next()) {
        QStringList values;
        // The prefix becomes the first field and marks the kind of record; it is not counted in
        // columns.
        if (!prefix.isEmpty())
            values << prefix;
        bool cleaned = false;
        for (int i = 0; i < columns; ++i) {
            bool changed = false;
            values << cleanValue(q.text(i), QLatin1Char(','), &changed);
            cleaned = cleaned || changed;
        }
        // The row is named by its first three fields, prefix included, so a client appears as "1",
        // code and name. A row is listed once, however many of its values changed.
        if (cleaned)
            out.cleaned << values.mid(0, 3).join(QLatin1Char(' '));
        text.addLine(values.join(QLatin1Char(',')));
    }
}

// A piece of a WHERE clause that expects the party table under the alias P. Both queries of
// exportClientMaster use it, so they cover the same clients.
const QString kClients = QStringLiteral("P.GROUPCODE LIKE 'Sundry%' AND P.PAR_NAME NOT LIKE 'SM-%' AND P.PAR_NAME NOT LIKE 'DM-%'");

// A number as the database's default text: no zero before the point of a
// value between -1 and 1, no trailing zeros.
QString databaseNumberText(const Decimal &d)
{
    // 0.5 becomes .5 and -0.5 becomes -.5, while a plain 0 has no point and stays as it is.
    QString t = d.toString();
    if (t.startsWith(QLatin1String("0.")))
        t.remove(0, 1);
    else if (t.startsWith(QLatin1String("-0.")))
        t.remove(1, 1);
    return t;
}

} // namespace

MasterFile exportFinancialBalances(db::Database &db, const QString &exchange, const QDate &asOn, const QString &pathWithoutExtension)
{
    MasterFile out;
    out.path = checkedPath(pathWithoutExtension);
    if (!asOn.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTPicker1"));
    // Credit less debit: 100 credited and 250 debited give -150. COALESCE counts a missing side as
    // zero; without it the difference for that row would be null and the sum would pass over it.
    QString sql = QStringLiteral("SELECT PARTY_CD, SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)), EXCHANGE FROM {PARTYTRN} WHERE WDATE <= ?");
    QVariantList binds{asOn};
    if (exchange != QLatin1String("All")) {
        sql += QStringLiteral(" AND EXCHANGE = ?");
        binds << exchange;
    }
    // One line comes out for each party and exchange. COALESCE fixes the place of rows without an
    // exchange, since databases differ on whether nulls sort first or last.
    sql += QStringLiteral(" GROUP BY PARTY_CD, EXCHANGE ORDER BY PARTY_CD, COALESCE(EXCHANGE, '')");
    ExportText text(Encoding::Utf16LeBom);
    text.addLine(QStringLiteral("As On Date  ") + asOn.toString(QStringLiteral("dd-MM-yyyy")));
    for (auto q = db.query(sql, binds); q.next();)
        text.addLine(q.text(0) + QLatin1Char(',') + databaseNumberText(q.decimal(1)) + QLatin1Char(',') + q.text(2));
    writeExportFile(out.path, text.bytes());
    // The date heading is a line of the text but not a record, so it is taken off the count.
    out.lines = text.lineCount() - 1;
    return out;
}

MasterFile exportUserIds(db::Database &db, const QString &pathWithoutExtension)
{
    MasterFile out;
    out.path = checkedPath(pathWithoutExtension);
    ExportText text(Encoding::Utf16LeBom);
    auto q = db.query(QStringLiteral("SELECT EXCHANGE, BRANCHCODE, CLIENTID, RECORDTYPE, STATION, PROCLIENT FROM {CUBRANCHFILE} "
                                     "ORDER BY EXCHANGE, BRANCHCODE, CLIENTID"));
    // The 6 must match the number of columns selected above, as the values are read by position.
    addRows(q, 6, text, out);
    writeExportFile(out.path, text.bytes());
    out.lines = text.lineCount();
    return out;
}

MasterFile exportClientMaster(db::Database &db, const QString &pathWithoutExtension)
{
    MasterFile out;
    out.path = checkedPath(pathWithoutExtension);
    ExportText text(Encoding::Utf16LeBom);
    // SQLite's LIKE ignores case; the group must begin with "Sundry" as written.
    const QString clients = kClients + QStringLiteral(" AND SUBSTR(P.GROUPCODE, 1, 6) = 'Sundry'");
    // These are the records of kind 1, one for each client; a client without a branch is written
    // under HO.
    auto c = db.query(QStringLiteral("SELECT P.PAR_CODE, P.PAR_NAME, COALESCE(P.BRANCHIND, 'HO'), P.GROUPCLIENT FROM {CUPARTYMST} P WHERE ")
                      + clients + QStringLiteral(" ORDER BY P.PAR_CODE"));
    addRows(c, 4, text, out, QStringLiteral("1"));
    // Records of kind 2 follow after all those of kind 1. The join applies the same client filter,
    // so each one refers to a code already listed above.
    auto e = db.query(QStringLiteral("SELECT F.PARTY_CD, F.EXCHANGE, F.SHORTCODE FROM {CUPARTYMST_FIXES} F JOIN {CUPARTYMST} P "
                                     "ON P.PAR_CODE = F.PARTY_CD WHERE ")
                      + clients + QStringLiteral(" ORDER BY F.PARTY_CD, F.EXCHANGE"));
    addRows(e, 3, text, out, QStringLiteral("2"));
    writeExportFile(out.path, text.bytes());
    out.lines = text.lineCount();
    return out;
}

QStringList linkedCompanies(db::Database &db)
{
    // Declared outside the try block, so names read before a failure are still returned.
    QStringList out;
    try {
        attachLinkFile(db, QStringLiteral("SYSTEM"));
        auto q = db.query(QStringLiteral("SELECT DISTINCT LINKNAME FROM {DBMAST@SYSTEM} WHERE LINKNAME IS NOT NULL ORDER BY LINKNAME"));
        while (q.next())
            out << q.text(0);
    } catch (const std::exception &) {
        // No list of databases on this installation: nothing to pick.
    }
    return out;
}

MasterFile exportLinkedPartyMaster(db::Database &db, const QString &link, const QString &path)
{
    if (link.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Choose the database to export from."), QStringLiteral("Text1"));
    if (path.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Export File is Missing!"), QStringLiteral("Text2"), QStringLiteral("Validate"));
    MasterFile out;
    // A path that already ends in .txt is kept; any other gets the extension added, so the name
    // check below sees the final name.
    out.path = path.trimmed().endsWith(QLatin1String(".txt")) ? path.trimmed() : path.trimmed() + QStringLiteral(".txt");
    const QFileInfo target(out.path);
    if (!pathPartProblem(target.fileName()).isEmpty())
        throw Refusal(QStringLiteral("Not A Valid File Name"), QStringLiteral("Text2"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    // The folder is tested before the link is attached, so a bad path is refused without opening
    // the other database.
    requireWritableFolder(target.absolutePath(), QStringLiteral("Text2"));
    attachLinkFile(db, link);
    // This list supplies both the SELECT and the number of values read per row, so its order is
    // the order of the fields in the file.
    const QStringList columns{QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("PAR_ADD1"),
                              QStringLiteral("PAR_ADD2"), QStringLiteral("PAR_ADD3"), QStringLiteral("PAR_ADD4"),
                              QStringLiteral("PHNOS"), QStringLiteral("GROUPCLIENT"), QStringLiteral("BRANCHIND"),
                              QStringLiteral("GROUPLEVEL1"), QStringLiteral("GROUPCODE")};
    // The link is a name the database service checks; it never reaches the SQL as typed text.
    auto q = db.query(QStringLiteral("SELECT %1 FROM {CUPARTYMST@%2} ORDER BY PAR_CODE").arg(columns.join(QStringLiteral(", ")), link));
    ExportText text;
    while (q.next()) {
        QStringList values;
        bool cleaned = false;
        for (int i = 0; i < columns.size(); ++i) {
            QString v = q.text(i);
            // Quotes and commas are dropped before cleanValue looks, so "12, King's Road" becomes
            // "12 Kings Road" and the row is not listed as cleaned on their account.
            v.remove(QLatin1Char('\'')).remove(QLatin1Char(','));
            bool changed = false;
            values << cleanValue(v, QLatin1Char(','), &changed);
            cleaned = cleaned || changed;
        }
        if (cleaned)
            out.cleaned << values.first();
        text.addLine(values.join(QLatin1Char(',')));
    }
    writeExportFile(out.path, text.bytes());
    out.lines = text.lineCount();
    return out;
}

MasterFile exportEsignProfiles(db::Database &db, const QDate &from, const QDate &to, const QString &path)
{
    if (!from.isValid())
        throw Refusal(QStringLiteral("A/c Open Date is Missing!"), QStringLiteral("Text1"), QStringLiteral("Validate"));
    const QFileInfo target(path.trimmed());
    if (path.trimmed().isEmpty() || !pathPartProblem(target.fileName()).isEmpty())
        throw Refusal(QStringLiteral("Not A Valid File Name"), QStringLiteral("Text2"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    requireWritableFolder(target.absolutePath(), QStringLiteral("Text2"));
    MasterFile out;
    out.path = target.filePath();
    ExportText text;
    // An empty "To" date finds no account, as an empty range does.
    if (to.isValid()) {
        // BETWEEN includes both ends, so with equal dates the range is that single day.
        auto q = db.query(QStringLiteral("SELECT PAR_CODE, PAR_NAME, EMAILNO FROM {CUPARTYMST} WHERE INTRODATE BETWEEN ? AND ? "
                                         "ORDER BY PAR_CODE"),
                          {from, to});
        while (q.next()) {
            bool a = false, b = false, c = false;
            // The fields here are separated by tabs, so a comma in a name can stay and a tab
            // cannot.
            const QString code = cleanValue(q.text(0), QLatin1Char('\t'), &a);
            const QString name = cleanValue(q.text(1), QLatin1Char('\t'), &b);
            const QString mail = cleanValue(q.text(2), QLatin1Char('\t'), &c);
            if (a || b || c)
                out.cleaned << code;
            // The code fills fields 1 and 3, the loop leaves 4 to 13 empty, the mail address is
            // field 14 and an empty field 15 closes the line, which therefore ends in a tab.
            QStringList f{code, name, code};
            for (int i = 4; i <= 13; ++i)
                f << QString();
            f << mail << QString();
            text.addLine(f.join(QLatin1Char('\t')));
        }
    }
    // Runs even when no account was found, and then writes an empty text with a line count of 0.
    writeExportFile(out.path, text.bytes());
    out.lines = text.lineCount();
    return out;
}

} // namespace kovra::exports
