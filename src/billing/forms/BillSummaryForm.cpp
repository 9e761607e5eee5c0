/*
 * Collects a date range, an exchange, a client and a kind of bill, and shows the summed bills in a
 * grid or as a report. request() is the single reading of the controls, and both paths start from
 * it. Show loads the table and writes it cell by cell into the grid, ending with a total row;
 * View, Dos Print and Export each build a new report through showfosumm() and do not look at the
 * grid. The spreadsheet is the exception: it writes out whatever the grid holds, so its contents
 * come from the last Show and not from the current choices.
 */
#include "billing/forms/BillSummaryForm.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "masters/ClientPickers.h"
#include "report/Report.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/PickerDialog.h"
#include "masters/forms/clienthelp.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace kovra::billing {

// The box must already have a layout, because the button is added to it at once. The names are
// chosen by the caller and do not follow the order on screen.
QRadioButton *fosumm::radio(QWidget *box, const char *name, const char *caption)
{
    auto *b = new QRadioButton(QString::fromLatin1(caption), box);
    b->setObjectName(QString::fromLatin1(name));
    box->layout()->addWidget(b);
    return b;
}

fosumm::fosumm(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Bill Summary"))
{
    setObjectName(QStringLiteral("fosumm"));
    setWindowTitle(QStringLiteral("Bill Summary"));
    db::Database &db = session.db();
    // A copy, so that adding "All" does not change the session's own list.
    QStringList exchanges = session.exchanges;
    exchanges << QStringLiteral("All");
    m_kit.section(QString(), 3);
    m_kit.field(ui::Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), exchanges));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date")));
    m_kit.field(ui::Field::date(QStringLiteral("Text3"), QStringLiteral("To Date")));
    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("Client"), 10).upper().onNewRow());
    m_kit.field(ui::Field::action(QStringLiteral("Command6"), QStringLiteral("..."), [this] { pickClient(); }));
    const BillSummaryChoices lists = LoadBillSummaryChoices(db);
    m_kit.field(ui::Field::combo(QStringLiteral("Combo1"), QStringLiteral("A/c Group"), lists.accountGroups).upper());
    m_kit.field(ui::Field::combo(QStringLiteral("Combo3"), QStringLiteral("Branch"), QStringList{QString()} + lists.branches)
                     .upper()
                     .onNewRow());
    m_kit.field(ui::Field::combo(QStringLiteral("Combo4"), QStringLiteral("Group"), QStringList{QString()} + lists.groups).upper());
    auto *choices = new QWidget(this);
    auto *row = new QHBoxLayout(choices);
    row->setContentsMargins(0, 0, 0, 0);
    auto *bills = new QGroupBox(QStringLiteral("Bill Selection"), choices);
    // Set before the first radio() call, which adds to this layout. Each group box is the parent
    // of its own buttons, so the kind of bill and the grouping are exclusive sets that do not
    // disturb each other.
    bills->setLayout(new QHBoxLayout);
    m_all = radio(bills, "Option2", "All");
    m_futMtm = radio(bills, "Option1", "Future MTM Bill");
    m_futExp = radio(bills, "Option3", "Future Expiry Bill");
    m_optDly = radio(bills, "Option5", "Option Daily Bill");
    m_optExp = radio(bills, "Option4", "Option Expiry Bill");
    auto *grouping = new QGroupBox(QString(), choices);
    grouping->setLayout(new QHBoxLayout);
    m_clientWise = radio(grouping, "Option6", "ClientWise");
    m_dateWise = radio(grouping, "Option7", "DateWise");
    row->addWidget(bills);
    row->addWidget(grouping);
    m_all->setChecked(true);
    m_clientWise->setChecked(true);
    m_kit.widget(choices, 6);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("Label1"));
    m_title->setStyleSheet(QStringLiteral("font-weight: bold"));
    m_kit.widget(m_title, 6);
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    // Column 0 plus the 28 columns that showSummary() fills; the loops there run from 1 to 28 and
    // must change with this number.
    m_grid->setCols(29);
    m_grid->setEditable(false);
    m_grid->setMinimumHeight(300);
    m_kit.widget(m_grid, 6);
    m_kit.button({QStringLiteral("Command5"), QStringLiteral("Show"), {}, [this] { showSummary(); }});
    m_kit.button({QStringLiteral("Command9"), QStringLiteral("X&LS"), {}, [this] { exportSpreadsheet(); }});
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), Qt::Key_F11, [this] { viewSummary(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Dos Print(F12)"), Qt::Key_F12, [this] { printSummary(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Export(F7)"), Qt::Key_F7, [this] { exportSummary(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command4"), QStringLiteral("Exit(Esc)")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.key(Qt::Key_F3, [this] { pickClient(); });
    m_kit.build();

    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("Sundry Debtors/Creditors"));
    m_kit.setText(QStringLiteral("Combo2"), session.exchange);
    const QDate today = proposedDate(session);
    m_kit.setDate(QStringLiteral("Text1"), today);
    m_kit.setDate(QStringLiteral("Text3"), today);
    m_kit.onLeave(QStringLiteral("Text1"), [this] {
        // Leaving a valid first date makes a range of one day; the operator can then extend the
        // end date.
        if (m_kit.date(QStringLiteral("Text1")).isValid())
            m_kit.setDate(QStringLiteral("Text3"), m_kit.date(QStringLiteral("Text1")));
    });
    resize(1300, 700);
}

// An abandoned pick leaves the client box untouched.
void fosumm::pickClient()
{
    if (const auto picked = masters::pickClient(m_session, this))
        m_kit.setText(QStringLiteral("Text2"), picked->code);
}

// Reads the controls at the moment of the call. Dates go through unchecked, and empty client,
// branch and group boxes become empty strings.
BillSummaryRequest fosumm::request() const
{
    BillSummaryRequest r;
    r.from = m_kit.date(QStringLiteral("Text1"));
    r.to = m_kit.date(QStringLiteral("Text3"));
    r.exchange = m_kit.text(QStringLiteral("Combo2"));
    // A blank exchange box counts as the "All" entry, so the loaders get one spelling for it.
    if (r.exchange.isEmpty())
        r.exchange = QStringLiteral("All");
    r.client = m_kit.text(QStringLiteral("Text2"));
    r.branch = m_kit.text(QStringLiteral("Combo3"));
    r.group = m_kit.text(QStringLiteral("Combo4"));
    // The kind of bill travels as the prefix of its stored bills. "All" has no test of its own: it
    // falls through to the empty prefix.
    r.billPrefix = m_futMtm->isChecked()   ? QStringLiteral("DLYMTM")
                   : m_futExp->isChecked() ? QStringLiteral("DLYEXP")
                   : m_optDly->isChecked() ? QStringLiteral("OPTDLY")
                   : m_optExp->isChecked() ? QStringLiteral("OPTEXP")
                                           : QString();
    r.dateWise = m_dateWise->isChecked();
    r.company = m_session.CompPrefix;
    return r;
}

// One request serves the rows, the headings and the title, so the three agree even though they are
// loaded by separate calls.
void fosumm::showSummary()
{
    const BillSummaryRequest r = request();
    const report::ReportTable table = LoadBillSummary(m_session.db(), r);
    const QStringList headings = BillSummaryHeadings(m_session.db(), r);
    m_title->setText(r.company + QStringLiteral("   ") + BillSummaryTitle(r));
    // Drops the rows of the previous summary and keeps row 0 for the headings.
    m_grid->setRows(1);
    for (int c = 1; c <= 28; ++c) {
        // Grid columns count from 1 and the lists from 0, hence c - 1: column 28 takes heading 27.
        // Both lists therefore need at least 28 entries.
        m_grid->setCellText(0, c, headings[c - 1]);
        const bool amount = IsBillSummaryAmount(BillSummaryGridFields()[c - 1]);
        m_grid->setColumnAlignment(c, amount ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    }
    const QStringList &gridFields = BillSummaryGridFields();
    // The place of each grid field in the table is looked up once here, not again for every row.
    // The table may hold its columns in another order than the grid.
    QList<int> at;
    for (const QString &f : gridFields)
        at << table.indexOf(f);
    for (const QVariantList &row : table.rows) {
        QStringList cells;
        for (int c = 0; c < gridFields.size(); ++c) {
            // The order of the tests matters: amounts first, then dates, then missing texts. Here
            // c counts from 0, so "**Not Def**" appears for empty values in fields 2 to 4, which
            // are grid columns 3 to 5; other empty texts stay blank.
            const QVariant v = row.value(at[c]);
            const QString &field = gridFields[c];
            if (IsBillSummaryAmount(field))
                cells << Decimal::fromVariant(v).format(u"0.00");
            else if (v.typeId() == QMetaType::QDate)
                cells << v.toDate().toString(QStringLiteral("dd-MM-yyyy"));
            else if (v.toString().isEmpty() && c >= 2 && c <= 4)
                cells << QStringLiteral("**Not Def**");
            else
                cells << v.toString();
        }
        m_grid->AddItem(cells.join(QLatin1Char('\t')), false);
    }
    m_grid->redraw();
    // The total row is added before the columns are fitted, so that they are also wide enough for
    // the totals, usually the longest figures.
    ShowGridTotal(table);
    for (int c = 1; c <= 28; ++c)
        m_grid->autoFit(c);
}

void fosumm::ShowGridTotal(const report::ReportTable &table)
{
    // Three empty rows, then the totals of the exact amounts.
    for (int i = 0; i < 3; ++i)
        m_grid->AddItem(QString(), false);
    // Five text cells come before the first total, so BillSummaryTotals must give its sums in the
    // order of the amount columns that follow them. The totals come from the table and not from
    // the rounded text in the grid.
    QStringList cells{QStringLiteral("TOTAL : -"), QString(), QString(), QString(), QString()};
    for (const Decimal &d : BillSummaryTotals(table))
        cells << d.format(u"0.00");
    cells << QString();
    m_grid->AddItem(cells.join(QLatin1Char('\t')), false);
    m_grid->redraw();
}

// Loads the data anew on each call, so a report follows the current choices even if Show was not
// pressed.
std::shared_ptr<report::Report> fosumm::showfosumm()
{
    const BillSummaryRequest r = request();
    return std::make_shared<report::Report>(BillSummaryLayout(m_session.db(), r), LoadBillSummary(m_session.db(), r));
}

// The file name is fixed, so each export goes to the same path. The file is written before it is
// opened for the operator.
void fosumm::exportSpreadsheet()
{
    const QString path = workFile(QStringLiteral("BillSummary_Curr.xlsx"));
    m_grid->exportXlsx(path);
    Messages::current().show(QStringLiteral("File Exported in ") + path, QString(), Messages::Icon::None);
    ui::OpenAndExporeFile(path);
}

void fosumm::viewSummary()
{
    ui::FrmMG13::showReport(showfosumm(), QStringLiteral("Bill Summary"));
}

void fosumm::printSummary()
{
    showfosumm()->printText(QStringLiteral("print"));
}

void fosumm::exportSummary()
{
    const QString path = workFile(QStringLiteral("report.txt"));
    showfosumm()->writeText(path);
    Messages::current().show(QStringLiteral("F&O Bill Summary Exported to ") + path, QString(), Messages::Icon::None);
}

} // namespace kovra::billing

KOVRA_REGISTER_FORM("m_fosumm", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::billing::fosumm(s, parent); });
