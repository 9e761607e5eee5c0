#pragma once

#include "report/ReportLayout.h"

namespace kovra::report {

// A layout kept as a file of the program folder (such as "focont.rpt"), in
// JSON: everything a ReportLayout holds except its query, which stays with the
// form that runs it.
//
//   {"name": "FOCONT", "title": "Contract Note", "paper": 9, "orientation": 2,
//    "texts": [{"name": "Company", "value": ""}], "linesPerPage": 66,
//    "columns": [{"field": "AMOUNT", "caption": "Amount", "width": 12,
//                 "align": "right", "pattern": "0.00", "total": true}],
//    "groups": [{"field": "CLIENT", "header": "Client : {value}", "footer": "Total {value}"}],
//    "grandTotal": true, "grandTotalCaption": "Grand Total", "userPaper": [3500, 2400]}
//
// Throws std::runtime_error naming the file and the fault when it cannot be
// read, is not such a layout, or may not be the installation's (another
// operator's in a shared program folder: sharedFileProblem).
ReportLayout loadLayout(const QString &path);
ReportLayout layoutFromJson(const QByteArray &json, const QString &source = QString());

} // namespace kovra::report
