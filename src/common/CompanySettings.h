#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra {

// A fixed correction of the company: legs of this file client code and CP
// code (and member, when given) take `clientCode`, whatever they had.
struct FixedCorrection {
    QString orgClientId;
    QString cpCode;
    QString tmid; // empty: any member
    QString clientCode;
};

// The one record of a company's configuration: the named behaviours and
// special dates of its billing and the switches of its trade import, read in
// one pass by load() (see core/Settings.h: environment KOVRA_<NAME>, else the
// settings file's [company.<CODE>] or [general] section). Dates are
// "dd-mm-yyyy"; lists are separated by commas. A record built with no load
// has every switch off and no special date.
struct CompanySettings {
    QString company; // the company's code, whose settings these are

    // --- billing and charges ---
    // On an option expiry bill, stamp duty, TAX1 and TAX3 go on the strike turnover.
    bool OptExpOnStrikeTurnover = false;
    // On an option expiry bill, TAX1 leaves out rows at price 0.
    bool Tax1ExpiryNonZeroPrice = false;
    enum class Tax2Basis { Premium, StrikePlusPremium, Strike };
    // Value basis of TAX2 on option expiry bills ("premium", "strike+premium", "strike").
    Tax2Basis Tax2ExpiryBasis = Tax2Basis::Premium;
    // TAX3 leaves out trades executed on BSE.
    bool Tax3ExcludeBse = false;
    // Stamp duty of an option expiry bill on the strike price.
    bool StampOptExpOnStrike = false;
    // GST bill numbers taken from PARTYCONT_NEW after posting.
    bool GstBillNosFromPartyCont = false;
    // The bill posting form opens with "Brokerage on Expiry" unticked.
    bool ExpiryBrokerageOff = false;
    // The option bill posting form opens with "Brokerage on Expiry" unticked.
    bool OptionExpiryBrokerageOff = false;
    // Offline charges only on the terminals listed in the call-and-trade master.
    bool OfflineChargeOnListedCtcl = false;

    // Days on which an exchange traded although the calendar marks them as a
    // Sunday or a holiday (special sessions): billed like working days, and a
    // working day for the previous-day look-up. Setting "SpecialTradingDays".
    QList<QDate> SpecialTradingDays;
    // From this date the symbols of TRNX_SYMB bear the transaction charge
    // (setting "TrnxSymbChargedFrom").
    QDate TrnxSymbChargedFrom;
    // On BSE before this date a brought-forward row keeps the reference rate
    // of the row it came from (setting "BseRefPriceFrom").
    QDate BseRefPriceFrom;
    // Cross-currency symbols whose prices turn into rupees by the reference
    // rate of the day (setting "CrossCurrencySymbols").
    QStringList CrossCurrencySymbols;

    bool isSpecialTradingDay(const QDate &d) const { return SpecialTradingDays.contains(d); }

    // --- trade import, fixed at company selection ---
    bool FixedTradeFolders = false;
    bool McxSpeedyImport = false;
    bool CustodialChecks = false;
    bool CtclIdMapping = false;
    bool BseProByCtcl = false;
    bool BseClientByUserCtcl = false;
    bool UseReverseCodeMaster = false;
    bool SplitCustodianByClientFlag = false;
    bool ContraOnTerminalBrokerCode = false;
    bool RemarkFromTerminalMaster = false;
    bool ReverseCodeFromBranchFile = false;
    bool ReverseCodeFromReverseTable = false;
    bool DeleteUnlistedCtclOwnTrades = false;
    bool ClientCodeFromTmCust = false;
    bool ClientCodeFromCpTmMst = false;
    QString ExtraProTmId;
    QString ExtraProClientId;
    // The clearing files' readers: a member id and file client code that
    // count as the firm's own account ("TMID/CODE"; row by row), and the
    // fixed corrections of the NSE clearing file's legs ("CODE/CP/TMID/CLIENT"
    // entries parted by ";", TMID may be empty).
    QString ProAccountAliasTmId;
    QString ProAccountAliasClient;
    QList<FixedCorrection> FixedClientCorrections;
    QStringList BadFixedClientCorrections; // entries of another form: the reader refuses to run on them

    // The settings of a company (its three-letter code, the first three
    // letters of its name; empty: the general ones), over defaults().
    static CompanySettings load(const QString &company);
    // The values a company gets when nothing is configured.
    static CompanySettings defaults();
};

// Reads the clearing readers' two settings into `s`: the firm's own-account
// alias "TMID/CODE" and the fixed corrections.
void parseClearingSettings(CompanySettings &s, const QString &proAlias, const QString &corrections);

} // namespace kovra
