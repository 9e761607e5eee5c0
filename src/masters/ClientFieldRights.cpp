/*
 * Works out what a user may touch on the client form and which menu actions are open. Both
 * functions start from permissive defaults and only take rights away, reading the user's rows with
 * the user id compared in capitals. The form gets control names, not column names, so the tables
 * in `fieldRights` translate one into the other.
 */
#include "masters/ClientFieldRights.h"

#include "common/DataLocks.h"
#include "core/Settings.h"
#include "db/Database.h"

namespace kovra::masters::ClientRights {

ClientFieldRights fieldRights(db::Database &db, const QString &user, const QString &company, const QString &accountGroup)
{
    ClientFieldRights rights;
    static const QList<QPair<QString, QStringList>> protectedFields = {
        {QStringLiteral("ITAXNO"), {QStringLiteral("Text25")}},   {QStringLiteral("BRANCHIND"), {QStringLiteral("Text12")}},
        {QStringLiteral("SUBBRANCHIND"), {QStringLiteral("Text29")}}, {QStringLiteral("STATECODE"), {QStringLiteral("Stcode")}},
        {QStringLiteral("NSETAX"), {QStringLiteral("Combo11")}},  {QStringLiteral("STAMP"), {QStringLiteral("Combo12")}},
        {QStringLiteral("OPENBAL"), {QStringLiteral("Text9")}},
    };
    // One column may govern several controls: an "F" in PHNOS closes both Text49 and Text7.
    static const QList<QPair<QString, QStringList>> contactFields = {
        {QStringLiteral("MOBILE"), {QStringLiteral("MobileNos")}},
        {QStringLiteral("EMAIL"), {QStringLiteral("Text8")}},
        {QStringLiteral("PHNOS"), {QStringLiteral("Text49"), QStringLiteral("Text7")}},
    };

    // Set before the early return below, so it also holds for a user without a CLNTSEC row.
    rights.openingBalanceEditable = CanEditOpBalance(db, accountGroup, user);

    auto q = db.query(QStringLiteral("SELECT * FROM {CLNTSEC} WHERE UPPER(USERID) = ?"), {user.toUpper()});
    if (!q.next()) {
        if (Settings::flag(QStringLiteral("CloseClientFieldsByDefault"), company))
            for (const auto &field : protectedFields)
                for (const auto &control : field.second)
                    rights.disabled.insert(control);
        return rights;
    }
    // Only an exact "F" closes a field; an empty or other value leaves it open.
    for (const auto &field : protectedFields)
        if (q.text(field.first) == QLatin1String("F"))
            for (const auto &control : field.second)
                rights.disabled.insert(control);
    const bool hide = Settings::flag(QStringLiteral("HideRefusedClientContactFields"), company);
    for (const auto &field : contactFields)
        if (q.text(field.first) == QLatin1String("F"))
            for (const auto &control : field.second)
                (hide ? rights.hidden : rights.disabled).insert(control);
    return rights;
}

ClientMenuRights menuRights(db::Database &db, const QString &user)
{
    ClientMenuRights rights;
    auto sectype = [&](const QString &menu) {
        return db.scalar(QStringLiteral("SELECT SECTYPE FROM {CUMNUFILE} WHERE MNUNAME = ? AND UPPER(USERID) = ?"),
                         {menu, user.toUpper()})
            .toString();
    };
    // SECTYPE is read by position, counted from 0. With "11100", characters 2 and 3 are "10", so
    // save stays allowed, while character 4 is "0", so remove is refused. An empty result keeps
    // both defaults.
    const QString client = sectype(QStringLiteral("Client Master"));
    if (!client.isEmpty()) {
        rights.save = client.mid(2, 2) != QLatin1String("00");
        rights.remove = client.mid(4, 1) != QLatin1String("0");
    }
    const QString bank = sectype(QStringLiteral("Bank Master"));
    if (bank.left(1) == QLatin1String("1"))
        rights.brokerageMaster = false;
    return rights;
}

} // namespace kovra::masters::ClientRights
