#pragma once

#include "core/Messages.h"

#include <QString>

#include <exception>
#include <functional>

namespace kovra {

// The central error handler: tells the operator what went wrong in the fixed
// words for the failures operators meet most, and the error's own text
// otherwise. Call it from a handler's catch block, after rolling back.
//
//   a report that could not collect its data   "Error occured while collecting data!"  (Error)
//   the database server unreachable             "Database Service Not Started!"         (Validate)
//   a one-row look-up finding several rows      "Duplicate Entry Exist in Data!"        (Validate),
//                                               then the duplicate checker
//   a business refusal (Refusal)                its text and title, as the rule gave them
//   an entry the engine may not open (Refused)  its own text                            (Error)
//   anything else                               its own text                            (Error)
void ShowError(const std::exception &error, Messages &messages = Messages::current());
void ShowError(const QString &description, Messages &messages = Messages::current());

// The duplicate checker opened after "Duplicate Entry Exist in Data!"; the
// window that provides it registers here. Without one nothing more is shown.
void setDuplicateCheckOpener(std::function<void()> opener);

} // namespace kovra
