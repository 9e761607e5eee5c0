/*
 * Declares the tables of a client's further particulars as plain values, without touching a
 * database: the builder functions return table declarations and clientDetailCatalogue gathers them
 * into one catalogue. The client tables identify a client by a CODE of up to ten characters, the
 * width PAR_CODE has in the client master, but no link to that table is declared. ACFIXES is only
 * extended here; its first columns come from clientCatalogue, so the two catalogues have to be
 * used together.
 */
#include "schema/ClientDetailTables.h"

namespace kovra::schema {

using db::Column;
using db::Index;
using db::TableDecl;

namespace clientdetailtables {

// The dt_ prefix keeps these helpers apart from the t, d and dt of the client tables. The using
// declarations further down bring dt_text and the table builders into kovra::schema itself, where
// a function of the same name and parameters from another file of the unity source would clash
// with them.
Column dt_text(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }
Column dt_date(const char *name) { return Column::date(QString::fromLatin1(name)); }
// The true marks the column not null, as a key column has to be. It is the only column that the
// two tables using this helper require, so a row can be saved with any of the other particulars
// still empty.
Column dt_code() { return Column::text(QStringLiteral("CODE"), 10, true); }

// CODE alone is the primary key, so a client has one row with all proofs side by side: a renewed
// passport replaces the old number and dates instead of adding a row.
TableDecl personalDetail()
{
    // The personal-detail window keeps the risk category with the client
    // master (CUPARTYMST.RISK_CATG); the table has its own column as older
    // releases made it.
    TableDecl p{QStringLiteral("PERSONAL_DETAIL"),
                {dt_code(),
                 dt_text("PASSPORT_NO", 50), dt_text("PASSPORT_PLACE", 50), dt_date("PASSPORT_DATE_FROM"), dt_date("PASSPORT_DATE_TO"),
                 dt_text("DL_NO", 50), dt_text("DL_PLACE", 50), dt_date("DL_DATE_FROM"), dt_date("DL_DATE_TO"),
                 dt_text("VOTER_ID_NO", 50), dt_text("VOTER_ID_PLACE", 50), dt_date("VOTER_ID_DATE"),
                 dt_text("RATION_CARD_NO", 50), dt_text("RATION_CARD_PLACE", 50), dt_date("RATION_CARD_DATE"),
                 dt_text("LEASE_REG_NO", 30), dt_text("LEASE_REG_PLACE", 30), dt_date("LEASE_REG_DATE"),
                 dt_text("SALE_AGR_REG_NO", 30), dt_text("SALE_AGR_REG_PLACE", 30), dt_date("SALE_AGR_REG_DATE"),
                 dt_text("MAIN_BILL_NO", 30), dt_text("SOCIETY_NAME", 30), dt_date("MAIN_BILL_DATE"),
                 dt_text("INS_COMP_NAME", 30), dt_text("INS_POLICY_NO", 30), dt_date("INS_PREM_DATE"),
                 dt_text("TEL_PROVIDER", 30), dt_text("CONSUMER_NO", 20), dt_date("TEL_BILL_DATE"),
                 dt_text("ELE_PROVIDER", 30), dt_text("ELE_CONSUMER_NO", 20), dt_date("ELE_BILL_DATE"),
                 dt_text("GAS_PROVIDER", 30), dt_text("GAS_CONSUMER_NO", 20), dt_date("GAS_BILL_DATE"),
                 dt_text("BANK_NAME", 30), dt_text("BANK_ADD", 80), dt_text("BANK_AC_NO", 20), dt_text("BANK_AC_TYPE", 20), dt_date("BANK_ST_DATE"),
                 dt_text("NSDL_DP_ID", 15), dt_text("NSDL_BEN_AC_NO", 15), dt_text("CDSL_DP_ID", 15), dt_text("CDSL_BEN_AC_NO", 15),
                 dt_text("OTHER_PROOF", 30), dt_text("ISSUE_AUTH", 30), dt_date("ISSUE_DATE"), dt_text("RISK_CATG", 25),
                 dt_text("AADHARNO", 25)},
                {QStringLiteral("CODE")},
                {}};
    return p;
}

// The nominee and the nominee's guardian share one row per client, the guardian in the NOM_GUR_
// columns. A second nominee for the same CODE would break the primary key. NOM_DOB has no guardian
// counterpart.
TableDecl nomineeDetail()
{
    return TableDecl{QStringLiteral("NOMINEE_DETAIL"),
                     {dt_code(),
                      dt_text("NOM_FNAME", 50), dt_text("NOM_MNAME", 50), dt_text("NOM_LNAME", 50), dt_text("NOM_FHNAME", 50),
                      dt_text("NOM_RELATIONSHIP", 50), dt_text("NOM_PANNO", 10), dt_date("NOM_DOB"), dt_text("NOM_ADD1", 100), dt_text("NOM_ADD2", 100),
                      dt_text("NOM_ADD3", 100), dt_text("NOM_CITY", 30), dt_text("NOM_STATE", 30), dt_text("NOM_COUNTRY", 30), dt_text("NOM_PINCODE", 6),
                      dt_text("NOM_PHNOS", 30),
                      dt_text("NOM_GUR_FNAME", 50), dt_text("NOM_GUR_MNAME", 50), dt_text("NOM_GUR_LNAME", 50), dt_text("NOM_GUR_FHNAME", 50),
                      dt_text("NOM_GUR_RELATIONSHIP", 50), dt_text("NOM_GUR_PANNO", 10), dt_text("NOM_GUR_ADD1", 100), dt_text("NOM_GUR_ADD2", 100),
                      dt_text("NOM_GUR_ADD3", 100), dt_text("NOM_GUR_CITY", 30), dt_text("NOM_GUR_STATE", 30), dt_text("NOM_GUR_COUNTRY", 30),
                      dt_text("NOM_GUR_PINCODE", 6), dt_text("NOM_GUR_PHNOS", 30)},
                     {QStringLiteral("CODE")},
                     {}};
}

TableDecl staticCodes(const char *name)
{
    // The two empty lists are the primary key and the indexes, so the declaration itself keeps out
    // no repeated FIELD_NAME and CODE pair.
    return TableDecl{QString::fromLatin1(name), {dt_text("FIELD_NAME", 1000), dt_text("CODE", 1000), dt_text("DESCRIPTION", 1000)}, {}, {}};
}

} // namespace clientdetailtables

using clientdetailtables::dt_text;
using clientdetailtables::nomineeDetail;
using clientdetailtables::personalDetail;
using clientdetailtables::staticCodes;

// ROWVERSION, added at the end, is not null and carries the default 0, so that ACFIXES rows
// already stored have a value when the column arrives.
db::Catalogue clientDetailCatalogue()
{
    db::Catalogue c;
    c.add(personalDetail());
    c.add(nomineeDetail());

    // Remark series and dated remarks: one remark of a series per client and
    // day, always dated.
    c.add(TableDecl{QStringLiteral("CUREMARKMST"), {Column::integer(QStringLiteral("SRNO"), true), dt_text("NARR", 2000)},
                    {QStringLiteral("SRNO")}, {}});
    // REC_DATE is a plain date, so the time of day can't tell two remarks apart. Remark 3 can't be
    // entered twice for one client on one day, while remark 4 on that day or remark 3 on the next
    // day is a new row.
    c.add(TableDecl{QStringLiteral("CUREMARK_DETAIL"),
                    {Column::text(QStringLiteral("CODE"), 10, true), dt_text("CL_NAME", 200), Column::date(QStringLiteral("REC_DATE"), true),
                     Column::integer(QStringLiteral("REMARK_NO"), true), dt_text("REMARK_NARR", 2000), dt_text("NOTE", 2000)},
                    {QStringLiteral("CODE"), QStringLiteral("REC_DATE"), QStringLiteral("REMARK_NO")},
                    {}});

    c.add(staticCodes("STATIC_CODE"));  // NSDL
    c.add(staticCodes("STATIC_CODE1")); // CDSL

    // The rest of the new-account defaults, and the version that lets a save
    // notice a change made since the row was read.
    c.extend(QStringLiteral("ACFIXES"), QStringLiteral("1.6"),
             {dt_text("SPLMGN", 1), dt_text("STAXTRNFEE", 1), dt_text("REGMGN", 1), dt_text("DELVMGN", 1), dt_text("EMAIL", 1),
              Column::integer(QStringLiteral("ROWVERSION"), true, QStringLiteral("0"))});
    return c;
}

} // namespace kovra::schema
