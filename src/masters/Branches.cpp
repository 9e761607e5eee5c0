/*
 * Loads, saves and deletes rows of BRANCHMST, passing a branch as a map of column to text. The
 * list in branchColumns drives the select, the length check and both write statements, so these
 * stay in step with one another. A save validates its values first, then opens the transaction,
 * takes the hold on the code, and chooses between update and insert by what it reads after that.
 * Codes are compared with surrounding blanks removed on both sides.
 */
#include "masters/Branches.h"

#include "db/Clock.h"
#include "masters/MasterRows.h"

#include "common/MasterHold.h"
#include "core/Decimal.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "schema/Schema.h"

namespace kovra::masters {

using db::Database;

const QStringList &branchColumns()
{
    // loadBranch reads its result by position in this list. The names also go straight into SQL
    // text and schema lookups, so each must be a real column of BRANCHMST.
    static const QStringList columns{
        QStringLiteral("CODE"),         QStringLiteral("NAME"),           QStringLiteral("MANAGER"),
        QStringLiteral("ADD1"),         QStringLiteral("ADD2"),           QStringLiteral("ADD3"),
        QStringLiteral("ADD4"),         QStringLiteral("PHNOS"),          QStringLiteral("FAX"),
        QStringLiteral("EMAIL"),        QStringLiteral("INTCODE"),        QStringLiteral("INTPER"),
        QStringLiteral("ACOPENCHARGEYN"), QStringLiteral("ACOPENCHARGE"), QStringLiteral("RMCODE"),
        QStringLiteral("REGIONCODE"),   QStringLiteral("BRGROUPCD"),      QStringLiteral("BRGROUPADMIN"),
        QStringLiteral("STCODE"),       QStringLiteral("BRGSTIN")};
    return columns;
}

namespace {

// These columns skip the length check and are bound as decimals, with null for an empty box.
// Another number column would also need its own parse and its own bind in saveBranch.
bool isNumberColumn(const QString &c) { return c == QLatin1String("INTPER") || c == QLatin1String("ACOPENCHARGE"); }

// A number box: empty is no value; otherwise a number above zero.
std::optional<Decimal> positive(const QMap<QString, QString> &v, const QString &column, const QString &message)
{
    const QString text = v.value(column).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const auto value = Decimal::parse(text);
    // Zero is refused just like text that is not a number: "0" and "abc" both throw, while an
    // empty box has already returned no value.
    if (!value || value->sign() <= 0)
        throw Refusal(message, column);
    return value;
}

} // namespace

QMap<QString, QString> loadBranch(Database &db, const QString &code)
{
    QMap<QString, QString> out;
    auto q = db.query(QStringLiteral("SELECT %1 FROM {BRANCHMST} WHERE TRIM(CODE) = ?").arg(branchColumns().join(QStringLiteral(", "))),
                      {code.trimmed()});
    if (!q.next())
        return out;
    for (int i = 0; i < branchColumns().size(); ++i) {
        const QString &c = branchColumns().at(i);
        const QVariant v = q.value(i);
        // Nulls become empty text but still get an entry, so a branch on file gives a full map and
        // an empty map can only mean no such code.
        out.insert(c, v.isNull() ? QString() : isNumberColumn(c) ? Decimal::fromVariant(v).toString() : v.toString());
    }
    return out;
}

BranchSaved saveBranch(Database &db, const QMap<QString, QString> &v)
{
    const QString code = v.value(QStringLiteral("CODE")).trimmed();
    if (code.isEmpty())
        throw Refusal(QStringLiteral("Enter the Branch Code"), QStringLiteral("CODE"));
    // Both numbers are parsed before the "Y" test, so a malformed charge is reported as invalid
    // and only an empty one as missing.
    const auto intPer = positive(v, QStringLiteral("INTPER"), QStringLiteral("Invalid Introducer % Defined!"));
    const auto charge = positive(v, QStringLiteral("ACOPENCHARGE"), QStringLiteral("Invalid A/c Opening Charges Defined!"));
    if (v.value(QStringLiteral("ACOPENCHARGEYN")) == QLatin1String("Y") && !charge)
        throw Refusal(QStringLiteral("A/c Opening Charges Missing!"), QStringLiteral("ACOPENCHARGE"));
    for (const auto &c : branchColumns()) {
        const int length = schema::column(QStringLiteral("BRANCHMST"), c).length;
        // The trimmed size is measured because the trimmed text is what gets bound; a schema
        // length of 0 means no limit is applied.
        if (!isNumberColumn(c) && length > 0 && v.value(c).trimmed().size() > length)
            throw Refusal(QStringLiteral("%1 may have at most %2 characters").arg(c).arg(length), c);
    }
    db::Transaction tx(db);
    // Taken before the SELECT, so that whether the code exists and which state it has are read
    // after the hold and not before it.
    HoldMaster(db, QStringLiteral("BRANCHMST"), {code});
    auto stored = db.query(QStringLiteral("SELECT STCODE FROM {BRANCHMST} WHERE TRIM(CODE) = ?"), {code});
    // A new code has no stored state to compare, so the test below is cut short before
    // stored.text(0) is read.
    const bool known = stored.next();
    // A bill of the branch's clients posted today fixes the state it was
    // split by; an earlier day's bill does not.
    if (known && stored.text(0).trimmed() != v.value(QStringLiteral("STCODE")).trimmed()
        && db.exists(QStringLiteral("SELECT 1 FROM {CUBILL} b JOIN {CUPARTYMST} p ON p.PAR_CODE = b.CLIENTID "
                                    "WHERE TRIM(p.BRANCHIND) = ? AND b.BDATE = ?"),
                     {code, db::Clock::today(db)}))
        throw Refusal(QStringLiteral("BILL Already Posted! U are not allowed to modify StateCode"), QStringLiteral("STCODE"));
    QVariantList binds;
    QStringList columns;
    for (const auto &c : branchColumns()) {
        if (c == QLatin1String("CODE"))
            continue;
        columns << c;
        if (c == QLatin1String("INTPER"))
            binds << (intPer ? QVariant::fromValue(*intPer) : QVariant());
        else if (c == QLatin1String("ACOPENCHARGE"))
            binds << (charge ? QVariant::fromValue(*charge) : QVariant());
        else
            binds << v.value(c).trimmed();
    }
    // CODE is left out of the loop and bound last because both statements end with it: as the
    // WHERE value of the update and as the final placeholder of the insert.
    binds << code;
    // The update does not set CODE, so a stored code with surrounding blanks keeps them.
    if (known) {
        QStringList sets;
        for (const auto &c : columns)
            sets << c + QStringLiteral(" = ?");
        db.exec(QStringLiteral("UPDATE {BRANCHMST} SET %1 WHERE TRIM(CODE) = ?").arg(sets.join(QStringLiteral(", "))), binds);
    } else {
        // One "?, " is repeated per column and the closing "?" stands for CODE: 19 columns plus
        // the code give 20 placeholders for 20 binds.
        db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (%1, CODE) VALUES (%2?)")
                    .arg(columns.join(QStringLiteral(", ")), QStringLiteral("?, ").repeated(columns.size())),
                binds);
    }
    tx.commit();
    return known ? BranchSaved::Updated : BranchSaved::Inserted;
}

void deleteBranch(Database &db, const QString &code)
{
    const QString c = code.trimmed();
    if (!db.exists(QStringLiteral("SELECT 1 FROM {BRANCHMST} WHERE TRIM(CODE) = ?"), {c}))
        throw Refusal(QStringLiteral("The Branch Code \"%1\" is not on file; nothing is deleted").arg(c), QStringLiteral("CODE"));
    // Must come before the DELETE, since it throws while a client or sub-branch still names the
    // code. Each count query has one placeholder, filled with the same trimmed code.
    refuseWhileUsed(db, QStringLiteral("branch"), c,
                    {{QStringLiteral("client(s)"), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST} WHERE TRIM(BRANCHIND) = ?")},
                     {QStringLiteral("sub-branch(es)"), QStringLiteral("SELECT COUNT(*) FROM {BRANCHMST_SUB} WHERE TRIM(MAINCODE) = ?")}},
                    {c}, QStringLiteral("CODE"));
    db.exec(QStringLiteral("DELETE FROM {BRANCHMST} WHERE TRIM(CODE) = ?"), {c});
}

} // namespace kovra::masters
