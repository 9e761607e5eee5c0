/*
 * Turns an import request into the name of the reader that handles it, by testing the request
 * against a fixed table, and keeps the list of file types with their option codes and labels. Each
 * table row combines a set of file types, a list of exchanges and a Qub condition, and the look-up
 * filters on these one after another. Nothing is read or run here: the result is just a name for
 * the caller to act on. Both lists are built on first use and not changed afterwards, so the
 * look-ups share no other state.
 */
#include "tradeimport/Dispatch.h"

namespace kovra::tradeimport {

// The entry order matters beyond display, because fileTypeInfo falls back to the first one. The
// strings keep their exact spacing, such as the trailing blank in "Greek ", so an exact comparison
// must include it.
const QList<FileTypeInfo> &fileTypes()
{
    // A function-local static is initialised once, even with several threads calling, and lives
    // until the program ends, so references into it can be kept.
    static const QList<FileTypeInfo> types = {
        {FileType::FtpFile, QStringLiteral("Option1"), QStringLiteral("FTP File")},
        {FileType::TradeTxt, QStringLiteral("Option2"), QStringLiteral("Trade.txt(Single Ter. File)")},
        {FileType::NowFile, QStringLiteral("Option3"), QStringLiteral("NOW File")},
        {FileType::NotisFile, QStringLiteral("Option4"), QStringLiteral("NOTIS FILE")},
        {FileType::FastTrade, QStringLiteral("Option5"), QStringLiteral("Fast Trade")},
        {FileType::Greek, QStringLiteral("Option6"), QStringLiteral("Greek ")},
        {FileType::VantelBackoffice, QStringLiteral("Option7"), QStringLiteral("Vantel Backoffice")},
        {FileType::PositionFile, QStringLiteral("Option8"), QStringLiteral("Position  File(EX/AS) Trades")},
        {FileType::Tr01, QStringLiteral("Option9"), QStringLiteral("TR01 File")},
        {FileType::OmniSys, QStringLiteral("Option10"), QStringLiteral("OmniSys")},
        {FileType::Manual, QStringLiteral("Option11"), QStringLiteral("Manual")},
        {FileType::TradeTxtOdion, QStringLiteral("Option12"), QStringLiteral("Trade TXT (ODION)")},
        {FileType::TradeTxtTws, QStringLiteral("Option13"), QStringLiteral("Trade TXT (TWS)")},
        {FileType::FynMnul, QStringLiteral("Option14"), QStringLiteral("FynMnul")},
        {FileType::Kex, QStringLiteral("Option15"), QStringLiteral("Kex")},
        {FileType::Us, QStringLiteral("Option16"), QStringLiteral("US")},
        {FileType::Tr02, QStringLiteral("Option17"), QStringLiteral("TR02 File")},
        {FileType::AdminNotis, QStringLiteral("Option18"), QStringLiteral("Admin NOTIS")},
        {FileType::VantelWeb, QStringLiteral("Option19"), QStringLiteral("Vantel Web")},
        {FileType::QtImport, QStringLiteral("Option20"), QStringLiteral("QT Import")},
        {FileType::Trcm, QStringLiteral("Option21"), QStringLiteral("TRCM")},
        {FileType::NclTr02, QStringLiteral("Option22"), QStringLiteral("NCL TR02")},
        {FileType::NclTr01, QStringLiteral("Option23"), QStringLiteral("NCL TR01")},
        {FileType::IcclBfxTr02, QStringLiteral("Option24"), QStringLiteral("ICCL_BFX_TR02")},
        {FileType::MseCdsTrd, QStringLiteral("Option25"), QStringLiteral("MSE_CDS_TRD")},
        {FileType::Ncl, QStringLiteral("Option26"), QStringLiteral("NCL")},
    };
    return types;
}

const FileTypeInfo &fileTypeInfo(FileType type)
{
    for (const auto &t : fileTypes())
        if (t.type == type)
            return t;
    // A type without an entry gets the FtpFile one, so the returned reference is valid but does
    // not tell the caller that the look-up missed.
    return fileTypes().first();
}

const QList<DispatchRow> &dispatchTable()
{
    using F = FileType;
    using Q = DispatchRow::Qub;
    // An empty exchange list switches the exchange test off; row 1 uses it to take Us on every
    // exchange.
    const QStringList any;
    const QStringList nse{QStringLiteral("NSE")}, bse{QStringLiteral("BSE")}, mcx{QStringLiteral("MCX")},
        use{QStringLiteral("USE")};
    // The defaults let most rows stop after the speedy name: no second reader, Qub ignored, and
    // the types taken as listed rather than excluded.
    auto row = [](int n, QSet<FileType> types, QStringList exchanges, QString speedy, QString reader = QString(),
                  Q qub = Q::Any, bool allBut = false) {
        // The values are matched to the fields by position, so this order must follow the
        // declaration of DispatchRow; allBut comes third there though it is the last parameter
        // here.
        return DispatchRow{n, std::move(types), allBut, std::move(exchanges), qub, std::move(speedy), std::move(reader)};
    };
    // As the rows stand no request fits two of them, so a new row that overlaps another makes its
    // position count. The types excluded in row 3 have BSE rows of their own, or row 1 for Us.
    static const QList<DispatchRow> table = {
        row(1, {F::Us}, any, QStringLiteral("BONIMP_BSE")),
        row(2, {F::NotisFile}, bse, QStringLiteral("FOimportTXT_Notis"), {}, Q::Ticked),
        row(3, {F::Us, F::Kex, F::VantelBackoffice, F::Tr01, F::Tr02, F::Trcm, F::NclTr01, F::NclTr02, F::IcclBfxTr02, F::Ncl},
            bse, QStringLiteral("BSEimportCSV"), QStringLiteral("BSEImport"), Q::NotTicked, true),
        row(4, {F::FtpFile}, nse, QStringLiteral("FOimportFTP_New"), QStringLiteral("FOimportFTP")),
        row(5, {F::FtpFile}, mcx, QStringLiteral("mcximportCSV_New"), QStringLiteral("mcximportCSV")),
        row(6, {F::FtpFile}, use, QStringLiteral("USEimportCSV"), QStringLiteral("USEimportOld")),
        row(7, {F::TradeTxt}, nse, QStringLiteral("FOimportTXT")),
        row(8, {F::TradeTxt}, mcx, QStringLiteral("mcximportTXT")),
        row(9, {F::TradeTxt}, use, QStringLiteral("USEimportTXT")),
        row(10, {F::NowFile}, nse, QStringLiteral("FOimportTXT_Now")),
        row(11, {F::NowFile}, use, QStringLiteral("USE_NOW")),
        row(12, {F::NotisFile}, nse, QStringLiteral("FOimportTXT_Notis")),
        row(13, {F::FastTrade}, nse, QStringLiteral("FOimport_FastTrd")),
        row(14, {F::Greek}, nse, QStringLiteral("FOimport_Greek")),
        row(15, {F::Greek}, mcx, QStringLiteral("mcximportCSV_NewGreek"), QStringLiteral("MCXIMPORTTXT_GREEK")),
        row(16, {F::VantelBackoffice}, {QStringLiteral("NSE"), QStringLiteral("USE"), QStringLiteral("BSE")},
            QStringLiteral("FOimport_vantel")),
        row(17, {F::VantelBackoffice}, mcx, QStringLiteral("MCXIMPORT_VANTEL")),
        row(18, {F::PositionFile}, nse, QStringLiteral("FOimportPS03")),
        row(19, {F::Tr01}, nse, QStringLiteral("NSEIMPORTTR01_New"), QStringLiteral("NSEImportTR01")),
        row(20, {F::Tr02}, nse, QStringLiteral("NSEIMPORTTR01_New")),
        row(21, {F::Tr01, F::Tr02}, bse, QStringLiteral("NSEIMPORTTR01_New_BSE")),
        row(22, {F::Tr01, F::Tr02}, mcx, QStringLiteral("NSEIMPORTTR01_New_MCX")),
        row(23, {F::Trcm}, bse, QStringLiteral("BSEIMPORTTRCM_BSE")),
        row(24, {F::NclTr01, F::NclTr02}, nse, QStringLiteral("NCLIMPORTTR01_2_New")),
        row(25, {F::NclTr01, F::NclTr02}, bse, QStringLiteral("NCLIMPORTTR01_2_New_BSE")),
        row(26, {F::IcclBfxTr02}, bse, QStringLiteral("ICCL_BFX_TR02")),
        row(27, {F::NclTr01, F::NclTr02}, mcx, QStringLiteral("NCLIMPORTTR01_2_New_MCX")),
        row(28, {F::MseCdsTrd}, mcx, QStringLiteral("MSE_CDS_TRD_MCX")),
        row(29, {F::OmniSys}, use, QStringLiteral("USEimportOMNI")),
        row(30, {F::Manual}, use, QStringLiteral("USEimport_Manual")),
        row(31, {F::TradeTxtOdion}, mcx, QStringLiteral("ODIN_mcximportTXT")),
        row(32, {F::TradeTxtTws}, mcx, QStringLiteral("TWS_mcximportTXT")),
        row(33, {F::FynMnul}, nse, QStringLiteral("fynmnul")),
        row(34, {F::Kex}, nse, QStringLiteral("torvin")),
        row(35, {F::Kex}, bse, QStringLiteral("torvin_BSE")),
        row(36, {F::Kex}, {QStringLiteral("SGX")}, QStringLiteral("torvin_USE")),
        row(37, {F::AdminNotis}, nse, QStringLiteral("NSENOTISImport")),
        row(38, {F::VantelWeb}, nse, QStringLiteral("VANWEBImport")),
        row(39, {F::QtImport}, nse, QStringLiteral("QTImport")),
        row(40, {F::Ncl}, {QStringLiteral("NSE"), QStringLiteral("BSE")}, QStringLiteral("NCLIMPORT")),
    };
    return table;
}

QString readerFor(const ImportRequest &r)
{
    for (const DispatchRow &row : dispatchTable()) {
        // An excluding row also takes types added later: a new FileType on BSE with qub off lands
        // in row 3 unless it is added to that row's set.
        const bool typeFits = row.allTypesBut ? !row.types.contains(r.fileType) : row.types.contains(r.fileType);
        if (!typeFits)
            continue;
        // The exchange must equal a listed code exactly, case included.
        if (!row.exchanges.isEmpty() && !row.exchanges.contains(r.exchange))
            continue;
        // NotisFile on BSE goes to row 2 with qub set and to row 3 without it, while FtpFile on
        // BSE with qub set passes neither and ends with no reader.
        if ((row.qub == DispatchRow::Qub::Ticked && !r.qub) || (row.qub == DispatchRow::Qub::NotTicked && r.qub))
            continue;
        // FtpFile on NSE gives FOimportFTP_New when speedy and FOimportFTP otherwise; TradeTxt on
        // NSE has no second name, so it gives FOimportTXT both ways.
        return (r.speedy || row.reader.isEmpty()) ? row.speedyReader : row.reader;
    }
    // Reached for pairs without a row, such as Greek on USE, so callers need to test for an empty
    // name.
    return QString();
}

} // namespace kovra::tradeimport
