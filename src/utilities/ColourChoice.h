#pragma once

#include "db/Database.h"

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

#include <optional>

namespace kovra::utilities {

// A colour as stored: "&H" and hexadecimal digits (or a decimal number) of a
// 32-bit value in the old window system's encoding. With the top bit clear
// the lowest byte is red, the next green and the next blue ("&HEFFDD0" is
// #D0FDEF); with it set the lowest byte is the index of a system colour
// (0F button face, 16 three-dimensional light, 18 tooltip background), taken
// here from `palette`. Nothing for text that is no colour.
std::optional<QColor> colourOfCode(const QString &code, const QPalette &palette);

// One of the sixteen choices of the colour setting: its option button, code
// box, swatch label (and caption) and code.
struct ColourChoice {
    QString option, codeBox, swatch, swatchCaption, code;
};
const QList<ColourChoice> &colourChoices();
// The code a new company starts with (choice 8).
QString defaultColourCode();

// The stored code in force (the first row flagged "Y"), empty when none.
QString storedColourCode(db::Database &db);
// The choice (0-based) whose code is the stored one; nothing when none is.
std::optional<int> storedColourChoice(db::Database &db);
// Stores the choice's code in every row of COLOR, flagged "Y" (one row made
// when the table has none). No choice is refused. Returns the rows written.
int saveColourChoice(db::Database &db, std::optional<int> choice);

} // namespace kovra::utilities
