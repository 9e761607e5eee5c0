/*
 * Reads a company's margin settings into one plain struct and picks an exchange's file folder from
 * it. load() fills the fields through core/Settings, and folderOf() then works on those fields
 * alone, so a run keeps the values it started with.
 */
#include "margin/MarginSettings.h"

#include "core/Settings.h"

namespace kovra::margin {

// The comparison is exact and case-sensitive: "NSE" finds its folder, while "nse" falls through to
// the empty string, which is also the result for a folder that was never set.
QString MarginSettings::folderOf(const QString &exchange) const
{
    if (exchange == QLatin1String("NSE"))
        return MarginFileFolderNSE;
    if (exchange == QLatin1String("BSE"))
        return MarginFileFolderBSE;
    if (exchange == QLatin1String("MCX"))
        return MarginFileFolderMCX;
    if (exchange == QLatin1String("USE"))
        return MarginFileFolderUSE;
    return QString();
}

MarginSettings MarginSettings::load(const QString &company)
{
    // Both readers capture `company`, so one load never mixes companies. The compiler cannot check
    // the key texts against the fields.
    const auto flag = [&](const char *name) { return Settings::flag(QString::fromLatin1(name), company); };
    const auto value = [&](const char *name) { return Settings::value(QString::fromLatin1(name), company); };
    MarginSettings s;
    s.DefaultMarginFilePaths = flag("DefaultMarginFilePaths");
    s.DefaultMarginFilePathsOnDate = flag("DefaultMarginFilePathsOnDate");
    s.MarginImportHandOver = flag("MarginImportHandOver");
    s.MarginFileFolderNSE = value("MarginFileFolder_NSE");
    s.MarginFileFolderBSE = value("MarginFileFolder_BSE");
    s.MarginFileFolderMCX = value("MarginFileFolder_MCX");
    s.MarginFileFolderUSE = value("MarginFileFolder_USE");
    s.NseOwnMemberCode = value("NseOwnMemberCode");
    s.BseOwnMemberCode = value("BseOwnMemberCode");
    s.TmMasterMarginMap = flag("TmMasterMarginMap");
    s.TmCustMarginMap = flag("TmCustMarginMap");
    s.BseMarginShortDate = flag("BseMarginShortDate");
    s.IncludeMtmLossDefault = flag("IncludeMtmLossDefault");
    s.ExchangeExclusionPresets = flag("ExchangeExclusionPresets");
    s.TotalMarginPosting = flag("TotalMarginPosting");
    s.ComponentMarginPosting = flag("ComponentMarginPosting");
    return s;
}

} // namespace kovra::margin
