/*
 * Collects the criteria of the stamp duty register from the dialog and turns them into a grid, a
 * viewed or printed report, a text file or a spreadsheet. The grid is filled by one path and the
 * reports by another; both read the criteria through the same method and compute the register
 * anew. The spreadsheet is the exception: it is written from the grid, so the grid has to be
 * filled first for it to hold a register. The boxes are found by object name throughout, so a name
 * given in the constructor must match the one used to read it.
 */
#include "charges/forms/CurrStampReg.h"
#include "common/ProposedDate.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "report/Report.h"
#include "report/TextReport.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/InputHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QRadioButton>

namespace kovra::charges {

namespace stampreg_detail {

// Builds two radio buttons side by side with the first one chosen. Both have the row as parent,
// and Qt makes radio buttons exclusive among siblings, so the two pairs on this form don't switch
// each other off. The texts pass through fromLatin1, so they must stay within Latin-1.
QWidget *optionPair(QWidget *owner, const char *first, const char *firstCaption, const char *second, const char *secondCaption)
{
    auto *row = new QWidget(owner);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto &b : {qMakePair(first, firstCaption), qMakePair(second, secondCaption)}) {
        auto *r = new QRadioButton(QString::fromLatin1(b.second), row);
        r->setObjectName(QString::fromLatin1(b.first));
        layout->addWidget(r);
    }
    layout->addStretch();
    // Item 0 is the first button because the stretch was added after both; a stretch has no
    // widget, so putting it in front would make this a null dereference.
    qobject_cast<QRadioButton *>(layout->itemAt(0)->widget())->setChecked(true);
    return row;
}

} // namespace stampreg_detail

using namespace stampreg_detail;

// Lays out the criteria, the grid and the buttons, then fills the lists once build() has run. The
// grid pointer is set here, before any button can call a method that uses it.
CurrStampReg::CurrStampReg(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Stampduty Register"))
{
    setObjectName(QStringLiteral("CurrStampReg"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 6, QStringLiteral("fraCriteria"));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("To Date")));
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange")));
    k.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Branch")).upper().onNewRow());
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client"), 10));
    k.section(QStringLiteral("Turnover Basis"), 1, QStringLiteral("Frame1"));
    k.widget(optionPair(this, "Option1", "Premium", "Option2", "Strikeprice"), 1);
    k.section(QStringLiteral("Report Type"), 1, QStringLiteral("Frame2"));
    k.widget(optionPair(this, "Option6", "Branchwise", "Option5", "Statewise"), 1);
    k.section(QString(), 4, QStringLiteral("fraChecks"));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Include Exchange/Broker Code")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Inlcude CL")));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Buy TurnOver Only")));
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("Custodian")));
    k.section(QString(), 1, QStringLiteral("fraGrid"));
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid2"));
    m_grid->setMinimumHeight(300);
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command7"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { Stampdutyregister(); }, false});
    k.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), Qt::Key_F11, [this] { View(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Dos Print(F12)"), Qt::Key_F12, [this] { DosPrint(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Export(F7)"), Qt::Key_F7, [this] { Export(); }});
    k.button({QStringLiteral("Picture1"), QStringLiteral("Export to Excel"), {}, [this] { ExportSheet(); }, false});
    k.button(ui::Button::exit(QStringLiteral("Command4")));
    k.status(QStringLiteral("lblStatus"));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();

    k.guarded([this] {
        auto *exchanges = m_kit.as<QComboBox>(QStringLiteral("Combo2"));
        ui::FillExchangeCombo(exchanges, m_session.exchanges);
        // "All" is added to the list here and is turned into an empty exchange by criteria(), so
        // the two spellings must agree. It must also be in the list before the session's exchange
        // is selected only if that exchange could itself be "All"; otherwise the order is free.
        exchanges->addItem(QStringLiteral("All"));
        m_kit.setText(QStringLiteral("Combo2"), m_session.exchange);
        const QDate today = proposedDate(m_session);
        m_kit.setDate(QStringLiteral("Text1"), today);
        m_kit.setDate(QStringLiteral("Text2"), today);
        ui::FillBranchCombo(m_kit.as<QComboBox>(QStringLiteral("Combo1")), m_session.db());
        m_kit.setText(QStringLiteral("Combo1"), QString());
    });
    // Filling in the proposed values is not an edit by the user, so the form is marked clean after
    // it.
    k.markClean();
    resize(1000, 660);
}

// Reads the boxes as they stand, without checking them; prepared() makes its own check of the
// start date. An empty branch or client is passed on as empty text.
StampRegisterCriteria CurrStampReg::criteria() const
{
    StampRegisterCriteria c;
    c.from = m_kit.date(QStringLiteral("Text1"));
    c.to = m_kit.date(QStringLiteral("Text2"));
    const QString exchange = m_kit.text(QStringLiteral("Combo2"));
    c.exchange = exchange == QLatin1String("All") ? QString() : exchange;
    c.branch = m_kit.text(QStringLiteral("Combo1"));
    c.client = m_kit.text(QStringLiteral("Text3"));
    // One button of each pair is enough, since the pair is exclusive: Option5 off means Option6,
    // "Branchwise", and Option2 off means Option1, "Premium". The pointers are used unchecked, so
    // renaming a button in the constructor without changing it here would crash.
    c.statewise = findChild<QRadioButton *>(QStringLiteral("Option5"))->isChecked();
    c.strikeBasis = findChild<QRadioButton *>(QStringLiteral("Option2"))->isChecked();
    c.includeMemberCodes = m_kit.checked(QStringLiteral("Check1"));
    c.includeClosing = m_kit.checked(QStringLiteral("Check2"));
    c.buysOnly = m_kit.checked(QStringLiteral("Check3"));
    c.custodian = m_kit.checked(QStringLiteral("Check4"));
    return c;
}

