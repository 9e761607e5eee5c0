/*
 * Turns a filled client form into typed values and stores them, with their logs, in one
 * transaction. The form version of save() converts the fields with read(), asks about a PAN that
 * another client holds, and passes the entry to the second version. That one runs check(), opens
 * the transaction, holds the code, and writes the master row, settings, terminal list, opening
 * balance, bank account, any opening charge, logs and status. A refusal is thrown, usually with
 * the column at fault. The order matters: the logs copy the stored rows, so they follow the
 * writes.
 */
#include "masters/ClientSave.h"

#include "common/Lookups.h"
#include "common/MasterHold.h"
#include "common/Numbering.h"
#include "common/OpeningBalance.h"
#include "core/DateText.h"
#include "core/Decimal.h"
#include "core/DocumentFile.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "schema/AuditTables.h"

#include <QDateTime>

namespace kovra::masters::ClientSave {

namespace clientsave {

// Group and level given to the margin account heads; cleared() proposes the same text for a new
// client, so the two should be changed together.
const QString kGroup = QStringLiteral("Sundry Debtors/Creditors");

bool partyExists(db::Database &db, const QString &code) { return ClientExists(db, code); }
// The exchange comes before the code, the reverse of the key order in writeSettings(). Both are
// strings, so swapped arguments would still compile.
bool settingsExist(db::Database &db, const QString &exchange, const QString &code) { return ClientExchExists(db, exchange, code); }

// Keeps the value a Decimal inside the variant, so no conversion to floating point happens here.
QVariant decimalValue(const Decimal &d) { return QVariant::fromValue(d); }
// A null that still carries the date type, so an empty date is bound as a missing date and not as
// an empty text.
QVariant nullDate() { return QVariant(QMetaType::fromType<QDate>()); }

// Falls back to the column name, so a refusal still names something when the form gave no caption.
QString captionOf(const ClientForm &form, const QString &column)
{
    const QString c = form.captions.value(column);
    return c.isEmpty() ? column : c;
}

// A number typed into a numeric box; other text is refused, naming the box.
QVariant numberValue(const ClientForm &form, const QString &text, const QString &column)
{
    // Blank text becomes a null string, stored as NULL and not as 0; a typed "0" stays a real
    // zero.
    if (text.trimmed().isEmpty())
        return QString();
    const auto d = Decimal::parse(text.trimmed());
    // The whole trimmed text must be a number: "12x" is refused here, while leadingValue() would
    // read it as 12. The quoted text is cut to 20 characters to keep the message short.
    if (!d)
        throw Refusal(QStringLiteral("Invalid value for %1: \"%2\"").arg(captionOf(form, column), text.trimmed().left(20)), column);
    return decimalValue(*d);
}

// Gives a typed null for blank text and otherwise a real date. The message does not name the box;
// the column passed along tells which field it was.
QVariant dateValue(const QString &text, const QString &column)
{
    if (text.trimmed().isEmpty())
        return nullDate();
    const auto d = DateText::parse(text.trimmed());
    if (!d)
        throw Refusal(QStringLiteral("Invalid Date!"), column);
    return *d;
}

// For boxes where trailing text is tolerated: "1500.50ab" counts as 1500.50, and text without a
// number as 0.
Decimal leadingValue(const QString &text) { return Decimal::fromString(ClientRecord::leadingNumber(text)); }

// Inserts or updates one row from column -> value pairs.
void upsertRow(db::Database &db, const QString &table, const QStringList &keyColumns, const QVariantList &keys,
               const QList<QPair<QString, QVariant>> &values, bool exists)
{
    // Binds must follow the order of the question marks, which differs between the two statements:
    // values then keys for an update, keys then values for an insert. Table and column names go
    // into the statement as text, so they must come from the program's own lists and not from
    // typed input.
    QVariantList binds;
    if (exists) {
        QStringList sets;
        for (const auto &v : values) {
            sets << v.first + QStringLiteral(" = ?");
            binds << v.second;
        }
        QStringList where;
        for (const auto &k : keyColumns)
            where << k + QStringLiteral(" = ?");
        // The keys go last because WHERE follows SET. With the settings keys and OPBAL alone this
        // gives "SET OPBAL = ? WHERE PARTY_CD = ? AND EXCHANGE = ?". The value list must not be
        // empty, or SET would have nothing to assign.
        binds += keys;
        db.exec(QStringLiteral("UPDATE {%1} SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")),
                                                                 where.join(QStringLiteral(" AND "))),
                binds);
        return;
    }
    // The key columns lead here, and `binds` starts with their values, so names and values stay
    // paired by position.
    QStringList columns = keyColumns;
    binds = keys;
    for (const auto &v : values) {
        columns << v.first;
        binds << v.second;
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    db.exec(QStringLiteral("INSERT INTO {%1} (%2) VALUES (%3)").arg(table, columns.join(QStringLiteral(", ")),
                                                                    marks.join(QStringLiteral(", "))),
            binds);
}

// The code is taken; the client's log names who made it and when, where it
// was made under the log.
Refusal codeTaken(db::Database &db, const QString &code)
{
    // Builds the refusal but leaves throwing it to the caller. It queries the database, so after a
    // failed insert it can run only once that failure has been rolled back to a savepoint.
    const QString text = QStringLiteral("Client Code Already Exists!");
    const QString who = CodeMadeBy(db, code);
    return Refusal(who.isEmpty() ? text : text + QStringLiteral(" (saved by ") + who + QLatin1Char(')'), QStringLiteral("PAR_CODE"));
}

} // namespace clientsave

