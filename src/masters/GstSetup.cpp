/*
 * Sets up a company's GST data in two flows. setupGstStates seeds the state table, derives
 * clients' state codes from their pin codes and lists the rows still uncoded in a CSV file.
 * planStartUpdation previews, and startUpdation runs, the schema upgrade followed by addGstHeads,
 * which adds ledger heads and their exchange rows for each state. missingGstHeads counts what
 * addGstHeads would insert, so the conditions of the two must be changed together. setupGstStates
 * and addGstHeads both refuse a state without a code and take the same hold inside their
 * transactions.
 */
#include "masters/GstSetup.h"

#include "common/MasterHold.h"
#include "core/Counted.h"
#include "core/DocumentFile.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dictionary.h"
#include "common/LinkedDatabase.h"
#include "schema/AuditTables.h"

#include <QCoreApplication>
#include <QDir>

namespace kovra::masters {

namespace gstsetup {

// The other schemas the upgrade brings up: the default owner's and the
// SYSTEM list of company databases (files of the program folder on SQLite).
void attachOtherSchemas(db::Database &db)
{
    // An owner whose name is not a plain identifier is skipped without an error.
    for (const QString &owner : {db::defaultSchemaOwner(), QStringLiteral("SYSTEM")})
        if (db::isIdentifier(owner))
            attachLinkFile(db, owner);
}

// One seed row. The code is text so that a leading zero, as in "04", is kept; ut is "Y" for a
// union territory and "N" for a state.
struct State {
    const char *code, *name, *ut;
};

// The states and union territories with their GST codes, as the law numbers them.
const State kStates[] = {
    {"35", "ANDAMAN & NICOBAR ISLANDS", "Y"}, {"37", "ANDHRA PRADESH", "N"}, {"12", "ARUNACHAL PRADESH", "N"},
    {"18", "ASSAM", "N"}, {"10", "BIHAR", "N"}, {"04", "CHANDIGARH", "Y"}, {"22", "CHHATTISGARH", "N"},
    {"26", "DADRA & NAGAR HAVELI", "Y"}, {"25", "DAMAN & DIU", "Y"}, {"07", "DELHI", "Y"}, {"30", "GOA", "N"},
    {"24", "GUJARAT", "N"}, {"06", "HARYANA", "N"}, {"02", "HIMACHAL PRADESH", "N"}, {"01", "JAMMU & KASHMIR", "N"},
    {"20", "JHARKHAND", "N"}, {"29", "KARNATAKA", "N"}, {"32", "KERALA", "N"}, {"31", "LAKSHADWEEP", "Y"},
    {"23", "MADHYA PRADESH", "N"}, {"27", "MAHARASHTRA", "N"}, {"14", "MANIPUR", "N"}, {"17", "MEGHALAYA", "N"},
    {"15", "MIZORAM", "N"}, {"13", "NAGALAND", "N"}, {"21", "ODISHA", "N"}, {"34", "PUDUCHERRY", "Y"},
    {"03", "PUNJAB", "N"}, {"08", "RAJASTHAN", "N"}, {"11", "SIKKIM", "N"}, {"33", "TAMIL NADU", "N"},
    {"16", "TRIPURA", "N"}, {"09", "UTTAR PRADESH", "N"}, {"05", "UTTARAKHAND", "N"}, {"19", "WEST BENGAL", "N"},
    {"36", "TELANGANA", "N"},
};

// Each prefix is joined to a state's code and to its name: "CGST-" with 27 gives the head CGST-27,
// named CGST-MAHARASHTRA. addGstHeads and missingGstHeads both loop over this list.
const char *const kPrefixes[] = {"CGST-", "SGST-", "IGST-", "UTT-"};

// A state row without a code would give heads and clients no code at all.
void refuseStatesWithoutCode(db::Database &db)
{
    // A code of blanks counts as missing too. Only the first row by name is read, so with several
    // such states each attempt names one.
    auto q = db.query(QStringLiteral("SELECT NAME FROM {GSTSTATEMST} WHERE CODE IS NULL OR TRIM(CODE) = '' ORDER BY NAME"));
    if (q.next())
        throw Refusal(QStringLiteral("The GST state %1 has no code: give it its code in the GST state master first.")
                          .arg(q.text(0).isEmpty() ? QStringLiteral("without a name") : q.text(0)));
}

// The states a client's pin code lies in, for a client without a state code.
const char *const kPinStates = "FROM {KRA_PINCODE} k JOIN {GSTSTATEMST} g ON g.NAME = k.STATE WHERE k.PINCODE = {CUPARTYMST}.PINCODE";

// Quotes inside the value are doubled and the whole is quoted, so commas and line breaks in a name
// stay within one field: A "B" C becomes "A ""B"" C".
QByteArray csvField(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QByteArray("\"") + v.toUtf8() + '"';
}

// The rows still without a state code, as lines of GST.CSV.
QByteArray uncodedLines(db::Database &db, int &rows)
{
    // Takes in every uncoded row of CUPARTYMST, whether or not it has a pin code. The heading is
    // not counted in rows.
    QByteArray out("Code,Name,Pin Code,GROUPCODE\r\n");
    auto q = db.query(QStringLiteral("SELECT PAR_CODE, PAR_NAME, PINCODE, GROUPCODE FROM {CUPARTYMST} "
                                     "WHERE GSTSTATECODE IS NULL ORDER BY PAR_CODE"));
    rows = 0;
    while (q.next()) {
        out += csvField(q.text(0)) + ',' + csvField(q.text(1)) + ',' + csvField(q.text(2)) + ',' + csvField(q.text(3)) + "\r\n";
        ++rows;
    }
    return out;
}

// The set-up's own boxes: the program's title and no icon.
Refusal missingData(const QString &text)
{
    return Refusal(text, QString(), QCoreApplication::applicationName(), Messages::Icon::None);
}

} // namespace gstsetup

GstStateSetupResult setupGstStates(db::Database &db, const QString &folder)
{
    using namespace gstsetup;
    // The order of the checks matters: a table must be known to exist before its rows are counted
    // or read, or the query would fail instead of giving the message.
    if (!db::TableExists(db, QStringLiteral("KRA_PINCODE")))
        throw missingData(QStringLiteral("PIN Code master not found Please Contact Vantel Support."));
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM {KRA_PINCODE}")).toLongLong() == 0)
        throw missingData(QStringLiteral("Entry Not Found in PIN Code Please Contact Vantel Support."));
    if (!db::TableExists(db, QStringLiteral("GSTSTATEMST")))
        throw missingData(QStringLiteral("GST State Master not found Please Contact Vantel Support."));
    // An empty GSTSTATEMST passes, as it has no row to lack a code; it is seeded further down.
    refuseStatesWithoutCode(db);
    const QString path = documentPath(folder, {}, QStringLiteral("GST.CSV"));

    GstStateSetupResult r;
    db::Transaction tx(db);
    // The GST set-up held: two operators' set-ups at once seed the states once.
    HoldMaster(db, QStringLiteral("GSTSTATEMST"), {});
    // Counted after the hold is taken. A table with even one row is left as it is, so states
    // missing from it are not filled in.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM {GSTSTATEMST}")).toLongLong() == 0) {
        auto insert = db.prepare(QStringLiteral("INSERT INTO {GSTSTATEMST} (CODE, NAME, UT) VALUES (?, ?, ?)"));
        for (const State &s : kStates)
            insert.exec({QString::fromLatin1(s.code), QString::fromLatin1(s.name), QString::fromLatin1(s.ut)});
        r.statesSeeded = int(std::size(kStates));
    }
    // Has to come before the matching below, which joins on the exact state name. "TELANGANA
    // STATE" becomes "TELANGANA", while rows already right are left out of the count.
    r.pinStatesRenamed = db.exec(QStringLiteral("UPDATE {KRA_PINCODE} SET STATE = 'TELANGANA' "
                                                "WHERE SUBSTR(STATE, 1, 4) = 'TELA' AND STATE <> 'TELANGANA'"));
    const QString pinStates = QString::fromLatin1(kPinStates);
    // Deliberately ends at the count, so that each statement adds its own comparison. A pin code
    // listed five times under one state counts 1 and places the client; one under two states with
    // different codes counts 2 and gets the client named; an unknown one counts 0, and the client
    // appears only in the CSV list.
    const QString uncoded = QStringLiteral(" WHERE GSTSTATECODE IS NULL AND PINCODE IS NOT NULL AND (SELECT COUNT(DISTINCT g.CODE) ")
        + pinStates + QLatin1Char(')');
    auto q = db.query(QStringLiteral("SELECT PAR_CODE FROM {CUPARTYMST}") + uncoded + QStringLiteral(" > 1 ORDER BY PAR_CODE"));
    while (q.next())
        r.twoStatePins << q.text(0);
    // MIN only reduces the joined rows to a single value: the condition = 1 already ensures that
    // they all carry the same code.
    r.clientsPlaced = db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET GSTSTATECODE = (SELECT MIN(g.CODE) ") + pinStates
                              + QStringLiteral(")") + uncoded + QStringLiteral(" = 1"));
    // Read after the update, so clients just given a code are left out while those with a pin code
    // in two states are still listed.
    const QByteArray lines = uncodedLines(db, r.listed);
    tx.commit();

