/*
 * Edits the expense schedule of clients in a grid and opens new periods for it. A list of row keys
 * runs beside the grid: entry r - 1 belongs to grid row r, and 0 marks a row not stored yet. Each
 * step that adds, removes or reloads rows has to change both together, or a save would write to
 * the wrong record. Changes in the grid wait for the save, while opening a period writes at once
 * and then reloads both the periods and the grid.
 */
#include "charges/forms/Exp_Sch.h"
#include "common/ProposedDate.h"

#include "charges/BillTypes.h"
#include "charges/Expenses.h"
#include "charges/forms/Pickers.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "ui/EditGrid.h"
#include "ui/FormKit.h"

#include <QComboBox>

namespace kovra::charges {

namespace expsch_detail {

// Grid columns from 1, in the order of the headings set in the constructor. showdata() fills the
// first seven by position and headChosen() loops from kNumber to kTaxable, so reordering affects
// both.
enum Col { kClient = 1, kHead, kNumber, kFrom, kTo, kAmount, kTaxable, kMark };

} // namespace expsch_detail

using namespace expsch_detail;

// Sets up three sections, the grid's handlers and a blank schedule to type into. Stored rows are
// not read here; they come with showdata().
Exp_Sch::Exp_Sch(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Expense Schedule"))
{
    setObjectName(QStringLiteral("Exp_Sch"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 4, QStringLiteral("fraClient"));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client Code"), 10).upper());
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] {
                pickInto(m_kit, QStringLiteral("Text1"), m_session, this, QStringLiteral("clienthelp"), "v_client");
                m_kit.setText(QStringLiteral("Text2"), GetPartyName(m_session.db(), m_kit.text(QStringLiteral("Text1"))));
            }).tip(QStringLiteral("Client Help")));
    k.field(Field::text(QStringLiteral("Text2"), QString(), 60).readonly());
    k.field(Field::action(QStringLiteral("Command6"), QStringLiteral("Show All"), [this] { showdata(); }));
    // The label is renamed after the field is created, since its name until then is the one looked
    // up here. The check skips this when no such label exists.
    if (auto *label = findChild<QWidget *>(QStringLiteral("lblText1")))
        label->setObjectName(QStringLiteral("Label1"));

    k.section(QString(), 1, QStringLiteral("fraGrid"));
    m_grid = new ui::EditGrid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHeadings({QStringLiteral("Clientcd"), QStringLiteral("Expense Type"), QStringLiteral("Exp No"),
                         QStringLiteral("Date From"), QStringLiteral("Date To"), QStringLiteral("Amount"),
                         QStringLiteral("Exp S.Tax"), QStringLiteral("X")});
    m_grid->setLockNewRows(false);
    m_grid->setColumnList(kTaxable, {QStringLiteral("Y"), QStringLiteral("N")}, false);
    m_grid->setMinimumHeight(280);
    k.widget(m_grid, 1);

    k.section(QStringLiteral("New Period"), 6, QStringLiteral("Frame1"));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client Code"), 10).upper());
    k.field(Field::list(QStringLiteral("Combo5"), QStringLiteral("Date Range")));
    k.field(Field::action(QStringLiteral("Command7"), QStringLiteral("+"), [this] { startNewPeriod(); }).tip(QStringLiteral("New Slab")));
    k.field(Field::date(QStringLiteral("Text9"), QStringLiteral("From")));
    k.field(Field::text(QStringLiteral("Text8"), QStringLiteral("To"), 10).readonly());
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Brok. Type"), {QStringLiteral("Y"), QStringLiteral("N")}).onNewRow());
    k.field(Field::action(QStringLiteral("Command3"), QStringLiteral("Open Period"), [this] { openPeriod(); })
                .tip(QStringLiteral("Save/Update")));
    if (auto *label = findChild<QWidget *>(QStringLiteral("lblText3")))
        label->setObjectName(QStringLiteral("Label3"));

