/*
 * Builds a company's settings record in layers: `load` starts from the built-in defaults, then the
 * billing and trade import loaders write the configured values over them. Flags are assigned
 * outright, while blank or unreadable dates and an unknown tax basis leave the earlier value
 * standing. The clearing readers' two texts are parsed by a function of their own, which can also
 * be called without `load`.
 */
#include "common/CompanySettings.h"

#include "core/Settings.h"

namespace kovra {

namespace {

// Parts that are no real date are left out without a message: "27-10-2019,31-02-2020" gives one
// date.
QList<QDate> settingDates(const QString &text)
{
    QList<QDate> out;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QDate d = QDate::fromString(part.trimmed(), QStringLiteral("dd-MM-yyyy"));
        if (d.isValid())
            out.append(d);
    }
    return out;
}

// Blank, misspelt and impossible dates all give the fallback.
QDate settingDate(const QString &text, const QDate &fallback)
{
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd-MM-yyyy"));
    return d.isValid() ? d : fallback;
}

void loadBilling(CompanySettings &s, const QString &company)
{
    using Tax2Basis = CompanySettings::Tax2Basis;
    s.OptExpOnStrikeTurnover = Settings::flag(QStringLiteral("OptExpOnStrikeTurnover"), company);
    s.Tax1ExpiryNonZeroPrice = Settings::flag(QStringLiteral("Tax1ExpiryNonZeroPrice"), company);
    // Case and outer spaces don't matter, and each basis has short spellings. Any other text,
    // "premium" included, matches neither branch and keeps the record's `Premium`.
    const QString basis = Settings::value(QStringLiteral("Tax2ExpiryBasis"), company).trimmed().toLower();
    if (basis == QLatin1String("strike+premium") || basis == QLatin1String("strikeplusprem") || basis == QLatin1String("sp"))
        s.Tax2ExpiryBasis = Tax2Basis::StrikePlusPremium;
    else if (basis == QLatin1String("strike") || basis == QLatin1String("s"))
        s.Tax2ExpiryBasis = Tax2Basis::Strike;
    s.Tax3ExcludeBse = Settings::flag(QStringLiteral("Tax3ExcludeBse"), company);
    s.StampOptExpOnStrike = Settings::flag(QStringLiteral("StampOptExpOnStrike"), company);
    s.GstBillNosFromPartyCont = Settings::flag(QStringLiteral("GstBillNosFromPartyCont"), company);
    // Either of the two setting names switches this on, so turning it off means clearing both.
    s.ExpiryBrokerageOff = Settings::flag(QStringLiteral("ExpiryBrokerageOff"), company)
                           || Settings::flag(QStringLiteral("UntickExpiryBrokerage"), company);
    s.OptionExpiryBrokerageOff = Settings::flag(QStringLiteral("OptionExpiryBrokerageOff"), company);
    s.OfflineChargeOnListedCtcl = Settings::flag(QStringLiteral("OfflineChargeOnListedCtcl"), company);

    // A list that isn't blank replaces the default days instead of adding to them, so a default
    // day still wanted must be repeated in the setting.
    const QString special = Settings::value(QStringLiteral("SpecialTradingDays"), company);
    if (!special.trimmed().isEmpty())
        s.SpecialTradingDays = settingDates(special);
    // The current value serves as the fallback, which is why `defaults()` must have filled the
    // record before this runs.
    s.TrnxSymbChargedFrom = settingDate(Settings::value(QStringLiteral("TrnxSymbChargedFrom"), company), s.TrnxSymbChargedFrom);
    s.BseRefPriceFrom = settingDate(Settings::value(QStringLiteral("BseRefPriceFrom"), company), s.BseRefPriceFrom);
    const QString cross = Settings::value(QStringLiteral("CrossCurrencySymbols"), company);
    if (!cross.trimmed().isEmpty()) {
        // Here too the configured list replaces the default one; symbols are stored trimmed and in
        // capitals, as the defaults are written.
        s.CrossCurrencySymbols.clear();
        for (const QString &sym : cross.split(QLatin1Char(','), Qt::SkipEmptyParts))
            s.CrossCurrencySymbols.append(sym.trimmed().toUpper());
    }
}

void loadTradeImport(CompanySettings &s, const QString &company)
{
    // Binds the company once, so that each line below names only its setting.
    auto flag = [&](const char *name) { return Settings::flag(QString::fromLatin1(name), company); };
    s.FixedTradeFolders = flag("FixedTradeFolders");
    s.McxSpeedyImport = flag("McxSpeedyImport");
    s.CustodialChecks = flag("CustodialChecks");
    s.CtclIdMapping = flag("CtclIdMapping");
    s.BseProByCtcl = flag("BseProByCtcl");
    s.BseClientByUserCtcl = flag("BseClientByUserCtcl");
    // The reverse-code master's setting, under either of its names.
    s.UseReverseCodeMaster = flag("UseReverseCodeMaster") || flag("ReverseCodeLookup");
    s.SplitCustodianByClientFlag = flag("SplitCustodianByClientFlag");
    s.ContraOnTerminalBrokerCode = flag("ContraOnTerminalBrokerCode");
    s.RemarkFromTerminalMaster = flag("RemarkFromTerminalMaster");
    s.ReverseCodeFromBranchFile = flag("ReverseCodeFromBranchFile");
    s.ReverseCodeFromReverseTable = flag("ReverseCodeFromReverseTable");
    s.DeleteUnlistedCtclOwnTrades = flag("DeleteUnlistedCtclOwnTrades");
    s.ClientCodeFromTmCust = flag("ClientCodeFromTmCust") || flag("TmCustClientMapping");
    s.ClientCodeFromCpTmMst = flag("ClientCodeFromCpTmMst") || flag("CpTmMstClientMapping");
    parseClearingSettings(s, Settings::value(QStringLiteral("ProAccountAlias"), company),
                          Settings::value(QStringLiteral("FixedClientCorrections"), company));
    // These two are stored exactly as read, without trimming.
    s.ExtraProTmId = Settings::value(QStringLiteral("ExtraProTmId"), company);
    s.ExtraProClientId = Settings::value(QStringLiteral("ExtraProClientId"), company);
}

} // namespace

