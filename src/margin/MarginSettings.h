#pragma once

#include <QString>

namespace kovra::margin {

// The company settings of the margin cycle (see core/Settings: each a switch
// or a code of the company's configuration, default off or empty). Read once
// per run and handed to the rules, which never read the configuration
// themselves.
struct MarginSettings {
    // The import window.
    bool DefaultMarginFilePaths = false;       // choosing an exchange proposes the file names
    bool DefaultMarginFilePathsOnDate = false; // leaving the trade date proposes them again
    bool MarginImportHandOver = false;         // a clean import opens the posting by components
    QString MarginFileFolderNSE, MarginFileFolderBSE, MarginFileFolderMCX, MarginFileFolderUSE;
    QString NseOwnMemberCode;                  // the firm's member code in the NSE margin files
    QString BseOwnMemberCode;                  // the firm's member code in the BSE margin files
    // The readers.
    bool TmMasterMarginMap = false;            // map remaining codes through TMMASTER
    bool TmCustMarginMap = false;              // MG18: map custodial codes through TM_CUST first
    bool BseMarginShortDate = false;           // BSE MG13 first field read as dd-mm-yy
    // The postings.
    bool IncludeMtmLossDefault = false;
    bool ExchangeExclusionPresets = false;
    bool TotalMarginPosting = false;
    bool ComponentMarginPosting = false;

    // The folder of an exchange's files ("MarginFileFolder_NSE" and its siblings).
    QString folderOf(const QString &exchange) const;

    // From the configuration, for the company `company` (its short code).
    static MarginSettings load(const QString &company);
};

} // namespace kovra::margin
