#include "positions/forms/MtmForms.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "positions/NetPosByMonth.h"
#include "positions/PositionCommon.h"
#include "positions/forms/FormParts.h"
#include "report/Report.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"

#include <QApplication>
#include <QCursor>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenuBar>
#include <QRadioButton>
#include <QTableWidget>

namespace kovra::positions {

using ui::Field;

void showSheetIn(QTableWidget *table, const NetPosSheet &s)
{
    table->clear();
    table->clearSpans();
    table->setRowCount(s.rowCount());
    table->setColumnCount(s.columnCount());
    table->setColumnHidden(0, true);
    for (int r = 0; r < s.rowCount(); ++r)
        for (int c = 1; c < s.columnCount(); ++c) {
            const GridCell &cell = s.at(r, c);
            const QString text = s.shown(r, c);
            if (text.isEmpty() && !cell.mergedTo)
                continue;
            auto *item = new QTableWidgetItem(text);
            QFont f = table->font();
            f.setBold(cell.bold);
            item->setFont(f);
            if (cell.centred)
                item->setTextAlignment(Qt::AlignCenter);
            else if (cell.number)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
            if (cell.mergedTo > c)
                table->setSpan(r, c, 1, std::min(cell.mergedTo, s.columnCount() - 1) - c + 1);
        }
    for (int c = 1; c < s.columnCount(); ++c) {
        table->resizeColumnToContents(c);
        table->setColumnWidth(c, std::max(s.widths.value(c, 72), std::min(table->columnWidth(c), 220)));
    }
}

namespace {

QTableWidget *newGrid()
{
    auto *g = new QTableWidget;
    g->setObjectName(QStringLiteral("Grid1"));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setWordWrap(false);
    g->setMinimumHeight(460);
    return g;
}

void amountOptions(ui::FormKit &k, QRadioButton *&def, QRadioButton *&lakhs)
{
    QGroupBox *box = optionFrame("Frame1", "");
    def = optionButton(box, "Option1", "Default");
    lakhs = optionButton(box, "Option2", "In Lacs");
    def->setChecked(true);
    k.widget(box, 2);
}


} // namespace

// --- MTM_Detail ---

MTM_Detail::MTM_Detail(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("MTM Summary"))
{
    setObjectName(QStringLiteral("MTM_Detail"));
    setWindowTitle(QStringLiteral("MTM Summary"));
    auto &k = m_kit;
    k.section(QString(), 8);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From1")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To1")));
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("Date From2")));
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("Date To2")));
    k.field(Field::date(QStringLiteral("Text5"), QStringLiteral("Margin Date")));
    k.field(Field::date(QStringLiteral("Text6"), QStringLiteral("Net Pos As On")));
    k.field(Field::date(QStringLiteral("Text7"), QStringLiteral("Clos Price Date")));
    k.field(Field::text(QStringLiteral("Text8"), QStringLiteral("Client"), 200).upper());
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("With NetPos")));
    amountOptions(k, m_default, m_lakhs);
    m_grid = newGrid();
    k.widget(m_grid, 8);
    k.button({QStringLiteral("Command5"), QStringLiteral("Show(F8)"), {}, [this] { showSummary(); }});
    k.button({QStringLiteral("Command8"), QStringLiteral("E&xport Excel"), {}, [this] {
                  const QString file = exportWorkbook();
                  Messages::current().information(QStringLiteral("File Successfully Exported : ") + file);
              }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Exp In PDF"), {}, [this] {
                  exportPdfFile();
                  Messages::current().information(QStringLiteral("Report Exported Successfully!"));
              }});
    k.button({QStringLiteral("Command1"), QStringLiteral("View"), {}, [this] { view(); }});
    k.button(ui::Button::exit(QStringLiteral("Command4")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.tabOrder({QStringLiteral("Text1"), QStringLiteral("Text2"), QStringLiteral("Text3"), QStringLiteral("Text4"),
                QStringLiteral("Text5"), QStringLiteral("Text6"), QStringLiteral("Text7"), QStringLiteral("Command5"),
                QStringLiteral("Command8"), QStringLiteral("Command4"), QStringLiteral("Grid1"), QStringLiteral("Option1"),
                QStringLiteral("Option2"), QStringLiteral("Command2"), QStringLiteral("Command1"), QStringLiteral("Text8"),
                QStringLiteral("Check1")});
    auto *month = k.menuBar()->addAction(QStringLiteral("MTM Summary Monthwise"));
    month->setObjectName(QStringLiteral("m_mtmsummonth"));
    connect(month, &QAction::triggered, this, [this] { m_kit.guarded([this] { showMonthWise(); }); });

    const QString today = DateText::format(proposedDate(session));
    k.setText(QStringLiteral("Text6"), today);
    k.setText(QStringLiteral("Text7"), today);
    k.setText(QStringLiteral("Text8"), QStringLiteral("PRO,PRO1"));
    m_sheet = layMtmHeadings(summaryHeadings(session.CompanyName));
    showSheetIn(m_grid, m_sheet);
    resize(1340, 720);
}

MtmArgs MTM_Detail::args() const
{
    auto box = [this](const char *name) {
        const QString n = QString::fromLatin1(name);
        return DateBox{n, m_kit.caption(n), m_kit.text(n)};
    };
    MtmArgs a = checkMtmBoxes(box("Text1"), box("Text2"), box("Text3"), box("Text4"), box("Text5"));
    a.lakhs = !m_default->isChecked();
    a.scope = BranchScope::of(m_session);
    return a;
}

void MTM_Detail::showSummary()
{
    const MtmArgs a = args();
    db::Database &db = m_session.db();
    std::optional<ByMonthArgs> stock;
    if (m_kit.checked(QStringLiteral("Check1"))) {
        stock.emplace();
        stock->asOn = m_kit.date(QStringLiteral("Text6"));
        stock->closeDate = m_kit.date(QStringLiteral("Text7"));
        stock->clients = commaList(m_kit.text(QStringLiteral("Text8")));
        stock->scope = a.scope;
    }
    // Everything is read before the grid changes: a refusal leaves it as it was.
    const QList<MtmLine> lines = mtmSummaryLines(db, a);
    const QList<FutureStock> futures = stock ? futureStock(db, *stock) : QList<FutureStock>();
    const QList<OptionStock> options = stock ? optionStock(db, *stock) : QList<OptionStock>();
    NetPosSheet s = layMtmHeadings(summaryHeadings(m_session.CompanyName));
    setSummaryPeriods(s, m_kit.text(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Text2")),
                      DateText::format(lastBillDate(db, a.from2, a.to2)), m_kit.text(QStringLiteral("Text4")),
                      m_kit.text(QStringLiteral("Text5")));
    fillMtmSheet(s, lines, a.lakhs);
    if (stock)
        addStockSections(s, stock->asOn, futures, options);
    m_sheet = s;
    showSheetIn(m_grid, m_sheet);
}

std::shared_ptr<report::Report> MTM_Detail::showdata()
{
    const MtmArgs a = args();
    db::Database &db = m_session.db();
    const QDate last = lastBillDate(db, a.from2, a.to2);
    return std::make_shared<report::Report>(
        mtmDetailLayout(m_session.CompanyName, a.lakhs),
        mtmDetailTable(mtmSummaryLines(db, a), a, m_kit.text(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Text2")), last,
                       m_kit.text(QStringLiteral("Text4")), m_kit.text(QStringLiteral("Text5"))));
}

void MTM_Detail::view() { m_viewer = ui::FrmMG13::showReport(showdata(), QStringLiteral("MTM Detail")); }

QString MTM_Detail::exportPdfFile()
{
    auto report = showdata();
    const QString file = workFile(QStringLiteral("MTM_DETAIL.pdf"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        report->exportPdf(file);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    return file;
}

QString MTM_Detail::exportWorkbook()
{
    const QString file = workFile(QStringLiteral("MTM_Detail_CURR.xlsx"));
    writeNetPosSheet(file, m_sheet, QStringLiteral("MTM Summary"));
    return file;
}

void MTM_Detail::showMonthWise()
{
    MTM_Detail_Month month(m_session, this);
    ui::runModal(month);
}

// --- MTM_Detail_Month ---

MTM_Detail_Month::MTM_Detail_Month(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("MTM Summary Month Wise"))
{
    setObjectName(QStringLiteral("MTM_Detail_Month"));
    setWindowTitle(QStringLiteral("MTM Summary Month Wise"));
    auto &k = m_kit;
    k.section(QString(), 6);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From1")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To1")));
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("Date Current Month")).readonly());
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("Date Current Month")).readonly());
    amountOptions(k, m_default, m_lakhs);
    m_grid = newGrid();
    k.widget(m_grid, 6);
    k.button({QStringLiteral("Command5"), QStringLiteral("Show(F8)"), {}, [this] { showSummary(); }});
    k.button({QStringLiteral("Command8"), QStringLiteral("E&xport Excel"), {}, [this] {
                  const QString file = exportWorkbook();
                  Messages::current().information(QStringLiteral("File Successfully Exported : ") + file);
              }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Exp In PDF"), {}, [this] {
                  exportPdfFile();
                  Messages::current().information(QStringLiteral("Report Exported Successfully!"));
              }});
    k.button({QStringLiteral("Command1"), QStringLiteral("View"), {}, [this] { view(); }});
    k.button(ui::Button::exit(QStringLiteral("Command4")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.setEnabled(QStringLiteral("Text3"), false);
    k.setEnabled(QStringLiteral("Text4"), false);
    k.tabOrder({QStringLiteral("Text1"), QStringLiteral("Text2"), QStringLiteral("Command5"), QStringLiteral("Command8"),
                QStringLiteral("Command4"), QStringLiteral("Option1"), QStringLiteral("Option2"), QStringLiteral("Command2"),
                QStringLiteral("Command1"), QStringLiteral("Grid1")});
    m_sheet = layMtmHeadings(monthHeadings(session.CompanyName));
    showSheetIn(m_grid, m_sheet);
    resize(1340, 720);
}

MonthArgs MTM_Detail_Month::args() const
{
    MonthArgs a = checkMonthBoxes(DateBox{QStringLiteral("Text1"), QStringLiteral("Date From1"), m_kit.text(QStringLiteral("Text1"))},
                                  DateBox{QStringLiteral("Text2"), QStringLiteral("Date To1"), m_kit.text(QStringLiteral("Text2"))});
    a.lakhs = !m_default->isChecked();
    a.scope = BranchScope::of(m_session);
    return a;
}

void MTM_Detail_Month::showSummary()
{
    const MonthArgs a = args();
    const QList<MtmLine> lines = mtmMonthLines(m_session.db(), a);
    NetPosSheet s = layMtmHeadings(monthHeadings(m_session.CompanyName));
    fillMtmSheet(s, lines, a.lakhs);
    m_sheet = s;
    showSheetIn(m_grid, m_sheet);
}

std::shared_ptr<report::Report> MTM_Detail_Month::showdata()
{
    const MonthArgs a = args();
    return std::make_shared<report::Report>(mtmMonthLayout(m_session.CompanyName, a.lakhs),
                                            mtmMonthTable(mtmMonthLines(m_session.db(), a), a.lakhs));
}

void MTM_Detail_Month::view() { m_viewer = ui::FrmMG13::showReport(showdata(), QStringLiteral("MTM Detail Month")); }

QString MTM_Detail_Month::exportPdfFile()
{
    auto report = showdata();
    const QString file = workFile(QStringLiteral("MTM_DETAIL_MONTH.pdf"));
    report->exportPdf(file);
    return file;
}

QString MTM_Detail_Month::exportWorkbook()
{
    const QString file = workFile(QStringLiteral("MTM_Detail_MonthWise.xlsx"));
    writeNetPosSheet(file, m_sheet, QStringLiteral("MTM Month Wise"));
    return file;
}

} // namespace kovra::positions

KOVRA_REGISTER_FORM("m_mtmreport", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::positions::MTM_Detail(s, parent);
});
