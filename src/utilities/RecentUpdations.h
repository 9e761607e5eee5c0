#pragma once

#include <QList>
#include <QString>

namespace kovra::utilities {

// The notes on recent changes delivered with the program, newest first.
struct UpdationNote {
    QString date; // "dd-mm-yyyy"
    QString text;
};
const QList<UpdationNote> &recentUpdations();

} // namespace kovra::utilities
