#pragma once

#include <QString>
#include <QStringList>

namespace kovra::masters {

// The fixed item lists of the client form, in their stored order.
namespace ClientLists {
const QStringList &categories();      // "Category"
const QStringList &contractTypes();   // "Contract Type"
const QStringList &yesNo();           // "Y", "N"
const QStringList &noYes();           // "N", "Y" ("FATCA Flag")
const QStringList &blankYesNo();      // " ", "Y", "N"
const QStringList &clientCategories(); // beside the PAN
const QStringList &genders();
const QStringList &maritalStatuses();
const QStringList &riskCategories();
const QStringList &nomineeFlags();    // " ", "1", "2"
const QStringList &loginModes();
const QStringList &occupations();
const QStringList &nationalities();
const QStringList &states();          // "UCC(NSE) State"
const QStringList &countries();       // "Country Cd"
const QStringList &methods();         // "Charge", "Pay", "Ignore"
const QStringList &decimals();        // "1" to "9"
const QStringList &switches();        // "C", "P", "N"
const QStringList &accountTypes();    // "Saving", "Current"
const QStringList &incomeRanges();
const QStringList &pepStatuses();
const QStringList &custodianParameters(); // row captions of the custodian grid

// The item of `items` whose code (the text before its first "-") equals `code`
// exactly; empty when none does.
QString itemWithCode(const QStringList &items, const QString &code);
} // namespace ClientLists

} // namespace kovra::masters
