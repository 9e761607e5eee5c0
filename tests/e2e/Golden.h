#pragma once

#include <QString>
#include <QStringList>

namespace kovra::e2e {

// The lines of `expected` against `actual` as a unified diff (three lines of
// context, "-" for the golden side, "+" for the run's); empty when they agree.
QString unifiedDiff(const QStringList &expected, const QStringList &actual, const QString &name);

// Compares `lines` with the golden file `name` under the e2e fixtures; with
// KOVRA_UPDATE_GOLDEN=1 rewrites the file instead and reports no difference.
QString goldenDiff(const QString &name, const QStringList &lines);
// The lines of the golden file `name` under the e2e fixtures.
QStringList goldenLines(const QString &name);

} // namespace kovra::e2e
