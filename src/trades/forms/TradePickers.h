#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QPair>
#include <QString>

#include <optional>

class QWidget;

namespace kovra {
struct Session;
}
namespace kovra::db {
class Database;
}

namespace kovra::trades {

// The client picker of the trade screens (the client list, within the
// signed-in user's branches): code and name, or none when it was closed
// without a choice.
std::optional<QPair<QString, QString>> pickClient(Session &session, QWidget *parent);

// The contract picker: the exchange's contracts expiring on or after the
// date; the name and the contract's multiplier, or none.
struct PickedContract {
    QString name;
    std::optional<Decimal> multiplier;
};
std::optional<PickedContract> pickContract(db::Database &db, QWidget *parent, const QString &exchange, const QDate &from);

// Opens the client master beside (or, `modal`, over) the screen.
void openClientMaster(Session *session, QWidget *parent, bool modal);

} // namespace kovra::trades