    // Written only after the commit, so the file never lists the outcome of a set-up that was not
    // kept. If writing fails, the codes already given stay.
    DocumentFile file(path);
    file.write(lines);
    file.commit();
    r.file = path;
    return r;
}

QString gstStateSetupDone(const GstStateSetupResult &r)
{
    QString text = QStringLiteral("GST state codes given to %1 clients; %2 rows without a code are listed in %3.")
                       .arg(r.clientsPlaced)
                       .arg(r.listed)
                       .arg(QDir::toNativeSeparators(r.file));
    if (!r.twoStatePins.isEmpty())
        text += QStringLiteral("\nPin code in two states, no code given: ") + r.twoStatePins.join(QStringLiteral(", "));
    return text;
}

// The heads go in first because the second loop joins CUPARTYMST to find them. With none present,
// 36 states with distinct codes and four prefixes give 144 heads, and three exchanges then give
// 432 settings rows. The NOT EXISTS conditions leave out what is already there, so a head present
// before the run still gets the exchange rows it lacks.
GstHeadsResult addGstHeads(db::Database &db)
{
    using namespace gstsetup;
    refuseStatesWithoutCode(db);
    GstHeadsResult r;
    db::Transaction tx(db);
    // Held as the set-up is: two runs at once would add the same heads.
    HoldMaster(db, QStringLiteral("GSTSTATEMST"), {});
    // A code given twice in GSTSTATEMST yields one head.
    for (const char *prefix : kPrefixes)
        r.heads += db.exec(QStringLiteral(
            "INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, GROUPLEVEL1, GROUPCODE, BRANCHIND, WEBEXPORTCLIENT, COMMONBANK, CONTRACT) "
            "SELECT '%1' || g.CODE, '%1' || MIN(g.NAME), 'Expenditure', 'Expenditure', 'HO', 'N', 'N', 'N' FROM {GSTSTATEMST} g "
            "WHERE NOT EXISTS (SELECT 1 FROM {CUPARTYMST} p WHERE p.PAR_CODE = '%1' || g.CODE) GROUP BY g.CODE ORDER BY g.CODE")
                               .arg(QLatin1String(prefix)));
    // Rows only for heads that exist, so that none is left without its head.
    for (const char *prefix : kPrefixes)
        r.settingsRows += db.exec(QStringLiteral(
            "INSERT INTO {CUPARTYMST_FIXES} (EXCHANGE, PARTY_CD, OPBAL) "
            "SELECT DISTINCT e.EXCHANGE, p.PAR_CODE, 0 FROM {CUPARA} e CROSS JOIN {GSTSTATEMST} g "
            "JOIN {CUPARTYMST} p ON p.PAR_CODE = '%1' || g.CODE "
            "WHERE e.EXCHANGE IS NOT NULL AND NOT EXISTS (SELECT 1 FROM {CUPARTYMST_FIXES} f "
            "WHERE f.EXCHANGE = e.EXCHANGE AND f.PARTY_CD = p.PAR_CODE)")
                                      .arg(QLatin1String(prefix)));
    tx.commit();
    return r;
}