// Takes the newest insert entry; LOG_ID decides between entries of the same instant. A code that
// was created more than once therefore names its latest maker, and a code without such an entry
// gives an empty text.
QString CodeMadeBy(db::Database &db, const QString &code)
{
    auto q = db.query(QStringLiteral("SELECT LOG_USER, LOG_DATE FROM {MASTER_LOG} WHERE LOG_TABLE_NAME = 'CUPARTYMST' "
                                     "AND LOG_ACTION = 'I' AND CLIENT_CODE = ? ORDER BY LOG_DATE DESC, LOG_ID DESC LIMIT 1"),
                      {code});
    return q.next() ? DateText::whoAndWhen(q.text(0), q.timestamp(1)) : QString();
}

using namespace clientsave;

// Converts without touching the database, and throws on the first bad number or date. A key
// missing from the form reads as empty text, which for many rules means storing NULL, so the form
// must supply its columns even when they did not change.
ClientEntry read(const ClientForm &form)
{
    ClientEntry e;
    e.code = form.code.trimmed();
    e.isNew = form.isNew;
    e.exchange = form.exchange;
    e.exchanges = form.exchanges;
    e.branchAsLoaded = form.branchAsLoaded;
    e.gstStateAsLoaded = form.gstStateAsLoaded;
    for (const auto &c : partyColumns()) {
        const QString text = form.p(c.column);
        QVariant value;
        switch (c.rule) {
        case SaveRule::Text: value = text; break;
        case SaveRule::KeepWhenEmpty:
            // `continue` leaves the switch and goes on to the next column, so no key is added. An
            // update then does not mention the column and its stored value stays; e.p() gives an
            // empty text for it.
            if (text.isEmpty())
                continue;
            value = text;
            break;
        case SaveRule::NWhenEmpty: value = text.isEmpty() ? QStringLiteral("N") : text; break;
        case SaveRule::Date: value = dateValue(text, c.column); break;
        case SaveRule::Number: value = numberValue(form, text, c.column); break;
        case SaveRule::LeadingNumber: value = decimalValue(leadingValue(text)); break;
        // The result is a text of digits, and an empty or blank item gives "0", not NULL.
        case SaveRule::Code: value = ClientRecord::listCode(text, c.width); break;
        case SaveRule::Trimmed: value = text.trimmed(); break;
        // These come from other fields, not from a box of their own: a UCCSTATECD of
        // "19-Maharashtra" gives PER_STATE "MAHARASHTRA". CONTRACT is "Y" for a client saved here,
        // while the margin account heads are inserted with "N".
        case SaveRule::Derived:
            if (c.column == QLatin1String("PER_STATE"))
                value = ClientRecord::itemName(form.p(QStringLiteral("UCCSTATECD")));
            else if (c.column == QLatin1String("PER_COUNTRY"))
                value = ClientRecord::itemName(form.p(QStringLiteral("UCCCOUNTRYCD")));
            else if (c.column == QLatin1String("CONTRACT"))
                value = QStringLiteral("Y");
            else if (c.column == QLatin1String("CINFLAG"))
                value = form.p(QStringLiteral("CIN")).isEmpty() ? QStringLiteral("N") : QStringLiteral("Y");
            break;
        }
        e.party.insert(c.column, value);
    }
    for (const auto &c : settingsColumns()) {
        const QString text = form.f(c.column);
        // Rules without a case reach the default and store nothing. The derived settings are
        // filled in after the loop.
        switch (c.rule) {
        case SaveRule::Text: e.fixes.insert(c.column, text); break;
        case SaveRule::Number: e.fixes.insert(c.column, numberValue(form, text, c.column)); break;
        case SaveRule::LeadingNumber:
            // OPBAL is kept out of the shared map because it belongs to one exchange, while the
            // map is written to each target. It travels as `openingBalance` instead. The other
            // numbers of this kind stay empty when nothing was typed, rather than becoming 0.
            if (c.column != QLatin1String("OPBAL"))
                e.fixes.insert(c.column, text.isEmpty() ? QVariant(QString()) : decimalValue(leadingValue(text)));
            break;
        case SaveRule::Date:
            // An empty date adds no key, so an update leaves the stored date alone. In the party
            // loop above, by contrast, an empty date is stored as NULL.
            if (!text.isEmpty())
                e.fixes.insert(c.column, dateValue(text, c.column));
            break;
        default: break;
        }
    }
    // An EXPFLAG that is off is stored empty, which show() displays as "N" when it reads NULL.
    // SLABVSSHARING below stores an explicit "N".
    e.fixes.insert(QStringLiteral("EXPFLAG"), form.f(QStringLiteral("EXPFLAG")) == QLatin1String("Y") ? QStringLiteral("Y") : QString());
    e.fixes.insert(QStringLiteral("SLABVSSHARING"),
                   form.f(QStringLiteral("SLABVSSHARING")) == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N"));
    // Carried in the map for writeSettings(), which leaves it out of the row values and sets it
    // for the client's exchanges in one statement.
    e.fixes.insert(QStringLiteral("INTAPPL"), form.f(QStringLiteral("INTAPPL")));
    e.openingBalance = leadingValue(form.f(QStringLiteral("OPBAL")));
    return e;
}

// The client's own code is excluded, so saving a client again does not match itself. COALESCE
// keeps accounts without a name in the search, since NOT IN on a NULL would drop them. Names
// beginning with "SM-" or "DM-" mark margin account heads and do not count. Of several holders,
// the lowest code is returned.
QString panHolder(db::Database &db, const ClientEntry &e)
{
    const QString pan = e.p(QStringLiteral("ITAXNO"));
    if (pan.isEmpty())
        return QString();
    auto q = db.query(QStringLiteral("SELECT PAR_CODE FROM {CUPARTYMST} WHERE PAR_CODE <> ? AND ITAXNO = ? "
                                     "AND COALESCE(SUBSTR(PAR_NAME, 1, 3), ' ') NOT IN ('SM-', 'DM-') ORDER BY PAR_CODE"),
                      {e.code, pan});
    return q.next() ? q.text(0) : QString();
}

// Reads and throws, writes nothing. The first failed test ends it, so the order decides which
// message the operator sees. It runs before the transaction, so a passed test can be out of date
// by the time of the write; the write functions handle a code or short code taken in between.
void check(db::Database &db, const ClientEntry &e)
{
    if (e.code.isEmpty())
        throw Refusal(QStringLiteral("Enter Client Code"), QStringLiteral("PAR_CODE"));
    // A new account's code names its documents (notes, statements, bills):
    // one that could lead out of their folder is never taken.
    for (const auto &[code, column] : {std::pair(e.code, QStringLiteral("PAR_CODE")),
                                       std::pair(e.f(QStringLiteral("CASHMARGINACCOUNTCODE")), QStringLiteral("CASHMARGINACCOUNTCODE")),
                                       std::pair(e.f(QStringLiteral("DAILYMARGINACCOUNTCODE")), QStringLiteral("DAILYMARGINACCOUNTCODE"))}) {
        // A code that already exists is not tested again, so older accounts can still be saved
        // whatever their code looks like. Only codes this save would create are held to the rule.
        if (code.isEmpty() || partyExists(db, code))
            continue;
        if (const QString problem = pathPartProblem(code); !problem.isEmpty())
            throw Refusal(QStringLiteral("The code \"%1\" cannot name the account's files: %2.").arg(code, problem), column);
    }
    if (e.p(QStringLiteral("PAR_NAME")).isEmpty())
        throw Refusal(QStringLiteral("Client Name is Mandatory"), QStringLiteral("PAR_NAME"));
    // The reason is demanded only when the client is switched off; an enabled client may carry an
    // empty one.
    if (e.f(QStringLiteral("CL_ENABLED")) == QLatin1String("N") && e.f(QStringLiteral("REASON")).isEmpty())
        throw Refusal(QStringLiteral("Reason for Client Disable is Mandatory!"), QStringLiteral("REASON"));
    const QString introducer = e.f(QStringLiteral("INTROCODE"));
    // An empty introducer is allowed; one that is given must be an account of the party master.
    if (!introducer.isEmpty() && !partyExists(db, introducer))
        throw Refusal(QStringLiteral("Sprcified Introducer Code does not exist!"), QStringLiteral("INTROCODE"));
    const QString shortCode = e.f(QStringLiteral("SHORTCODE"));
    if (!shortCode.isEmpty()) {
        // A short code must be unique within its exchange, and the client's own row is left out of
        // the search. Only the shown exchange is examined here; a clash on another exchange of a
        // new client appears as a duplicate key in writeSettings().
        auto q = db.query(QStringLiteral("SELECT PARTY_CD FROM {CUPARTYMST_FIXES} WHERE SHORTCODE = ? AND EXCHANGE = ? "
                                         "AND PARTY_CD <> ? ORDER BY PARTY_CD"),
                          {shortCode, e.exchange, e.code});
        if (q.next())
            throw Refusal(QStringLiteral("Short Code Already exist in code ") + q.text(0), QStringLiteral("SHORTCODE"));
    }
    // A client must sit in a branch of the branch master.
    const QString branch = e.p(QStringLiteral("BRANCHIND"));
    // An existing client whose branch did not change passes even if the branch is no longer in the
    // master, so its other fields can still be edited. An empty branch passes as well.
    if (!branch.isEmpty() && (e.isNew || branch != e.branchAsLoaded) && !BranchExists(db, branch))
        throw Refusal(QStringLiteral("Invalid Branch Code ") + branch, QStringLiteral("BRANCHIND"));
    if (e.isNew) {
        if (partyExists(db, e.code))
            throw codeTaken(db, e.code);
        // For a new client these account codes must be unused too. For an existing client the test
        // is skipped, since its margin accounts normally exist from an earlier save.
        const QList<std::tuple<QString, QString>> accounts = {
            {QStringLiteral("CASHMARGINACCOUNTCODE"), QStringLiteral("Cash Margin A/c Already Exist")},
            {QStringLiteral("DAILYMARGINACCOUNTCODE"), QStringLiteral("Daily Margin A/c Already Exist")},
            {QStringLiteral("MTMACCOUNTCODE"), QStringLiteral("Daily MTM A/c Already Exist")}};
        for (const auto &[column, text] : accounts) {
            const QString account = e.f(column);
            if (!account.isEmpty() && partyExists(db, account))
                throw Refusal(QStringLiteral("Specified \"%1\"").arg(text), column);
        }
        // A branch that charges for opening needs an account to credit. MAX returns one row even
        // from an empty table, so a missing and an empty setting both arrive as an empty text and
        // are refused.
        auto b = db.query(QStringLiteral("SELECT ACOPENCHARGEYN FROM {BRANCHMST} WHERE CODE = ?"), {branch});
        if (b.next() && b.text(0) == QLatin1String("Y")
            && db.scalar(QStringLiteral("SELECT MAX(ACOPENCHARGECODE) FROM {CUPARA}")).toString().isEmpty())
            throw Refusal(QStringLiteral("Opening Charge Control A/c Not Defined in Parameters"));
    }
    // Once bills exist for the database's current date, branch and GST state are compared with
    // what the form loaded: a client loaded with "HO" cannot be saved as another branch. The form
    // must therefore fill both as-loaded values, or an untouched field would look changed.
    if (partyExists(db, e.code) && BillsExistOn(db, db::Clock::today(db))) {
        const Messages::Icon warning = Messages::Icon::Warning;
        if (branch != e.branchAsLoaded)
            throw Refusal(QStringLiteral("Bill Already Posted! U are not allowed to Modify Branchcode"), QString(),
                          QStringLiteral("Message"), warning);
        if (e.p(QStringLiteral("GSTSTATECODE")) != e.gstStateAsLoaded)
            throw Refusal(QStringLiteral("Bill Already Posted! U are not allowed to Modify Statecode"), QString(),
                          QStringLiteral("Message"), warning);
    }
}

// Expects the caller's transaction and the hold on the code. It asks again whether the client
// exists, because check() ran before the hold was taken.
void writeMasterRow(db::Database &db, const ClientEntry &e)
{
    const bool exists = partyExists(db, e.code);
    if (exists && e.isNew)
        throw codeTaken(db, e.code); // another operator saved the code since the check
    QList<QPair<QString, QVariant>> values;
    for (auto it = e.party.cbegin(); it != e.party.cend(); ++it)
        values.append({it.key(), it.value()});
    try {
        // A savepoint of its own, so that the refusal can read who took the code.
        db::Transaction row(db);
        upsertRow(db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE")}, {e.code}, values, exists);
        row.commit();
    } catch (const db::DbError &error) {
        // A duplicate key means the code appeared after the test above, and gets the same message
        // as a code found earlier. Other database errors pass on unchanged.
        if (error.kind() == db::DbError::Kind::DuplicateKey)
            throw codeTaken(db, e.code);
        throw;
    }

    // Margin account heads beside the client, when their codes are new.
    const QList<QPair<QString, QString>> heads = {{QStringLiteral("CASHMARGINACCOUNTCODE"), QStringLiteral("SM-")},
                                                  {QStringLiteral("DAILYMARGINACCOUNTCODE"), QStringLiteral("DM-")}};
    // Example: for client "ABC LTD" the heads are named "SM-ABC LTD" and "DM-ABC LTD", the
    // prefixes panHolder() looks for. An account that exists is left as it is, so renaming the
    // client later does not rename its heads.
    for (const auto &head : heads) {
        const QString account = e.f(head.first);
        if (account.isEmpty() || partyExists(db, account))
            continue;
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, GROUPCODE, GROUPLEVEL1, BRANCHIND, CONTRACT) "
                               "VALUES (?, ?, ?, ?, ?, 'N')"),
                {account, QString(head.second + e.p(QStringLiteral("PAR_NAME"))), kGroup, kGroup, e.p(QStringLiteral("BRANCHIND"))});
    }
}

