/*
 * Maintains two masters, the clients' bank accounts and the bank branches, through the shared
 * master-row helpers: one MasterTable describes each table, and loads and saves pass it along with
 * a map of column to text. Branches need nothing beyond those helpers. Accounts add a rule of
 * their own: the principal mark is kept in SLNO and mirrored into the client's row of CUPARTYMST,
 * so saving or deleting an account can write both tables in one transaction. The pick-row
 * functions only read, for the pickers.
 */
#include "masters/Banks.h"
#include "common/Lookups.h"

#include "core/Refusal.h"
#include "db/Database.h"

namespace kovra::masters {

using db::Database;

const MasterTable &bankAccountTable()
{
    // Client code and account number form the key together, so one account number can be filed
    // under two clients. The captions follow the keys in the same order. Being a local static, the
    // description is built on the first call and the returned reference stays valid afterwards.
    static const MasterTable t{QStringLiteral("BANKDETAILS"),
                               QStringLiteral("Bank A/c"),
                               {QStringLiteral("CLIENTCODE"), QStringLiteral("BANKACNO")},
                               {QStringLiteral("Client Code"), QStringLiteral("Bank A/c No.")},
                               {QStringLiteral("BANKNAME"), QStringLiteral("BANKADD1"), QStringLiteral("BANKADD2"), QStringLiteral("BANKADD3"),
                                QStringLiteral("MICRNO"), QStringLiteral("IFSC"), QStringLiteral("STREAMTYPE"), QStringLiteral("SLNO")},
                               {QStringLiteral("SLNO")},
                               {}};
    return t;
}

QString bankClientName(Database &db, const QString &code)
{
    // Existence is tested before the name so that an empty result has one meaning, a code not on
    // file. A client stored without a name comes back as its code, which lets saveBankAccount use
    // emptiness as its test.
    if (!ClientExists(db, code.trimmed()))
        return QString();
    const QString name = GetPartyName(db, code.trimmed());
    return name.isEmpty() ? code.trimmed() : name;
}

QMap<QString, QString> loadBankAccount(Database &db, const QString &client, const QString &account)
{
    return loadMasterRow(db, bankAccountTable(), {{QStringLiteral("CLIENTCODE"), client}, {QStringLiteral("BANKACNO"), account}});
}

RowSaved saveBankAccount(Database &db, const QMap<QString, QString> &values)
{
    const QString client = values.value(QStringLiteral("CLIENTCODE")).trimmed();
    const QString account = values.value(QStringLiteral("BANKACNO")).trimmed();
    // The checks run in a fixed order and the first failure throws, so the operator hears of one
    // box at a time, and nothing has been written by then.
    if (client.isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing"), QStringLiteral("CLIENTCODE"), QStringLiteral("Message"));
    if (account.isEmpty())
        throw Refusal(QStringLiteral("Please Specify Bank A/c No."), QStringLiteral("BANKACNO"), QStringLiteral("Message"));
    if (values.value(QStringLiteral("BANKNAME")).trimmed().isEmpty())
        throw Refusal(QStringLiteral("Please Specify Bank Name"), QStringLiteral("BANKNAME"), QStringLiteral("Message"));
    if (bankClientName(db, client).isEmpty())
        throw Refusal(QStringLiteral("Client Code Doesn't Exist"), QStringLiteral("CLIENTCODE"), QStringLiteral("Message"));
    // Only an exact "Y" marks the account; a missing entry or "y" counts as not principal.
    const bool principal = values.value(QStringLiteral("PRINCIPAL")) == QLatin1String("Y");
    auto v = values;
    // Whatever SLNO the caller passed is replaced here, so the mark follows PRINCIPAL alone: "1"
    // when principal, empty otherwise.
    v.insert(QStringLiteral("SLNO"), principal ? QStringLiteral("1") : QString());
    // Checked before the transaction opens, so a value refused here leaves no write to undo.
    const MasterWrite w = checkMasterRow(bankAccountTable(), v);

    db::Transaction tx(db);
    const RowSaved saved = writeMasterRow(db, bankAccountTable(), w);
    // An account saved without the mark changes just its own row: the client's copied bank fields
    // and the marks of the other accounts stay as they are.
    if (principal) {
        const auto text = [&](const char *c) { return v.value(QString::fromLatin1(c)).trimmed(); };
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET BANKACNO1 = ?, BANKNAME1 = ?, BANKADD11 = ?, BANKADD12 = ?, MICRNO = ?, IFSC = ? "
                               "WHERE PAR_CODE = ?"),
                {account, text("BANKNAME"), text("BANKADD1"), text("BANKADD2"), text("MICRNO"), text("IFSC"), client});
        // The account just written is spared by the <> test, which leaves the client with one
        // marked account. With 111 marked, saving 222 as principal stores "1" on 222 and NULL on
        // 111.
        db.exec(QStringLiteral("UPDATE {BANKDETAILS} SET SLNO = NULL WHERE CLIENTCODE = ? AND BANKACNO <> ?"), {client, account});
    }
    tx.commit();
    return saved;
}

