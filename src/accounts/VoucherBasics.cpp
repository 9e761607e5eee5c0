/*
 * Supplies the lookups and checks that voucher code shares: table names for a chosen schema, the
 * reading of voucher type wording, choice lists from the masters, amount parsing, and user rights
 * and date locks. Simple text lookups go through first() and column(), so an absent row becomes an
 * empty string or an empty list. ensureVoucherTypes() fills an empty type table with wordings that
 * TypeWording can then read by position. Checks that refuse do so by throwing Refusal.
 */
#include "accounts/VoucherBasics.h"
#include "common/Lookups.h"

#include "common/DataLocks.h"
#include "common/MasterHold.h"
#include "core/Settings.h"
#include "db/Dictionary.h"

#include <QRegularExpression>

namespace kovra::accounts {

VoucherTables::VoucherTables(const db::Database &db, const QString &schemaUser)
{
    // The owner is kept only when it differs from the connection's own; an empty m_owner means the
    // plain table form. The name ends up inside SQL text, where it cannot be a bound value, hence
    // the identifier check.
    if (!schemaUser.isEmpty() && schemaUser.toUpper() != db.owner()) {
        db::requireIdentifier(schemaUser);
        m_owner = schemaUser.toUpper();
    }
}

// Builds the table mark to splice into a query: {PARTYTRN} for the own schema, {PARTYTRN@ABC} for
// an owner ABC.
QString VoucherTables::operator()(const char *table) const
{
    const QString name = QString::fromLatin1(table);
    return m_owner.isEmpty() ? QStringLiteral("{%1}").arg(name) : QStringLiteral("{%1@%2}").arg(name, m_owner);
}

// Only the first row returned counts, and a null flag reads as N. Without a row the connection's
// own schema is used.
QString voucherSchemaOwner(db::Database &db)
{
    auto q = db.query(QStringLiteral("SELECT COALESCE(VOU_OWNER, 'N') FROM {CUPARA}"));
    if (q.next() && q.text(0) == QLatin1String("Y"))
        return db::defaultSchemaOwner();
    return db.owner();
}

// Reads the wording by position: "Bank " and "Cash " are both five characters long, so the seven
// characters from index 5 of "Cash Receipt Voucher" are "Receipt". The comparison is
// case-sensitive, and wording of another shape gives None.
VoucherFamily TypeWording::family() const
{
    const QString mid = description.mid(5, 7);
    if (mid == QLatin1String("Payment"))
        return VoucherFamily::Payment;
    if (mid == QLatin1String("Receipt"))
        return VoucherFamily::Receipt;
    if (description.left(7) == QLatin1String("Journal"))
        return VoucherFamily::Journal;
    return VoucherFamily::None;
}

// Looser than family(): three letters in either case are enough. Bank and cash share a group, so
// "Cash Payment Voucher" gives BPV, not CPV.
QString TypeWording::seriesGroup() const
{
    const QString mid = description.mid(5, 3).toUpper();
    if (mid == QLatin1String("PAY"))
        return QStringLiteral("BPV");
    if (mid == QLatin1String("REC"))
        return QStringLiteral("BRV");
    if (description.left(3).toUpper() == QLatin1String("JOU"))
        return QStringLiteral("JV");
    return QString();
}

namespace {

QString first(db::Database &db, const QString &sql, const QVariantList &binds)
{
    auto q = db.query(sql, binds);
    return q.next() ? q.text(0) : QString();
}

QStringList column(db::Database &db, const QString &sql, const QVariantList &binds = {}) { return db.texts(sql, binds); }

} // namespace

// When several types share a description, the lowest code wins; no match gives an empty string.
QString voucherTypeCode(db::Database &db, const QString &description)
{
    return first(db, QStringLiteral("SELECT VOU_TYPE FROM {VOUTYPE} WHERE VOU_DES = ? ORDER BY VOU_TYPE"), {description});
}

QString voucherTypeDescription(db::Database &db, const QString &code)
{
    return first(db, QStringLiteral("SELECT VOU_DES FROM {VOUTYPE} WHERE VOU_TYPE = ? ORDER BY VOU_DES"), {code});
}

QStringList voucherTypeDescriptions(db::Database &db)
{
    QStringList out;
    // Duplicates are dropped here, not in SQL, keeping the first of each in the order the database
    // returns the rows.
    for (const QString &d : column(db, QStringLiteral("SELECT VOU_DES FROM {VOUTYPE} WHERE VOU_DES IS NOT NULL")))
        if (!out.contains(d))
            out << d;
    return out;
}

void ensureVoucherTypes(db::Database &db)
{
    // A table with even one row is left alone, so missing types are not added to a partly filled
    // one. This first look also spares the transaction and the hold once types exist.
    if (db.exists(QStringLiteral("SELECT 1 FROM {VOUTYPE}")))
        return;
    // TypeWording reads these descriptions by position, so rewording one can change the family or
    // series group its vouchers fall under.
    static const QList<QPair<QString, QString>> types = {
        {QStringLiteral("BPV"), QStringLiteral("Bank Payment Voucher")},
        {QStringLiteral("BRV"), QStringLiteral("Bank Receipt Voucher")},
        {QStringLiteral("CPV"), QStringLiteral("Cash Payment Voucher")},
        {QStringLiteral("CRV"), QStringLiteral("Cash Receipt Voucher")},
        {QStringLiteral("JV"), QStringLiteral("Journal Voucher")},
    };
    db::Transaction tx(db);
    // Looked at again under the hold: another operator may have added them since.
    HoldMaster(db, QStringLiteral("VOUTYPE"), {});
    if (db.exists(QStringLiteral("SELECT 1 FROM {VOUTYPE}")))
        return;
    for (const auto &t : types)
        db.exec(QStringLiteral("INSERT INTO {VOUTYPE} (VOU_TYPE, VOU_DES) VALUES (?, ?)"), {t.first, t.second});
    tx.commit();
}

QStringList bankCashNames(db::Database &db, const QString &typeDescription)
{
    // The accounts whose top group begins as the type does: Ban, Cas or Jou.
    const QString head = typeDescription.left(3);
    if (head.isEmpty())
        return {};
    // The compared length follows the head, so a type text shorter than three characters still
    // works as a prefix.
    return column(db,
                  QStringLiteral("SELECT PAR_NAME FROM {CUPARTYMST} WHERE SUBSTR(GROUPLEVEL1, 1, %1) = ? "
                                 "AND PAR_NAME IS NOT NULL ORDER BY PAR_NAME")
                      .arg(head.size()),
                  {head});
}

QStringList seriesOfGroup(db::Database &db, const QString &group)
{
    return column(db, QStringLiteral("SELECT SERIES FROM {VOU_SERIES} WHERE VOUTYPE = ? AND SERIES IS NOT NULL"), {group});
}

QStringList payoutReasons(db::Database &db)
{
    // COALESCE lets a reason without a description still appear, as its code and a dash.
    return column(db, QStringLiteral("SELECT REASONCODE || '-' || COALESCE(REASONDESC, '') FROM {PAYOUTREASON} "
                                     "WHERE EXCHANGE = 'NSE' AND REASONTYPE = 'WITHDRAWAL' ORDER BY REASONCODE"));
}

QStringList instrumentTypes(db::Database &db)
{
    return QStringList{QStringLiteral("REGISTERD"), QStringLiteral("RCM"), QStringLiteral("EXEMPTED")}
           + column(db, QStringLiteral("SELECT REASONCODE FROM {PAYOUTREASON} WHERE EXCHANGE = 'NSE' "
                                       "AND REASONTYPE = 'WITHDRAWAL CODE' ORDER BY REASONCODE"));
}

QStringList narrations(db::Database &db)
{
    return column(db, QStringLiteral("SELECT NARRATION FROM {NARRATION} WHERE NARRATION IS NOT NULL"));
}

QStringList branchCodes(db::Database &db)
{
    return column(db, QStringLiteral("SELECT CODE FROM {BRANCHMST} WHERE CODE IS NOT NULL ORDER BY CODE"));
}

QStringList accountGroupCodes(db::Database &db)
{
    // The list opens with an empty entry, so it has one element even when no account carries a
    // group code.
    return QStringList{QString()}
        + column(db, QStringLiteral("SELECT DISTINCT GROUPCODE FROM {CUPARTYMST} WHERE GROUPCODE IS NOT NULL ORDER BY GROUPCODE"));
}

QStringList accountSubGroups(db::Database &db)
{
    return column(db, QStringLiteral("SELECT DISTINCT GROUPLEVEL1 FROM {CUPARTYMST} WHERE GROUPLEVEL1 IS NOT NULL "
                                     "AND GROUPLEVEL1 <> '' ORDER BY GROUPLEVEL1"));
}

QStringList mainGroups(db::Database &db)
{
    // A row without a SUBGROUP counts as a main group. The order is that of the group code, which
    // the list itself does not show.
    return column(db, QStringLiteral("SELECT GROUPDES FROM {GROUPMAST} WHERE SUBGROUP IS NULL AND GROUPDES IS NOT NULL "
                                     "AND GROUPDES <> '' ORDER BY GROUPCD"));
}

bool voucherBankAccountDefault(db::Database &db)
{
    // The row of the lowest exchange decides for all. The answer is yes unless that row says
    // otherwise: no row and a null flag both count as Y.
    auto q = db.query(QStringLiteral("SELECT COALESCE(VOUBANKAC, 'Y') FROM {CUPARA} ORDER BY EXCHANGE"));
    return !q.next() || q.text(0) == QLatin1String("Y");
}

QString accountCodeByName(db::Database &db, const QString &name)
{
    // An empty name is answered without a query. Accounts that share a name resolve to the lowest
    // code, so the result need not be the account the user had in mind.
    if (name.isEmpty())
        return QString();
    return first(db, QStringLiteral("SELECT PAR_CODE FROM {CUPARTYMST} WHERE PAR_NAME = ? ORDER BY PAR_CODE"), {name});
}

QString accountName(db::Database &db, const QString &code)
{
    return GetPartyName(db, code);
}

QList<QStringList> bankAccountChoices(db::Database &db, const QString &client, const QString &prefix)
{
    // The inner join leaves out bank accounts whose client has no master row. Each choice holds
    // account number, bank name, client code and client name, in that order.
    QString sql = QStringLiteral("SELECT b.BANKACNO, b.BANKNAME, b.CLIENTCODE, m.PAR_NAME FROM {BANKDETAILS} b "
                                 "JOIN {CUPARTYMST} m ON m.PAR_CODE = b.CLIENTCODE WHERE b.BANKACNO IS NOT NULL");
    QVariantList binds;
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND b.CLIENTCODE = ?");
        binds << client;
    }
    if (!prefix.isEmpty()) {
        // Comparing a substring, not using LIKE, keeps % and _ in the prefix ordinary characters.
        sql += QStringLiteral(" AND SUBSTR(b.BANKACNO, 1, %1) = ?").arg(prefix.size());
        binds << prefix;
    }
    QList<QStringList> out;
    auto q = db.query(sql + QStringLiteral(" ORDER BY b.CLIENTCODE, b.BANKACNO"), binds);
    while (q.next())
        out << QStringList{q.text(0), q.text(1), q.text(2), q.text(3)};
    return out;
}

