#pragma once

#include "db/ReckonKinds.h"

#include <QList>
#include <QString>

// A statement written out again as the company file runs it: word for word,
// but that every reckoning of decimals is the file's exact one, every
// comparison, sort or group of a worked-out number compares its exact order
// (kovra_key), every value written to a number column passes the write rule
// (kovra_put), and the places of an operand a division takes them from are
// given (see SqliteExact.h).
namespace kovra::db::reckon {

struct Emitted {
    QString text;
    // For each "?" of the text, in its order: the statement's parameter it
    // binds (from 0), and whether its exact digits reach one of the file's
    // functions (written, reckoned with, read back). A part written twice
    // binds its parameters twice.
    QList<int> sources;
    QList<bool> writes;
    // Set where the statement cannot be written so that it keeps its
    // meaning: why, in words.
    QString refusal;
};

void emit(const Tree &tree, const Analysis &analysis, Emitted &out);

} // namespace kovra::db::reckon