// Writes the row for one exchange and is called once per target. Only the row of the shown
// exchange receives the opening balance; on the others OPBAL is not mentioned.
void writeSettings(db::Database &db, const ClientEntry &e, const QString &target)
{
    const bool exists = settingsExist(db, target, e.code);
    QList<QPair<QString, QVariant>> values;
    if (target == e.exchange)
        values.append({QStringLiteral("OPBAL"), decimalValue(e.openingBalance)});
    // INTAPPL is held back because the last statement of this function sets it for the client's
    // rows on different exchanges together.
    for (auto it = e.fixes.cbegin(); it != e.fixes.cend(); ++it)
        if (it.key() != QLatin1String("INTAPPL"))
            values.append({it.key(), it.value()});
    try {
        // A savepoint again: when the row is refused, the search for the short code's holder can
        // still run inside the outer transaction.
        db::Transaction row(db);
        upsertRow(db, QStringLiteral("CUPARTYMST_FIXES"), {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE")},
                  {e.code, target}, values, exists);
        row.commit();
    } catch (const db::DbError &error) {
        // The short code's key: another client took it since the check.
        const QString holder = error.kind() == db::DbError::Kind::DuplicateKey
            ? db.scalar(QStringLiteral("SELECT PARTY_CD FROM {CUPARTYMST_FIXES} WHERE SHORTCODE = ? AND EXCHANGE = ? AND PARTY_CD <> ?"),
                        {e.f(QStringLiteral("SHORTCODE")), target, e.code})
                  .toString()
            : QString();
        // No holder means the error was not a short-code clash, or the clash has gone since. The
        // original error is then thrown on, so its details are kept.
        if (holder.isEmpty())
            throw;
        throw Refusal(QStringLiteral("Short Code Already exist in code ") + holder, QStringLiteral("SHORTCODE"));
    }

    // The margin accounts get a row of their own on the exchange shown.
    for (const char *field : {"CASHMARGINACCOUNTCODE", "DAILYMARGINACCOUNTCODE"}) {
        // Uses the shown exchange, not `target`. For a new client this code runs once per
        // exchange, and the existence test makes the later rounds do nothing.
        const QString account = e.f(QString::fromLatin1(field));
        if (!account.isEmpty() && !settingsExist(db, e.exchange, account))
            db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, OPBAL) VALUES (?, ?, 0)"),
                    {account, e.exchange});
    }
    // Interest applies to the party on every exchange alike.
    db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET INTAPPL = ? WHERE PARTY_CD = ?"),
            {e.f(QStringLiteral("INTAPPL")), e.code});
}

