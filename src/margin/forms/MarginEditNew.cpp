/*
 * Describes one margin edit window as data and hands it to MarginEditor, which builds the window
 * and does the work. The description covers the grid columns, the deposit switches, the buttons,
 * the menu windows and the boxes ticked at opening. Boxes are tied to behaviour by name alone, so
 * a name used in a switch, a preset or a box setting must match a field declared here or in the
 * base, and the compiler does not check it. The form is registered under a name so that it can be
 * opened without its class.
 */
#include "margin/forms/MarginEditNew.h"

#include "margin/forms/Margin_Para.h"

#include "ui/FormRegistry.h"

namespace kovra::margin {

// A named namespace: the folder is built as one unity source.
namespace marginnew {

using Role = EditColumn::Role;
using ui::Field;

// Row ids and versions go into the grid as plain decimal text and are read back with toLongLong
// when a row is saved or deleted, so no grouping or padding may be added here.
QString number(qint64 n) { return QString::number(n); }

// The order must match the Column enum of the class, which counts from 1. The three client columns
// take 1 to 3, Total Margin is 4, Row Id is 12 and Version is 23. A column put in the middle needs
// its enum entry at the same place.
QList<EditColumn> columns()
{
    using C = EditColumn;
    // A column that names a MarginEdit member is open to typing and is saved through that member;
    // one without it is locked. Here the four margin figures at the front and Security A/c are
    // typed, besides the file code and client id. Row Id and Version carry roles because the base
    // finds and hides them by role, not by position.
    return clientColumns() + QList<EditColumn>{
            C::money(QStringLiteral("Total Margin"), &MarginRow::margin, &MarginEdit::margin),
            C::money(QStringLiteral("Extreme Loss"), &MarginRow::extremeLoss, &MarginEdit::extremeLoss),
            C::money(QStringLiteral("Initial Margin"), &MarginRow::initMargin, &MarginEdit::initMargin),
            C::money(QStringLiteral("Deposit Margin"), &MarginRow::shownDeposit, &MarginEdit::deposit),
            C::money(QStringLiteral("Margin A/c"), &MarginRow::marginAccount).leftAligned(),
            C::money(QStringLiteral("Security A/c"), &MarginRow::securityAccount, &MarginEdit::securityAccount).leftAligned(),
            C::money(QStringLiteral("Dem Val"), &MarginRow::demat).leftAligned(),
            C::money(QStringLiteral("Fin Bal"), &MarginRow::finBalance).leftAligned(),
            C::text(QStringLiteral("Row Id"), [](const MarginRow &r) { return number(r.id); }, Role::RowId),
            C::money(QStringLiteral("Spec Margin"), &MarginRow::specialMargin).leftAligned(),
            C::money(QStringLiteral("Short Fall"), &MarginRow::shortFall),
            C::money(QStringLiteral("Comm Bal"), &MarginRow::commodity),
            C::money(QStringLiteral("MCX Currency"), &MarginRow::mcxCurrency),
            C::money(QStringLiteral("BSE Bal"), &MarginRow::bse),
            C::money(QStringLiteral("ShortFall with Comm+MCX+BSE Bal"), &MarginRow::netShortFall),
            C::money(QStringLiteral("Bank Receipt(T+1)"), &MarginRow::bankReceipt),
            C::money(QStringLiteral("DP POA"), &MarginRow::dpPoa).leftAligned(),
            C::money(QStringLiteral("FDR"), &MarginRow::fdr).leftAligned(),
            C::money(QStringLiteral("MTM T1"), &MarginRow::mtmT1).leftAligned(),
            C::text(QStringLiteral("Version"), [](const MarginRow &r) { return number(r.version); }, Role::Version)};
}

// The deposit boxes, each with the switch it sets ("T+1 Date" follows "Include MTM T1").
const QList<DepositSwitchBox> Switches{{"Check3", "Fin. Balance", &DepositOptions::finBalance},
                                       {"Check6", "Cash Margin Bal", &DepositOptions::cashMargin},
                                       {"Check7", "Consider All Exchange", &DepositOptions::allExchanges},
                                       {"Check8", "Include Margin- Oth Exch", &DepositOptions::otherExchangeMargin},
                                       {"Check9", "Include Balance of Capital", &DepositOptions::capitalBalance},
                                       {"Check5", "Security Value", &DepositOptions::securityValue},
                                       {"Check10", "Fin Bal of Commodity", &DepositOptions::commodityBalance},
                                       {"Check11", "Fin Bal of MCX Currency", &DepositOptions::mcxBalance},
                                       {"Check16", "Fin Bal of Bse DataBase", &DepositOptions::bseBalance},
                                       {"Check17", "Bank Receipt(T+1)", &DepositOptions::bankReceipts},
                                       {"Check20", "DPPOA", &DepositOptions::dpPoa},
                                       {"Check24", "Uncleared Cheque", &DepositOptions::unclearedCheques},
                                       {"Check25", "Ignore Option MTM Bal", &DepositOptions::ignoreOptionMtm},
                                       {"Check28", "Exclude ELM Variance Apply", &DepositOptions::excludeElm},
                                       {"Check23", "Include Capital FDR ", &DepositOptions::capitalFdr},
                                       {"Check26", "Include Margin A/c of Capital", &DepositOptions::capitalMarginAccount},
                                       {"Check27", "Include Option Sell Value(Cap)", &DepositOptions::optionSellValue},
                                       {"Check29", "Include Initmargin-FO", &DepositOptions::initMarginFo},
                                       {"Check31", "Include MTM T1", &DepositOptions::includeMtmT1},
                                       {"Check21", "Ignore Iliquid Scrip (Curr)", &DepositOptions::ignoreIliquidCurrency},
                                       {"Check15", "Include Capital Sec val", &DepositOptions::capitalSecurityValue},
                                       {"Check14", "Variance Apply", &DepositOptions::varianceApply},
                                       {"Check13", "Ignore Iliquid Scrip(Cap)", &DepositOptions::ignoreIliquidCapital},
                                       {"Check12", "Include Capital Stock", &DepositOptions::capitalStock}};

// Some box names are fixed in the base as literals, among them Text5, Check1, Check2, Check4,
// Check28, Check30 and Option1. They can't be renamed in this layout alone.
MarginEditLayout layout()
{
    using Action = MarginEditLayout::Action;
    MarginEditLayout l;
    l.desk = DepositDesk::NseBseUse;
    l.objectName = QStringLiteral("MarginEditNew");
    l.title = QStringLiteral("Margin Edit");
    l.heading = {Field::list(QStringLiteral("Combo1"), QStringLiteral("File Type"), {QStringLiteral("MG13"), QStringLiteral("RS13")}),
                 Field::text(QStringLiteral("Text5"), QStringLiteral("Export File")).upper(),
                 Field::check(QStringLiteral("Check22"), QStringLiteral("NSE Interest Future Index")),
                 Field::check(QStringLiteral("Check30"), QStringLiteral("New Format")),
                 Field::check(QStringLiteral("Check1"), QStringLiteral("Make Deposit Margin=Total Margin")),
                 Field::check(QStringLiteral("Check2"), QStringLiteral("Make Deposit Margin=Total Margin +1500"))};
    l.columns = columns();
    l.gridHeight = 220;
    // The T+1 date goes in directly behind Check31, the box it belongs to, and the Balance list
    // Option3 comes after the last switch.
    addDepositBoxes(l, Switches, QStringLiteral("Option3"), QStringLiteral("Check31"),
                    Field::date(QStringLiteral("Text8"), QStringLiteral("T+1 Date")));
    // Option1 offers MarginReportKinds itself, because the base turns the chosen text back into a
    // kind by its place in that same list.
    l.reportBoxes = {Field::text(QStringLiteral("Text7"), QStringLiteral("Export File")),
                     Field::list(QStringLiteral("Option1"), QStringLiteral("Report"), MarginReportKinds),
                     Field::check(QStringLiteral("Check4"), QStringLiteral("Short Only")),
                     Field::check(QStringLiteral("Check18"), QStringLiteral("New")),
                     Field::check(QStringLiteral("Check19"), QStringLiteral("ClientWise Folder For Daily Margin Report"))};
    // The order here is the order in which the buttons are added; the base puts Exit after them.
    l.buttons = {Action::Save,   Action::Show, Action::Refresh, Action::ExportFile, Action::Delete,
                 Action::UpdateDeposits, Action::View, Action::Print, Action::Export, Action::Mail};
    // Margin_Para is created directly, as its class is included here; the other three windows are
    // known only by their registered names.
    l.items = {{QStringLiteral("penality_nse"), QStringLiteral("Penality Posting on the Basis of File(NSE)"),
                ui::formFor(QStringLiteral("m_shortpenal")), Opening::Beside},
               {QStringLiteral("prvp"), QStringLiteral("Prov Penality Posting"), ui::formFor(QStringLiteral("prvp")), Opening::Beside},
               {QStringLiteral("defpara"), QStringLiteral("Default Parameter"),
                [](Session &s, QWidget *parent) -> QWidget * { return new Margin_Para(s, parent); }, Opening::Modal},
               {QStringLiteral("m_log"), QStringLiteral("Penality Log"), ui::formFor(QStringLiteral("m_penalitylog")), Opening::Modal}};
    // Presets add up, since they tick boxes and never clear one. The first has no setting and
    // applies at each opening; the others apply only when their setting is on for the company.
    // With AllSegmentsByDefault on, the first and last sets are both ticked and Option3 is set to
    // Both. Check9 stands in two sets, so either setting ticks it.
    l.presets = {{QString(), {QStringLiteral("Check30"), QStringLiteral("Check3"), QStringLiteral("Check6"), QStringLiteral("Check8"),
                              QStringLiteral("Check5"), QStringLiteral("Check14")}},
                 {QStringLiteral("CapitalBalanceByDefault"), {QStringLiteral("Check9")}},
                 {QStringLiteral("ChequesAndOptionMtmByDefault"), {QStringLiteral("Check25"), QStringLiteral("Check24")}},
                 {QStringLiteral("AllSegmentsByDefault"),
                  {QStringLiteral("Check7"), QStringLiteral("Check11"), QStringLiteral("Check9"), QStringLiteral("Check26"),
                   QStringLiteral("Check16"), QStringLiteral("Check15"), QStringLiteral("Check12"), QStringLiteral("Check29")},
                  {{QStringLiteral("Option3"), QStringLiteral("Both")}}}};
    // The ELM setting is read again whenever the date or exchange is applied, and Check14 and
    // Check28 are not wired to exclude each other. The preset tick on Check14 therefore holds only
    // until a setting is found for the exchange.
    l.elmFollowsTheDay = true;
    // These members tell the base which box plays which part. One left empty means the window has
    // no such box, and the base then uses its fallback.
    l.fileTypeBox = QStringLiteral("Combo1");
    l.interestFuturesBox = QStringLiteral("Check22");
    l.t1Box = QStringLiteral("Text8");
    l.folderBox = QStringLiteral("Text7");
    l.clientFoldersBox = QStringLiteral("Check19");
    l.withSecuritiesBox = QStringLiteral("Check18");
    // Check21 is a deposit switch as well, so one tick governs both the deposit update and the
    // statements.
    l.ignoreIliquidBox = QStringLiteral("Check21");
    // The heading is counted: 16 leaves 15 blank rows, as many as the base shows for a short day.
    l.refreshRows = 16;
    l.refreshTotals = QStringLiteral("0");
    return l;
}

} // namespace marginnew

MarginEditNew::MarginEditNew(Session &session, QWidget *parent) : MarginEditor(session, marginnew::layout(), parent) {}

// The widget is created on the heap and not shown here; Qt deletes it with its parent when it is
// given one.
KOVRA_REGISTER_FORM("m_marginedit", [](Session &s, QWidget *parent) -> QWidget * { return new MarginEditNew(s, parent); });

} // namespace kovra::margin