bool voucherEntryReadOnly(const QString &compPrefix)
{
    return Settings::flag(QStringLiteral("VoucherEntryReadOnly"), compPrefix);
}

bool postAtOnceForUser(const QString &compPrefix, const QString &user)
{
    const QString users = Settings::value(QStringLiteral("VoucherPostAtOnceUsers"), compPrefix);
    // Commas, semicolons and blanks all separate names: with "ann, BOB;carl" the user "bob"
    // matches. An empty setting matches nobody.
    for (const QString &u : users.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts))
        if (u.compare(user, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Blank text is a valid 0, while text that does not parse gives no value, so a caller can tell an
// empty cell from a mistyped one.
std::optional<Decimal> cellAmount(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Decimal(0);
    return Decimal::parse(t);
}

// Takes the number the text begins with and ignores the rest: "12.50 Dr" gives 12.50, "1,000"
// gives 1, and "abc" gives 0. Unlike cellAmount() it never reports bad text.
Decimal leadingNumber(const QString &text)
{
    static const QRegularExpression lead(QStringLiteral("^\\s*([-+]?(\\d+(\\.\\d*)?|\\.\\d+))"));
    const auto m = lead.match(text);
    if (!m.hasMatch())
        return Decimal(0);
    QString n = m.captured(1);
    if (n.startsWith(QLatin1Char('+')))
        n.remove(0, 1);
    return Decimal::parse(n).value_or(Decimal(0));
}

QString plainAmount(const Decimal &d) { return d.toString(); }

bool voucherDateLocked(db::Database &db, const QString &exchange, const QDate &date, const QString &user,
                       QDate &lockDate)
{
    // An unknown exchange or user is refused before the lock is asked for, so neither can pass as
    // an answer about the date. The user is matched in either case, the exchange exactly.
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}))
        throw Refusal(QStringLiteral("The exchange \"%1\" has no parameters.").arg(exchange));
    if (!db.exists(QStringLiteral("SELECT 1 FROM {USERFILE} WHERE UPPER(USERID) = ?"), {user.toUpper()}))
        throw Refusal(QStringLiteral("The user \"%1\" is not known.").arg(user));
    return IsVoucherLocked(db, exchange, date, user, lockDate);
}