void deleteBankAccount(Database &db, const QString &client, const QString &account, bool clearClientBank)
{
    const QMap<QString, QString> keys{{QStringLiteral("CLIENTCODE"), client}, {QStringLiteral("BANKACNO"), account}};
    // A DELETE that matches no row would pass silently, so the account is looked up first;
    // loadBankAccount returns an empty map when it is not there.
    if (loadBankAccount(db, client, account).isEmpty())
        throw Refusal(QStringLiteral("The Bank A/c \"%1\" of \"%2\" is not on file; nothing is deleted").arg(account.trimmed(), client.trimmed()),
                      QStringLiteral("BANKACNO"));
    db::Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM {BANKDETAILS} WHERE CLIENTCODE = ? AND BANKACNO = ?"), {client.trimmed(), account.trimmed()});
    // The flag is taken as given: the client's fields are emptied without comparing them to the
    // account being deleted, so the caller decides whether they belong to it.
    if (clearClientBank)
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET BANKACNO1 = NULL, BANKADD11 = NULL, BANKADD12 = NULL, BANKNAME1 = NULL "
                               "WHERE PAR_CODE = ?"),
                {client.trimmed()});
    tx.commit();
}

const MasterTable &bankBranchTable()
{
    // MICR alone is the key here, so an IFSC code is an ordinary value and not an identifier.
    static const MasterTable t{QStringLiteral("BANKMASTER"),
                               QStringLiteral("Bank"),
                               {QStringLiteral("MICR")},
                               {QStringLiteral("MICR No.")},
                               {QStringLiteral("BANKNAME"), QStringLiteral("ADD1"), QStringLiteral("ADD2"), QStringLiteral("ADD3"),
                                QStringLiteral("CITY"), QStringLiteral("PINCODE"), QStringLiteral("IFSCCODE")},
                               {},
                               {}};
    return t;
}

QMap<QString, QString> loadBankBranch(Database &db, const QString &micr)
{
    return loadMasterRow(db, bankBranchTable(), {{QStringLiteral("MICR"), micr}});
}

RowSaved saveBankBranch(Database &db, const QMap<QString, QString> &values) { return saveMasterRow(db, bankBranchTable(), values); }

QList<QStringList> bankAccountPickRows(Database &db, const QString &client, const QString &account)
{
    QString sql = QStringLiteral("SELECT b.BANKACNO, b.BANKNAME, b.CLIENTCODE, p.PAR_NAME FROM {BANKDETAILS} b "
                                 "JOIN {CUPARTYMST} p ON p.PAR_CODE = b.CLIENTCODE WHERE b.BANKACNO LIKE ?");
    // The appended % turns the typed number into a prefix: "12" finds "1234", and an empty number
    // gives "%", which accepts any account number that is not null.
    QVariantList binds{QString(account + QLatin1Char('%'))};
    if (!client.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND b.CLIENTCODE = ?");
        // The client is bound after the number because its placeholder is added after the first
        // one; the two orders must stay in step.
        binds << client.trimmed();
    }
    return textRows(db, sql + QStringLiteral(" ORDER BY b.CLIENTCODE, b.BANKACNO"), binds);
}

QList<QStringList> bankBranchPickRows(Database &db, const QString &column, const QString &text)
{
    static const QStringList searchable{QStringLiteral("BANKNAME"), QStringLiteral("MICR"), QStringLiteral("IFSCCODE")};
    // A column name cannot be bound as a parameter and is spliced into the SQL text, so only the
    // names listed above get through; any other request searches by MICR.
    const QString by = searchable.contains(column) ? column : QStringLiteral("MICR");
    // No LIKE is used for an empty text: a pattern of "%" would drop the banks whose searched
    // column is null.
    if (text.isEmpty())
        return textRows(db, QStringLiteral("SELECT BANKCODE, BANKNAME, MICR, IFSCCODE FROM {BANKMASTER} ORDER BY %1, BANKNAME, MICR").arg(by), {});
    // The single arg() call fills both places of %1, so the filter and the leading sort column are
    // the same.
    return textRows(db, QStringLiteral("SELECT BANKCODE, BANKNAME, MICR, IFSCCODE FROM {BANKMASTER} WHERE %1 LIKE ? ORDER BY %1, BANKNAME, MICR").arg(by),
                  {QString(text + QLatin1Char('%'))});
}

} // namespace kovra::masters
