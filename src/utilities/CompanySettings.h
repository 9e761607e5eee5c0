#pragma once

#include "db/Database.h"

#include <QByteArray>
#include <QString>

namespace kovra::utilities {

// The firm's codes with the KYC registration agency (the one row of KRA_PARA).
struct KraCodes {
    QString intermediaryId, posCode, appNo;
};
// The first row's codes; empty codes where the table is missing, has no row
// or holds a null.
KraCodes readKraCodes(db::Database &db);
// Writes the three codes, as typed, into every row. A code longer than its
// column is refused naming its box ("txtintermedite", "txtposcode",
// "txtpappno"); a company that has not had Start Updation is refused too.
void saveKraCodes(db::Database &db, const KraCodes &codes);

// The largest logo kept (the picture is shown on screens and printed on the
// firm's documents).
constexpr qsizetype kLogoMaxBytes = 2 * 1024 * 1024;
// Whether the bytes begin as a BMP, JPEG, PNG or GIF picture does.
bool isPictureFile(const QByteArray &bytes);
// Reads the picture at `path` whole and, after checking it (an unreadable file,
// one that is no picture or is over kLogoMaxBytes is refused naming "Text1"),
// replaces the stored logo with its bytes exactly in one transaction, so the
// logo kept before stays until the new one is stored.
void importLogo(db::Database &db, const QString &path);
// The stored logo's bytes; empty when none is stored.
QByteArray storedLogo(db::Database &db);

} // namespace kovra::utilities
