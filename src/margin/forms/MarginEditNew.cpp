#include "margin/forms/MarginEditNew.h"
#include "common/Lookups.h"

#include "common/ProposedDate.h"
#include "margin/DepositMargin.h"
#include "margin/FundsT1.h"
#include "margin/MarginReportFile.h"
#include "margin/forms/MarginFormParts.h"
#include "margin/forms/Margin_Para.h"

#include "charges/WorkingDays.h"
#include "common/ExchangeParams.h"
#include "ui/FormRegistry.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "mail/forms/frmsendmail.h"
#include "report/Report.h"
#include "report/TextReport.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/ReportPrinting.h"
#include "common/Lookups.h"

#include <QDir>
#include <QFileInfo>

#include <QAction>
#include <QComboBox>
#include <QMenu>

namespace kovra::margin {

namespace {

// The cells Save takes, in the order a row's "as shown" copy keeps them.
const int SavedCells[] = {MarginEditNew::FileCode,      MarginEditNew::ClientId,         MarginEditNew::TotalMargin,
                          MarginEditNew::ExtremeLoss,   MarginEditNew::InitialMargin,    MarginEditNew::DepositMarginCol,
                          MarginEditNew::SecurityAc};

} // namespace

MarginEditNew::MarginEditNew(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Margin Edit"))
{
    setObjectName(QStringLiteral("MarginEditNew"));
    m_kit.section(QString(), 4);
    m_kit.field(ui::Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), marginEditExchanges()));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Date")));
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("File Type"), {QStringLiteral("MG13"), QStringLiteral("RS13")}));
    m_kit.field(ui::Field::text(QStringLiteral("Text5"), QStringLiteral("Export File")).upper());
    m_kit.field(ui::Field::check(QStringLiteral("Check22"), QStringLiteral("NSE Interest Future Index")));
    m_kit.field(ui::Field::check(QStringLiteral("Check30"), QStringLiteral("New Format")));
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Make Deposit Margin=Total Margin")));
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("Make Deposit Margin=Total Margin +1500")));

    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setCols(ColumnCount);
    m_grid->setRows(16);
    const char *headings[] = {"File Code", "Client Name", "Client Id", "Total Margin", "Extreme Loss", "Initial Margin",
                              "Deposit Margin", "Margin A/c", "Security A/c", "Dem Val", "Fin Bal", "Row Id", "Spec Margin",
                              "Short Fall", "Comm Bal", "MCX Currency", "BSE Bal", "ShortFall with Comm+MCX+BSE Bal",
                              "Bank Receipt(T+1)", "DP POA", "FDR", "MTM T1", "Version"};
    for (int c = FileCode; c < ColumnCount; ++c)
        m_grid->setCellText(0, c, QString::fromLatin1(headings[c - 1]));
    for (int c : {int(TotalMargin), int(ExtremeLoss), int(InitialMargin), int(DepositMarginCol), int(ShortFall), int(CommBal),
                  int(McxCurrency), int(BseBal), int(NetShortFall), int(BankReceipt)})
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setEditable(true);
    for (int c : {int(ClientName), int(MarginAc), int(DemVal), int(FinBal), int(RowId), int(SpecMargin), int(ShortFall),
                  int(CommBal), int(McxCurrency), int(BseBal), int(NetShortFall), int(BankReceipt), int(DpPoa), int(Fdr),
                  int(MtmT1), int(Version)})
        m_grid->setColumnLocked(c, true);
    m_grid->setMinimumHeight(260);
    hideKeys();
    m_kit.widget(m_grid, 4);
    connect(m_grid, &ui::Grid::cellEdited, this, [this](int row, int col) { fillClientName(row, col); });

    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("Total Extreme Loss")).readonly());
    m_kit.field(ui::Field::text(QStringLiteral("Text3"), QStringLiteral("Total Init Margin")).readonly());
    m_kit.field(ui::Field::text(QStringLiteral("Text4"), QStringLiteral("Total Deposit Margin")).readonly());

    m_kit.section(QString(), 4, QStringLiteral("Frame1"));
    m_kit.field(ui::Field::date(QStringLiteral("Text6"), QStringLiteral("As on Date")));
    m_kit.field(ui::Field::combo(QStringLiteral("Combo3"), QStringLiteral("NSE SettNo")));
    m_kit.field(ui::Field::combo(QStringLiteral("Combo4"), QStringLiteral("BSE SettNo")));
    const char *checks[][2] = {{"Check3", "Fin. Balance"},
                               {"Check6", "Cash Margin Bal"},
                               {"Check7", "Consider All Exchange"},
                               {"Check8", "Include Margin- Oth Exch"},
                               {"Check9", "Include Balance of Capital"},
                               {"Check5", "Security Value"},
                               {"Check10", "Fin Bal of Commodity"},
                               {"Check11", "Fin Bal of MCX Currency"},
                               {"Check16", "Fin Bal of Bse DataBase"},
                               {"Check17", "Bank Receipt(T+1)"},
                               {"Check20", "DPPOA"},
                               {"Check24", "Uncleared Cheque"},
                               {"Check25", "Ignore Option MTM Bal"},
                               {"Check28", "Exclude ELM Variance Apply"},
                               {"Check23", "Include Capital FDR "},
                               {"Check26", "Include Margin A/c of Capital"},
                               {"Check27", "Include Option Sell Value(Cap)"},
                               {"Check29", "Include Initmargin-FO"},
                               {"Check31", "Include MTM T1"},
                               {"Check21", "Ignore Iliquid Scrip (Curr)"},
                               {"Check15", "Include Capital Sec val"},
                               {"Check14", "Variance Apply"},
                               {"Check13", "Ignore Iliquid Scrip(Cap)"},
                               {"Check12", "Include Capital Stock"}};
    for (const auto &c : checks) {
        m_kit.field(ui::Field::check(QString::fromLatin1(c[0]), QString::fromLatin1(c[1])));
        if (qstrcmp(c[0], "Check31") == 0)
            m_kit.field(ui::Field::date(QStringLiteral("Text8"), QStringLiteral("T+1 Date")));
    }
    m_kit.field(ui::Field::list(QStringLiteral("Option3"), QStringLiteral("Balance"),
                                {QStringLiteral("Credit"), QStringLiteral("Debit"), QStringLiteral("Both")}));

    // The reports of the day and the clients' daily statements.
    m_kit.section(QString(), 4, QStringLiteral("Frame2"));
    m_kit.field(ui::Field::text(QStringLiteral("Text7"), QStringLiteral("Export File")));
    m_kit.field(ui::Field::list(QStringLiteral("Option1"), QStringLiteral("Report"), MarginReportKinds));
    m_kit.field(ui::Field::check(QStringLiteral("Check4"), QStringLiteral("Short Only")));
    m_kit.field(ui::Field::check(QStringLiteral("Check18"), QStringLiteral("New")));
    m_kit.field(ui::Field::check(QStringLiteral("Check19"), QStringLiteral("ClientWise Folder For Daily Margin Report")));

    m_kit.button(ui::Button::save(QStringLiteral("Command3"), [this] { SaveMargins(); }));
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), QKeySequence(Qt::Key_F8), [this] { ShowMargins(); }});
    m_kit.button(ui::Button::refresh(QStringLiteral("Command6"), [this] { ResetMarginEdit(); }));
    m_kit.button({QStringLiteral("Command10"), QStringLiteral("Export "), {}, [this] { ExportReportFile(); }});
    m_kit.button({QStringLiteral("Command5"), QStringLiteral("Delete(Ctr+D)"), {}, [this] { RemoveGridRow(); }});
    m_kit.button({QStringLiteral("Command11"), QStringLiteral("Update Deposit Margin"), {}, [this] { UpdateDepositMargin(); }});
    m_kit.button({QStringLiteral("Command9"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), [this] { ViewMarginReport(); }});
    m_kit.button({QStringLiteral("Command8"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12),
                  [this] { DosPrintMarginReport(); }});
    m_kit.button({QStringLiteral("Command7"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [this] { ExportMarginReport(); }});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("Email With Log"), {}, [this] { EmailWithLog(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2")));
    m_kit.onLeave(QStringLiteral("Text1"), [this] { ApplyMarginDate(); }, ui::FormKit::Leave::Always);
    m_kit.onLeave(QStringLiteral("Text6"), [this] { ApplyAsOnDate(); }, ui::FormKit::Leave::Always);
    m_kit.build();
    // The penalty windows live with the penalties and are found by name.
    QMenu *options = m_kit.optionsMenu();
    windowItem(options, m_session, QStringLiteral("penality_nse"), QStringLiteral("Penality Posting on the Basis of File(NSE)"),
               ui::formFor(QStringLiteral("m_shortpenal")), Opening::Beside);
    windowItem(options, m_session, QStringLiteral("prvp"), QStringLiteral("Prov Penality Posting"), ui::formFor(QStringLiteral("prvp")),
               Opening::Beside);
    windowItem(options, m_session, QStringLiteral("defpara"), QStringLiteral("Default Parameter"),
               [](Session &s, QWidget *parent) -> QWidget * { return new Margin_Para(s, parent); }, Opening::Modal);
    windowItem(options, m_session, QStringLiteral("m_log"), QStringLiteral("Penality Log"), ui::formFor(QStringLiteral("m_penalitylog")),
               Opening::Modal);

    // The window's own list has BSE: a BSE session opens on BSE.
    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo2"));
    exchange->setCurrentIndex(exchange->findText(openingExchange(session.exchange)));
    connect(exchange, &QComboBox::currentTextChanged, this, [this] { m_kit.guarded([this] { ApplyMarginDate(); }); });
    m_kit.setChecked(QStringLiteral("Check30"), true);
    for (const char *on : {"Check3", "Check6", "Check8", "Check5", "Check14"})
        m_kit.setChecked(QString::fromLatin1(on), true);
    const QString company = session.CompPrefix;
    if (Settings::flag(QStringLiteral("CapitalBalanceByDefault"), company))
        m_kit.setChecked(QStringLiteral("Check9"), true);
    if (Settings::flag(QStringLiteral("ChequesAndOptionMtmByDefault"), company)) {
        m_kit.setChecked(QStringLiteral("Check25"), true);
        m_kit.setChecked(QStringLiteral("Check24"), true);
    }
    if (Settings::flag(QStringLiteral("AllSegmentsByDefault"), company)) {
        for (const char *on : {"Check7", "Check11", "Check9", "Check26", "Check16", "Check15", "Check12", "Check29"})
            m_kit.setChecked(QString::fromLatin1(on), true);
        m_kit.setText(QStringLiteral("Option3"), QStringLiteral("Both"));
    }
    const QDate today = proposedDate(session.db(), session.FinYrFrom, session.FinYrTo);
    m_kit.setDate(QStringLiteral("Text1"), today);
    m_kit.setDate(QStringLiteral("Text6"), today);
    m_kit.guarded([this] {
        m_links = readSegmentLinks(m_session.db(), &m_linkNotes);
        ApplyMarginDate();
    });
    m_kit.markClean();
    resize(1000, 640);
}

// The deposit update and the T+1 pass take the settlements as the boxes show
// them: a changed as-on date brings the ones in force before it. Without a
// capital-market database, or with a date that is no date, the boxes keep
// what the operator has.
void MarginEditNew::ApplyAsOnDate()
{
    const QDate asOn = leftDate(m_kit, QStringLiteral("Text6"));
    if (!asOn.isValid() || !m_links.nse.configured())
        return;
    const Settlements s = settlementsBefore(m_session.db(), m_links.nse, asOn);
    m_kit.setText(QStringLiteral("Combo3"), s.nse);
    m_kit.setText(QStringLiteral("Combo4"), s.bse);
}

MarginScope MarginEditNew::scopeOfBoxes() const
{
    return MarginScope{m_kit.date(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Combo2")), m_kit.text(QStringLiteral("Combo1")),
                       m_kit.checked(QStringLiteral("Check22"))};
}

// The date and exchange decide the file name, the settlements and the next
// working day: all worked out again whenever either changes, so nothing of
// the previous choice stays behind.
void MarginEditNew::ApplyMarginDate()
{
    const QDate date = leftDate(m_kit, QStringLiteral("Text1"));
    if (!date.isValid())
        return;
    auto &db = m_session.db();
    const QString exchange = m_kit.text(QStringLiteral("Combo2"));
    m_kit.setDate(QStringLiteral("Text6"), date);
    m_kit.setDate(QStringLiteral("Text8"), fundsT1Date(db, date));
    m_kit.setText(QStringLiteral("Text7"), marginFolder(db, exchange));
    m_kit.setText(QStringLiteral("Text5"), exportFileName(exchange, marginFolder(db, exchange), GetTradingMemberId(db, exchange), date));
    m_rateDate = previousRateDate(db, date);
    const Settlements s = settlementsBefore(db, m_links.nse, date);
    m_kit.setText(QStringLiteral("Combo3"), s.nse);
    m_kit.setText(QStringLiteral("Combo4"), s.bse);
    m_kit.setChecked(QStringLiteral("Check28"),
                     GetExcludeElm(db, exchange) ==
                         QLatin1String("Y"));
    m_kit.setChecked(QStringLiteral("Check14"), !m_kit.checked(QStringLiteral("Check28")));
}

void MarginEditNew::fillGrid(const MarginDay &day)
{
    m_shown = day.scope;
    m_shownCells.clear();
    m_grid->setRows(1);
    m_grid->setRows(std::max<int>(16, int(day.rows.size()) + 2));
    // every amount as money, two places
    const auto fixed = [](const Decimal &d) { return d.toFixed(2); };
    const auto plain = fixed;
    for (int i = 0; i < day.rows.size(); ++i) {
        const MarginRow &r = day.rows.at(i);
        const int row = i + 1;
        const QStringList cells = {r.fileCode, r.clientName, r.clientCode, fixed(r.margin), fixed(r.extremeLoss),
                                   fixed(r.initMargin), fixed(r.shownDeposit()), plain(r.marginAccount), plain(r.securityAccount),
                                   plain(r.demat), plain(r.finBalance), QString::number(r.id), plain(r.specialMargin),
                                   fixed(r.shortFall()), fixed(r.commodity), fixed(r.mcxCurrency), fixed(r.bse),
                                   fixed(r.netShortFall()), fixed(r.bankReceipt), plain(r.dpPoa), plain(r.fdr), plain(r.mtmT1),
                                   QString::number(r.version)};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setCellText(row, c + 1, cells.at(c));
        m_grid->setRowColour(row, r.isShort() ? ShortMarginColour : CoveredMarginColour);
        QStringList saved;
        for (int c : SavedCells)
            saved << m_grid->cellText(row, c);
        m_shownCells << saved;
    }
    m_kit.setText(QStringLiteral("Text2"), day.totalExtremeLoss.toFixed(2));
    m_kit.setText(QStringLiteral("Text3"), day.totalInitMargin.toFixed(2));
    m_kit.setText(QStringLiteral("Text4"), day.totalDeposit.toFixed(2));
    m_grid->redraw();
    hideKeys();
}

// The row's key and version are the grid's, not the operator's (the view's
// columns start after the grid's fixed one).
void MarginEditNew::hideKeys()
{
    m_grid->setColumnHidden(RowId - 1, true);
    m_grid->setColumnHidden(Version - 1, true);
}

void MarginEditNew::ShowMargins()
{
    m_kit.guarded([this] {
        const MarginDay day = showMargins(m_session.db(), scopeOfBoxes(),
                                          Settings::flag(QStringLiteral("InitTotalAddsSpecMargin"), m_session.CompPrefix));
        fillGrid(day);
        m_kit.markClean();
    });
}

QList<MarginEdit> MarginEditNew::changedRows() const
{
    QList<MarginEdit> out;
    for (int row = 1; row < m_grid->rows(); ++row) {
        QStringList cells;
        for (int c : SavedCells)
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
        e.extremeLoss = cells.at(3);
        e.initMargin = cells.at(4);
        e.deposit = cells.at(5);
        e.securityAccount = cells.at(6);
        out << e;
    }
    return out;
}

void MarginEditNew::SaveMargins()
{
    m_kit.guarded([this] {
        auto &db = m_session.db();
        Messages &messages = Messages::current();
        const MarginScope boxes = scopeOfBoxes();
        if (m_shown.isValid() && !(boxes == m_shown)) {
            // The grid's rows belong to the day shown; they are saved there.
            if (!messages.ask(QStringLiteral("The grid shows %1 %2 %3, not the day in the boxes. Save the grid into %1 %2 %3?")
                                  .arg(m_shown.exchange, DateText::format(m_shown.date), m_shown.fileType),
                              QStringLiteral("Validate")))
                return;
        }
        QStringList done;
        const bool equal = m_kit.checked(QStringLiteral("Check1"));
        const bool plus = m_kit.checked(QStringLiteral("Check2"));
        const MarginScope scope = m_shown.isValid() ? m_shown : boxes;
        // The bulk actions' right before anything is written: a refused Save
        // leaves the grid's rows unsaved and still the operator's to save.
        if ((equal || plus) && !mayBulkUpdateDeposits(db, m_session.LoginUser))
            throw Refusal(QStringLiteral("You have no right to set the deposits of the day in bulk (menu right \"%1\").")
                              .arg(BulkDepositRight),
                          equal ? QStringLiteral("Check1") : QStringLiteral("Check2"));
        if (!equal) {
            const MarginSaveResult r = saveMargins(db, scope, changedRows(), m_session.LoginUser, m_session.MachineName);
            if (!r.saved()) {
                messages.validation(r.message());
                return;
            }
            done << r.message();
        }
        for (const auto kind : {BulkDeposit::EqualMargin, BulkDeposit::MarginPlus1500}) {
            if ((kind == BulkDeposit::EqualMargin && !equal) || (kind == BulkDeposit::MarginPlus1500 && !plus))
                continue;
            const BulkDepositPreview p = previewBulkDeposit(db, scope, kind);
            if (!messages.ask(p.question(kind), QStringLiteral("Validate")))
                continue;
            const int n = applyBulkDeposit(db, scope, kind, m_session.LoginUser, m_session.MachineName);
            done << QStringLiteral("Deposit Margin set on %1 row(s).").arg(n);
        }
        fillGrid(showMargins(db, scope, Settings::flag(QStringLiteral("InitTotalAddsSpecMargin"), m_session.CompPrefix)));
        m_kit.markClean();
        if (!done.isEmpty())
            messages.information(done.join(QLatin1Char('\n')));
    });
}

void MarginEditNew::RemoveGridRow()
{
    m_kit.guarded([this] {
        const int row = m_grid->currentIndex().row();
        if (row < 1 || row >= m_grid->rows())
            return;
        const qint64 id = row <= m_shownCells.size() ? m_grid->cellText(row, RowId).toLongLong() : 0;
        if (id == 0)
            return;
        Messages &messages = Messages::current();
        if (!messages.ask(QStringLiteral("Delete the margin row of %1 from the day's margins?").arg(m_grid->cellText(row, FileCode)),
                          QStringLiteral("Validate")))
            return;
        if (!deleteMarginRow(m_session.db(), m_shown, id, m_grid->cellText(row, Version).toLongLong(), m_session.LoginUser,
                             m_session.MachineName))
            messages.validation(QStringLiteral("Another operator changed or deleted this row since it was shown: nothing was "
                                               "deleted. Show(F8) the day again."));
        fillGrid(showMargins(m_session.db(), m_shown, Settings::flag(QStringLiteral("InitTotalAddsSpecMargin"), m_session.CompPrefix)));
    });
}

void MarginEditNew::ResetMarginEdit()
{
    m_shown = MarginScope();
    m_shownCells.clear();
    m_grid->setRows(1);
    m_grid->setRows(16);
    hideKeys();
    for (const char *box : {"Text2", "Text3", "Text4"})
        m_kit.setText(QString::fromLatin1(box), QStringLiteral("0"));
    m_kit.setDate(QStringLiteral("Text1"), proposedDate(m_session.db(), m_session.FinYrFrom, m_session.FinYrTo));
    m_kit.guarded([this] { ApplyMarginDate(); });
    m_kit.markClean();
}

void MarginEditNew::fillClientName(int row, int col)
{
    if (col != FileCode && col != ClientId)
        return;
    const QString code = m_grid->cellText(row, col).trimmed();
    if (code != code.toUpper())
        m_grid->setCellText(row, col, code.toUpper());
    if (col != FileCode || code.isEmpty())
        return;
    m_kit.guarded([&] {
        if (ClientExists(m_session.db(), code.toUpper()))
            m_grid->setCellText(row, ClientName, GetPartyName(m_session.db(), code.toUpper()));
    });
}

void MarginEditNew::ExportReportFile()
{
    m_kit.guarded([this] {
        ReportFileInput in;
        in.marginDate = m_kit.date(QStringLiteral("Text1"));
        in.exchange = m_kit.text(QStringLiteral("Combo2"));
        in.path = m_kit.text(QStringLiteral("Text5"));
        in.newFormat = m_kit.checked(QStringLiteral("Check30"));
        in.interestFutures = m_kit.checked(QStringLiteral("Check22"));
        Messages &messages = Messages::current();
        const int shortRows = shortReportRows(m_session.db(), in);
        if (shortRows > 0 && !messages.ask(QStringLiteral("Short Margin Cases Exist! Do You Want to Continue ? "), QStringLiteral("Validate")))
            return;
        messages.information(writeMarginReportFile(m_session.db(), in).message());
    });
}

void MarginEditNew::UpdateDepositMargin()
{
    m_kit.guarded([this] {
        DepositRunInput in;
        in.marginDate = m_kit.date(QStringLiteral("Text1"));
        in.asOnDate = m_kit.date(QStringLiteral("Text6"));
        in.exchange = m_kit.text(QStringLiteral("Combo2"));
        in.nseSettlementNo = m_kit.text(QStringLiteral("Combo3"));
        in.bseSettlementNo = m_kit.text(QStringLiteral("Combo4"));
        in.interestFutures = m_kit.checked(QStringLiteral("Check22"));
        in.nextWorkingDay = m_kit.date(QStringLiteral("Text8"));
        DepositOptions &o = in.options;
        const auto on = [this](const char *name) { return m_kit.checked(QString::fromLatin1(name)); };
        o.finBalance = on("Check3");
        o.cashMargin = on("Check6");
        o.allExchanges = on("Check7");
        o.otherExchangeMargin = on("Check8");
        o.capitalBalance = on("Check9");
        o.securityValue = on("Check5");
        o.commodityBalance = on("Check10");
        o.mcxBalance = on("Check11");
        o.bseBalance = on("Check16");
        o.bankReceipts = on("Check17");
        o.dpPoa = on("Check20");
        o.unclearedCheques = on("Check24");
        o.ignoreOptionMtm = on("Check25");
        o.excludeElm = on("Check28");
        o.capitalFdr = on("Check23");
        o.capitalMarginAccount = on("Check26");
        o.optionSellValue = on("Check27");
        o.initMarginFo = on("Check29");
        o.includeMtmT1 = on("Check31");
        o.ignoreIliquidCurrency = on("Check21");
        o.capitalSecurityValue = on("Check15");
        o.varianceApply = on("Check14");
        o.ignoreIliquidCapital = on("Check13");
        o.capitalStock = on("Check12");
        const QString kind = m_kit.text(QStringLiteral("Option3"));
        o.balanceKind = kind == QLatin1String("Debit") ? BalanceKind::Debit
                        : kind == QLatin1String("Both") ? BalanceKind::Both
                                                        : BalanceKind::Credit;
        in.settings = DepositSettings::load(m_session.CompPrefix);
        in.links = m_links;
        in.user = m_session.LoginUser;
        in.machine = m_session.MachineName;
        const DepositRunResult r = updateDepositMargin(m_session.db(), in);
        if (r.previousRateDate.isValid())
            m_rateDate = r.previousRateDate;
        QString text = r.message();
        if (!m_linkNotes.isEmpty())
            text += QLatin1Char('\n') + m_linkNotes.join(QLatin1Char('\n'));
        Messages::current().information(text);
    });
}

StatementRequest MarginEditNew::reportRequest() const
{
    StatementRequest r;
    r.scope = MarginScope{m_kit.date(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Combo2")), QStringLiteral("MG13"),
                          m_kit.checked(QStringLiteral("Check22"))};
    if (!r.scope.date.isValid())
        throw Refusal(QStringLiteral("Margin Date is Missing!"), QStringLiteral("Text1"));
    r.exportFolder = m_kit.text(QStringLiteral("Text7")).trimmed();
    r.shortOnly = m_kit.checked(QStringLiteral("Check4"));
    r.clientFolders = m_kit.checked(QStringLiteral("Check19"));
    r.kind = MarginReportKind(std::max<qsizetype>(0, MarginReportKinds.indexOf(m_kit.text(QStringLiteral("Option1")))));
    r.withSecurities = m_kit.checked(QStringLiteral("Check18"));
    r.asOnDate = m_kit.date(QStringLiteral("Text6"));
    r.ignoreIliquid = m_kit.checked(QStringLiteral("Check21"));
    r.company = m_session.CompPrefix;
    r.rateDate = m_rateDate;
    r.excludeElm = m_kit.checked(QStringLiteral("Check28"));
    return r;
}

void MarginEditNew::ViewMarginReport()
{
    m_kit.guarded([this] {
        const StatementRequest r = reportRequest();
        report::ReportLayout layout = statementLayout(r, QString());
        if (r.kind != MarginReportKind::DailyMargin)
            ui::selectDotMatrixPrinter(layout);
        ui::FrmMG13::showReport(report::Report::run(m_session.db(), layout), QStringLiteral("Margin Report"));
    });
}

void MarginEditNew::DosPrintMarginReport()
{
    m_kit.guarded([this] { printMarginReport(m_session, reportRequest(), QStringLiteral("Text7")); });
}

void MarginEditNew::ExportMarginReport()
{
    m_kit.guarded([this] { exportMarginReport(m_session, reportRequest()); });
}

void MarginEditNew::EmailWithLog()
{
    m_kit.guarded([this] { mailMarginStatements(m_session, reportRequest(), this); });
}

KOVRA_REGISTER_FORM("m_marginedit", [](Session &s, QWidget *parent) -> QWidget * { return new MarginEditNew(s, parent); });

} // namespace kovra::margin