void parseClearingSettings(CompanySettings &s, const QString &proAlias, const QString &corrections)
{
    // Only two filled parts are accepted: "T1/OWN" sets member "T1" and client "OWN". With "T1",
    // "T1/" or "T1/OWN/X" both alias fields stay as they were.
    const QStringList alias = proAlias.split(QLatin1Char('/'));
    if (alias.size() == 2 && !alias[0].trimmed().isEmpty() && !alias[1].trimmed().isEmpty()) {
        s.ProAccountAliasTmId = alias[0].trimmed();
        s.ProAccountAliasClient = alias[1].trimmed();
    }
    // Both lists are rebuilt on each call, so parsing again into the same record doesn't double
    // the entries.
    s.FixedClientCorrections.clear();
    s.BadFixedClientCorrections.clear();
    for (const QString &entry : corrections.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Empty parts are kept here because position gives the meaning: "A1/CP1//C9" still has
        // four fields, with an empty member that stands for any.
        const QStringList f = entry.split(QLatin1Char('/'));
        if (f.size() != 4 || f[0].trimmed().isEmpty() || f[1].trimmed().isEmpty() || f[3].trimmed().isEmpty()) {
            // A malformed entry is kept as text instead of dropped, so that the reader can refuse
            // to run and show what was wrong.
            s.BadFixedClientCorrections << entry.trimmed();
            continue;
        }
        s.FixedClientCorrections.append({f[0].trimmed(), f[1].trimmed(), f[2].trimmed(), f[3].trimmed()});
    }
}

// Sets only the values that differ from the member initialisers; everything else stays off or
// empty.
CompanySettings CompanySettings::defaults()
{
    CompanySettings s;
    // The special sessions on which billing has run on a Sunday or a holiday.
    s.SpecialTradingDays = {QDate(2019, 10, 27), QDate(2022, 11, 14), QDate(2023, 11, 12)};
    s.TrnxSymbChargedFrom = QDate(2019, 4, 1);
    s.BseRefPriceFrom = QDate(2018, 3, 13);
    s.CrossCurrencySymbols = {QStringLiteral("EURUSD"), QStringLiteral("GBPUSD"), QStringLiteral("USDJPY")};
    return s;
}

CompanySettings CompanySettings::load(const QString &company)
{
    // The defaults must come first, since the loaders overwrite only what is configured.
    CompanySettings s = defaults();
    s.company = company;
    loadBilling(s, company);
    loadTradeImport(s, company);
    return s;
}

} // namespace kovra