// Keeps one terminal-list row per client code in step with the master. The branch is written only
// when the row is first inserted; a later change of branch does not reach this table.
void keepTerminalList(db::Database &db, const ClientEntry &form)
{
    // Both statements begin with these four columns in this order, and the code follows in both.
    // Reordering one statement means reordering this list and the other.
    const QVariantList common = {form.p(QStringLiteral("PAR_NAME")), form.p(QStringLiteral("ITAXNO")),
                                 form.p(QStringLiteral("GROUPCD")), form.p(QStringLiteral("GROUPADMIN"))};
    if (db.exists(QStringLiteral("SELECT 1 FROM {CLIENT_LIST} WHERE CODE = ?"), {form.code}))
        db.exec(QStringLiteral("UPDATE {CLIENT_LIST} SET NAME = ?, PANNO = ?, GROUPCD = ?, GROUPADMIN = ? WHERE CODE = ?"),
                common + QVariantList{form.code});
    else
        db.exec(QStringLiteral("INSERT INTO {CLIENT_LIST} (NAME, PANNO, GROUPCD, GROUPADMIN, CODE, BRANCH) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                common + QVariantList{form.code, form.p(QStringLiteral("BRANCHIND"))});
}

// Client, account number and account type together identify a bank account. Changing the number on
// the form therefore adds a row and leaves the earlier account in place.
void keepBankAccount(db::Database &db, const ClientEntry &form)
{
    const QString account = form.p(QStringLiteral("BANKACNO1"));
    // Without an account number there is no account to keep (it would add an empty row at every save).
    if (account.isEmpty())
        return;
    const QString type = form.p(QStringLiteral("AC_TYPE"));
    const QVariantList details = {form.p(QStringLiteral("BANKNAME1")), form.p(QStringLiteral("BANKADD11")),
                                  form.p(QStringLiteral("BANKADD12")), form.p(QStringLiteral("MICRNO")),
                                  form.p(QStringLiteral("IFSC"))};
    // Shared by the test and the update, so both see the same rows. The NULL branch finds rows
    // stored without a type, which an equality test cannot match. The update does not set AC_TYPE,
    // so such a row stays without one.
    const QString match = QStringLiteral("CLIENTCODE = ? AND BANKACNO = ? AND (AC_TYPE = ? OR AC_TYPE IS NULL)");
    if (db.exists(QStringLiteral("SELECT 1 FROM {BANKDETAILS} WHERE ") + match, {form.code, account, type}))
        db.exec(QStringLiteral("UPDATE {BANKDETAILS} SET BANKNAME = ?, BANKADD1 = ?, BANKADD2 = ?, MICRNO = ?, IFSC = ? WHERE ")
                    + match,
                details + QVariantList{form.code, account, type});
    else
        db.exec(QStringLiteral("INSERT INTO {BANKDETAILS} (BANKNAME, BANKADD1, BANKADD2, MICRNO, IFSC, CLIENTCODE, BANKACNO, "
                               "AC_TYPE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                details + QVariantList{form.code, account, type});
}

// Books the opening charge as a journal: the client is debited and the control account credited,
// once in PARTYTRN and once in VOUFILE. save() calls it for new clients only, inside its
// transaction, so a failure here also undoes the client.
void postOpeningCharge(db::Database &db, const ClientEntry &form, const ClientSaveContext &context)
{
    const QString branch = form.p(QStringLiteral("BRANCHIND"));
    auto q = db.query(QStringLiteral("SELECT ACOPENCHARGEYN, ACOPENCHARGE FROM {BRANCHMST} WHERE CODE = ?"), {branch});
    // An unknown branch, or one whose flag is not exactly "Y", charges nothing.
    if (!q.next() || q.text(0) != QLatin1String("Y"))
        return;
    // save() tested this before writing; the repeat covers a branch changed in between, since the
    // row is read anew. A charge of zero is not refused.
    if (q.isNull(1))
        throw Refusal(QStringLiteral("The account-opening charge of branch %1 is not set").arg(branch), QStringLiteral("BRANCHIND"));
    const Decimal fee = q.decimal(1);
    const QString control = db.scalar(QStringLiteral("SELECT MAX(ACOPENCHARGECODE) FROM {CUPARA}")).toString();
    // One reading of the clock serves the journal number and the entry time, so they cannot fall
    // on different days around midnight.
    const QDateTime entered = db::Clock::now(db);
    const QDate today = entered.date();
    // If the next number is 12 and the day is 5 April, the journal is "JV12-0504".
    const QString journal = QStringLiteral("JV%1-%2").arg(NextBillNo(db, QStringLiteral("JV"), today))
                                .arg(today.toString(QStringLiteral("ddMM")));
    // One number is shared by the four rows, tying the ledger and voucher entries of this journal
    // together.
    const qlonglong controlNo = db.nextSequence();
    // The entries are dated with the client's opening date, while the journal number above uses
    // the current day; the two can differ.
    const QDate opened = form.party.value(QStringLiteral("INTRODATE")).toDate();
    const QString segment = form.exchange + QStringLiteral("-SX");
    const QString narration = QStringLiteral("A/c Opening Charges");
    const QString user = context.loginUser.toUpper();
    // Each side is an account with its debit and credit. A fee of 500 gives the client 500 and 0
    // and the control account 0 and 500, so the journal balances.
    const QList<QPair<QString, QPair<Decimal, Decimal>>> sides = {{form.code, {fee, Decimal()}}, {control, {Decimal(), fee}}};
    for (const auto &side : sides)
        db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (WDATE, PARTY_CD, NARR, DEBIT, CREDIT, TRN_TYPE, VALUE_DATE, CONTROLNO, "
                               "EXCHANGE, BILLNO, SEGMENT) VALUES (?, ?, ?, ?, ?, 'V', ?, ?, ?, ?, ?)"),
                {opened, side.first, narration, decimalValue(side.second.first), decimalValue(side.second.second), opened,
                 controlNo, form.exchange, journal, segment});
    for (const auto &side : sides)
        db.exec(QStringLiteral("INSERT INTO {VOUFILE} (VOUTYPE, VOUDATE, VOUNO, CLIENTCODE, NARR, DEBIT, CREDIT, CONTROLNO, "
                               "SETTNO, ENTRYDATE, USERID, EXCHANGE) VALUES ('JV', ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?)"),
                {opened, journal, side.first, narration, decimalValue(side.second.first), decimalValue(side.second.second),
                 controlNo, entered, user, form.exchange});
}

// Copies the rows as they stand in the tables, not the form's values, so it must run after they
// are written. An empty `exchange` logs the client's settings on all its exchanges.
void logClientRows(db::Database &db, const QString &code, const QString &exchange, const QString &status,
                   const ClientSaveContext &context)
{
    // The list names both the columns written and the columns read, so a name must exist in the
    // log table and in the master. It hides the function of the same name within this body.
    static const QString partyColumns = QStringLiteral(
        "PAR_CODE, PAR_NAME, PAR_ADD1, PAR_ADD2, PAR_ADD3, PAR_ADD4, PINCODE, CITY, STATE, STATECODE, COUNTRY, MOBILENOS, "
        "DOB, PHNOS, EMAILNO, CATG, GROUPCLIENT, BRANCHIND, INTRODATE, ADJUSTAMT, CONTRACT_TYPE, GROUPLEVEL1, GROUPCODE, "
        "GROUPCD, GROUPADMIN, ITAXNO, CONTRACT, BANKACNO1, AC_TYPE, BANKNAME1, BANKADD11, BANKADD12, MICRNO, SUBBRANCHIND, "
        "INCORPDATE, ROC_REGNO, ROC_AUTH, ROC_PLACE, ROC_CONTPERSON, ROC_CONTDESG, ROC_CONTADD, CIN, CINFLAG, FNAME, "
        "UCICATG, IFSC, OCCUPATION, UCCCODE_MCX, UCCCITYCD_MCX, UCCSTATECD_MCX, NOMINEEFLAG, POA, POA_FUND, POA_SEC, "
        "PER_COUNTRY, PER_STATE, PER_CITY");
    // The text is split on a comma and one blank further down, so the separators must keep exactly
    // that form.
    static const QString settingsColumns = QStringLiteral(
        "PARTY_CD, OPBAL, EXCHANGE, BROKERAGEMETHOD, SHORTCODE, BROKUPTODECIMAL, CONTRACTGENERATE, STAMPDUTYAPPLIED, "
        "MTMPOSTINGAPPLIED_MG13, EXPFLAG, STAXMETHOD, TRANSACTIONFEEAPPLIED, CASHMARGINACCOUNTCODE, MTMACCOUNTCODE, "
        "MARGINACCOUNT, DAILYMARGINACCOUNTCODE, INTROCODE, INTMIN, INTROPER, STAXTURNFLAG, STAXSTAMPFLAG, CL_ENABLED, "
        "ACSTATUSDATE, REASON, DEALER, CPCODE, CUSTODIAN");
    // One instant for both copies: the log viewer pairs them by it.
    const QDateTime when = db::Clock::now(db);
    // The order must match the first four names in `stamped`. The user is stored in upper case.
    const QVariantList audit = {context.loginUser.toUpper(), status, when, context.machineIp};
    // The server's own word for who and where, beside what the program says.
    const QString stamped = QStringLiteral("LOGIN_USERID, STATUS, CHNGDATE, MACHINEIP, ") + schema::trailStampColumns();
    // Four question marks for the four audit values. The text appended after them must bring no
    // placeholders of its own, because no binds are supplied for it.
    const QString stamps = QStringLiteral("?, ?, ?, ?, ") + schema::trailStampValues();
    // The audit values sit in the select list, ahead of the WHERE clause, so they are bound before
    // the code.
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_LOG} (%1, %2) SELECT %1, %3 FROM {CUPARTYMST} WHERE PAR_CODE = ?")
                .arg(partyColumns, stamped, stamps),
            audit + QVariantList{code});
    // The depository account lives in the master row; the settings log keeps it too.
    QStringList settings = settingsColumns.split(QStringLiteral(", "));
    // The statement joins two tables, so the settings columns are tied to the settings row by its
    // alias.
    for (QString &c : settings)
        c.prepend(QStringLiteral("f."));
    // Same order as the statement: audit values, code, then the exchange when one is given. The
    // condition and its bind must be added together.
    QVariantList binds = audit + QVariantList{code};
    QString where = QStringLiteral("f.PARTY_CD = ?");
    if (!exchange.isEmpty()) {
        where += QStringLiteral(" AND f.EXCHANGE = ?");
        binds << exchange;
    }
    // The left join keeps a settings row in the log even when no master row matches; the two
    // depository columns are then NULL.
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES_LOG} (%1, DPID, DPCLIENTID, %2) "
                           "SELECT %3, p.DPID, p.DPCLIENTID, %4 FROM {CUPARTYMST_FIXES} f "
                           "LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = f.PARTY_CD WHERE %5")
                .arg(settingsColumns, stamped, settings.join(QStringLiteral(", ")), stamps, where),
            binds);
}

