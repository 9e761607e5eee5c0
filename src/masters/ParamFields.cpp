/*
 * Holds the fixed catalogue of parameter columns and the two lookups that go with it. Each entry
 * ties a column name to its caption, the kind of value it takes, the rows it applies to and the
 * rule it is saved by. paramFields builds the list once and hands out the same one each time,
 * paramField finds an entry in it by column name, and choiceList turns an entry's choice set into
 * the texts to pick from. Nothing here reads or writes the database; the entries only describe
 * what is to be done.
 */
#include "masters/ParamFields.h"

namespace kovra::masters {

// Gives the codes of this entry's choice set, in the order they are to be offered; they are bare
// values such as "Y" and "N", without any explaining text. In the table below, each entry of kind
// Choice names a set and no other kind does, so an empty list goes with a field that takes free
// input. A Choice entry left at Choices::None would have nothing to pick from.
QStringList ParamField::choiceList() const
{
    // Each set is written out here and nowhere else, so a code added to a set reaches every field
    // that uses it; YesNo serves many fields, ClearingHouse and BuyType one each. A preset in the
    // table must be one of these texts: CLEARING_HOUSE starts with "NSE" and STAMP_BUY_TYPE with
    // "I", and both are in their lists.
    switch (choices) {
    case Choices::YesNo: return {QStringLiteral("Y"), QStringLiteral("N")};
    case Choices::ClearingHouse: return {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
    case Choices::BuyType: return {QStringLiteral("C"), QStringLiteral("I")};
    case Choices::None: break;
    }
    // Reached through Choices::None, and also by a choice set that has been declared but given no
    // case above. Such a set would yield no choices rather than an error.
    return {};
}

// The one list behind every lookup, returned by reference and never changed after it is built.
// Callers may therefore keep references and pointers to its entries for as long as the program
// runs. Returning it by value instead would leave paramField handing out pointers into a
// temporary.
const QList<ParamField> &paramFields()
{
    using K = ParamField::Kind;
    using S = ParamField::Scope;
    using V = ParamField::Save;
    using C = ParamField::Choices;
    // The values are positional, so one left out shifts the meaning of those after it. Entries are
    // grouped by their third value, 1 to 3, and a new one belongs in its group. Date entries all
    // save as V::Date. The eighth value is filled just for entries saved as V::TextElseDefault,
    // where it equals the seventh: PENALITYDAYS has "1" twice, STAMPONEXPIRY "Y" twice.
    // V::UpperText is used by STAXSTAMP_CONTROL alone. Column names must be unique, since the
    // search by name stops at the first match.
    static const QList<ParamField> fields = {
    {"FINYRFROM", "FA Year From", 1, K::Date, S::AllRows, V::Date, "", "", C::None, 0, true},
    {"FINYRTO", "FA Year To", 1, K::Date, S::AllRows, V::Date, "", "", C::None, 0, true},
    {"COSEBIREGNNO", "Sebi Reg. No.", 1, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"EXPIRYBILLINGSTARTDATE", "Expiry Billing Start Date", 1, K::Date, S::ExchangeRow, V::Date, "", "", C::None, 0, true},
    {"STAXREGNO", "Service Tax Reg No.", 1, K::Text, S::ExchangeRow, V::TextIfNotEmpty, "", "", C::None, 30, true},
    {"FAXNO", "Fax No", 1, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, false},
    {"PHNOS", "Phone Nos.", 1, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, false},
    {"DATABLOCKDATE", "Data Lock Date", 1, K::Date, S::ExchangeRow, V::Date, "", "", C::None, 0, false},
    {"MTMDAYS", "MTM Posting Intervals (0-Trade Date,1-Next Day)", 1, K::Number, S::ExchangeRow, V::NumberIfNotEmpty, "", "", C::None, 0, false},
    {"SUBJECT", "Juridiction", 1, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"NSETRDID", "Trader Id", 1, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"DEFAULTEXCHANGE", "Default Exchange", 1, K::Text, S::AllRows, V::Text, "", "", C::None, 6, true},
    {"FOLDERS", "Import File Data Folder", 1, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"COMBROKCODE", "Brok. A/c Code(Pay)", 1, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"PROCODE", "PRO Code", 1, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"BROKACCOUNT", "Brok. A/c(Charge)", 1, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"COMCMID", "Clg. Account Code", 1, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 10, true},
    {"SHDIFFACCOUNT", "Diff other than Brok. A/c", 1, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 6, true},
    {"COMCLGBANK", "Clearing Bank Code", 1, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"INTCONTROLCODE", "Int. On Dr Bal Control A/c.", 1, K::Text, S::AllRows, V::Text, "", "", C::None, 10, true},
    {"CODLYMARGINCONTROL", "Daily Margin Control Account Code(MG-13)", 1, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"GSTIN", "GSTIN", 1, K::Text, S::AllRows, V::Text, "", "", C::None, 50, true},
    {"GSTACCODE", "GST A/C Code of Services", 1, K::Text, S::AllRows, V::Text, "", "", C::None, 50, true},
    {"TRFMAIN", "Direct Transfer to MAIN", 1, K::Choice, S::ExchangeRow, V::Text, "", "", C::YesNo, 0, false},
    {"COMP_LOGO_URL", "Company Logo URL", 1, K::Text, S::AllRows, V::Text, "", "", C::None, 100, false},
    {"STAXPER_OLD", "S.Tax %[Old Rate]", 2, K::Number, S::ExchangeRow, V::NumberIfNotEmpty, "", "", C::None, 0, false},
    {"STAXPAY", "S.Tax Payable Code", 2, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 10, true},
    {"STAXPER", "S.Tax %[New Rate]", 2, K::Number, S::ExchangeRow, V::NumberIfNotEmpty, "", "", C::None, 0, false},
    {"STAXCD", "S.Tax Chargeable Code", 2, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"NEWSTAXDATE", "S.Tax New Applied Date", 2, K::Date, S::ExchangeRow, V::Date, "", "", C::None, 0, true},
    {"EXPIRYBILLING", "Expiry Billing System(Future)(Y/N)", 2, K::Choice, S::ExchangeRow, V::Text, "", "", C::YesNo, 0, false},
    {"COCONTINITDATE", "Contract Initialization Date", 2, K::Date, S::ExchangeRow, V::Date, "", "", C::None, 0, true},
    {"COMTMCODE", "MTM Control Account-Cumulative System", 2, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"STAMPDUTYCONTROL", "Stamp Duty Control Account", 2, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"NSETAXCD", "Transaction Fee Control Account", 2, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"STAMPDUTYNARR", "Stamp Duty Narration", 2, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"STAMPDUTYPER", "Stamp Duty %", 2, K::Number, S::ExchangeRow, V::NumberIfNotEmpty, "", "", C::None, 0, false},
    {"STAXSTAMP_CONTROL", "Stax on Stamp Duty Control A/c", 2, K::Text, S::ExchangeRow, V::UpperText, "", "", C::None, 10, true},
    {"STAXTURN_CONTROL", "S.Tax On Transaction Fee Control A/c", 2, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"VOUCHERFLAG", "Voucher Release System", 2, K::Choice, S::ExchangeRow, V::TextIfNotEmpty, "N", "", C::YesNo, 0, false},
    {"STAXTURN_ACTIVATE", "STAX ON Transaction Tax", 2, K::Choice, S::ExchangeRow, V::Text, "N", "", C::YesNo, 0, false},
    {"TRDORDEDIT", "Editable TradeNo/OrderNo in Trade Edit", 2, K::Choice, S::ExchangeRow, V::TextIfNotEmpty, "N", "", C::YesNo, 0, false},
    {"FOSTTONBILLEFFECTDATE", "STT on Bill Effect Date", 2, K::Date, S::ExchangeRow, V::Date, "", "", C::None, 10, false},
    {"UNIQUEMEMCODE", "Unique Member Code", 2, K::Text, S::ExchangeRow, V::Text, "N", "", C::None, 10, false},
    {"VOUBANKAC", "Bank A/c Mandatory in Vou. Entry", 2, K::Choice, S::ExchangeRow, V::Text, "N", "", C::YesNo, 0, false},
    {"TAX1CONTROL", "TAX1 Control Account", 2, K::Text, S::ExchangeRow, V::TextIfNotEmpty, "", "", C::None, 10, true},
    {"STAMPROUND", "StampDuty Round Off", 2, K::Choice, S::AllRows, V::Text, "Y", "", C::YesNo, 1, false},
    {"TAX1NARR", "TAX1 Narration", 2, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 50, true},
    {"DEF_STCODE", "Default State Code", 2, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 10, true},
    {"STAX_TAX1", "Stax on TAX1 Control A/c", 2, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 10, true},
    {"SEBI_CONTROL", "SEBI Control A/C Custodian", 2, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 15, true},
    {"TAX2CONTROL", "TAX2 Control Account", 2, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 10, true},
    {"CLEARING_STARTDATE", "Clearing House Start Date", 2, K::Date, S::AllRows, V::Date, "", "", C::None, 0, false},
    {"TAX2NARR", "TAX2 Narration", 2, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 50, true},
    {"CLEARING_HOUSE", "Clearing House", 2, K::Choice, S::AllRows, V::Text, "NSE", "", C::ClearingHouse, 10, false},
    {"STAX_TAX2", "Stax on TAX2 Control A/c", 2, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 10, true},
    {"STAMP_BUY_STARTDATE", "STAMP BUYSIDE Start Date", 2, K::Date, S::ExchangeRow, V::Date, "", "", C::None, 0, false},
    {"CONT_VOUNO", "Continous Vou No", 2, K::Choice, S::AllRows, V::Text, "N", "", C::YesNo, 1, false},
    {"STAMP_BUY_TYPE", "STAMP BUYSIDE TYPE", 2, K::Choice, S::ExchangeRow, V::Text, "I", "", C::BuyType, 1, false},
    {"VOU_OWNER", "Vou Entry in", 2, K::Choice, S::AllRows, V::Text, "N", "", C::YesNo, 1, false},
    {"NOT_CR_CONTRA", "Not Create Contra Entry in TradeImp", 2, K::Choice, S::AllRows, V::Text, "N", "", C::YesNo, 1, false},
    {"TOT_CONTROLAC", "TOTMIN Control Code", 2, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 50, true},
    {"INTROCONTROL", "Introducer Control Account Code(Using in Intro.Comm)", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"BRANCHDATAFOLDERS", "Branch File Data Folders", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"DEFTRADETYPE", "Default Trade File Type(T/F/C)", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"DEFTRADEIMPORTBASIS", "Default Trade Import Basis(A-Actual,S-ShortCode)", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"DEFCLOSPRICETYPE", "Default Closing Price Rate File(M-MD,P-PS03,C-CN,K-MDCsl", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"DEFMARGINTYPE", "Margin Type(Default)", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 0, true},
    {"ACOPENCHARGECODE", "A/c Open Charge Control Account", 3, K::Text, S::AllRows, V::Text, "", "", C::None, 10, true},
    {"VOU_VS_OPEN", "Voucher Entry Date Vs A/C Open Date", 3, K::Date, S::AllRows, V::Date, "", "", C::None, 0, false},
    {"OPTMTMCONTROLAC", "Option MTM Control A/c", 3, K::Text, S::AllRows, V::Text, "", "", C::None, 10, false},
    {"PENALITYDAYS", "Posting of ShortFall Penality Interval (1/2)", 3, K::Number, S::ExchangeRow, V::TextElseDefault, "1", "1", C::None, 0, false},
    {"TAX4CONTROL", "TAX4 Control Account", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 10, false},
    {"SHORTCONTROLCD", "ShortFall Control Code", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 10, true},
    {"TAX4NARR", "TAX4 Narration", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 50, false},
    {"ADV_BROK_CONTRA", "Advance Brokerage Code", 3, K::Text, S::AllRows, V::Text, "", "", C::None, 10, true},
    {"TAX3CONTROL", "TAX3 Control Account", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 10, true},
    {"ADV_BROK_ENABLE", "Advance Brok System Enable", 3, K::Choice, S::AllRows, V::Text, "N", "", C::YesNo, 1, false},
    {"TAX3NARR", "TAX3 Narration", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 50, true},
    {"REVMARGSINGLE", "Single Entry Of Reverse Margin in Financial", 3, K::Choice, S::ExchangeRow, V::Text, "", "", C::YesNo, 1, false},
    {"STAX_TAX3", "Stax on TAX3 Control A/c", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 10, true},
    {"MAX_STAMP_COMB_BILL", "Combine Max Stamp on Bill", 3, K::Choice, S::ExchangeRow, V::Text, "N", "", C::YesNo, 1, false},
    {"SBCCONTROLCODE", "SBC Control Code", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 10, true},
    {"STAMPONEXPIRY", "Stamp On Expiry", 3, K::Choice, S::ExchangeRow, V::TextElseDefault, "Y", "Y", C::YesNo, 1, false},
    {"SBCAPPDATE", "SBC Applied Date", 3, K::Date, S::ExchangeRow, V::Date, "", "", C::None, 10, false},
    {"TURNTAXONEXPIRY", "Turn Tax On Expiry", 3, K::Choice, S::ExchangeRow, V::TextElseDefault, "Y", "Y", C::YesNo, 1, false},
    {"KKCCONTROLCODE", "KKC Control Code", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 10, true},
    {"TAX2ONCL", "TAX2 On CL Trades", 3, K::Choice, S::ExchangeRow, V::TextElseDefault, "Y", "Y", C::YesNo, 1, false},
    {"KKCAPPDATE", "KKC Applied Date", 3, K::Date, S::ExchangeRow, V::Date, "", "", C::None, 10, false},
    {"STAMPONCL", "Stamp On CL Trades", 3, K::Choice, S::ExchangeRow, V::TextElseDefault, "Y", "Y", C::YesNo, 1, false},
    {"CLTR_CONTROLAC", "Call & Trade Control Ac(In Posting)", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 10, true},
    {"TAX1ONCL", "TAX1 On CL Trades", 3, K::Choice, S::ExchangeRow, V::TextElseDefault, "Y", "Y", C::YesNo, 1, false},
    {"CINNO", "CIN NO", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 30, false},
    {"ACTIVE_FLAG", "Active Passive Flag", 3, K::Choice, S::ExchangeRow, V::TextElseDefault, "N", "N", C::YesNo, 1, false},
    {"BATCH_TIME_DAV", "Batch Time", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 50, false},
    {"VALDATEINFIN", "Show Value Date in Financial", 3, K::Choice, S::AllRows, V::Text, "Y", "", C::YesNo, 1, false},
    {"LOCAL_IP_DAV", "Local IP", 3, K::Text, S::ExchangeRow, V::Text, "", "", C::None, 50, false},
    {"SHOW_ALL", "Show 'All ' Exchange", 3, K::Choice, S::AllRows, V::Text, "Y", "", C::YesNo, 1, false},
    {"TAX3ONEXP", "TAX3 On Expiry", 3, K::Choice, S::ExchangeRow, V::TextElseDefault, "Y", "Y", C::YesNo, 1, false},
    {"POSTINGPARAMETER", "Check Taxes During Billing", 3, K::Choice, S::ExchangeRow, V::Text, "N", "", C::YesNo, 1, false},
    };
    // The list is filled during the first call and later calls only reach this line. C++ makes
    // that first filling happen once, even when two threads call together.
    return fields;
}

// Finds the entry for a column, for callers that hold only its name. The name has to match
// exactly, case and spaces included: "GSTIN" is found, "gstin" and "GSTIN " are not. The pointer
// belongs to the shared list, so the caller must not delete it and may keep it.
const ParamField *paramField(const QString &column)
{
    // Searches from the front of the list, so if two entries had the same column the later one
    // could never be reached. The loop takes each entry by reference; with a copy the address
    // returned would be that of a loop variable already gone.
    for (const auto &f : paramFields())
        if (column == QLatin1String(f.column))
            return &f;
    // A column outside the catalogue is an ordinary result and raises no refusal, so callers must
    // test for null before they use the entry.
    return nullptr;
}

} // namespace kovra::masters