GstHeadsResult missingGstHeads(db::Database &db)
{
    using namespace gstsetup;
    GstHeadsResult r;
    // Without the state table there is nothing to derive heads from, so the counts stay zero
    // rather than the query failing.
    if (!db::TableExists(db, QStringLiteral("GSTSTATEMST")))
        return r;
    for (const char *prefix : kPrefixes) {
        // This is an SQL expression, not a value: for the first prefix it reads 'CGST-' || g.CODE,
        // and it is placed in both queries to be worked out per state.
        const QString head = QStringLiteral("'%1' || g.CODE").arg(QLatin1String(prefix));
        // COUNT(DISTINCT) matches the GROUP BY of the insert, so a code given to two states counts
        // as one head.
        r.heads += db.scalar(QStringLiteral("SELECT COUNT(DISTINCT g.CODE) FROM {GSTSTATEMST} g WHERE g.CODE IS NOT NULL "
                                            "AND NOT EXISTS (SELECT 1 FROM {CUPARTYMST} p WHERE p.PAR_CODE = %1)")
                                 .arg(head))
                       .toInt();
        // Counts by state code without asking whether the head exists, because addGstHeads would
        // insert the missing heads before it adds these rows.
        r.settingsRows += db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT e.EXCHANGE, g.CODE FROM {CUPARA} e "
                                                   "CROSS JOIN {GSTSTATEMST} g WHERE e.EXCHANGE IS NOT NULL AND g.CODE IS NOT NULL "
                                                   "AND NOT EXISTS (SELECT 1 FROM {CUPARTYMST_FIXES} f WHERE f.EXCHANGE = e.EXCHANGE "
                                                   "AND f.PARTY_CD = %1)) x")
                                        .arg(head))
                              .toInt();
    }
    return r;
}

