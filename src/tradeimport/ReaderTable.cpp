/*
 * Turns a reader's name into the call that runs it, so that a caller holding only the name needs
 * to know neither the reader functions nor their arguments. One function looks a name up in a
 * fixed hash and hands back a pointer to the stored callable, which the caller then runs with its
 * ImportContext; the other returns the same names as a plain list. The hash and the list are
 * written out separately, and nothing in the code ties them together, so a reader added, renamed
 * or removed has to be changed in both.
 */
#include "tradeimport/ReaderTable.h"

#include "tradeimport/ClearingReaders.h"
#include "tradeimport/ReaderSteps.h"
#include "tradeimport/TextTradeFiles.h"

namespace kovra::tradeimport {

// Returns null for a name the table does not hold, so the result must be tested before it is
// called. The match is exact, upper and lower case included: "mcximportCSV_New" is found and
// "MCXIMPORTCSV_NEW" is not. The pointer leads into the table itself; the caller does not own it
// and must not delete it.
const ReaderFn *findReader(const QString &name)
{
    // Built once, on the first call, and const from then on, which keeps the returned pointers
    // good for the rest of the run; entries added later could move the stored values. Each lambda
    // captures nothing and only fixes the arguments of a shared reader, so one function serves
    // several names: "NCLIMPORTTR01_2_New_MCX" runs readClearingFile with the Mcx segment and the
    // Ncl format. The name alone does not tell the variant, as "torvin_USE" selects
    // KexReport::Sgx. A key entered twice would raise no error: the later entry would replace the
    // earlier.
    static const QHash<QString, ReaderFn> readers = {
        {QStringLiteral("FOimportFTP"), [](ImportContext &c) { readNseFile(c, false); }},
        {QStringLiteral("FOimportFTP_New"), [](ImportContext &c) { readNseFile(c, true); }},
        {QStringLiteral("mcximportCSV"), [](ImportContext &c) { readMcxFile(c, false); }},
        {QStringLiteral("mcximportCSV_New"), [](ImportContext &c) { readMcxFile(c, true); }},
        {QStringLiteral("USEimportOld"), [](ImportContext &c) { readTwoSidedFile(c, TwoSided::Use, false); }},
        {QStringLiteral("USEimportCSV"), [](ImportContext &c) { readTwoSidedFile(c, TwoSided::Use, true); }},
        {QStringLiteral("BSEImport"), [](ImportContext &c) { readTwoSidedFile(c, TwoSided::Bse, false); }},
        {QStringLiteral("BSEimportCSV"), [](ImportContext &c) { readTwoSidedFile(c, TwoSided::Bse, true); }},
        {QStringLiteral("MSE_CDS_TRD_MCX"), [](ImportContext &c) { readMseFile(c); }},
        {QStringLiteral("FOimportPS03"), [](ImportContext &c) { readPositionFile(c); }},
        {QStringLiteral("NSENOTISImport"), [](ImportContext &c) { readAdminNotisFile(c); }},
        {QStringLiteral("VANWEBImport"), [](ImportContext &c) { readWebExportFile(c); }},
        {QStringLiteral("NSEImportTR01"), [](ImportContext &c) { readClearingFileRowByRow(c); }},
        {QStringLiteral("NSEIMPORTTR01_New"), [](ImportContext &c) { readClearingFile(c, ClearingSegment::Nse); }},
        {QStringLiteral("NSEIMPORTTR01_New_MCX"), [](ImportContext &c) { readClearingFile(c, ClearingSegment::Mcx); }},
        {QStringLiteral("NSEIMPORTTR01_New_BSE"), [](ImportContext &c) { readClearingFile(c, ClearingSegment::Bse); }},
        {QStringLiteral("NCLIMPORT"), [](ImportContext &c) { readNclSideFile(c); }},
        {QStringLiteral("ICCL_BFX_TR02"), [](ImportContext &c) { readIcclFile(c); }},
        {QStringLiteral("BSEIMPORTTRCM_BSE"), [](ImportContext &c) { readClearingFile(c, ClearingSegment::Bse, ClearingFormat::Trcm); }},
        {QStringLiteral("NCLIMPORTTR01_2_New"), [](ImportContext &c) { readClearingFile(c, ClearingSegment::Nse, ClearingFormat::Ncl); }},
        {QStringLiteral("NCLIMPORTTR01_2_New_BSE"), [](ImportContext &c) { readClearingFile(c, ClearingSegment::Bse, ClearingFormat::Ncl); }},
        {QStringLiteral("NCLIMPORTTR01_2_New_MCX"), [](ImportContext &c) { readClearingFile(c, ClearingSegment::Mcx, ClearingFormat::Ncl); }},
        {QStringLiteral("mcximportTXT"), [](ImportContext &c) { readMcxTerminalText(c, McxTerminalLayout::SingleTerminal); }},
        {QStringLiteral("ODIN_mcximportTXT"), [](ImportContext &c) { readMcxTerminalText(c, McxTerminalLayout::Odin); }},
        {QStringLiteral("TWS_mcximportTXT"), [](ImportContext &c) { readMcxTerminalText(c, McxTerminalLayout::Tws); }},
        {QStringLiteral("MCXIMPORTTXT_GREEK"), [](ImportContext &c) { readMcxGreekFile(c, false); }},
        {QStringLiteral("mcximportCSV_NewGreek"), [](ImportContext &c) { readMcxGreekFile(c, true); }},
        {QStringLiteral("USEimportTXT"), [](ImportContext &c) { readUseSingleTerminalFile(c); }},
        {QStringLiteral("USEimportOMNI"), [](ImportContext &c) { readUseTerminalText(c, UseTextLayout::OmniSys); }},
        {QStringLiteral("USEimport_Manual"), [](ImportContext &c) { readUseTerminalText(c, UseTextLayout::Manual); }},
        {QStringLiteral("USE_NOW"), [](ImportContext &c) { readUseTerminalText(c, UseTextLayout::Now); }},
        {QStringLiteral("torvin"), [](ImportContext &c) { readKexReport(c, KexReport::Nse); }},
        {QStringLiteral("torvin_BSE"), [](ImportContext &c) { readKexReport(c, KexReport::Bse); }},
        {QStringLiteral("torvin_USE"), [](ImportContext &c) { readKexReport(c, KexReport::Sgx); }},
        {QStringLiteral("TAQIMP_BSE"), [](ImportContext &c) { readUsTradeFile(c); }},
        // The dispatch table's name of the US trade file's reader.
        {QStringLiteral("BONIMP_BSE"), [](ImportContext &c) { readUsTradeFile(c); }},
        {QStringLiteral("QTImport"), [](ImportContext &c) { readFillReport(c); }},
        {QStringLiteral("FOimportTXT"), [](ImportContext &c) { readTextTradeFile(c, TextTradeFile::TradeTxt); }},
        {QStringLiteral("FOimportTXT_Now"), [](ImportContext &c) { readTextTradeFile(c, TextTradeFile::Now); }},
        {QStringLiteral("FOimportTXT_Notis"), [](ImportContext &c) { readTextTradeFile(c, TextTradeFile::Notis); }},
        {QStringLiteral("FOimport_FastTrd"), [](ImportContext &c) { readTextTradeFile(c, TextTradeFile::FastTrade); }},
        {QStringLiteral("FOimport_Greek"), [](ImportContext &c) { readTextTradeFile(c, TextTradeFile::Greek); }},
        {QStringLiteral("FOimport_vantel"), [](ImportContext &c) { readTextTradeFile(c, TextTradeFile::BackOffice); }},
        {QStringLiteral("MCXIMPORT_VANTEL"), [](ImportContext &c) { readMcxBackOfficeFile(c); }},
        {QStringLiteral("fynmnul"), [](ImportContext &c) { readManualTradeFile(c); }},
    };
    // constFind, unlike operator[] on a const hash, tells a missing name from a stored value, as
    // it gives an iterator and not a default-made ReaderFn.
    const auto it = readers.constFind(name);
    // The end iterator must not be dereferenced, so the miss is tested first. &*it takes the
    // address of the value inside the hash, not of a copy that would die with this call.
    return it == readers.constEnd() ? nullptr : &*it;
}

// The names findReader answers to, 45 in both places. A name listed only here would get null from
// findReader, and one entered only in the table would run but be missing from this list.
QStringList builtReaders()
{
    // Written out by hand in a fixed order, which the keys of a QHash would not give, since their
    // order is arbitrary. A new list is made on each call, so a caller may sort or change its own.
    return {QStringLiteral("FOimportFTP"),  QStringLiteral("FOimportFTP_New"), QStringLiteral("mcximportCSV"),
            QStringLiteral("mcximportCSV_New"), QStringLiteral("USEimportOld"), QStringLiteral("USEimportCSV"),
            QStringLiteral("BSEImport"),    QStringLiteral("BSEimportCSV"),    QStringLiteral("MSE_CDS_TRD_MCX"),
            QStringLiteral("FOimportPS03"), QStringLiteral("NSENOTISImport"),
            QStringLiteral("VANWEBImport"), QStringLiteral("NSEImportTR01"), QStringLiteral("NSEIMPORTTR01_New"),
            QStringLiteral("NSEIMPORTTR01_New_MCX"), QStringLiteral("NSEIMPORTTR01_New_BSE"), QStringLiteral("NCLIMPORTTR01_2_New"),
            QStringLiteral("NCLIMPORTTR01_2_New_BSE"), QStringLiteral("NCLIMPORTTR01_2_New_MCX"), QStringLiteral("NCLIMPORT"),
            QStringLiteral("BSEIMPORTTRCM_BSE"), QStringLiteral("ICCL_BFX_TR02"),
            QStringLiteral("mcximportTXT"), QStringLiteral("ODIN_mcximportTXT"),
            QStringLiteral("TWS_mcximportTXT"), QStringLiteral("MCXIMPORTTXT_GREEK"), QStringLiteral("mcximportCSV_NewGreek"),
            QStringLiteral("USEimportTXT"), QStringLiteral("USEimportOMNI"), QStringLiteral("USEimport_Manual"),
            QStringLiteral("USE_NOW"), QStringLiteral("torvin"), QStringLiteral("torvin_BSE"), QStringLiteral("torvin_USE"),
            QStringLiteral("TAQIMP_BSE"), QStringLiteral("BONIMP_BSE"),
            QStringLiteral("QTImport"), QStringLiteral("FOimportTXT"),
            QStringLiteral("FOimportTXT_Now"), QStringLiteral("FOimportTXT_Notis"), QStringLiteral("FOimport_FastTrd"),
            QStringLiteral("FOimport_Greek"), QStringLiteral("FOimport_vantel"), QStringLiteral("MCXIMPORT_VANTEL"),
            QStringLiteral("fynmnul")};
}

} // namespace kovra::tradeimport
