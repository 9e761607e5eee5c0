/*
 * Keeps the sub-branch, region and RM masters, hands one region or RM to many branches at once,
 * and feeds the pickers that look these codes up. Each save tests its own rules and the codes it
 * borrows from other masters, then leaves the column checks and the write to saveMasterRow; each
 * delete gives deleteMasterRow the counts that must be zero. A mapping run takes its table and
 * column names from sqlOf, is checked in full, and is then counted, written and logged in one
 * transaction. Typed values reach the SQL as binds; only names fixed in the code are spliced in.
 */
#include "masters/Organisation.h"

#include "common/ActivityLog.h"

#include "core/Decimal.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "schema/Schema.h"

namespace kovra::masters {

using db::Database;

namespace {

// A column absent from the map reads as empty, so the checks below treat a missing box and a blank
// one alike.
QString cleaned(const QMap<QString, QString> &v, const char *column) { return v.value(QString::fromLatin1(column)).trimmed(); }

// A code another master must hold; empty passes.
void requireOnFile(Database &db, const QString &sql, const QString &code, const QString &what, const QString &field)
{
    // `sql` must hold exactly one mark, for the code. Because empty passes, a column that must be
    // filled needs its own check before this one.
    if (!code.isEmpty() && !db.exists(sql, {code}))
        throw Refusal(QStringLiteral("%1 \"%2\" is not on file").arg(what, code), field);
}

// The stored code is trimmed for the comparison, so a padded CODE still matches the trimmed text
// the callers hand in.
void requireBranch(Database &db, const QString &code, const QString &field)
{
    requireOnFile(db, QStringLiteral("SELECT 1 FROM {BRANCHMST} WHERE TRIM(CODE) = ?"), code, QStringLiteral("Branch Code"), field);
}

// RMCODE is compared as stored, without the TRIM that branch codes get.
void requireRm(Database &db, const QString &code, const QString &field)
{
    requireOnFile(db, QStringLiteral("SELECT 1 FROM {RMMASTER} WHERE RMCODE = ?"), code, QStringLiteral("RM Code"), field);
}


// What a picker's search matches: the start of the code or of the name.
QVariantList startsWith(const QString &text)
{
    // "MU" becomes "MU%", given twice because the pickers test code and name with one mark each.
    // Empty text becomes "%", which matches every value that is not NULL.
    const QString pattern = text + QLatin1Char('%');
    return {pattern, pattern};
}

} // namespace

// --- sub-branches ---

const MasterTable &subBranchTable()
{
    // The values are positional, in the order MasterTable declares its members. The two empty
    // lists at the end mean no column is a number or a date, so each value takes the plain text
    // path with its length check. The table is built on the first call and shared from then on.
    static const MasterTable t{QStringLiteral("BRANCHMST_SUB"),
                               QStringLiteral("Sub Branch"),
                               {QStringLiteral("MAINCODE"), QStringLiteral("SUBCODE")},
                               {QStringLiteral("Branch Code"), QStringLiteral("Sub Branch Code")},
                               {QStringLiteral("SUBNAME"), QStringLiteral("MANAGER"), QStringLiteral("ADD1"), QStringLiteral("ADD2"),
                                QStringLiteral("ADD3"), QStringLiteral("ADD4"), QStringLiteral("PHNOS"), QStringLiteral("MAIL"),
                                QStringLiteral("ACTIVE"), QStringLiteral("RMCODE"), QStringLiteral("DIRECT_CLIENT")},
                               {},
                               {}};
    return t;
}

// Checks in the order name, branch, RM, then the general checks of saveMasterRow. Branch and RM
// are looked up before the transaction opens.
RowSaved saveSubBranch(Database &db, const QMap<QString, QString> &values)
{
    // The name is asked for only once both codes are filled. With a code missing the name is
    // passed over here, so that the "is Missing" refusal for the code can come from
    // checkMasterRow.
    if (cleaned(values, "SUBNAME").isEmpty() && !cleaned(values, "MAINCODE").isEmpty() && !cleaned(values, "SUBCODE").isEmpty())
        throw Refusal(QStringLiteral("Please Specify the Sub Branch Name"), QStringLiteral("SUBNAME"));
    requireBranch(db, cleaned(values, "MAINCODE"), QStringLiteral("MAINCODE"));
    requireRm(db, cleaned(values, "RMCODE"), QStringLiteral("RMCODE"));
    auto v = values;
    // Only an exact "Y" stays "Y"; blank, "y" or any other text becomes "N". The column therefore
    // never gets the NULL that blank text gives elsewhere.
    v.insert(QStringLiteral("DIRECT_CLIENT"), cleaned(values, "DIRECT_CLIENT") == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N"));
    return saveMasterRow(db, subBranchTable(), v);
}

void deleteSubBranch(Database &db, const QString &branch, const QString &subBranch)
{
    // The count is bound with the keys in table order, MAINCODE then SUBCODE, so BRANCHIND has to
    // be tested first. Swapping the two tests would compare the branch with the sub-branch code.
    deleteMasterRow(db, subBranchTable(), {{QStringLiteral("MAINCODE"), branch}, {QStringLiteral("SUBCODE"), subBranch}},
                    {{QStringLiteral("client(s)"),
                      QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST} WHERE TRIM(BRANCHIND) = ? AND SUBBRANCHIND = ?")}});
}

// --- regions ---

const MasterTable &regionTable()
{
    static const MasterTable t{QStringLiteral("REGIONMASTER"),
                               QStringLiteral("Region"),
                               {QStringLiteral("REGIONCODE")},
                               {QStringLiteral("Region Code")},
                               {QStringLiteral("REGIONDESC"), QStringLiteral("ZONE")},
                               {},
                               {}};
    return t;
}

RowSaved saveRegion(Database &db, const QMap<QString, QString> &values)
{
    // checkMasterRow would refuse an empty code as well, but only after the description had been
    // asked for; testing it here makes a blank form name the code first. ZONE has no check and may
    // be left empty.
    if (cleaned(values, "REGIONCODE").isEmpty())
        throw Refusal(QStringLiteral("Region Code is Missing"), QStringLiteral("REGIONCODE"));
    if (cleaned(values, "REGIONDESC").isEmpty())
        throw Refusal(QStringLiteral("Region Desc is Missing"), QStringLiteral("REGIONDESC"));
    return saveMasterRow(db, regionTable(), values);
}

void deleteRegion(Database &db, const QString &code)
{
    // The region has a single key, so the count carries a single mark. Branches hold the region in
    // REGIONCODE, the column that Mapping::BranchRegion fills.
    deleteMasterRow(db, regionTable(), {{QStringLiteral("REGIONCODE"), code}},
                    {{QStringLiteral("branch(es)"), QStringLiteral("SELECT COUNT(*) FROM {BRANCHMST} WHERE REGIONCODE = ?")}});
}

// --- RMs ---

const MasterTable &rmTable()
{
    // SALARY is the one column parsed as a number; PERTARGET is written as text, under its length
    // limit. The date list serves rmList too, which looks up there which columns to format as
    // dates.
    static const MasterTable t{QStringLiteral("RMMASTER"),
                               QStringLiteral("RM"),
                               {QStringLiteral("RMCODE")},
                               {QStringLiteral("RM/TL Code")},
                               {QStringLiteral("RMDESC"), QStringLiteral("MOBILENO"), QStringLiteral("EMAILNO"), QStringLiteral("JOINDATE"),
                                QStringLiteral("SALARY"), QStringLiteral("PERTARGET"), QStringLiteral("CLOSEDATE"), QStringLiteral("RMDESIG"),
                                QStringLiteral("RMDEP"), QStringLiteral("ADD1"), QStringLiteral("ADD2"), QStringLiteral("RMCITY"),
                                QStringLiteral("RMSTATE"), QStringLiteral("RMPIN"), QStringLiteral("BRANCH")},
                               {QStringLiteral("SALARY")},
                               {QStringLiteral("JOINDATE"), QStringLiteral("CLOSEDATE")}};
    return t;
}

// Code and description are required and the branch is optional: a blank BRANCH passes
// requireBranch and is stored as NULL.
RowSaved saveRm(Database &db, const QMap<QString, QString> &values)
{
    if (cleaned(values, "RMCODE").isEmpty())
        throw Refusal(QStringLiteral("RM/TL Code is Missing"), QStringLiteral("RMCODE"), QStringLiteral("Validate"));
    if (cleaned(values, "RMDESC").isEmpty())
        throw Refusal(QStringLiteral("RM/TL Desc is Missing"), QStringLiteral("RMDESC"), QStringLiteral("Validate"));
    requireBranch(db, cleaned(values, "BRANCH"), QStringLiteral("BRANCH"));
    return saveMasterRow(db, rmTable(), values);
}

void deleteRm(Database &db, const QString &code)
{
    // Each count takes the one RM code. With 4 clients, 1 branch and no sub-branch the refusal
    // says the RM is used by "4 client(s) and 1 branch(es)"; kinds that count zero are left out.
    deleteMasterRow(db, rmTable(), {{QStringLiteral("RMCODE"), code}},
                    {{QStringLiteral("client(s)"), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST} WHERE RMCODE = ?")},
                     {QStringLiteral("branch(es)"), QStringLiteral("SELECT COUNT(*) FROM {BRANCHMST} WHERE RMCODE = ?")},
                     {QStringLiteral("sub-branch(es)"), QStringLiteral("SELECT COUNT(*) FROM {BRANCHMST_SUB} WHERE RMCODE = ?")}});
}

RmList rmList(Database &db)
{
    // The designation shows twice: under the heading the list has always
    // given it, and under its column's name.
    static const QStringList headings{
        QStringLiteral("RMCODE"),    QStringLiteral("RMDESC"),      QStringLiteral("MOBILENO"), QStringLiteral("EMAILNO"),
        QStringLiteral("TEAM_LEADER"), QStringLiteral("SALARY"),    QStringLiteral("DESIGNATION"), QStringLiteral("OTHER_INCOME"),
        QStringLiteral("JOINDATE"),  QStringLiteral("PERTARGET"),   QStringLiteral("CLOSEDATE"), QStringLiteral("RMDESIG"),
        QStringLiteral("RMDEP"),     QStringLiteral("BRANCH"),      QStringLiteral("LOCATION"), QStringLiteral("ZONE"),
        QStringLiteral("DEPART"),    QStringLiteral("ADD1"),        QStringLiteral("ADD2"),     QStringLiteral("RMCITY"),
        QStringLiteral("RMPIN"),     QStringLiteral("RMSTATE")};
    QStringList select = headings;
    // Position 6 is the DESIGNATION heading, which is filled from RMDESIG. The headings keep their
    // own text because only the copy is changed. A heading added or removed before it moves the
    // position, and the wrong column would then be replaced.
    select[6] = QStringLiteral("RMDESIG");
    RmList out{headings, {}};
    const auto &t = rmTable();
    auto q = db.query(QStringLiteral("SELECT %1 FROM {RMMASTER} ORDER BY RMCODE, RMDESC").arg(select.join(QStringLiteral(", "))));
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < select.size(); ++i) {
            // Headings and selected columns have the same length and order, so i serves both the
            // value and the name that decides its format.
            const QVariant v = q.value(i);
            if (v.isNull())
                row << QString();
            else if (t.dates.contains(select.at(i)))
                row << q.date(i).toString(QStringLiteral("dd-MM-yyyy"));
            else if (select.at(i) == QLatin1String("SALARY") || select.at(i) == QLatin1String("OTHER_INCOME"))
                row << Decimal::fromVariant(v).toString();
            else
                row << v.toString();
        }
        out.rows << row;
    }
    return out;
}

QStringList branchCodes(Database &db)
{
    // DISTINCT works on the trimmed code, so codes that differ only in padding appear once.
    // Branches with ACTIVE "N" are included, unlike in branchPickRows.
    return db.texts(QStringLiteral("SELECT DISTINCT TRIM(CODE) FROM {BRANCHMST} WHERE CODE IS NOT NULL ORDER BY 1"));
}

// --- mappings ---

namespace {

// The names one mapping puts into the shared SQL texts. They are spliced in as they stand, so they
// must be plain identifiers. clientCode decides whether a run touches CUPARTYMST at all.
struct MappingSql {
    const char *rowTable;   // the rows mapped
    const char *rowCode;    // their code
    const char *rowName;
    const char *rowTarget;  // the column that takes the target
    const char *targetTable;
    const char *targetCode;
    const char *targetWhat;
    const char *clientCode; // the client's column naming the row; null: no push
};

const MappingSql &sqlOf(Mapping m)
{
    static const MappingSql region{"BRANCHMST", "CODE", "NAME", "REGIONCODE", "REGIONMASTER", "REGIONCODE", "Region", nullptr};
    static const MappingSql branchRm{"BRANCHMST", "CODE", "NAME", "RMCODE", "RMMASTER", "RMCODE", "RM", "BRANCHIND"};
    static const MappingSql subRm{"BRANCHMST_SUB", "SUBCODE", "SUBNAME", "RMCODE", "RMMASTER", "RMCODE", "RM", "SUBBRANCHIND"};
    switch (m) {
    case Mapping::BranchRegion:
        return region;
    case Mapping::BranchRm:
        return branchRm;
    case Mapping::SubBranchRm:
        // Whatever is not named above ends up with the sub-branch names, so a new Mapping value
        // needs its own case or it would update BRANCHMST_SUB.
        break;
    }
    return subRm;
}

// Fills the placeholders and leaves the braces and question marks alone: for SubBranchRm "{$ROWS}
// WHERE TRIM($CODE) = ?" becomes "{BRANCHMST_SUB} WHERE TRIM(SUBCODE) = ?". Without a clientCode,
// $CLIENTCODE turns into nothing and the SQL would be broken, so callers test clientCode before
// they use a client statement.
QString arg(const char *sql, const MappingSql &s)
{
    QString out = QString::fromLatin1(sql);
    out.replace(QStringLiteral("$ROWS"), QString::fromLatin1(s.rowTable));
    out.replace(QStringLiteral("$CODE"), QString::fromLatin1(s.rowCode));
    out.replace(QStringLiteral("$NAME"), QString::fromLatin1(s.rowName));
    out.replace(QStringLiteral("$TARGET"), QString::fromLatin1(s.rowTarget));
    out.replace(QStringLiteral("$CLIENTCODE"), QString::fromLatin1(s.clientCode ? s.clientCode : ""));
    return out;
}

// Keeps the first of each code in the order given: " B1", "B2", "B1" and "" give "B1", "B2". The
// counts are summed code by code, so a repeated code would otherwise be counted twice.
QStringList distinctCodes(const QStringList &codes)
{
    QStringList out;
    for (const auto &c : codes) {
        const QString t = c.trimmed();
        if (!t.isEmpty() && !out.contains(t))
            out << t;
    }
    return out;
}

// How many rows and clients of `codes` a save (clear) changes.
MappingRun counted(Database &db, const MappingSql &s, const QString &target, const QStringList &codes, bool clear)
{
    MappingRun run;
    // A clear counts rows that carry the target, a save those that do not carry it yet. COALESCE
    // turns a NULL target into a blank, because NULL <> 'R1' is not true in SQL and a row without
    // any target would be missed. Of three branches with R1, R2 and NULL, giving R1 counts two.
    const char *rowsSql = clear ? "SELECT COUNT(*) FROM {$ROWS} WHERE TRIM($CODE) = ? AND $TARGET = ?"
                                : "SELECT COUNT(*) FROM {$ROWS} WHERE TRIM($CODE) = ? AND COALESCE($TARGET, ' ') <> ?";
    // Clients are judged by their own RMCODE, not by that of their branch, so clients can be
    // counted even where the branch already has the RM.
    const char *clientSql = clear ? "SELECT COUNT(*) FROM {CUPARTYMST} WHERE TRIM($CLIENTCODE) = ? AND RMCODE = ?"
                                  : "SELECT COUNT(*) FROM {CUPARTYMST} WHERE TRIM($CLIENTCODE) = ? AND COALESCE(RMCODE, ' ') <> ?";
    for (const auto &code : codes) {
        run.rows += db.scalar(arg(rowsSql, s), {code, target}).toInt();
        if (s.clientCode)
            run.clients += db.scalar(arg(clientSql, s), {code, target}).toInt();
    }
    return run;
}

// Every refusal of a mapping run is raised here, before its transaction opens. One unknown code
// stops the whole run, with no row changed. "Text1" and "Grid1" name the box for the focus: the
// target or the list of codes.
void checkMapping(Database &db, const MappingSql &s, const QString &target, const QStringList &codes)
{
    if (target.isEmpty())
        throw Refusal(QStringLiteral("%1 Code is Missing").arg(QLatin1String(s.targetWhat)), QStringLiteral("Text1"));
    requireOnFile(db, QStringLiteral("SELECT 1 FROM {%1} WHERE %2 = ?").arg(QLatin1String(s.targetTable), QLatin1String(s.targetCode)),
                  target, QStringLiteral("%1 Code").arg(QLatin1String(s.targetWhat)), QStringLiteral("Text1"));
    for (const auto &code : codes)
        if (!db.exists(arg("SELECT 1 FROM {$ROWS} WHERE TRIM($CODE) = ?", s), {code}))
            throw Refusal(QStringLiteral("Code \"%1\" is not on file").arg(code), QStringLiteral("Grid1"));
}

} // namespace

// True for the two RM mappings; the region mapping has no client column.
bool pushesToClients(Mapping m) { return sqlOf(m).clientCode != nullptr; }

QList<QStringList> mappedRows(Database &db, Mapping m, const QString &target)
{
    return textRows(db, arg("SELECT DISTINCT TRIM($CODE), $NAME FROM {$ROWS} WHERE $TARGET = ? ORDER BY 1, 2", sqlOf(m)), {target.trimmed()});
}

QString mappingRowName(Database &db, Mapping m, const QString &code)
{
    // Several rows may share a code, as SUBCODE is only unique together with MAINCODE; the
    // ordering makes the first name by sort the steady answer.
    auto q = db.query(arg("SELECT $NAME FROM {$ROWS} WHERE TRIM($CODE) = ? ORDER BY $NAME", sqlOf(m)), {code.trimmed()});
    return q.next() ? q.text(0) : QString();
}

// Trims and thins out its input as runMapping does, so both count by the same rule. It writes
// nothing and refuses nothing; an unknown code simply adds no rows.
MappingRun previewMapping(Database &db, Mapping m, const QString &target, const QStringList &codes, bool clear)
{
    return counted(db, sqlOf(m), target.trimmed(), distinctCodes(codes), clear);
}

MappingRun runMapping(Database &db, Mapping m, const QString &target, const QStringList &codes, bool clear,
                      const QString &user, const QString &machine)
{
    const MappingSql &s = sqlOf(m);
    const QString to = target.trimmed();
    const QStringList rows = distinctCodes(codes);
    checkMapping(db, s, to, rows);

    db::Transaction tx(db);
    // Has to come before the updates: afterwards the rows already carry the target, or have lost
    // it, and the counts would be zero.
    const MappingRun run = counted(db, s, to, rows, clear);
    for (const auto &code : rows) {
        if (clear) {
            // The test on the target leaves alone a row that carries some other one, and the
            // client update does the same for a client with a different RM.
            db.exec(arg("UPDATE {$ROWS} SET $TARGET = NULL WHERE TRIM($CODE) = ? AND $TARGET = ?", s), {code, to});
            if (s.clientCode)
                db.exec(arg("UPDATE {CUPARTYMST} SET RMCODE = NULL WHERE TRIM($CLIENTCODE) = ? AND RMCODE = ?", s), {code, to});
        } else {
            // Writes every listed row, including those that already have the target; `run` counts
            // only the ones whose value differs.
            db.exec(arg("UPDATE {$ROWS} SET $TARGET = ? WHERE TRIM($CODE) = ?", s), {to, code});
            if (s.clientCode)
                db.exec(arg("UPDATE {CUPARTYMST} SET RMCODE = ? WHERE TRIM($CLIENTCODE) = ?", s), {to, code});
        }
    }
    // Region mappings are not logged, having no clientCode, and neither is an RM run that changed
    // nothing.
    if (s.clientCode && (run.rows > 0 || run.clients > 0)) {
        const QString what = m == Mapping::BranchRm ? QStringLiteral("branch(es)") : QStringLiteral("sub-branch(es)");
        const QString desc = clear ? QStringLiteral("RM %1 taken off %2 %3 and %4 client(s)")
                                   : QStringLiteral("RM %1 given to %2 %3 and %4 client(s)");
        // Logged before the commit, together with the updates. Two branches and five clients given
        // R1 read "RM R1 given to 2 branch(es) and 5 client(s)".
        logUserActivity(db, user, machine, QStringLiteral("RM_MAPPING"), desc.arg(to).arg(run.rows).arg(what).arg(run.clients));
    }
    tx.commit();
    return run;
}

// --- pickers ---

QList<QStringList> branchPickRows(Database &db, const QString &text)
{
    // The parentheses keep the ACTIVE test applied to both halves of the OR. A branch with no
    // ACTIVE value counts as active.
    return textRows(db, QStringLiteral("SELECT TRIM(CODE), NAME FROM {BRANCHMST} WHERE (CODE LIKE ? OR NAME LIKE ?) "
                                     "AND COALESCE(ACTIVE, 'Y') <> 'N' ORDER BY 1, 2"),
                  startsWith(text));
}

QList<QStringList> subBranchPickRows(Database &db, const QString &branch, const QString &text)
{
    QVariantList binds = startsWith(text);
    QString sql = QStringLiteral("SELECT SUBCODE, SUBNAME, MAINCODE FROM {BRANCHMST_SUB} WHERE SUBCODE IS NOT NULL "
                                 "AND (SUBCODE LIKE ? OR SUBNAME LIKE ?)");
    // The branch narrows the list only when one is given. Its mark follows the two LIKE marks, so
    // its bind is appended after the patterns.
    if (!branch.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND TRIM(MAINCODE) = ?");
        binds << branch.trimmed();
    }
    return textRows(db, sql + QStringLiteral(" ORDER BY SUBNAME, SUBCODE, MAINCODE"), binds);
}

QList<QStringList> regionPickRows(Database &db, const QString &text)
{
    return textRows(db, QStringLiteral("SELECT REGIONCODE, REGIONDESC, ZONE FROM {REGIONMASTER} "
                                     "WHERE REGIONCODE LIKE ? OR REGIONDESC LIKE ? ORDER BY 1, 2"),
                  startsWith(text));
}

QList<QStringList> rmPickRows(Database &db, const QString &text)
{
    // There is no test on CLOSEDATE, so RMs with a closing date are offered as well.
    return textRows(db, QStringLiteral("SELECT RMCODE, RMDESC, MOBILENO FROM {RMMASTER} WHERE RMCODE LIKE ? OR RMDESC LIKE ? ORDER BY 1, 2"),
                  startsWith(text));
}

} // namespace kovra::masters