// Computes the register first and touches the grid only afterwards, so a failed computation leaves
// the earlier contents on screen.
void CurrStampReg::Stampdutyregister()
{
    const StampRegisterCriteria c = criteria();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StampRegister reg;
    try {
        // Qt stacks override cursors, so the one set above needs its own restore. On failure it is
        // taken off here before the exception travels on; otherwise the wait cursor would stay
        // over the whole application.
        reg = stampRegister(m_session.db(), c);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    const QString kind = c.statewise ? QStringLiteral("State") : QStringLiteral("Branch");
    m_grid->useOwnCells();
    // Spans belong to row positions, not to contents, so those of the previous run are dropped
    // before new rows come in.
    m_grid->clearSpans();
    // One row is left, the heading row 0. Column 0 is not used for data, which is why six headings
    // need seven columns and each heading goes to col + 1.
    m_grid->setRows(1);
    m_grid->setCols(7);
    const QStringList heads{kind, QStringLiteral("Client"), QStringLiteral("Client Name"), QStringLiteral("Turnover"),
                            QStringLiteral("StampDuty"), QStringLiteral("Stax StampDuty")};
    for (int col = 0; col < heads.size(); ++col) {
        m_grid->setCellText(0, col + 1, heads[col]);
        m_grid->setColumnAlignment(col + 1, (col < 3 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        if (col >= 3)
            m_grid->setColumnFormat(col + 1, QStringLiteral("0.00"));
    }
    const QString day = QStringLiteral("dd-MM-yyyy");
    QList<QVariantList> rows;
    // The three title rows hold a single cell each and come before the register lines, so the
    // first line has index 3 in this list.
    rows.append(QVariantList{QVariant(m_session.CompanyName)});
    rows.append(QVariantList{QVariant(QStringLiteral("Date From - ") + c.from.toString(day) + QStringLiteral(" To ") + c.to.toString(day))});
    rows.append(QVariantList{QVariant(c.statewise ? QStringLiteral("State/Client wise") : QStringLiteral("Branch/Client wise"))});
    // Colours are noted while the list is built and applied once the rows are in the grid. The
    // index is taken before the append, so it is that of the row about to be added.
    QList<QPair<int, QColor>> colours;
    for (const StampRegister::Line &l : reg.lines) {
        const StampRegisterRow &r = l.row;
        const QVariantList amounts{QVariant::fromValue(r.turnover), QVariant::fromValue(r.stampDuty), QVariant::fromValue(r.staxStamp)};
        switch (l.kind) {
        case StampRegister::Kind::Client:
            rows.append(QVariantList{r.group, r.client, r.name} + amounts);
            break;
        case StampRegister::Kind::SubTotal:
            colours.append({int(rows.size()), QColor(255, 192, 192)});
            // The caption takes the client column and the name stays empty, which keeps the three
            // amounts under their own headings.
            rows.append(QVariantList{r.group, c.statewise ? QStringLiteral("StateNet:-") : QStringLiteral("BranchNet:-"), QString()} + amounts);
            break;
        case StampRegister::Kind::GrandTotal:
            colours.append({int(rows.size()), QColor(192, 192, 255)});
            rows.append(QVariantList{QString(), QStringLiteral("Grand Total:-"), QString()} + amounts);
            break;
        }
    }
    m_grid->cells()->appendRows(rows);
    // The title rows are stretched over all six data columns. Rows and columns count from zero
    // here, without the heading row.
    for (int r = 0; r < 3; ++r)
        m_grid->setSpan(r, 0, 1, 6);
    // Row colours count the heading as row 0, hence the + 1. With one client the list holds titles
    // at 0 to 2, the client at 3 and its sub-total at 4, so grid row 5 is coloured.
    for (const auto &c2 : colours)
        m_grid->setRowColour(c2.first + 1, c2.second);
    for (int col = 1; col <= 6; ++col)
        m_grid->autoFit(col);
    QApplication::restoreOverrideCursor();
    m_kit.setText(QStringLiteral("lblStatus"), reg.summary());
}

// Common source of the viewer, the print and the text file. It works from the criteria on screen,
// not from the grid, so the grid need not be shown first. The refusal comes before the register is
// computed and names the box it concerns.
std::shared_ptr<report::Report> CurrStampReg::prepared()
{
    if (m_kit.text(QStringLiteral("Text1")).isEmpty())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text1"));
    const StampRegisterCriteria c = criteria();
    const StampRegister reg = stampRegister(m_session.db(), c);
    m_kit.setText(QStringLiteral("lblStatus"), reg.summary());
    return stampRegisterReport(reg, c, m_session.CompanyName);
}

void CurrStampReg::View() { ui::FrmMG13::showReport(prepared(), QStringLiteral("Stampduty Register")); }

void CurrStampReg::DosPrint() { prepared()->printText(); }

// If prepared() refuses or the computation throws, neither the file nor the message is reached.
void CurrStampReg::Export()
{
    prepared()->writeText(workFile(QStringLiteral("report.txt")));
    Messages::current().information(QStringLiteral("Trade Report Exported Successfully"));
}

QString CurrStampReg::sheetPath() { return workFile(QStringLiteral("Dav_StampDuty_Register.xlsx")); }

// Writes what the grid holds now. Criteria changed since the last Stampdutyregister() have no
// effect on the file.
void CurrStampReg::ExportSheet()
{
    const QString path = sheetPath();
    m_grid->exportXlsx(path);
    Messages::current().information(QStringLiteral("File Export to ") + QDir::toNativeSeparators(path));
}

KOVRA_REGISTER_FORM("stmp", [](Session &s, QWidget *parent) -> QWidget * { return new CurrStampReg(s, parent); });

} // namespace kovra::charges
