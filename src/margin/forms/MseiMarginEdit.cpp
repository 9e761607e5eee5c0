/*
 * Describes the MCX margin edit window as data: columns, deposit switches, buttons, a menu item
 * and presets go into one MarginEditLayout, which is passed to the shared MarginEditor base. Boxes
 * are tied together by their object names, so a name used in a preset or in the later layout
 * fields has to match a box declared in the heading, the deposit switches or the report boxes.
 * Column positions have to match the class's Column enum.
 */
#include "margin/forms/MseiMarginEdit.h"

#include "ui/FormRegistry.h"

namespace kovra::margin {

// A named namespace: the folder is built as one unity source.
namespace mseiedit {

using Role = EditColumn::Role;
using ui::Field;

// For money and as-stored columns the second argument is the MarginRow member to show, and a
// third, where there is one, the MarginEdit member bound to the cell; without it the column has no
// edit target here. Deposit Margin shows shownDeposit but is bound to deposit, and NSE Currency
// reads the member called mcxCurrency.
QList<EditColumn> columns()
{
    using C = EditColumn;
    // The order has to follow the Column enum, which the compiler doesn't check. TotalMargin is 4
    // there, so clientColumns() must supply columns 1 to 3; the nineteen listed here then run from
    // 4 to Version at 22. A column put in the middle moves the later ones and needs the same step
    // in the enum.
    return clientColumns() + QList<EditColumn>{
            C::money(QStringLiteral("Total Margin"), &MarginRow::margin, &MarginEdit::margin),
            // The edit's extreme loss and initial margin carry the regular and special margins.
            C::money(QStringLiteral("Regular Margin"), &MarginRow::regularMargin, &MarginEdit::extremeLoss),
            C::money(QStringLiteral("Special Margin"), &MarginRow::splMargin, &MarginEdit::initMargin),
            C::money(QStringLiteral("Deposit Margin"), &MarginRow::shownDeposit, &MarginEdit::deposit),
            C::asStored(QStringLiteral("Margin A/c"), &MarginRow::marginAccount),
            C::asStored(QStringLiteral("Security A/c"), &MarginRow::securityAccount, &MarginEdit::securityAccount),
            C::asStored(QStringLiteral("Dem Val"), &MarginRow::demat),
            C::asStored(QStringLiteral("Fin Bal"), &MarginRow::finBalance),
            C::text(QStringLiteral("Adjust-Mg Dr"), [](const MarginRow &) { return QString(); }),
            C::text(QStringLiteral("Row Id"), [](const MarginRow &r) { return QString::number(r.id); }, Role::RowId),
            C::money(QStringLiteral("Short Fall"), &MarginRow::shortFall),
            C::money(QStringLiteral("Comm Bal"), &MarginRow::commodity),
            C::money(QStringLiteral("NSE Currency"), &MarginRow::mcxCurrency),
            C::money(QStringLiteral("BSE Bal"), &MarginRow::bse),
            C::money(QStringLiteral("ShortFall with Comm+NSE+BSE Bal"), &MarginRow::netShortFall).fitted(),
            C::money(QStringLiteral("Bank Receipt(T+1)"), &MarginRow::bankReceipt).fitted(),
            C::asStored(QStringLiteral("DP POA"), &MarginRow::dpPoa),
            C::asStored(QStringLiteral("FDR"), &MarginRow::fdr),
            C::text(QStringLiteral("Version"), [](const MarginRow &r) { return QString::number(r.version); }, Role::Version)};
}

// The deposit boxes, each with the switch it sets.
const QList<DepositSwitchBox> Switches{{"Check3", "Fin. Balance", &DepositOptions::finBalance},
                                       {"Check5", "Security Value", &DepositOptions::securityValue},
                                       {"Check6", "Cash Margin Bal", &DepositOptions::cashMargin},
                                       {"Check7", "Consider All Exchange", &DepositOptions::allExchanges},
                                       {"Check9", "Include Balance of Capital", &DepositOptions::capitalBalance},
                                       {"Check10", "Fin Bal of Commodity", &DepositOptions::commodityBalance},
                                       {"Check11", "Fin Bal of NSE Currency", &DepositOptions::mcxBalance},
                                       {"Check12", "Include Capital Stock", &DepositOptions::capitalStock},
                                       {"Check13", "Ignore Iliquid Scrip(Cap)", &DepositOptions::ignoreIliquidCapital},
                                       {"Check14", "Variance Apply", &DepositOptions::varianceApply},
                                       {"Check16", "Fin Bal of Bse DataBase", &DepositOptions::bseBalance},
                                       {"Check17", "Bank Receipt(T+1)", &DepositOptions::bankReceipts},
                                       {"Check18", "Ignore PRO", &DepositOptions::ignorePro},
                                       {"Check19", "Ignore Iliquid Scrip (Curr)", &DepositOptions::ignoreIliquidCurrency},
                                       {"Check20", "DPPOA", &DepositOptions::dpPoa},
                                       {"Check21", "Include Capital FDR", &DepositOptions::capitalFdr},
                                       {"Check22", "Include Margin A/C of Capital", &DepositOptions::capitalMarginAccount},
                                       {"Check23", "Include Option Sell Value(Cap)", &DepositOptions::optionSellValue},
                                       {"Check24", "Uncleared Cheque", &DepositOptions::unclearedCheques},
                                       {"Check25", "Ignore Option MTM Bal", &DepositOptions::ignoreOptionMtm},
                                       {"Check28", "Exclude ELM Variance Apply", &DepositOptions::excludeElm}};

// Returns a fresh layout by value. It reads Switches, which is filled during program start-up, so
// it must not be called from another source's static initialiser.
MarginEditLayout layout()
{
    using Action = MarginEditLayout::Action;
    MarginEditLayout l;
    l.desk = DepositDesk::Mcx;
    l.objectName = QStringLiteral("MarginEditMCX");
    l.title = QStringLiteral("Margin Edit ( MCX )");
    l.heading = {Field::text(QStringLiteral("Text5"), QStringLiteral("Export File")).spanning(2),
                 Field::check(QStringLiteral("Check30"), QStringLiteral("New Format")),
                 Field::check(QStringLiteral("Check1"), QStringLiteral("Make Deposit Margin=Total Margin")),
                 Field::check(QStringLiteral("Check2"), QStringLiteral("Make Deposit Margin=Total Margin +1500"))};
    l.columns = columns();
    l.gridHeight = 260;
    // Each switch joins a box name and caption to one DepositOptions member: Check11, "Fin Bal of
    // NSE Currency", stands for mcxBalance. A new switch needs an unused name; Check1, Check2 and
    // Check30 are taken by the heading, Check4 and Check15 by the report boxes.
    addDepositBoxes(l, Switches, QStringLiteral("Option4"));
    l.reportBoxes = {Field::list(QStringLiteral("Option1"), QStringLiteral("Report"), MarginReportKinds),
                     Field::check(QStringLiteral("Check4"), QStringLiteral("Short Only")),
                     Field::check(QStringLiteral("Check15"), QStringLiteral("New"))};
    l.buttons = {Action::Show,       Action::Save, Action::Delete, Action::Refresh, Action::UpdateDeposits,
                 Action::ExportFile, Action::View, Action::Print,  Action::Export,  Action::Mail};
    l.deleteKey = QKeySequence(Qt::CTRL | Qt::Key_D);
    // The target form is given by its registered name, m_shortpenal, so a change of that name has
    // to be made here too.
    l.items = {{QStringLiteral("penalpos"), QStringLiteral("Penality Posting on the Basis of File"),
                ui::formFor(QStringLiteral("m_shortpenal")), Opening::Beside}};
    // The first entry names Fin. Balance, Security Value, Cash Margin Bal and Variance Apply, and
    // the report choice Daily Margin. CapitalBalanceByDefault goes with Include Balance of
    // Capital, ChequesAndOptionMtmByDefault with Uncleared Cheque and Ignore Option MTM Bal.
    // MarginBulkDepositHidden names the two Make Deposit Margin boxes in its fourth member, so the
    // two empty braces before it must stay.
    l.presets = {{QString(),
                  {QStringLiteral("Check3"), QStringLiteral("Check5"), QStringLiteral("Check6"), QStringLiteral("Check14")},
                  {{QStringLiteral("Option1"), QStringLiteral("Daily Margin")}}},
                 {QStringLiteral("MarginBulkDepositHidden"), {}, {}, {QStringLiteral("Check1"), QStringLiteral("Check2")}},
                 {QStringLiteral("CapitalBalanceByDefault"), {QStringLiteral("Check9")}},
                 {QStringLiteral("ChequesAndOptionMtmByDefault"), {QStringLiteral("Check24"), QStringLiteral("Check25")}}};
    l.withSecuritiesBox = QStringLiteral("Check15");
    // Of the two illiquid boxes this is the currency one; Check13 is the one for capital.
    l.ignoreIliquidBox = QStringLiteral("Check19");
    l.refreshRows = 11;
    l.refreshBlanksDate = true;
    l.refreshUnticks = {QStringLiteral("Check1")};
    return l;
}

} // namespace mseiedit

// layout() is a free function, so it can run before the base class is constructed.
MarginEditMCX::MarginEditMCX(Session &session, QWidget *parent) : MarginEditor(session, mseiedit::layout(), parent) {}

KOVRA_REGISTER_FORM("m_margineditMCX", [](Session &s, QWidget *parent) -> QWidget * { return new MarginEditMCX(s, parent); });

} // namespace kovra::margin
