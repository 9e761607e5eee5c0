#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::e2e {

// A master save as an operator makes it, which two operators may make at
// the same moment: what the company holds before it, the save itself (by
// `user`, with the company's folder for the files it reads), and a read of
// what it leaves, in a complete order.
struct MasterSave {
    const char *name;
    std::function<void(db::Database &, const QString &folder)> prepare;
    std::function<void(db::Database &, const QString &user, const QString &folder)> save;
    QString rows;
    // What the operators whose save came second are told: the start of the
    // text, with %1 for the user whose save stands where the text names him;
    // empty where every save goes through, one after the other.
    QString refused;
    // The master keys the save holds (HoldMaster), in the order taken.
    QStringList holds;
    // The other operator's save, where it is another save of the same row
    // (a client beside an account head of its code); none: the same save.
    std::function<void(db::Database &, const QString &user, const QString &folder)> first = {};
    // The save the other operator makes first.
    void saveFirst(db::Database &db, const QString &user, const QString &folder) const { (first ? first : save)(db, user, folder); }
};

const QList<MasterSave> &masterSaves();
const MasterSave *masterSave(const QString &name);

// The rows a save's read gives, as text.
QStringList savedRows(db::Database &db, const MasterSave &save);

} // namespace kovra::e2e