    k.button({QStringLiteral("Command2"), QStringLiteral("Save/Update"), Qt::Key_F9, [this] { saveGrid(); }});
    k.button({QStringLiteral("Command8"), QStringLiteral("Delete"), {}, [this] { deleteRow(); }});
    k.button(ui::Button::exit(QStringLiteral("Command5"), QStringLiteral("Exit")));
    k.build();
    // The start of a new period stays closed until startNewPeriod() opens it.
    m_kit.setEnabled(QStringLiteral("Text9"), false);
    m_kit.setEnabled(QStringLiteral("Text8"), false);
    // F3 opens the client help in the client column only. A choice is entered as if typed, through
    // enterText(), and an empty code, meaning nothing was picked, leaves the cell alone.
    m_grid->setKeyHandler(Qt::Key_F3, [this] {
        if (m_grid->activeCol() != kClient || m_grid->activeRow() < 1)
            return;
        const QString code = pickFrom(m_session, this, QStringLiteral("clienthelp"), "v_client");
        if (!code.isEmpty())
            m_grid->enterText(m_grid->activeRow(), kClient, code);
    });
    connect(m_grid, &ui::EditGrid::cellChanged, this, [this](int row, int col) {
        m_kit.guarded([this, row, col] {
            const QString typed = m_grid->text(row, col);
            // Written back only if the case differs, so a change signal caused by this very write
            // would find nothing more to do.
            if (typed != typed.toUpper())
                m_grid->setText(row, col, typed.toUpper());
            // A client typed into the last row adds a fresh one below it, so there is always room
            // for the next entry. Its key 0 is added in the same step to keep the list as long as
            // the grid.
            if (col == kClient && row == m_grid->rowCount() && !typed.isEmpty()) {
                m_grid->appendRow();
                m_ids.append(0);
            }
            if (col == kHead)
                headChosen(row);
            m_kit.markDirty();
        });
    });
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        // The model counts rows from 0, the grid's own methods from 1.
        m_kit.guarded([this, i] { rowClicked(i.row() + 1); });
    });
    k.onLeave(QStringLiteral("Text1"), [this] { lookUpClient(); });
    k.onLeave(QStringLiteral("Text3"), [this] { showdata_1(); });

    k.guarded([this] {
        m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("Y"));
        m_kit.setItems(QStringLiteral("Combo5"), {Period::defaultPeriod().text()});
        // The nineteen blank rows and nineteen zero keys must stay equal in number.
        m_grid->setRowCount(19);
        m_ids = QList<qint64>(19, 0);
        fillHeads();
    });
    k.markClean();
    resize(960, 620);
}

// Offers the codes of the stored heads as choices in the head column. It is called again on each
// reload, so heads added in the meantime can be chosen.
void Exp_Sch::fillHeads()
{
    QStringList codes;
    for (const ExpenseHead &h : expenseHeads(m_session.db()))
        codes << h.code;
    m_grid->setColumnList(kHead, codes, false);
}

// Replaces the whole grid with the stored rows for the client box, so entries and delete marks not
// yet saved are gone afterwards.
void Exp_Sch::showdata()
{
    const QList<ScheduleRow> rows = scheduleRows(m_session.db(), m_kit.text(QStringLiteral("Text1")));
    // Going through zero rows discards the old cells; resizing alone would keep those of the rows
    // that remain.
    m_grid->setRowCount(0);
    // At least ten rows, and at least one blank row after the stored ones: 3 stored rows give 10,
    // and 10 give 11.
    m_grid->setRowCount(std::max<int>(10, int(rows.size()) + 1));
    m_ids = QList<qint64>(m_grid->rowCount(), 0);
    for (int i = 0; i < rows.size(); ++i) {
        const ScheduleRow &r = rows[i];
        // The number is cut from the head's code: up to four characters after the first dash, so a
        // code "AB-00123" would show "0012" and one without a dash nothing.
        const QStringList cells{r.client, r.head, r.head.section(QLatin1Char('-'), 1).left(4), r.from, r.to, r.charges, r.taxable};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setText(i + 1, c + 1, cells[c]);
        m_ids[i] = r.id;
    }
    m_grid->lockColumn(kNumber, true);
    m_grid->lockColumn(kMark, true);
    fillHeads();
    m_kit.markClean();
}

// An empty box changes nothing. An unknown code is refused before the name or the grid is touched,
// so both still show the previous client.
void Exp_Sch::lookUpClient()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (code.isEmpty())
        return;
    if (!ClientExists(m_session.db(), code))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text1"));
    m_kit.setText(QStringLiteral("Text2"), GetPartyName(m_session.db(), code));
    showdata();
}

// Fills the rest of the row from the head chosen. Clearing the head also clears number, period,
// amount and tax, but leaves the client and the row's key.
void Exp_Sch::headChosen(int row)
{
    const QString head = m_grid->text(row, kHead);
    if (head.isEmpty()) {
        for (int c = kNumber; c <= kTaxable; ++c)
            m_grid->setText(row, c, QString());
        return;
    }
    const ScheduleRow r = scheduleRowFor(m_session.db(), m_grid->text(row, kClient), head);
    m_grid->setText(row, kNumber, head.section(QLatin1Char('-'), 1).left(4));
    // A stored row keeps its own period; a new row starts on the whole range.
    if (m_ids.value(row - 1) == 0) {
        m_grid->setText(row, kFrom, r.from);
        m_grid->setText(row, kTo, r.to);
    }
    // Amount and tax follow the head in stored rows as well, unlike the period.
    m_grid->setText(row, kAmount, r.charges);
    m_grid->setText(row, kTaxable, r.taxable);
}

// Text3 is set first because showdata_1() reads the client from there.
void Exp_Sch::rowClicked(int row)
{
    m_kit.setText(QStringLiteral("Text3"), m_grid->text(row, kClient));
    showdata_1();
}

