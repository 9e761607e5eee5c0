/*
 * Runs a form that turns its boxes into a brokerage and turnover statement for a period. Criteria
 * go into one request and the report type into a number, and both are passed to the statement code
 * together. Show puts the result in the grid and four totals and keeps a copy, which the
 * spreadsheet export writes. View, text print and text export don't use that copy: they run the
 * statement again from the boxes as they stand. After changing a box without pressing Show, the
 * spreadsheet and the report can therefore differ.
 */
#include "reports/forms/TurnBrokCo1.h"
#include "common/ProposedDate.h"

#include "common/InputRules.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "masters/forms/symbolhelp.h"
#include "reports/forms/TradeReportForms.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"

#include <QComboBox>
#include <QHBoxLayout>

namespace kovra::reports {

using ui::Field;

// Declares every box and button, calls build(), and only then fills in starting values and
// attaches the leave handlers. The session is kept by reference and the button handlers use it
// later, so it must outlive the window.
TurnBrokCo1::TurnBrokCo1(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Turnover-Brokerage Statement"))
{
    setObjectName(QStringLiteral("TurnBrokCo1"));
    auto &k = m_kit;
    const auto col = [](const char *table, const char *column) {
        return schema::column(QString::fromLatin1(table), QString::fromLatin1(column));
    };
    k.section(QString(), 3, QStringLiteral("FrameCriteria"));
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange")));
    // Checked as they are left (below), an impossible date kept as typed.
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Date From"), 10));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Date To"), 10));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Report Type"), turnoverReportTypes()));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client")).column(col("CUPARTYMST", "PAR_CODE")).upper());
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("F3"),
                          [this] { pickClientInto(m_kit, m_session, this, QStringLiteral("Text3")); }, QKeySequence(Qt::Key_F3))
                .tip(QStringLiteral("Client Help")));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Symbol")).column(col("CUTRNMAST", "SYMBOL")).upper());
    k.field(Field::action(QStringLiteral("Command6"), QStringLiteral("F4"), [this] {
        // "All" is an entry of this form's list and not an exchange, so the symbol help gets a
        // null string in its place. If the help returns no symbol, the Symbol box keeps its text.
        const QString x = m_kit.text(QStringLiteral("Combo2"));
        if (const auto s = masters::symbolhelp::pick(m_session.db(), x == QLatin1String("All") ? QString() : x, this))
            m_kit.setText(QStringLiteral("Text4"), *s);
    }, QKeySequence(Qt::Key_F4)).tip(QStringLiteral("Symbol Help")));
    k.field(Field::combo(QStringLiteral("Combo3"), QStringLiteral("Branch")).upper());
    k.field(Field::list(QStringLiteral("Combo4"), QStringLiteral("Branch Is"), {QStringLiteral("Only"), QStringLiteral("Exclude")}));
    k.field(Field::combo(QStringLiteral("Combo5"), QStringLiteral("Sub Branch")).upper());
    k.field(Field::text(QStringLiteral("Text7"), QStringLiteral("Group")).column(col("CUPARTYMST", "GROUPCLIENT")).upper());
    k.field(Field::text(QStringLiteral("Text8"), QStringLiteral("Pro Client"), 200).upper().spanning(2));

    k.section(QStringLiteral("Selection"), 3, QStringLiteral("Frame1"));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Exclude Expiry Trades")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Include BF/CF")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Include Exchange Trxn.")));
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("Expiry Trades on the basis of premium")));
    k.field(Field::check(QStringLiteral("Check5"), QStringLiteral("Custodian Trades Only")));
    k.field(Field::check(QStringLiteral("Check6"), QStringLiteral("11 Trades Only")));
    // One host widget carries both option frames side by side. Each set of radio buttons has its
    // own group box, because Qt makes buttons exclusive among those of one parent: choosing "In
    // Lakh" must not clear "Premium".
    auto *frames = new QWidget;
    auto *row = new QHBoxLayout(frames);
    row->setContentsMargins(0, 0, 0, 0);
    QGroupBox *basis = optionFrame("Frame2", "Select");
    m_premium = optionButton(basis, "Option1", "Premium");
    m_strike = optionButton(basis, "Option2", "Strikeprice+Premium");
    QGroupBox *scale = optionFrame("Frame3", "Turnover Amt.");
    m_normal = optionButton(scale, "Option3", "Normal");
    m_lakh = optionButton(scale, "Option4", "In Lakh");
    m_crore = optionButton(scale, "Option5", "In Crore");
    row->addWidget(basis);
    row->addWidget(scale);
    row->addStretch();
    k.widget(frames, 3);

    k.section(QString(), 1, QStringLiteral("FrameGrid"));
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setMinimumHeight(250);
    k.widget(m_grid, 1);
    k.section(QString(), 4, QStringLiteral("FrameTotals"));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Total Brokeage")).readonly());
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Total TurnOver")).readonly());
    k.field(Field::text(QStringLiteral("Text9"), QStringLiteral("Active TurnOver")).readonly());
    k.field(Field::text(QStringLiteral("Text10"), QStringLiteral("Passive TurnOver")).readonly());

    k.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), QKeySequence(Qt::Key_F8), [this] { showStatement(); }});
    k.button({QStringLiteral("Command8"), QStringLiteral("XLS"), {}, [this] { exportSheet(); }});
    k.button({QStringLiteral("Command7"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), [this] { view(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12), [this] { dosPrint(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [this] { exportText(); }});
    k.button(ui::Button::exit(QStringLiteral("Command4")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();

    db::Database &db = session.db();
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("Text1"), today);
    k.setDate(QStringLiteral("Text2"), today);
    k.setItems(QStringLiteral("Combo2"), session.exchanges + QStringList{QStringLiteral("All")});
    k.setText(QStringLiteral("Combo2"), session.exchange);
    // The form opens with no report type selected, so until the user picks one queryNumber()
    // passes on an empty text.
    k.as<QComboBox>(QStringLiteral("Combo1"))->setCurrentIndex(-1);
    k.setText(QStringLiteral("Combo4"), QStringLiteral("Only"));
    // The branch is filled and blanked before fillSubBranches() runs, since that call reads the
    // Branch box to decide which sub branches to list.
    k.setItems(QStringLiteral("Combo3"), BranchCodes(db));
    k.setText(QStringLiteral("Combo3"), QString());
    fillSubBranches();
    // These defaults match the fallbacks in request(), which takes Premium and Normal when no
    // other button is checked.
    m_premium->setChecked(true);
    m_normal->setChecked(true);
    showRows(m_grid, turnoverColumns(0), report::ReportTable());
    // Leaving "Date From" with a date starts "Date To" from it.
    k.onLeave(QStringLiteral("Text1"), [this] { leaveDateBox(QStringLiteral("Text1")); }, ui::FormKit::Leave::Always);
    k.onLeave(QStringLiteral("Text2"), [this] { leaveDateBox(QStringLiteral("Text2")); }, ui::FormKit::Leave::Always);
    k.onLeave(QStringLiteral("Combo3"), [this] { fillSubBranches(); }, ui::FormKit::Leave::Always);
    // Comes after the starting values, so that they count as the form's clean state and not as the
    // user's edits.
    k.markClean();
    resize(1300, 700);
}

// An empty box is left alone, and an empty "Date From" doesn't touch "Date To". Otherwise the
// checked text is written back, and from Text1 it also replaces whatever "Date To" holds: with 1
// to 30 April entered, leaving "Date From" again makes both dates 1 April.
void TurnBrokCo1::leaveDateBox(const QString &name)
{
    const QString text = m_kit.text(name);
    if (text.isEmpty())
        return;
    const QString date = CheckedDateText(text, name);
    m_kit.setText(name, date);
    if (name == QLatin1String("Text1"))
        m_kit.setText(QStringLiteral("Text2"), date);
}

// The sub branch is blanked with each refill, so a choice made under one branch is not carried to
// another. This runs whenever the Branch box is left, so set the branch before the sub branch.
void TurnBrokCo1::fillSubBranches()
{
    m_kit.setItems(QStringLiteral("Combo5"), statementSubBranches(m_session.db(), m_kit.text(QStringLiteral("Combo3"))));
    m_kit.setText(QStringLiteral("Combo5"), QString());
}

// Only reads the boxes and changes nothing. The report type and "Custodian Trades Only" are not in
// the request; they reach the statement through queryNumber().
TurnoverRequest TurnBrokCo1::request() const
{
    const auto &k = m_kit;
    TurnoverRequest r;
    r.from = k.date(QStringLiteral("Text1"));
    r.to = k.date(QStringLiteral("Text2"));
    r.exchange = k.text(QStringLiteral("Combo2"));
    r.includeBfCf = k.checked(QStringLiteral("Check1"));
    r.excludeExpiry = k.checked(QStringLiteral("Check3"));
    r.normalOnly = k.checked(QStringLiteral("Check6"));
    r.includeExchangeTrxn = k.checked(QStringLiteral("Check2"));
    r.client = k.text(QStringLiteral("Text3"));
    r.symbol = k.text(QStringLiteral("Text4"));
    r.group = k.text(QStringLiteral("Text7"));
    r.branch = k.text(QStringLiteral("Combo3"));
    r.branchMode = k.text(QStringLiteral("Combo4"));
    r.subBranch = k.text(QStringLiteral("Combo5"));
    r.proClients = k.text(QStringLiteral("Text8"));
    r.rule.basis = m_strike->isChecked() ? PriceBasis::StrikePlusPremium : PriceBasis::Premium;
    r.rule.expiryAtPremium = k.checked(QStringLiteral("Check4"));
    r.rule.scale = m_lakh->isChecked() ? TurnoverScale::Lakh : m_crore->isChecked() ? TurnoverScale::Crore : TurnoverScale::Normal;
    // The user's scope comes from the session, not from a box, so it goes with every request
    // whatever the criteria say.
    r.scope = positions::UserScope::of(m_session);
    return r;
}

// The number picks the statement as well as its grid columns and report layout, so one run must
// use the same value for all of them.
int TurnBrokCo1::queryNumber() const
{
    return turnoverQueryNumber(m_kit.text(QStringLiteral("Combo1")), m_kit.checked(QStringLiteral("Check5")));
}

// Drops the kept result along with the grid and totals, so that a later XLS doesn't write figures
// that are no longer on screen.
void TurnBrokCo1::clearStatement()
{
    m_shown.reset();
    showRows(m_grid, turnoverColumns(0), report::ReportTable());
    for (const char *box : {"Text5", "Text6", "Text9", "Text10"})
        m_kit.setText(QString::fromLatin1(box), QString());
}

// The statement runs before the window is touched. The grid then gets one row more than the
// result, but never fewer than ten: 4 rows give 10, 12 rows give 13.
void TurnBrokCo1::showStatement()
{
    const TurnoverRequest r = request();
    const int n = queryNumber();
    TurnoverResult result;
    try {
        result = runTurnoverStatement(m_session.db(), r, n);
    } catch (const Refusal &) {
        throw; // bad input: the grid stays as it was
    } catch (...) {
        clearStatement(); // a statement that failed leaves no figures of another
        throw;
    }
    // Ten rows at least, and an empty one below the last statement row.
    showRows(m_grid, turnoverColumns(n), result.table, qMax(10, int(result.table.rows.size()) + 1));
    const QString money = QStringLiteral("0.00");
    m_kit.setText(QStringLiteral("Text5"), result.brokerage.format(money));
    m_kit.setText(QStringLiteral("Text6"), result.turnover.format(money));
    m_kit.setText(QStringLiteral("Text9"), result.active.format(money));
    m_kit.setText(QStringLiteral("Text10"), result.passive.format(money));
    // Kept last, once the grid and totals are filled. The copy holds the result itself, not the
    // two-decimal texts of the boxes.
    m_shown = result;
}

// Leaves the grid, the totals and m_shown as they are. A refusal or database error passes through
// to the caller, so no viewer, print or export starts.
std::shared_ptr<report::Report> TurnBrokCo1::prepared()
{
    const TurnoverRequest r = request();
    const int n = queryNumber();
    const TurnoverResult result = runTurnoverStatement(m_session.db(), r, n);
    return std::make_shared<report::Report>(turnoverLayout(r, n, m_session.CompanyName), turnoverReportRows(r, result));
}

// m_viewer is a QPointer and turns null by itself when the viewer is destroyed; a further View
// replaces it.
void TurnBrokCo1::view() { m_viewer = viewReport(prepared(), QStringLiteral("TurnOver Brokerage Statement")); }

void TurnBrokCo1::dosPrint() { dosPrintReport(prepared()); }

void TurnBrokCo1::exportText()
{
    exportReportText(prepared(), QStringLiteral("Turnover-Brokerage Statement Exported Successfully"));
}

// Writes the statement last shown, ignoring later changes to the boxes. With none kept, the result
// has the statement's fields and no rows. The file name is fixed, so each export goes to the same
// name, and the message appears only if the write didn't throw.
void TurnBrokCo1::exportSheet()
{
    const QString path = workFile(QStringLiteral("Turnover_Brok_Currency.xlsx"));
    TurnoverResult shown;
    if (m_shown)
        shown = *m_shown;
    else
        shown.table.fields = statementFields();
    writeTurnoverSheet(path, shown);
    Messages::current().information(QStringLiteral("File Export to ") + shownPath(path));
}

KOVRA_REGISTER_FORM("m_turnbrokco1", [](Session &s, QWidget *parent) -> QWidget * { return new TurnBrokCo1(s, parent); });

} // namespace kovra::reports