// Logs the settings of the shown exchange. For a new client the rows made on other exchanges get
// no copy of their own here.
void writeChangeLog(db::Database &db, const ClientEntry &form, const ClientSaveContext &context)
{
    logClientRows(db, form.code, form.exchange, form.isNew ? QStringLiteral("ADD") : QStringLiteral("CHANGE"), context);
}

void writeStatus(db::Database &db, const ClientEntry &form, const ClientSaveContext &context)
{
    // The server's date and its time of day, from one reading of the clock.
    const QDateTime now = db::Clock::now(db);
    // Deleting before inserting leaves one current row for this code and remark, which
    // statusLine() displays. Rows of the same code under another remark are not touched.
    db.exec(QStringLiteral("DELETE FROM {CUPARTYMST_STATUS} WHERE CODE = ? AND REMARK = 'CUPARTYMST'"), {form.code});
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_STATUS} (CHNGDATE, CHNGTIME, USERID, MACHINEIP, REMARK, CODE, STATUS, "
                           "EXCHANGE) VALUES (?, ?, ?, ?, 'CUPARTYMST', ?, ?, ?)"),
            {now.date(), now.time().toString(QStringLiteral("HH:mm:ss")), context.loginUser.toUpper(),
             context.machineIp, form.code, form.isNew ? QStringLiteral("ADD") : QStringLiteral("CHANGE"), form.exchange});
}