StartUpdationPlan planStartUpdation(db::Database &db)
{
    // Attached before planning, as startUpdation does before running, so the plan and the run look
    // at the same schemas.
    gstsetup::attachOtherSchemas(db);
    StartUpdationPlan p;
    p.upgrade = schema::planUpgrade(db);
    p.heads = missingGstHeads(db);
    return p;
}

namespace {

// Question and report share this wording and differ only in the ending, so the operator can
// compare the two.
QString headsLine(const GstHeadsResult &heads, bool done)
{
    return counted(heads.heads, QStringLiteral("GST head")) + QStringLiteral(" and ")
        + counted(heads.settingsRows, QStringLiteral("exchange row")) + QStringLiteral(" of GST heads ")
        + (done ? QStringLiteral("added") : QStringLiteral("to add"));
}

} // namespace

QString StartUpdationPlan::question() const
{
    QStringList lines = upgrade.lines();
    // The sum is tested because either part can be zero alone: a new exchange needs rows for heads
    // that already exist.
    if (heads.heads + heads.settingsRows > 0)
        lines << headsLine(heads, false);
    return QStringLiteral("Start Updation brings the company's tables up to this version of the program:\n") + lines.join(QLatin1Char('\n'))
        + QStringLiteral("\n\nStart the updation?");
}

QString UpdationDone::text() const
{
    QString done = upgrade.doneText(planned);
    if (heads.heads + heads.settingsRows > 0)
        done += QLatin1Char('\n') + headsLine(heads, true);
    return done;
}

// Two stages, each with its own transaction. A stop in the upgrade ends the run before any head is
// added; a refusal of the heads comes after the upgrade has been kept, which is why the two
// handlers word their messages differently.
UpdationDone startUpdation(db::Database &db)
{
    UpdationDone done;
    gstsetup::attachOtherSchemas(db);
    // the layout's changes counted as the question counted them, to tell
    // what was made in the same words
    try {
        done.planned = schema::planUpgrade(db);
        done.upgrade = schema::runUpgrade(db);
    } catch (const db::RunStopped &r) {
        // the upgrade is one transaction: stopped, it left nothing
        const QString said = r.text().endsWith(QLatin1Char('.')) ? r.text().chopped(1) : r.text();
        // The final full stop was removed so that the clause can follow: "Stopped." becomes
        // "Stopped: the company's tables are as they were." Field and title are passed on
        // unchanged.
        throw db::RunStopped(said + QStringLiteral(": the company's tables are as they were."), r.field(), r.title());
    }
    // The heads are the updation's own rows, as its other changes: unlogged.
    schema::UnloggedChanges unlogged(db);
    try {
        done.heads = addGstHeads(db);
    } catch (const Refusal &r) {
        throw Refusal(QStringLiteral("The company's tables are up to date, but no GST head was added: ") + r.text(), r.field(),
                      r.title());
    }
    return done;
}

} // namespace kovra::masters
