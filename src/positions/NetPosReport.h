#pragma once

#include "positions/NetPosition.h"
#include "report/Report.h"

#include <QSet>

#include <memory>

namespace kovra::positions {

// What the report prints of the company and where its layout files live.
struct NetPosCompanyInfo {
    QString name;        // CompanyName
    QString key;         // the company's settings section (CompPrefix)
    QString folder;      // the program folder, where comnetpos.rpt may be
    QString workFolder = {}; // where its files and day folders go (Session::workFolder); empty: `folder`
};

// The company variant with the layout COMNETPOS_O (setting NetPosLayoutOFirms,
// "VAN*;QAR*" unless configured); its printer is never changed either.
bool netPosOtherLayout(const NetPosCompanyInfo &company);

// The built-in layouts: COMNETPOS, or COMNETPOS_O for the company variant.
// Per client (per user id and client with the user id split) a heading with
// the client's margin, ledger balance and bill charges when they were asked
// for, a line per contract, the client's totals when "Show Client Totals"
// is ticked; brokerage and service tax when "Show Brok" is ticked.
report::ReportLayout comnetposLayout(const NetPosArgs &args, const NetPosQuery &query, bool otherLayout);

// The prepared report of the choices, as View, the text print, the files,
// the mails and the grid take it.
struct PreparedNetPos {
    std::shared_ptr<report::Report> report;
    NetPosQuery query;
    QString layoutFile; // the program folder's file the layout came from; empty: built in
};

// Runs the guards, builds the statement and reads its rows. The layout is
// "comnetpos_id.rpt" of the program folder with the user id split, else
// "comnetpos.rpt", when that file is there: a layout file may change the
// page, the columns, the groups and the texts, never the statement (a file
// holds no query and no connection details); otherwise the built-in one.
PreparedNetPos prepareNetPos(db::Database &db, const NetPosArgs &args, const NetPosCompanyInfo &company);

// The rows of the statement as the layouts read them: every column, numbers
// as Decimal (to six places), dates as dates, and CLIENT (the client's heading).
report::ReportTable netPosTable(db::Database &db, const NetPosQuery &query, const NetPosArgs &args);

namespace netposreport {
// The statement's columns read as numbers and as dates.
const QSet<QString> &numberColumns();
const QSet<QString> &dateColumns();
} // namespace netposreport

} // namespace kovra::positions