// Saves an entry that has already been converted, without asking the PAN question. It throws on
// refusal, and the commit comes last, so a failure at an earlier step does not leave half a client
// behind.
void save(db::Database &db, const ClientEntry &e, const ClientSaveContext &context)
{
    check(db, e);
    // The opening-charge amount is checked before anything is written.
    if (e.isNew) {
        auto q = db.query(QStringLiteral("SELECT ACOPENCHARGEYN, ACOPENCHARGE FROM {BRANCHMST} WHERE CODE = ?"),
                          {e.p(QStringLiteral("BRANCHIND"))});
        if (q.next() && q.text(0) == QLatin1String("Y") && q.isNull(1))
            throw Refusal(QStringLiteral("The account-opening charge of branch %1 is not set").arg(e.p(QStringLiteral("BRANCHIND"))),
                          QStringLiteral("BRANCHIND"));
    }
    // Opened after the checks, so refusals found there begin no transaction. The transactions
    // inside the write functions nest in this one, and their commits are final only with the
    // commit below.
    db::Transaction transaction(db);
    // The code held: an account head or another client save of the same
    // code waits for this one, and then finds the code taken.
    HoldMaster(db, QStringLiteral("CUPARTYMST"), {e.code});
    writeMasterRow(db, e);
    // A new client gets settings on each exchange of the company, so it can be used on them at
    // once. A change touches only the exchange shown, as does a new client whose form lists no
    // exchanges.
    const QStringList targets = e.isNew && !e.exchanges.isEmpty() ? e.exchanges : QStringList{e.exchange};
    for (const QString &target : targets)
        writeSettings(db, e, target);
    keepTerminalList(db, e);
    // Receives the same amount that writeSettings() stored as OPBAL for this exchange, so the two
    // records agree.
    SaveOpeningBalance(db, e.exchange, e.code, e.openingBalance, context.finYrFrom);
    keepBankAccount(db, e);
    // Changing a client later does not charge it again.
    if (e.isNew)
        postOpeningCharge(db, e, context);
    // Both steps need the rows from above: the log copies them from the tables, and the status
    // describes the save as a whole.
    writeChangeLog(db, e, context);
    writeStatus(db, e, context);
    transaction.commit();
}

// Returns false when there is no code or the operator declines the PAN question, in both cases
// with nothing written; refusals are thrown. True means the save was committed.
bool save(db::Database &db, const ClientForm &form, const ClientSaveContext &context,
          const std::function<bool(const QString &)> &confirm)
{
    const ClientEntry entry = read(form);
    if (entry.code.isEmpty())
        return false;
    // Tested here as well as in check(), so that the operator is not asked about the PAN of a form
    // that cannot be saved anyway.
    if (entry.p(QStringLiteral("PAR_NAME")).isEmpty())
        throw Refusal(QStringLiteral("Client Name is Mandatory"), QStringLiteral("PAR_NAME"));
    // The PAN is a question, asked before the refusals.
    const QString holder = panHolder(db, entry);
    // Without a `confirm` function the question is skipped and the save goes on, so a caller that
    // wants shared PANs questioned must supply one.
    if (!holder.isEmpty() && confirm && !confirm(panQuestion(holder)))
        return false;
    save(db, entry, context);
    return true;
}

} // namespace kovra::masters::ClientSave
