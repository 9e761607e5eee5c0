#pragma once

#include "exports/RecordLayout.h"

namespace kovra::exports {

// The lines of the client registration (UCC) files, each declared once.
//
// A client's record holds his CUPARTYMST columns, SHORTCODE and EXPFLAG of
// his row of the exchange, and what the run derives: CLIENT_CODE (the code
// of the chosen code type) and FIRST_NAME, MIDDLE_NAME, LAST_NAME (the parts
// GET_FULLNAME makes of PAR_NAME). A header's record holds MEMBER_ID,
// COMPANY, FILE_DATE, FILE_NO (the number's text) and COUNT.
//
// Dates the older layouts left to the connection's default form are
// written DD-MON-YYYY, as the newer layouts write them.
namespace ucc {

// NSE, "|": "10|M|member|ddmmyyyy|0n|count" (the file number after a "0",
// so the tenth file of a day is "010").
const Layout &nseHeader();
const Layout &nseClientOld(); // 56 fields
const Layout &nseClientNew(); // 263 fields

// USE and MCX, ",": "10,M,member,ddmmyyyy,batch,count".
const Layout &batchHeader();
const Layout &useClient();    // 55 fields
const Layout &mcxClientOld(); // 61 fields
const Layout &mcxClientNew(); // 236 fields

// NCDEX, "|": record 10 (7 fields), record 20 (66 fields).
const Layout &ncdexHeader();
const Layout &ncdexClient();

// BSE, "|": the client line (78 fields) and the director ("ND") line of a
// client who is no individual or HUF (41 fields), once for the first
// director and again for a second one.
const Layout &bseClient();
const Layout &bseDirector(int which);

// The fourth character of the PAN as stored, which tells the kind of holder
// (P a person, H a HUF, C a company, F a firm ...); empty for a short PAN.
QString panKind(const Record &r);
// The NSE category of a PAN kind: "3" for H, "4" for C, "1" otherwise.
QString nseCategory(const QString &panKind);
// Whether a BSE client gets director lines: not for a person or a HUF.
bool bseHasDirectors(const Record &r);
// Whether the client master names a second director.
bool bseHasSecondDirector(const Record &r);

} // namespace ucc

} // namespace kovra::exports
