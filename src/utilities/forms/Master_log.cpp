/*
 * Shows the audit entries of a span of days in an upper grid and, below it, the old and new values
 * of the entry that is clicked. The form's fields are the only store of the filter: a reload reads
 * them again, queries the session's database and refills the grids. A new table choice rebuilds
 * the column list before the entries, because the entries are filtered by column as well, while
 * the other filter fields reload the entries alone. Reloading also empties the lower grid, so that
 * values of an earlier entry do not stay under a new list.
 */
#include "utilities/forms/Master_log.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "utilities/MasterLog.h"

#include <QComboBox>
#include <QLabel>

namespace kovra::utilities {

using ui::Button;
using ui::Field;

namespace masterlogform {

// The grid gets one column more than there are headings, because data starts at column 1: ten
// headings make eleven columns, with "Log Id" in column 1, where showEntryLines looks for it. The
// parent owns the grid.
ui::Grid *makeGrid(QWidget *parent, const QString &name, const QStringList &headings)
{
    auto *g = new ui::Grid(parent);
    g->setObjectName(name);
    g->setCols(int(headings.size()) + 1);
    for (int c = 0; c < headings.size(); ++c)
        g->setCellText(0, c + 1, headings[c]);
    g->setRows(1);
    return g;
}

// Fills a grid below its heading row and leaves one empty row after the last.
void fill(ui::Grid *g, const QList<QStringList> &rows)
{
    // Cutting back to the heading row first keeps rows of the former list out of the new one.
    // Three rows then give 3 + 2 = 5: the heading, the three and the empty one; an empty list
    // gives 2.
    g->setRows(1);
    g->setRows(int(rows.size()) + 2);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            g->setCellText(r + 1, c + 1, rows[r][c]);
    for (int c = 1; c < g->cols(); ++c)
        g->autoFit(c);
}

} // namespace masterlogform

Master_log::Master_log(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Master Log"))
{
    using namespace masterlogform;
    setObjectName(QStringLiteral("Master_log"));
    m_kit.page(QStringLiteral("Log View"));
    m_kit.section(QString(), 6);
    m_kit.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Date")));
    m_kit.field(Field::date(QStringLiteral("DTP2"), QStringLiteral("To")));
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Tables"), {QStringLiteral("All")}));
    m_kit.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Columns"), {QStringLiteral("All")}));
    m_kit.field(Field::list(QStringLiteral("Combo3"), QStringLiteral("Activity"), masterLogActivities()));
    m_entries = makeGrid(this, QStringLiteral("Grid1"),
                         {QStringLiteral("Log Id"), QStringLiteral("Log User"), QStringLiteral("Log IP"), QStringLiteral("Log Action"),
                          QStringLiteral("Log Date"), QStringLiteral("Log App"), QStringLiteral("Client Code"),
                          QStringLiteral("Table Name"), QStringLiteral("DB Role"), QStringLiteral("Client Address")});
    m_entries->setMinimumSize(900, 260);
    m_kit.widget(m_entries, 6);
    auto *label = new QLabel(QStringLiteral("Log Detail"), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_kit.widget(label, 6);
    m_lines = makeGrid(this, QStringLiteral("Grid2"),
                       {QStringLiteral("Log Id"), QStringLiteral("Col Name"), QStringLiteral("Old Value"), QStringLiteral("New Value")});
    m_lines->setMinimumHeight(180);
    m_kit.widget(m_lines, 6);
    m_kit.button(Button::exit(QStringLiteral("Command1"), QStringLiteral("E&xit")));
    m_kit.exitsWithoutAsking(ui::Holds::Display);
    m_kit.build();
    setWindowTitle(QStringLiteral("Master Log"));

    QStringList tables{QStringLiteral("All")};
    tables += masterLogTables(m_session.db());
    m_kit.setItems(QStringLiteral("Combo1"), tables);
    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("All"));
    m_kit.setText(QStringLiteral("Combo3"), QStringLiteral("Update"));
    const QDate today = proposedDate(m_session);
    m_kit.setDate(QStringLiteral("DTP1"), today);
    m_kit.setDate(QStringLiteral("DTP2"), today);
    // The change handlers are connected only below, so setting the fields above starts no reload
    // and this call fills the grid once.
    tabledata1();

    // The function is copied into the connected lambda, which runs long after the constructor's
    // locals are gone.
    auto onChoice = [this](const char *name, std::function<void()> run) {
        connect(m_kit.as<QComboBox>(QString::fromLatin1(name)), &QComboBox::currentTextChanged, this,
                [this, run] { m_kit.guarded(run); });
    };
    // The order matters: tabledata puts the column choice back to "All", and tabledata1 then reads
    // that choice for its filter.
    onChoice("Combo1", [this] {
        tabledata();
        tabledata1();
    });
    onChoice("Combo2", [this] { tabledata1(); });
    onChoice("Combo3", [this] { tabledata1(); });
    m_kit.onLeave(QStringLiteral("DTP1"), [this] { tabledata1(); });
    m_kit.onLeave(QStringLiteral("DTP2"), [this] { tabledata1(); });
    // The view's index counts from 0 and leaves the headings out, while the grid's cells count
    // them: a click on the first entry's id comes as 0, 0 and goes on as 1, 1.
    connect(m_entries, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &i) { m_kit.guarded([this, i] { showEntryLines(i.row() + 1, i.column() + 1); }); });
    resize(1000, 640);
}

void Master_log::tabledata()
{
    masterlogform::fill(m_entries, {});
    masterlogform::fill(m_lines, {});
    MasterLogFilter f{m_kit.date(QStringLiteral("DTP1")), m_kit.date(QStringLiteral("DTP2")), QString(), QString(),
                      m_kit.text(QStringLiteral("Combo3"))};
    QStringList columns{QStringLiteral("All")};
    columns += masterLogColumns(m_session.db(), f);
    // Without the blocker, refilling the list would fire its change handler and load the entries
    // in the middle of this method. It holds until the method returns, so a caller that wants the
    // entries must call tabledata1 itself, as the table list's handler does.
    QSignalBlocker quiet(m_kit.as<QComboBox>(QStringLiteral("Combo2")));
    m_kit.setItems(QStringLiteral("Combo2"), columns);
    m_kit.setText(QStringLiteral("Combo2"), QStringLiteral("All"));
}

void Master_log::tabledata1()
{
    masterlogform::fill(m_lines, {});
    const MasterLogFilter f{m_kit.date(QStringLiteral("DTP1")), m_kit.date(QStringLiteral("DTP2")), m_kit.text(QStringLiteral("Combo1")),
                            m_kit.text(QStringLiteral("Combo2")), m_kit.text(QStringLiteral("Combo3"))};
    QList<QStringList> rows;
    // An entry without a valid time gets a blank date cell.
    for (const MasterLogEntry &e : masterLogEntries(m_session.db(), f))
        rows << QStringList{QString::number(e.id), e.user, e.machine, e.action,
                            e.at.isValid() ? e.at.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")) : QString(),
                            e.program, e.client, e.table, e.role, e.address};
    masterlogform::fill(m_entries, rows);
}

void Master_log::showEntryLines(int row, int col)
{
    // Only a click on the id column below the headings opens an entry; clicks elsewhere leave the
    // lower grid as it is.
    if (col != 1 || row < 1)
        return;
    bool ok = false;
    // The id is read back from the cell's text. On the empty last row the conversion fails, no
    // query is made, and the lower grid is simply emptied.
    const qint64 id = m_entries->cellText(row, 1).toLongLong(&ok);
    QList<QStringList> rows;
    if (ok)
        for (const MasterLogLine &l : masterLogLines(m_session.db(), id))
            rows << QStringList{QString::number(l.id), l.column, l.oldValue, l.newValue};
    masterlogform::fill(m_lines, rows);
}

KOVRA_REGISTER_FORM("m_masterlog", [](Session &s, QWidget *parent) -> QWidget * { return new Master_log(s, parent); });

} // namespace kovra::utilities
