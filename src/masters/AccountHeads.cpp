/*
 * Loads, saves and deletes account heads, the accounts of CUPARTYMST outside the clients' group,
 * along with their opening balances. A balance is kept per exchange in CUPARTYMST_FIXES and also
 * in the ledger, and a save writes both in one transaction with the head itself. The group in the
 * stored row, not the one typed, tells whether a code belongs to a client, and then saving and
 * deleting are refused. Amounts are signed from the moment the typed text is converted.
 */
#include "masters/AccountHeads.h"
#include "masters/MasterRows.h"
#include "masters/ClientSave.h"

#include "common/MasterHold.h"
#include "common/OpeningBalance.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QRegularExpression>

namespace kovra::masters {

using db::Database;

namespace {

// Compared letter for letter with the stored GROUPCODE. The query in otherAccounts spells the same
// text out again, so the two must change together.
const QString kClientGroup = QStringLiteral("Sundry Debtors/Creditors");

Refusal headRefusal(const QString &text, const QString &field)
{
    return Refusal(text, field, QStringLiteral("Message"), Messages::Icon::Warning);
}

// The stored row of a code: its main group, or nothing for a new code.
std::optional<QString> storedGroup(Database &db, const QString &code)
{
    // No value means that the code has no row; saveHead relies on this to choose between INSERT
    // and UPDATE.
    auto q = db.query(QStringLiteral("SELECT GROUPCODE FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {code});
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

// A save names who made the client (`db`); `foundBefore`: the save's look
// before its transaction found the client already, one found only under
// the hold was saved meanwhile.
void refuseClient(const std::optional<QString> &group, const QString &code, Database *db = nullptr, bool foundBefore = true)
{
    // A code without a row passes, as does any other group. Who made the client is asked only once
    // the refusal is certain, and only when a database is given; deleteHead gives none.
    if (group && *group == kClientGroup)
        throw headRefusal(SavedMeanwhileText(QStringLiteral("\"%1\" is a client's code: clients are kept in the client master").arg(code),
                                             foundBefore, db ? ClientSave::CodeMadeBy(*db, code) : QString()),
                          QStringLiteral("Text1"));
}

} // namespace

LoadedHead loadHead(Database &db, const QString &code, const QString &exchange)
{
    LoadedHead out;
    auto q = db.query(QStringLiteral("SELECT PAR_NAME, GROUPCODE, GROUPLEVEL1, GROUPLEVEL2, GROUPLEVEL3, BRANCHIND, "
                                     "SUBBRANCHIND, REMARKS, GSTREGNO, COMMONBANK FROM {CUPARTYMST} WHERE PAR_CODE = ?"),
                      {code});
    if (q.next()) {
        // The values are placed by position, so the SELECT's column order must follow the member
        // order of AccountHead after the code.
        out.head = AccountHead{code,        q.text(0), q.text(1), q.text(2), q.text(3), q.text(4),
                               q.text(5),   q.text(6), q.text(7), q.text(8), q.text(9) == QLatin1String("Y")};
    }
    // Read whether or not the head was found, and for the one exchange asked for.
    out.opBal = Decimal::fromVariant(
        db.scalar(QStringLiteral("SELECT OPBAL FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = ? AND EXCHANGE = ?"), {code, exchange}));
    return out;
}

QStringList groupLevels(Database &db, int level)
{
    // A column name cannot be a bind value, so it is put into the text, chosen from two fixed
    // names. Any level other than 3 reads GROUPLEVEL2.
    const QString column = level == 3 ? QStringLiteral("GROUPLEVEL3") : QStringLiteral("GROUPLEVEL2");
    return db.texts(QStringLiteral("SELECT DISTINCT %1 FROM {CUPARTYMST} WHERE %1 IS NOT NULL ORDER BY %1").arg(column));
}

bool CanEditOpBalance(Database &db, const QString &groupDes, const QString &userId)
{
    // The right is held per user and group; the user id matches in any case, the group as written.
    return db.exists(QStringLiteral("SELECT 1 FROM {OPBALUSERFILE} WHERE UPPER(USERID) = UPPER(?) AND GROUPDES = ?"),
                     {userId, groupDes});
}

Decimal openingAmount(const QString &typed, bool debit, const QString &field)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return Decimal(0);
    const auto value = groupedNumber(text);
    if (!value)
        throw headRefusal(QStringLiteral("The opening balance \"%1\" is not an amount").arg(text), field);
    // Debits are negative and credits positive: 1500 typed as a debit becomes -1500. Empty text
    // has already returned 0, so it never counts as a bad amount.
    return debit ? -*value : *value;
}

HeadSaved saveHead(Database &db, const AccountHead &h, const QString &exchange, const QStringList &exchanges,
                   const Decimal &signedAmount, const QString &userId, const QDate &finYrFrom)
{
    if (h.code.isEmpty())
        throw Refusal(QStringLiteral("A/c Code is Missing"), QStringLiteral("Text1"));
    // The limit is taken from the schema, so the check follows the column's declared length.
    const int codeLength = schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE")).length;
    if (h.code.size() > codeLength)
        throw headRefusal(QStringLiteral("The A/c Code may have at most %1 characters").arg(codeLength), QStringLiteral("Text1"));
    if (h.name.isEmpty())
        throw headRefusal(QStringLiteral("Please  Specify A/c Description"), QStringLiteral("Text2"));
    if (h.groupCode.isEmpty())
        throw headRefusal(QStringLiteral("Please  Specify Group Code"), QStringLiteral("Command2"));
    if (exchange.isEmpty())
        throw headRefusal(QStringLiteral("Please  Specify A/c Type"), QStringLiteral("Combo1"));
    // The head held, and read inside the save: another operator may have made
    // the same code a moment ago, which this save then changes.
    const auto before = storedGroup(db, h.code);
    db::Transaction tx(db);
    HoldMaster(db, QStringLiteral("CUPARTYMST"), {h.code});
    // Read again under the hold, because the row may have appeared or changed since `before` was
    // read. This second reading decides everything below; `before` only shapes the wording of a
    // client refusal.
    const auto group = storedGroup(db, h.code);
    refuseClient(group, h.code, &db, before && *before == kClientGroup);
    const Decimal stored = Decimal::fromVariant(db.scalar(
        QStringLiteral("SELECT OPBAL FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = ? AND EXCHANGE = ?"), {h.code, exchange}));
    // The right follows the group the head has, not the one typed for it.
    const QString rightGroup = group ? *group : h.groupCode;
    // The right is needed only for a change: with 500 stored, saving 500 passes for every user,
    // while 600 asks for it.
    if (signedAmount != stored && !CanEditOpBalance(db, rightGroup, userId))
        throw headRefusal(QStringLiteral("You may not change the opening balances of the accounts of \"%1\"").arg(rightGroup),
                          QStringLiteral("Text5"));

    // One list serves both statements, so their columns must stay in this order. The code comes
    // last because it is the WHERE value of the UPDATE and the last bound value of the INSERT.
    const QVariantList columns{h.subBranch, h.name, h.groupCode, h.groupLevel1, h.branch, h.remarks,
                               QString(h.commonBank ? QStringLiteral("Y") : QStringLiteral("N")), h.groupLevel2, h.groupLevel3,
                               h.gstRegNo, h.code};
    if (group) {
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET SUBBRANCHIND = ?, PAR_NAME = ?, GROUPCODE = ?, GROUPLEVEL1 = ?, "
                               "BRANCHIND = ?, REMARKS = ?, COMMONBANK = ?, GROUPLEVEL2 = ?, GROUPLEVEL3 = ?, GSTREGNO = ? "
                               "WHERE PAR_CODE = ?"),
                columns);
    } else {
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (SUBBRANCHIND, PAR_NAME, GROUPCODE, GROUPLEVEL1, BRANCHIND, REMARKS, "
                               "COMMONBANK, GROUPLEVEL2, GROUPLEVEL3, GSTREGNO, PAR_CODE, CONTRACT) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'N')"),
                columns);
    }
    // Every exchange of a new head, and the exchange saved on, has its row:
    // the balance lands there and in the ledger alike.
    QStringList rows = group ? QStringList{} : exchanges;
    // An existing head needs only the exchange being saved; a new one takes the whole list, and
    // this exchange too if the list lacks it.
    if (!rows.contains(exchange))
        rows << exchange;
    for (const auto &e : rows) {
        // A row already there keeps its balance; only missing ones are added, at 0. The pair is
        // bound twice, once to insert and once to look up.
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (EXCHANGE, PARTY_CD, OPBAL) SELECT ?, ?, 0 "
                               "WHERE NOT EXISTS (SELECT 1 FROM {CUPARTYMST_FIXES} WHERE EXCHANGE = ? AND PARTY_CD = ?)"),
                {e, h.code, e, h.code});
    }
    // The row exists by now, so the update has one to meet. A new head with exchanges A and B,
    // saved on B with -1500, ends with 0 on A and -1500 on B.
    db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET OPBAL = ? WHERE PARTY_CD = ? AND EXCHANGE = ?"),
            {QVariant::fromValue(signedAmount), h.code, exchange});
    // Called before the commit, so the ledger's opening entry and the balance above take effect
    // together.
    SaveOpeningBalance(db, exchange, h.code, signedAmount, finYrFrom);
    tx.commit();
    return group ? HeadSaved::Updated : HeadSaved::Inserted;
}