// Lists the client's periods and selects the last. A client without any gets the default period,
// so the list is never empty and the index below is at least 0.
void Exp_Sch::showdata_1()
{
    QStringList items;
    for (const Period &p : schedulePeriods(m_session.db(), m_kit.text(QStringLiteral("Text3"))))
        items << p.text();
    if (items.isEmpty())
        items << Period::defaultPeriod().text();
    m_kit.setItems(QStringLiteral("Combo5"), items);
    m_kit.as<QComboBox>(QStringLiteral("Combo5"))->setCurrentIndex(int(items.size()) - 1);
}

void Exp_Sch::deleteRow()
{
    const int row = m_grid->activeRow();
    if (row < 1 || row > m_grid->rowCount())
        throw Refusal(QStringLiteral("Choose the row to delete first!"), QStringLiteral("Grid1"));
    // A row that was never stored has nothing to delete in the database, so it goes at once, from
    // the grid and the key list alike. A stored row is only marked, and saveGrid() passes the mark
    // on.
    if (m_ids.value(row - 1) == 0) {
        m_grid->removeRow(row);
        m_ids.removeAt(row - 1);
        return;
    }
    m_grid->setText(row, kMark, QStringLiteral("X"));
    m_kit.markDirty();
}

// Collects the rows with their keys and hands them over in one call, so saveSchedule() sees
// additions, changes and deletions together.
void Exp_Sch::saveGrid()
{
    QList<ScheduleRow> rows;
    for (int r = 1; r <= m_grid->rowCount(); ++r) {
        ScheduleRow s;
        s.id = m_ids.value(r - 1);
        s.client = m_grid->text(r, kClient).trimmed();
        s.head = m_grid->text(r, kHead).trimmed();
        s.from = m_grid->text(r, kFrom).trimmed();
        s.to = m_grid->text(r, kTo).trimmed();
        s.charges = m_grid->text(r, kAmount).trimmed();
        s.taxable = m_grid->text(r, kTaxable).trimmed();
        s.remove = m_grid->text(r, kMark) == QLatin1String("X");
        // Drops the blank rows at the end. A stored row whose client was emptied is still passed
        // on, since its key is not 0.
        if (s.client.isEmpty() && !s.remove && s.id == 0)
            continue;
        rows.append(s);
    }
    const QString said = saveSchedule(m_session.db(), rows);
    // Not reached if the save throws, so the edits stay in the grid and still count as unsaved.
    m_kit.markClean();
    Messages::current().information(said);
    // Read back: the rows added now carry their keys, so a second save
    // rewrites them instead of adding them again.
    showdata();
}

// Prepares a new period without writing anything. The stored periods are read again and the choice
// must be the last of them; a client with none passes with whatever is chosen.
void Exp_Sch::startNewPeriod()
{
    const QString chosen = m_kit.text(QStringLiteral("Combo5"));
    const QList<Period> periods = schedulePeriods(m_session.db(), m_kit.text(QStringLiteral("Text3")));
    if (!periods.isEmpty() && periods.last().text() != chosen)
        throw Refusal(QStringLiteral("Latest Date Range Must Be Selected"), QString(), QStringLiteral("Error"));
    m_kit.setEnabled(QStringLiteral("Text9"), true);
    // A filled Text8 is also what tells openPeriod() that this step was taken.
    m_kit.setText(QStringLiteral("Text8"), DateText::format(kOpenEnd));
    m_kit.setText(QStringLiteral("Text9"), DateText::format(proposedDate(m_session)));
    m_kit.focus(QStringLiteral("Text9"));
}

// Stores the new period next to the one chosen. If openSchedulePeriod() throws, the boxes keep
// their contents and the button can be pressed again.
void Exp_Sch::openPeriod()
{
    if (m_kit.text(QStringLiteral("Text8")).isEmpty())
        throw Refusal(QStringLiteral("Press New Slab to open a new period first!"), QStringLiteral("Combo5"));
    // The list holds texts made by Period::text(), so the period has to be read back from its
    // text.
    const Period chosen = Period::fromText(m_kit.text(QStringLiteral("Combo5")));
    const QString said = openSchedulePeriod(m_session.db(), m_kit.text(QStringLiteral("Text3")), chosen.from, chosen.to,
                                            m_kit.date(QStringLiteral("Text9")), m_kit.text(QStringLiteral("Combo1")));
    Messages::current().information(said);
    // Emptying Text8 and closing Text9 means the next period needs startNewPeriod() again, so
    // pressing the button twice does not open two.
    m_kit.setText(QStringLiteral("Text9"), QString());
    m_kit.setText(QStringLiteral("Text8"), QString());
    m_kit.setEnabled(QStringLiteral("Text9"), false);
    showdata_1();
    showdata();
}

} // namespace kovra::charges
