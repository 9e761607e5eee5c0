/*
 * Reads and writes the single row of defaults for new client accounts, and decides who may change
 * it. A caller reads values and version with accountFixes, edits the values and hands the same
 * structure to saveAccountFixes. The version carried along shows whether the row has changed in
 * between, in which case the save is refused instead of overwriting the other change. One list of
 * columns drives reading, checking and writing alike.
 */
#include "clients/AccountFixes.h"

#include "common/MasterHold.h"
#include "common/Session.h"
#include "core/Refusal.h"
#include "db/Database.h"

namespace kovra::clients {

namespace account_fixes {

// Also the menu name under which mayChangeAccountFixes looks up the user's rights. A different
// text here would find no rights row, and everyone but record "00" would be turned away.
const QString kCaption = QStringLiteral("Account Fixes");

} // namespace account_fixes
using namespace account_fixes;

// accountFixes reads the values back by position in this list, and the names go straight into SQL
// text, so each entry has to be a plain column name of ACFIXES.
const QStringList &accountFixColumns()
{
    static const QStringList c = {QStringLiteral("BROKDEC"),   QStringLiteral("STAMPDTAPP"), QStringLiteral("TRNFEE"),
                                  QStringLiteral("SPLMGN"),    QStringLiteral("STAXMETHOD"), QStringLiteral("STAXTRNFEE"),
                                  QStringLiteral("CMACCOUNT"), QStringLiteral("DMACCOUNT"),  QStringLiteral("BROKMETHOD"),
                                  QStringLiteral("CONTNOTE"),  QStringLiteral("MARGPOSTAPP"), QStringLiteral("REGMGN"),
                                  QStringLiteral("DELVMGN"),   QStringLiteral("EMAIL"),      QStringLiteral("INT_CAL"),
                                  QStringLiteral("STAX_STAMP")};
    return c;
}

// A column not named in the cases falls through to Y or N. One that takes other values needs a
// case here, or saveAccountFixes will refuse them.
QStringList accountFixChoices(const QString &column)
{
    if (column == QLatin1String("BROKDEC"))
        return {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")};
    if (column == QLatin1String("STAXMETHOD") || column == QLatin1String("BROKMETHOD"))
        return {QStringLiteral("Charge"), QStringLiteral("Pay"), QStringLiteral("Ignore")};
    static const QStringList charges = {QStringLiteral("STAMPDTAPP"), QStringLiteral("TRNFEE"), QStringLiteral("STAXTRNFEE"),
                                        QStringLiteral("STAX_STAMP")};
    if (charges.contains(column))
        return {QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("N")};
    return {QStringLiteral("Y"), QStringLiteral("N")};
}

AccountFixes accountFixes(db::Database &db)
{
    AccountFixes f;
    // ROWVERSION is selected last, so its index equals the number of columns: the 16 values are at
    // 0 to 15 and the version at 16.
    auto q = db.query(QStringLiteral("SELECT %1, ROWVERSION FROM {ACFIXES}").arg(accountFixColumns().join(QStringLiteral(", "))));
    // An empty table gives no values and version -1, which tells saveAccountFixes to insert.
    if (!q.next())
        return f;
    for (int i = 0; i < accountFixColumns().size(); ++i)
        f.values.insert(accountFixColumns().at(i), q.text(i).trimmed());
    f.version = q.integer(int(accountFixColumns().size()));
    return f;
}

// Record "00" passes without a look at the rights table. For others a missing rights row means no.
bool mayChangeAccountFixes(db::Database &db, const Session &session)
{
    if (session.UserRecordId == QLatin1String("00"))
        return true;
    auto q = db.query(QStringLiteral("SELECT SECTYPE FROM {CUMNUFILE} WHERE MNUNAME = ? AND USERID = ?"), {kCaption, session.LoginUser});
    if (!q.next())
        return false;
    // One character per right, '1' meaning set. "01010" may edit; "01100" lacks edit; "11111" is
    // locked despite its edit right; "010" is too short to hold one.
    const QString rights = q.text(0);
    // full lock, view, add, edit, delete
    return rights.size() >= 4 && rights.at(0) != QLatin1Char('1') && rights.at(3) == QLatin1Char('1');
}

// Rights and values are checked before the transaction opens, so a refusal there costs no lock.
// The caller should read the defaults again after a successful save, as the version in its copy is
// then out of date.
void saveAccountFixes(db::Database &db, const Session &session, const AccountFixes &fixes)
{
    if (!mayChangeAccountFixes(db, session))
        throw Refusal(QStringLiteral("You have no right to change the Account Fixes."), QString(), QStringLiteral("Message"));
    QStringList sets;
    QVariantList binds;
    // Walks the known columns and not the caller's map: other keys are ignored and cannot reach
    // the SQL text. A column absent from the map keeps its stored value on update.
    for (const QString &column : accountFixColumns()) {
        if (!fixes.values.contains(column))
            continue;
        // A default never set stays empty; anything else is one of the offered values.
        const QString v = fixes.values.value(column).trimmed();
        if (!v.isEmpty() && !accountFixChoices(column).contains(v))
            throw Refusal(QStringLiteral("Choose one of %1.").arg(accountFixChoices(column).join(QStringLiteral(", "))), column);
        // Both lists grow in the same step, which keeps each placeholder matched to its value.
        sets << column + QStringLiteral(" = ?");
        binds << (v.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v));
    }
    db::Transaction tx(db);
    // The one row held: two first saves at once would both find none and add one each.
    const QString who = HoldMaster(db, QStringLiteral("ACFIXES"), {}, session.LoginUser);
    int written = 0;
    // The caller saw an empty table. If a row has appeared since, nothing is inserted and written
    // stays 0, which ends in the refusal below.
    if (fixes.version < 0) {
        if (!db.exists(QStringLiteral("SELECT 1 FROM {ACFIXES}"))) {
            QStringList names, marks;
            // Takes the column name back out of the assignment: "EMAIL = ?" gives "EMAIL".
            for (const QString &s : sets)
                names << s.section(QLatin1Char(' '), 0, 0), marks << QStringLiteral("?");
            // With EMAIL and INT_CAL this becomes (EMAIL, INT_CAL, ROWVERSION) VALUES (?, ?, 1).
            // With no values it shrinks to ROWVERSION alone, so the first version is 1 either way.
            written = db.exec(QStringLiteral("INSERT INTO {ACFIXES} (%1ROWVERSION) VALUES (%2 1)")
                                  .arg(names.isEmpty() ? QString() : names.join(QStringLiteral(", ")) + QStringLiteral(", "),
                                       marks.isEmpty() ? QString() : marks.join(QStringLiteral(", ")) + QStringLiteral(",")),
                              binds);
        }
    } else {
        // Takes no bind, and keeps the SET list from being empty. A row read at version 7 is
        // matched only while it is still 7 and becomes 8; a second save from the same reading
        // matches no row.
        sets << QStringLiteral("ROWVERSION = ROWVERSION + 1");
        written = db.exec(QStringLiteral("UPDATE {ACFIXES} SET %1 WHERE ROWVERSION = ?").arg(sets.join(QStringLiteral(", "))),
                          QVariantList(binds) << fixes.version);
    }
    // Thrown before the commit, so the transaction is left unfinished and the other user's row
    // stands.
    if (written == 0)
        throw Refusal(SavedMeanwhileText(QStringLiteral("Another user changed the Account Fixes after you opened them"), true, who)
                          + QStringLiteral(": nothing was saved. They are shown again as stored."),
                      QString(), QStringLiteral("Message"));
    tx.commit();
}

} // namespace kovra::clients
