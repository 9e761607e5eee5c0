/*
 * Feeds the client form's selection lists with rows of plain text. The four small pickers each
 * hand one fixed SELECT to `rowsOf`, which searches by prefix. `clientList` instead builds its
 * statement from the chosen search field, optional group and branch filters and the user's branch
 * scope, keeping the bound values in step with the placeholders.
 */
#include "masters/ClientPickers.h"
#include "common/BranchScope.h"

#include "db/Database.h"

#include <QHash>

#include <stdexcept>

namespace kovra::masters::ClientPickers {

namespace client_pickers {

// `sql` must hold exactly one placeholder, for the LIKE pattern. An empty prefix becomes "%" and
// so matches every non-null value. The row width follows the SELECT: two texts for branches, three
// for states, four for banks.
QList<QStringList> rowsOf(db::Database &db, const QString &sql, const QString &prefix)
{
    QList<QStringList> out;
    auto q = db.query(sql, QVariantList{QString(prefix + QLatin1Char('%'))});
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.text(i);
        out << row;
    }
    return out;
}

} // namespace client_pickers
using client_pickers::rowsOf;

QList<QStringList> branches(db::Database &db, const QString &prefix)
{
    return rowsOf(db, QStringLiteral("SELECT CODE, NAME FROM {BRANCHMST} WHERE CODE LIKE ? ORDER BY CODE"), prefix);
}

QList<QStringList> rms(db::Database &db, const QString &prefix)
{
    return rowsOf(db, QStringLiteral("SELECT RMCODE, RMDESC FROM {RMMASTER} WHERE RMCODE LIKE ? ORDER BY RMCODE"), prefix);
}

QList<QStringList> states(db::Database &db, const QString &prefix)
{
    return rowsOf(db, QStringLiteral("SELECT CODE, NAME, STATEID FROM {STATEMST} WHERE CODE LIKE ? ORDER BY CODE"), prefix);
}

QList<QStringList> banks(db::Database &db, const QString &prefix)
{
    return rowsOf(db, QStringLiteral("SELECT BANKNAME, ADD1, MICR, IFSCCODE FROM {BANKMASTER} WHERE BANKNAME LIKE ? "
                                     "ORDER BY BANKNAME"),
                  prefix);
}

// Apart from "BankAcNo", which has its own branch in clientList, each name here must also be a key
// in `conditions` there, or choosing it throws.
const QStringList &clientSearchFields()
{
    static const QStringList f = {QStringLiteral("Code"),   QStringLiteral("Name"),     QStringLiteral("GroupClient"),
                                  QStringLiteral("BankAcNo"), QStringLiteral("PANNO"),  QStringLiteral("FileNo"),
                                  QStringLiteral("Email Id"), QStringLiteral("Mobile No")};
    return f;
}

QList<QStringList> clientList(db::Database &db, const ClientSearch &search)
{
    static const QHash<QString, QString> conditions = {
        {QStringLiteral("Code"), QStringLiteral("p.PAR_CODE LIKE ?")},
        {QStringLiteral("Name"), QStringLiteral("UPPER(p.PAR_NAME) LIKE ?")},
        {QStringLiteral("GroupClient"), QStringLiteral("p.GROUPCLIENT LIKE ?")},
        {QStringLiteral("PANNO"), QStringLiteral("p.ITAXNO LIKE ?")},
        {QStringLiteral("FileNo"), QStringLiteral("p.RECORD_FILENO LIKE ?")},
        {QStringLiteral("Email Id"), QStringLiteral("UPPER(p.EMAILNO) LIKE ?")},
        {QStringLiteral("Mobile No"), QStringLiteral("p.MOBILENOS LIKE ?")},
    };
    const QString pattern = search.text + QLatin1Char('%');
    QString sql;
    QVariantList binds;
    if (search.field == QLatin1String("BankAcNo")) {
        // The join gives one row per matching bank account, so a client with two matches appears
        // twice. The seven columns keep the order of the other SELECT, with the account and bank
        // taken from BANKDETAILS.
        sql = QStringLiteral("SELECT p.PAR_NAME, b.CLIENTCODE, p.GROUPCLIENT, p.GROUPCODE, b.BANKACNO, b.BANKNAME, p.ITAXNO "
                             "FROM {CUPARTYMST} p JOIN {BANKDETAILS} b ON b.CLIENTCODE = p.PAR_CODE WHERE b.BANKACNO LIKE ?");
        binds << pattern;
    } else {
        // The field is checked even when the search text is blank, so an unknown name always
        // throws.
        const QString condition = conditions.value(search.field);
        if (condition.isEmpty())
            throw std::invalid_argument("unknown client search field");
        // The WHERE on PAR_CODE gives the later " AND " parts something to attach to when no
        // search text is given.
        sql = QStringLiteral("SELECT p.PAR_NAME, p.PAR_CODE, p.GROUPCLIENT, p.GROUPCODE, p.BANKACNO1, p.BANKNAME1, p.ITAXNO "
                             "FROM {CUPARTYMST} p WHERE p.PAR_CODE IS NOT NULL");
        if (!search.text.trimmed().isEmpty()) {
            sql += QStringLiteral(" AND ") + condition;
            binds << pattern;
        }
    }
    // Placeholders are positional, so each filter adds its text and its value together. Text,
    // group and branch all filled in give three binds in that order.
    if (!search.group.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND p.GROUPCODE = ?");
        binds << search.group.trimmed();
    }
    if (!search.branch.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND p.BRANCHIND = ?");
        binds << search.branch.trimmed();
    }
    // Added before ORDER BY, using the alias `p` that both SELECTs give to CUPARTYMST.
    sql += BranchScope{search.userFlag, search.userBranch, search.userSubBranch}.condition(QStringLiteral("p"), binds);
    auto q = db.query(sql + QStringLiteral(" ORDER BY p.PAR_NAME, p.PAR_CODE"), binds);
    QList<QStringList> out;
    while (q.next()) {
        QStringList row;
        // The 7 is the column count of both SELECTs; a column added to them must be counted here.
        for (int i = 0; i < 7; ++i)
            row << q.text(i);
        out << row;
    }
    return out;
}

QStringList accountGroups(db::Database &db)
{
    return db.texts(QStringLiteral("SELECT DISTINCT GROUPCODE FROM {CUPARTYMST} WHERE GROUPCODE IS NOT NULL AND GROUPCODE <> '' "
                                   "ORDER BY GROUPCODE"));
}

} // namespace kovra::masters::ClientPickers
