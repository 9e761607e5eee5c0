#include "margin/forms/MseiMarginEdit.h"
#include "common/Lookups.h"

#include "margin/DepositMargin.h"
#include "margin/MseiMarginDesk.h"
#include "margin/MseiMarginFile.h"
#include "margin/forms/MarginFormParts.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "mail/forms/frmsendmail.h"
#include "report/Report.h"
#include "report/TextReport.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/ReportPrinting.h"
#include "common/Lookups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>

namespace kovra::margin {

// A named namespace: the folder is built as one unity source.
namespace mseiedit {

// The cells Save takes, in the order a row's "as shown" copy keeps them.
const int SavedCells[] = {MarginEditMCX::FileCode,      MarginEditMCX::ClientId,      MarginEditMCX::TotalMargin,
                          MarginEditMCX::RegularMargin, MarginEditMCX::SpecialMargin, MarginEditMCX::DepositMarginCol,
                          MarginEditMCX::SecurityAc};

// Grid rows below the heading when the day has few rows.
constexpr int MinimumRows = 15;

} // namespace mseiedit

using mseiedit::MinimumRows;

MarginEditMCX::MarginEditMCX(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Margin Edit ( MCX )"))
{
    setObjectName(QStringLiteral("MarginEditMCX"));
    m_kit.section(QString(), 4);
    m_kit.field(ui::Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), {MseiExchange}));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Date")));
    m_kit.field(ui::Field::text(QStringLiteral("Text5"), QStringLiteral("Export File")).spanning(2));
    m_kit.field(ui::Field::check(QStringLiteral("Check30"), QStringLiteral("New Format")));
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Make Deposit Margin=Total Margin")));
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("Make Deposit Margin=Total Margin +1500")));

    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setCols(ColumnCount);
    m_grid->setRows(MinimumRows + 1);
    const char *headings[] = {"File Code", "Client Name", "Client Id", "Total Margin", "Regular Margin", "Special Margin",
                              "Deposit Margin", "Margin A/c", "Security A/c", "Dem Val", "Fin Bal", "Adjust-Mg Dr", "Row Id",
                              "Short Fall", "Comm Bal", "NSE Currency", "BSE Bal", "ShortFall with Comm+NSE+BSE Bal",
                              "Bank Receipt(T+1)", "DP POA", "FDR", "Version"};
    for (int c = FileCode; c < ColumnCount; ++c)
        m_grid->setCellText(0, c, QString::fromLatin1(headings[c - 1]));
    for (int c = TotalMargin; c < ColumnCount; ++c)
        if (c != RowId && c != Version && c != AdjustMgDr)
            m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setEditable(true);
    for (int c : {int(ClientName), int(MarginAc), int(DemVal), int(FinBal), int(AdjustMgDr), int(RowId), int(ShortFall),
                  int(CommBal), int(NseCurrency), int(BseBal), int(NetShortFall), int(BankReceipt), int(DpPoa), int(Fdr),
                  int(Version)})
        m_grid->setColumnLocked(c, true);
    hideKeys();
    m_grid->setMinimumHeight(330);
    m_kit.widget(m_grid, 4);
    connect(m_grid, &ui::Grid::cellEdited, this, [this](int row, int col) { cellLeft(row, col); });

    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("Total Extreme Loss")).readonly());
    m_kit.field(ui::Field::text(QStringLiteral("Text3"), QStringLiteral("Total Init Margin")).readonly());
    m_kit.field(ui::Field::text(QStringLiteral("Text4"), QStringLiteral("Total Deposit Margin")).readonly());

    // What "Update Deposit Margin" counts as the clients' deposits.
    m_kit.section(QString(), 4, QStringLiteral("Frame1"));
    m_kit.field(ui::Field::date(QStringLiteral("Text6"), QStringLiteral("As on Date")));
    m_kit.field(ui::Field::combo(QStringLiteral("Combo3"), QStringLiteral("NSE SettNo")));
    m_kit.field(ui::Field::combo(QStringLiteral("Combo4"), QStringLiteral("BSE SettNo")));
    const char *checks[][2] = {{"Check3", "Fin. Balance"},
                               {"Check5", "Security Value"},
                               {"Check6", "Cash Margin Bal"},
                               {"Check7", "Consider All Exchange"},
                               {"Check9", "Include Balance of Capital"},
                               {"Check10", "Fin Bal of Commodity"},
                               {"Check11", "Fin Bal of NSE Currency"},
                               {"Check12", "Include Capital Stock"},
                               {"Check13", "Ignore Iliquid Scrip(Cap)"},
                               {"Check14", "Variance Apply"},
                               {"Check16", "Fin Bal of Bse DataBase"},
                               {"Check17", "Bank Receipt(T+1)"},
                               {"Check18", "Ignore PRO"},
                               {"Check19", "Ignore Iliquid Scrip (Curr)"},
                               {"Check20", "DPPOA"},
                               {"Check21", "Include Capital FDR"},
                               {"Check22", "Include Margin A/C of Capital"},
                               {"Check23", "Include Option Sell Value(Cap)"},
                               {"Check24", "Uncleared Cheque"},
                               {"Check25", "Ignore Option MTM Bal"},
                               {"Check28", "Exclude ELM Variance Apply"}};
    for (const auto &c : checks)
        m_kit.field(ui::Field::check(QString::fromLatin1(c[0]), QString::fromLatin1(c[1])));
    m_kit.field(ui::Field::list(QStringLiteral("Option4"), QStringLiteral("Balance"),
                                {QStringLiteral("Credit"), QStringLiteral("Debit"), QStringLiteral("Both")}));

    // The reports of the day and the clients' daily statements.
    m_kit.section(QString(), 4, QStringLiteral("Frame2"));
    m_kit.field(ui::Field::list(QStringLiteral("Option1"), QStringLiteral("Report"), MarginReportKinds));
    m_kit.field(ui::Field::check(QStringLiteral("Check4"), QStringLiteral("Short Only")));
    m_kit.field(ui::Field::check(QStringLiteral("Check15"), QStringLiteral("New")));

    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), QKeySequence(Qt::Key_F8), [this] { Command1_Click(); }});
    m_kit.button(ui::Button::save(QStringLiteral("Command3"), [this] { Command3_Click(); }));
    m_kit.button({QStringLiteral("Command5"), QStringLiteral("Delete(Ctr+D)"), QKeySequence(Qt::CTRL | Qt::Key_D),
                  [this] { Command5_Click(); }});
    m_kit.button(ui::Button::refresh(QStringLiteral("Command6"), [this] { Command6_Click(); }));
    m_kit.button({QStringLiteral("Command11"), QStringLiteral("Update Deposit Margin"), {}, [this] { Command11_Click(); }});
    m_kit.button({QStringLiteral("Command10"), QStringLiteral("Export "), {}, [this] { Command10_Click(); }});
    m_kit.button({QStringLiteral("Command9"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), [this] { Command9_Click(); }});
    m_kit.button({QStringLiteral("Command8"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12),
                  [this] { Command8_Click(); }});
    m_kit.button({QStringLiteral("Command7"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [this] { Command7_Click(); }});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("Email With Log"), {}, [this] { Command4_Click(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2")));
    m_kit.onLeave(QStringLiteral("Text1"), [this] { Text1_LostFocus(); }, ui::FormKit::Leave::Always);
    m_kit.onLeave(QStringLiteral("Text6"), [this] { Text6_LostFocus(); }, ui::FormKit::Leave::Always);
    m_kit.build();
    // The shortfall penalty window lives with the penalties and is found by name.
    windowItem(m_kit.optionsMenu(), m_session, QStringLiteral("penalpos"), QStringLiteral("Penality Posting on the Basis of File"),
               ui::formFor(QStringLiteral("m_shortpenal")), Opening::Beside);

    // The two variance choices exclude each other; clearing one leaves the other.
    auto *variance = m_kit.as<QCheckBox>(QStringLiteral("Check14"));
    auto *withoutElm = m_kit.as<QCheckBox>(QStringLiteral("Check28"));
    connect(variance, &QCheckBox::toggled, this, [withoutElm](bool on) {
        if (on)
            withoutElm->setChecked(false);
    });
    connect(withoutElm, &QCheckBox::toggled, this, [variance](bool on) {
        if (on)
            variance->setChecked(false);
    });

    for (const char *on : {"Check3", "Check5", "Check6", "Check14"})
        m_kit.setChecked(QString::fromLatin1(on), true);
    m_kit.setText(QStringLiteral("Option1"), QStringLiteral("Daily Margin"));
    const QString company = session.CompPrefix;
    if (Settings::flag(QStringLiteral("MarginBulkDepositHidden"), company)) {
        m_kit.control(QStringLiteral("Check1"))->hide();
        m_kit.control(QStringLiteral("Check2"))->hide();
    }
    if (Settings::flag(QStringLiteral("CapitalBalanceByDefault"), company))
        m_kit.setChecked(QStringLiteral("Check9"), true);
    if (Settings::flag(QStringLiteral("ChequesAndOptionMtmByDefault"), company)) {
        m_kit.setChecked(QStringLiteral("Check24"), true);
        m_kit.setChecked(QStringLiteral("Check25"), true);
    }
    const QDate today = db::Clock::today(session.db());
    m_kit.setDate(QStringLiteral("Text1"), today);
    m_kit.setDate(QStringLiteral("Text6"), today);
    m_securityPriceDate = today; // until a deposit update finds the price date
    m_kit.guarded([this] {
        auto &db = m_session.db();
        m_links = readSegmentLinks(db, &m_linkNotes);
        if (const auto elm = excludesElm(db, MseiExchange)) {
            m_kit.setChecked(QStringLiteral("Check28"), *elm);
            m_kit.setChecked(QStringLiteral("Check14"), !*elm);
        }
        Text1_LostFocus();
    });
    m_kit.markClean();
    resize(1000, 640);
}

// The margin date decides the reporting file's name, the as-on date, the
// rate date and the settlements: all worked out again whenever it changes.
void MarginEditMCX::Text1_LostFocus()
{
    const QDate date = leftDate(m_kit, QStringLiteral("Text1"));
    if (!date.isValid())
        return;
    auto &db = m_session.db();
    m_kit.setText(QStringLiteral("Text5"), QDir::toNativeSeparators(mseiMarginFileName(marginFolder(db, MseiExchange), date)));
    m_kit.setDate(QStringLiteral("Text6"), date);
    m_rateDate = previousRateDate(db, date);
    Text6_LostFocus();
}

// The settlements in force before the as-on date, from the capital-market
// database; without one, or without a date, the boxes keep what they hold.
void MarginEditMCX::Text6_LostFocus()
{
    const QDate asOn = leftDate(m_kit, QStringLiteral("Text6"));
    if (!asOn.isValid() || !m_links.nse.configured())
        return;
    const Settlements s = settlementsBefore(m_session.db(), m_links.nse, asOn);
    m_kit.setText(QStringLiteral("Combo3"), s.nse);
    m_kit.setText(QStringLiteral("Combo4"), s.bse);
}

// The row's key and version are the grid's, not the operator's (the view's
// columns start after the grid's fixed one).
void MarginEditMCX::hideKeys()
{
    m_grid->setColumnHidden(RowId - 1, true);
    m_grid->setColumnHidden(Version - 1, true);
}

void MarginEditMCX::fillGrid(const MarginDay &day)
{
    m_shown = day.scope;
    m_shownCells.clear();
    m_grid->setRows(1);
    // At least 15 rows, and always one empty row below the last.
    m_grid->setRows(1 + std::max<int>(MinimumRows, int(day.rows.size()) + 1));
    const auto plain = [](const Decimal &d) { return d.toString(); };
    const auto fixed = [](const Decimal &d) { return d.toFixed(2); };
    for (int i = 0; i < day.rows.size(); ++i) {
        const MarginRow &r = day.rows.at(i);
        const int row = i + 1;
        const QStringList cells = {r.fileCode,          r.clientName,          r.clientCode,           fixed(r.margin),
                                   fixed(r.regularMargin), fixed(r.splMargin), fixed(r.shownDeposit()), plain(r.marginAccount),
                                   plain(r.securityAccount), plain(r.demat),    plain(r.finBalance),    QString(),
                                   QString::number(r.id), fixed(r.shortFall()), fixed(r.commodity),    fixed(r.mcxCurrency),
                                   fixed(r.bse),        fixed(r.netShortFall()), fixed(r.bankReceipt), plain(r.dpPoa),
                                   plain(r.fdr),        QString::number(r.version)};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setCellText(row, c + 1, cells.at(c));
        m_grid->setRowColour(row, r.isShort() ? ShortMarginColour : CoveredMarginColour);
        QStringList saved;
        for (int c : mseiedit::SavedCells)
            saved << m_grid->cellText(row, c);
        m_shownCells << saved;
    }
    m_kit.setText(QStringLiteral("Text2"), day.totalExtremeLoss.toFixed(2));
    m_kit.setText(QStringLiteral("Text3"), day.totalInitMargin.toFixed(2));
    m_kit.setText(QStringLiteral("Text4"), day.totalDeposit.toFixed(2));
    m_grid->redraw();
    for (int c : {int(NetShortFall), int(BankReceipt)})
        m_grid->autoFit(c); // headings longer than their figures
    hideKeys();
}

void MarginEditMCX::showDay(const MarginScope &scope)
{
    fillGrid(showMargins(m_session.db(), scope, false));
    m_kit.markClean();
}

void MarginEditMCX::Command1_Click()
{
    m_kit.guarded([this] { showDay(mseiScope(m_kit.date(QStringLiteral("Text1")))); });
}

QList<MarginEdit> MarginEditMCX::changedRows() const
{
    QList<MarginEdit> out;
    for (int row = 1; row < m_grid->rows(); ++row) {
        QStringList cells;
        for (int c : mseiedit::SavedCells)
            cells << m_grid->cellText(row, c).trimmed();
        const bool shownRow = row <= m_shownCells.size();
        if (shownRow ? cells == m_shownCells.at(row - 1) : cells.join(QString()).isEmpty())
            continue; // as shown, or an untouched blank row
        MarginEdit e;
        e.gridRow = row;
        e.id = shownRow ? m_grid->cellText(row, RowId).toLongLong() : 0;
        e.version = shownRow ? m_grid->cellText(row, Version).toLongLong() : 0;
        e.fileCode = cells.at(0);
        e.clientCode = cells.at(1);
        e.margin = cells.at(2);
        e.extremeLoss = cells.at(3); // the regular margin
        e.initMargin = cells.at(4);  // the special margin
        e.deposit = cells.at(5);
        e.securityAccount = cells.at(6);
        out << e;
    }
    return out;
}

void MarginEditMCX::Command3_Click()
{
    m_kit.guarded([this] {
        auto &db = m_session.db();
        Messages &messages = Messages::current();
        const MarginScope boxes = mseiScope(m_kit.date(QStringLiteral("Text1")));
        if (m_shown.isValid() && !(boxes == m_shown)) {
            // The grid's rows belong to the day shown; they are saved there.
            if (!messages.ask(QStringLiteral("The grid shows %1, not the date in the box. Save the grid into %1?")
                                  .arg(DateText::format(m_shown.date)),
                              QStringLiteral("Validate")))
                return;
        }
        const MarginScope scope = m_shown.isValid() ? m_shown : boxes;
        QStringList done;
        const bool equal = m_kit.checked(QStringLiteral("Check1"));
        const bool plus = m_kit.checked(QStringLiteral("Check2"));
        if (!equal) {
            const MarginSaveResult r = saveMargins(db, scope, changedRows(), m_session.LoginUser, m_session.MachineName,
                                                   MarginGridColumns::regularAndSpecial());
            if (!r.saved()) {
                messages.validation(r.message());
                return;
            }
            done << r.message();
        }
        for (const auto kind : {BulkDeposit::EqualMargin, BulkDeposit::MarginPlus1500DepositRows}) {
            if ((kind == BulkDeposit::EqualMargin && !equal) || (kind != BulkDeposit::EqualMargin && !plus))
                continue;
            if (!mayBulkUpdateDeposits(db, m_session.LoginUser))
                throw Refusal(QStringLiteral("You have no right to set the deposits of the day in bulk (menu right \"%1\").")
                                  .arg(BulkDepositRight),
                              kind == BulkDeposit::EqualMargin ? QStringLiteral("Check1") : QStringLiteral("Check2"));
            const BulkDepositPreview p = previewBulkDeposit(db, scope, kind);
            if (!messages.ask(p.question(kind), QStringLiteral("Validate")))
                continue;
            const int n = applyBulkDeposit(db, scope, kind, m_session.LoginUser, m_session.MachineName);
            done << QStringLiteral("Deposit Margin set on %1 row(s).").arg(n);
        }
        showDay(scope);
        if (!done.isEmpty())
            messages.information(done.join(QLatin1Char('\n')));
    });
}

void MarginEditMCX::Command5_Click()
{
    m_kit.guarded([this] {
        const int row = m_grid->currentIndex().row();
        if (row < 1 || row >= m_grid->rows())
            return;
        const qint64 id = row <= m_shownCells.size() ? m_grid->cellText(row, RowId).toLongLong() : 0;
        if (id == 0)
            return; // a row never saved: nothing to delete
        Messages &messages = Messages::current();
        if (!messages.ask(QStringLiteral("Delete the margin row of %1 from the day's margins?").arg(m_grid->cellText(row, FileCode)),
                          QStringLiteral("Validate")))
            return;
        if (!deleteMarginRow(m_session.db(), m_shown, id, m_grid->cellText(row, Version).toLongLong(), m_session.LoginUser,
                             m_session.MachineName))
            messages.validation(QStringLiteral("Another operator changed or deleted this row since it was shown: nothing was "
                                               "deleted. Show(F8) the day again."));
        showDay(m_shown);
    });
}

void MarginEditMCX::Command6_Click()
{
    m_shown = MarginScope();
    m_shownCells.clear();
    m_grid->setRows(1);
    m_grid->setRows(11);
    hideKeys();
    m_kit.setText(QStringLiteral("Text1"), QString());
    m_kit.setChecked(QStringLiteral("Check1"), false);
    for (const char *box : {"Text2", "Text3", "Text4"})
        m_kit.setText(QString::fromLatin1(box), QString());
    m_kit.markClean();
}

// Typing goes in upper case; a file code that is a client code brings the
// client's name.
void MarginEditMCX::cellLeft(int row, int col)
{
    m_kit.markDirty(); // typed work Esc asks about before it is lost
    const QString text = m_grid->cellText(row, col);
    if (text != text.toUpper())
        m_grid->setCellText(row, col, text.toUpper());
    const QString code = text.trimmed().toUpper();
    if (col != FileCode || code.isEmpty())
        return;
    m_kit.guarded([&] {
        if (ClientExists(m_session.db(), code))
            m_grid->setCellText(row, ClientName, GetPartyName(m_session.db(), code));
    });
}

void MarginEditMCX::Command10_Click()
{
    m_kit.guarded([this] {
        MseiFileInput in;
        in.marginDate = m_kit.date(QStringLiteral("Text1"));
        in.path = m_kit.text(QStringLiteral("Text5")).trimmed();
        in.newFormat = m_kit.checked(QStringLiteral("Check30"));
        Messages &messages = Messages::current();
        if (mseiShortRows(m_session.db(), in) > 0 &&
            !messages.ask(QStringLiteral("Short Margin Cases Exist! Do You Want to Continue ? "), QStringLiteral("Validate")))
            return;
        messages.information(writeMseiMarginFile(m_session.db(), in).message());
    });
}

void MarginEditMCX::Command11_Click()
{
    m_kit.guarded([this] {
        DepositRunInput in;
        in.desk = DepositDesk::Mcx;
        in.marginDate = m_kit.date(QStringLiteral("Text1"));
        in.asOnDate = m_kit.date(QStringLiteral("Text6"));
        in.exchange = MseiExchange;
        in.nseSettlementNo = m_kit.text(QStringLiteral("Combo3"));
        in.bseSettlementNo = m_kit.text(QStringLiteral("Combo4"));
        DepositOptions &o = in.options;
        const auto on = [this](const char *name) { return m_kit.checked(QString::fromLatin1(name)); };
        o.finBalance = on("Check3");
        o.securityValue = on("Check5");
        o.cashMargin = on("Check6");
        o.allExchanges = on("Check7");
        o.capitalBalance = on("Check9");
        o.commodityBalance = on("Check10");
        o.mcxBalance = on("Check11");
        o.capitalStock = on("Check12");
        o.ignoreIliquidCapital = on("Check13");
        o.varianceApply = on("Check14");
        o.bseBalance = on("Check16");
        o.bankReceipts = on("Check17");
        o.ignorePro = on("Check18");
        o.ignoreIliquidCurrency = on("Check19");
        o.dpPoa = on("Check20");
        o.capitalFdr = on("Check21");
        o.capitalMarginAccount = on("Check22");
        o.optionSellValue = on("Check23");
        o.unclearedCheques = on("Check24");
        o.ignoreOptionMtm = on("Check25");
        o.excludeElm = on("Check28");
        // Components of the other desk only.
        o.otherExchangeMargin = o.initMarginFo = o.capitalSecurityValue = o.includeMtmT1 = false;
        const QString kind = m_kit.text(QStringLiteral("Option4"));
        o.balanceKind = kind == QLatin1String("Debit") ? BalanceKind::Debit
                        : kind == QLatin1String("Both") ? BalanceKind::Both
                                                        : BalanceKind::Credit;
        in.settings = DepositSettings::load(m_session.CompPrefix);
        in.settings.DpPoaWithoutDpIdMatch = false; // this desk always matches the depository id
        in.links = m_links;
        in.user = m_session.LoginUser;
        in.machine = m_session.MachineName;
        const DepositRunResult r = updateDepositMargin(m_session.db(), in);
        if (r.previousRateDate.isValid())
            m_rateDate = r.previousRateDate;
        m_securityPriceDate = r.securityPriceDate;
        QString text = r.message();
        if (!m_linkNotes.isEmpty())
            text += QLatin1Char('\n') + m_linkNotes.join(QLatin1Char('\n'));
        Messages::current().information(text);
    });
}

StatementRequest MarginEditMCX::reportRequest() const
{
    StatementRequest r;
    r.scope = mseiScope(m_kit.date(QStringLiteral("Text1")));
    if (!r.scope.date.isValid())
        throw Refusal(QStringLiteral("Margin Date is Missing!"), QStringLiteral("Text1"));
    r.mcxDesk = true;
    r.exportFolder = programFolder(); // the statements' day folders are under the program folder
    r.shortOnly = m_kit.checked(QStringLiteral("Check4"));
    r.kind = MarginReportKind(std::max<qsizetype>(0, MarginReportKinds.indexOf(m_kit.text(QStringLiteral("Option1")))));
    r.withSecurities = m_kit.checked(QStringLiteral("Check15"));
    r.asOnDate = m_kit.date(QStringLiteral("Text6"));
    r.ignoreIliquid = m_kit.checked(QStringLiteral("Check19"));
    r.company = m_session.CompPrefix;
    r.rateDate = m_rateDate;
    if (Settings::flag(QStringLiteral("SecurityPricesOfOneDate"), m_session.CompPrefix))
        r.securityPriceDate = m_securityPriceDate;
    r.excludeElm = m_kit.checked(QStringLiteral("Check28"));
    return r;
}

void MarginEditMCX::Command9_Click()
{
    m_kit.guarded([this] {
        const StatementRequest r = reportRequest();
        report::ReportLayout layout = statementLayout(r, QString());
        // The statements go to the dot-matrix printer only for the companies
        // whose setting asks for it; the lists always.
        if (r.kind != MarginReportKind::DailyMargin ||
            Settings::flag(QStringLiteral("MarginStatementDotMatrix"), m_session.CompPrefix))
            ui::selectDotMatrixPrinter(layout);
        ui::FrmMG13::showReport(report::Report::run(m_session.db(), layout), QStringLiteral("Margin Report"));
    });
}

void MarginEditMCX::Command8_Click()
{
    m_kit.guarded([this] { printMarginReport(m_session, reportRequest(), QStringLiteral("Text1")); });
}

void MarginEditMCX::Command7_Click()
{
    m_kit.guarded([this] { exportMarginReport(m_session, reportRequest()); });
}

void MarginEditMCX::Command4_Click()
{
    m_kit.guarded([this] { mailMarginStatements(m_session, reportRequest(), this); });
}

KOVRA_REGISTER_FORM("m_margineditMCX", [](Session &s, QWidget *parent) -> QWidget * { return new MarginEditMCX(s, parent); });

} // namespace kovra::margin
