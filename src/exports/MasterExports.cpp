#include "exports/MasterExports.h"

#include "exports/ExportFiles.h"
#include "exports/RecordLayout.h"

#include "core/DocumentFile.h"
#include "core/Refusal.h"

#include <QFileInfo>

namespace kovra::exports {

namespace {

QString checkedPath(const QString &pathWithoutExtension)
{
    const QString typed = pathWithoutExtension.trimmed();
    const QFileInfo target(typed);
    if (typed.isEmpty() || target.fileName().isEmpty() || !pathPartProblem(target.fileName() + QStringLiteral(".txt")).isEmpty())
        throw Refusal(QStringLiteral("Not A Valid File Name"), QStringLiteral("Text3"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    // A bare name has no folder of its own: it would land wherever the program runs.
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
        if (!prefix.isEmpty())
            values << prefix;
        bool cleaned = false;
        for (int i = 0; i < columns; ++i) {
            bool changed = false;
            values << cleanValue(q.text(i), QLatin1Char(','), &changed);
            cleaned = cleaned || changed;
        }
        if (cleaned)
            out.cleaned << values.mid(0, 3).join(QLatin1Char(' '));
        text.addLine(values.join(QLatin1Char(',')));
    }
}

const QString kClients = QStringLiteral("P.GROUPCODE LIKE 'Sundry%' AND P.PAR_NAME NOT LIKE 'SM-%' AND P.PAR_NAME NOT LIKE 'DM-%'");

} // namespace

MasterFile exportUserIds(db::Database &db, const QString &pathWithoutExtension)
{
    MasterFile out;
    out.path = checkedPath(pathWithoutExtension);
    ExportText text(Encoding::Utf16LeBom);
    auto q = db.query(QStringLiteral("SELECT EXCHANGE, BRANCHCODE, CLIENTID, RECORDTYPE, STATION, PROCLIENT FROM {CUBRANCHFILE} "
                                     "ORDER BY EXCHANGE, BRANCHCODE, CLIENTID"));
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
    auto c = db.query(QStringLiteral("SELECT P.PAR_CODE, P.PAR_NAME, COALESCE(P.BRANCHIND, 'HO'), P.GROUPCLIENT FROM {CUPARTYMST} P WHERE ")
                      + clients + QStringLiteral(" ORDER BY P.PAR_CODE"));
    addRows(c, 4, text, out, QStringLiteral("1"));
    auto e = db.query(QStringLiteral("SELECT F.PARTY_CD, F.EXCHANGE, F.SHORTCODE FROM {CUPARTYMST_FIXES} F JOIN {CUPARTYMST} P "
                                     "ON P.PAR_CODE = F.PARTY_CD WHERE ")
                      + clients + QStringLiteral(" ORDER BY F.PARTY_CD, F.EXCHANGE"));
    addRows(e, 3, text, out, QStringLiteral("2"));
    writeExportFile(out.path, text.bytes());
    out.lines = text.lineCount();
    return out;
}

} // namespace kovra::exports
