#pragma once

#include <QStringList>

#include <optional>

class QWidget;

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// The organisation pickers. Each opens with an empty search box, lists the
// rows whose code or name begins with what is typed, and returns the row
// chosen (code first, then name); closed without a choice it returns
// nothing, and the caller keeps what it had.
std::optional<QStringList> pickBranch(QWidget *parent, db::Database &db);                          // BRHELP: active branches
std::optional<QStringList> pickSubBranch(QWidget *parent, db::Database &db, const QString &branch); // subbranchhelp; empty branch: all
std::optional<QStringList> pickRegion(QWidget *parent, db::Database &db);                          // Rhelp
std::optional<QStringList> pickRm(QWidget *parent, db::Database &db);                              // RMTLhelp

} // namespace kovra::masters