bool menuFullyLocked(db::Database &db, const QString &menuCaption, const QString &user)
{
    const QString rights = first(db, QStringLiteral("SELECT SECTYPE FROM {CUMNUFILE} WHERE MNUNAME = ? AND USERID = ?"),
                                 {menuCaption, user});
    // The first character of the rights text is the full lock. Without a row the text is empty and
    // the menu counts as not locked.
    return rights.startsWith(QLatin1Char('1'));
}

bool menuEditRight(db::Database &db, const QString &menuCaption, const QString &user)
{
    const QString s = db.scalar(QStringLiteral("SELECT SECTYPE FROM {CUMNUFILE} WHERE UPPER(USERID) = ? AND MNUNAME = ?"),
                                {user.toUpper(), menuCaption})
                          .toString();
    // The fourth character grants editing, but a lock in the first overrides it: "0001" gives the
    // right, "1001" does not. A missing row or a text under four characters gives no right.
    return s.size() >= 4 && s.at(0) != QLatin1Char('1') && s.at(3) == QLatin1Char('1');
}

void requireVoucherRight(db::Database &db, const QString &user, VoucherRight right)
{
    auto q = db.query(QStringLiteral("SELECT SECTYPE FROM {CUMNUFILE} WHERE UPPER(USERID) = ? AND MNUNAME = ?"),
                      {user.toUpper(), QStringLiteral("Voucher Entry")});
    // A user without a rights row for Voucher Entry passes, whereas menuEditRight() answers no in
    // that case.
    if (!q.next())
        return;
    const QString s = q.text(0);
    // The enum's value is the position of the right in the text, so its numbers must keep to that
    // layout. A text too short to reach the position is refused like a missing right.
    const int at = int(right);
    if (s.startsWith(QLatin1Char('1')) || s.size() <= at || s.at(at) != QLatin1Char('1')) {
        const QString what = right == VoucherRight::Add    ? QStringLiteral("save new vouchers")
                             : right == VoucherRight::Edit ? QStringLiteral("change vouchers")
                                                           : QStringLiteral("delete vouchers");
        throw Refusal(QStringLiteral("You are not allowed to %1: your rights of Voucher Entry do not give it.").arg(what),
                      QString(), QStringLiteral("Validate"));
    }
}

} // namespace kovra::accounts