bool openingBalanceExists(Database &db, const QString &code)
{
    // Ledger rows whose debit and credit add up to zero do not count, and a null side is taken as
    // 0: a null debit with a credit of 250 counts.
    return db.exists(QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE PARTY_CD = ? AND NARR LIKE 'Op.Bal%' "
                                    "AND COALESCE(DEBIT, 0) + COALESCE(CREDIT, 0) <> 0"),
                     {code});
}

int deleteHead(Database &db, const QString &code)
{
    if (code.isEmpty())
        throw Refusal(QStringLiteral("A/c Code is Missing"), QStringLiteral("Text1"));
    const auto group = storedGroup(db, code);
    if (!group)
        throw Refusal(QStringLiteral("The A/c Code \"%1\" does not exist; nothing is deleted").arg(code), QStringLiteral("Text1"));
    refuseClient(group, code);
    // NULL needs its own test: NOT LIKE on a null narration is neither true nor false, and such an
    // entry would otherwise not block the deletion.
    if (db.exists(QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE PARTY_CD = ? AND (NARR IS NULL OR NARR NOT LIKE 'Op.Bal%')"),
                  {code}))
        throw Refusal(QStringLiteral("Financial Exist for this A/c Code"), QStringLiteral("Text1"), QStringLiteral("Error"),
                      Messages::Icon::Critical);
    db::Transaction tx(db);
    // The result adds up the rows of three tables, so one head commonly counts for more than 1:
    // one head row, two exchange rows and two opening entries give 5.
    int rows = db.exec(QStringLiteral("DELETE FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {code});
    rows += db.exec(QStringLiteral("DELETE FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = ?"), {code});
    rows += db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE PARTY_CD = ? AND NARR = 'Op.Balance'"), {code});
    tx.commit();
    return rows;
}

} // namespace kovra::masters

namespace kovra::masters {

QList<QStringList> otherAccounts(db::Database &db, const QString &prefix)
{
    QList<QStringList> out;
    // Any "%" in the prefix is removed and one is put at the end, so "ca%sh" searches for "cash%",
    // and an empty prefix matches every name that is not null. Accounts without a group are left
    // out along with the clients.
    auto q = db.query(QStringLiteral("SELECT PAR_CODE, PAR_NAME, GROUPLEVEL1 FROM {CUPARTYMST} "
                                     "WHERE GROUPCODE IS NOT NULL AND GROUPCODE <> ? AND PAR_NAME LIKE ? "
                                     "ORDER BY PAR_NAME, PAR_CODE"),
                      {QStringLiteral("Sundry Debtors/Creditors"), QString(QString(prefix).replace(QLatin1Char('%'), QString()) + QLatin1Char('%'))});
    while (q.next())
        out.append({q.text(0), q.text(1), q.text(2)});
    return out;
}

} // namespace kovra::masters
