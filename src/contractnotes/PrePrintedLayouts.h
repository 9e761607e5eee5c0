#pragma once

#include "contractnotes/PrePrintedPage.h"

#include <QStringList>

namespace kovra::contractnotes {

// The companies' own contract note layouts for stationery printed in
// advance, each a table of data for the page engine: "SULO", "KARNE",
// "DOVRIS", "FENWIK", "TOLBERG", "HUX", "YX" and "ZIF".
const QStringList &prePrintedLayoutNames();
// The layout of that name; null for a name that is no layout.
const PrePrintedLayout *prePrintedLayout(const QString &name);

// The company setting that chooses the contract note of View: a layout's
// name, or "STANDARD" for the standard note report.
inline constexpr const char *kContractNoteLayoutSetting = "ContractNoteLayout";
// What a company gets when the setting is not given: the layout its
// three-letter code is known by ("ZUL" SULO, "KEW" KARNE, "BYQ" and "DOQ"
// DOVRIS, "VAN" and "FYN" FENWIK, "L.L" and "HUX" HUX, "YX" itself YX (the
// code of a company named "YX", never of "YXA BROKERS"), "TOX" TOLBERG, "Z Q"
// ZIF), else the standard note (empty).
QString seededNoteLayout(const QString &companyPrefix);
// The layout View runs for the company: its setting, else the seed; empty
// for the standard note. A setting that names no layout is refused, naming
// the value and the choices.
QString companyNoteLayout(const QString &companyPrefix);

} // namespace kovra::contractnotes
