#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace kovra::trades {

// "(?, ?, ?)" for n bound values.
QString placeholders(int n);

// Runs `fn` on the values in slices small enough for one statement's list of
// bound values.
void forChunks(const QVariantList &values, const std::function<void(const QVariantList &)> &fn, int size = 500);
// The same for texts and for keys.
QVariantList variants(const QStringList &values);
QVariantList variants(const QList<qint64> &values);

// The refusal of a save or bulk change after the date, exchange or custodian
// box changed since the grid was loaded.
QString scopeChangedText();

} // namespace kovra::trades
