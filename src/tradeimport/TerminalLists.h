#pragma once

#include "db/Database.h"
#include "tradeimport/FileLayout.h"

#include <QSet>
#include <QString>

namespace kovra::tradeimport {

// The terminal lists of an exchange as the row-by-row terminal readers test
// them: user ids ('A') and client accounts ('V') exactly as the file and the
// terminal master write them. A list without rows lets everything pass.
struct TerminalLists {
    bool hasUsers = false, hasClients = false;
    QSet<QString> users, clients;

    static TerminalLists load(db::Database &db, const QString &exchange);
    // `user` is tested against list A, `client` against list V.
    bool passes(const QString &user, const QString &client) const
    {
        return (!hasUsers || users.contains(user)) && (!hasClients || clients.contains(client));
    }
};

// The buy/sell indicator of the row-by-row terminal readers: only exactly
// "1" buys; "2", a blank, or a "1" with a blank beside it sells (1 or -1).
// Anything else is no side and refuses the line.
int rowByRowSide(const Record &r, int field);

} // namespace kovra::tradeimport
