/*
 * Lists the clients of one exchange that are not yet sent, narrowed by two check boxes, in a grid
 * below them. The constructor builds the boxes and grid, writes the headings, selects the
 * session's exchange and then calls showList() once, so the window opens filled. Show(F8) runs the
 * same method again; changing a box does not reload the list by itself.
 */
#include "exports/forms/UCC_Pending.h"

#include "exports/UccExport.h"

#include "common/Session.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QFontMetrics>

namespace kovra::exports {

using ui::Button;
using ui::Field;

namespace {

const QStringList kHeadings{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("PAN No"), QStringLiteral("Branch")};

} // namespace

UCC_Pending::UCC_Pending(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Pending Clients for UCC Export"))
{
    setObjectName(QStringLiteral("UCC_Pending"));
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Without PAN No")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Without Address")));
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setMinimumSize(560, 360);
    k.widget(m_grid, 3);
    k.button({QStringLiteral("Command2"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { showList(); }});
    k.button(Button::exit(QStringLiteral("Command1")));
    k.exitsWithoutAsking(ui::Holds::Display);
    k.build();

    // Row 0 holds the headings and column 0 stays free, so four headings make five columns and
    // heading c goes into column c + 1.
    m_grid->setCols(int(kHeadings.size()) + 1);
    for (int c = 0; c < kHeadings.size(); ++c)
        m_grid->setCellText(0, c + 1, kHeadings.at(c));
    k.setText(QStringLiteral("Combo1"), session.exchange);
    k.guarded([this] { showList(); });
    resize(640, 520);
}

void UCC_Pending::showList()
{
    // The three boxes are read while the lambda is being made, on the calling thread; the reading
    // step works from those copies and its own database.
    const auto rows = m_kit.runOffThread<QList<QStringList>>(
        m_session.db(), QStringLiteral("The pending clients' read was stopped: nothing was shown."),
        [exchange = m_kit.text(QStringLiteral("Combo1")), withoutPan = m_kit.checked(QStringLiteral("Check1")),
         withoutAddress = m_kit.checked(QStringLiteral("Check2"))](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading the clients not yet sent"));
            return pendingUccClients(db, exchange, withoutPan, withoutAddress);
        });
    // The list, then one empty row below it.
    m_grid->setRows(1);
    // Shrinking to the heading row first drops the previous list's rows. Three clients then give
    // five rows: the headings, rows 1 to 3 and the empty row 4.
    m_grid->setRows(int(rows.size()) + 2);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < kHeadings.size(); ++c)
            m_grid->setCellText(r + 1, c + 1, rows.at(r).value(c));
    // Name 20 characters wide, PAN 12 (the view's columns start at the grid's first).
    const int character = QFontMetrics(m_grid->font()).horizontalAdvance(QLatin1Char('0'));
    // The index here is one less than in setCellText: Name is grid column 2 but view column 1.
    // With a digit 8 pixels wide, the widths come to 168 and 104.
    m_grid->setColumnWidth(1, 20 * character + 8);
    m_grid->setColumnWidth(2, 12 * character + 8);
}

KOVRA_REGISTER_FORM("m_ucc_pending", [](Session &s, QWidget *parent) -> QWidget * { return new UCC_Pending(s, parent); });

} // namespace kovra::exports
