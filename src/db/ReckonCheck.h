#pragma once

#include <QString>
#include <QStringView>

namespace kovra::db::reckon {

// Whether a statement as the company file runs it is the statement as it
// was written but for the file's functions: each read back as what it
// stands for (kovra_plus(a, b) as a + b, kovra_key(x) and kovra_put(x, ...)
// as x, kovra_real(x) as the cast it keeps ...), the names the engine gives
// the results, the places of a term, and a compound or a SELECT * the
// writing put around a statement set aside, the two are the same words.
// Empty where they are; else where they part, in words.
QString unfaithful(QStringView original, QStringView rewritten);

} // namespace kovra::db::reckon
