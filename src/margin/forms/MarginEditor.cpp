/*
 * Builds and runs a margin edit window from a MarginEditLayout. Applying the margin date and
 * exchange works out the file name, settlements and rate date that later runs read. Showing a day
 * fills the grid and keeps its scope and typed cells in m_shown and m_shownCells; saving compares
 * the grid with that copy, and a completed save or delete loads the day again. The copy and the
 * grid must therefore change together. The deposit update takes its options from the layout's
 * switches, and viewing, printing, exporting and mailing share one request built from the boxes.
 */
#include "margin/forms/MarginEditor.h"

#include "margin/DepositMargin.h"
#include "margin/FundsT1.h"
#include "margin/MarginEditDesk.h"

#include "common/Lookups.h"
#include "common/ProposedDate.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "report/Report.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/ReportForm.h"
#include "ui/ReportPrinting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>

namespace kovra::margin {

namespace margineditor {

// Grid rows below the heading when the day has few rows.
constexpr int MinimumRows = 15;

} // namespace margineditor

// Fills two lists side by side: depositBoxes is what the window shows, switches is what
// updateDeposits reads. A box added to only one of them would be either a tick without effect or a
// switch without a box.
void addDepositBoxes(MarginEditLayout &l, const QList<DepositSwitchBox> &boxes, const QString &balanceBox, const QString &after,
                     const std::optional<ui::Field> &extra)
{
    for (const DepositSwitchBox &s : boxes) {
        const QString box = QString::fromLatin1(s.box);
        l.depositBoxes << ui::Field::check(box, QString::fromLatin1(s.caption));
        l.switches << DepositSwitch{box, s.option};
        // The extra field is placed only when its neighbour is met in the loop. With Check31 given
        // as `after`, the T+1 date becomes the next field behind it.
        if (extra && !after.isEmpty() && box == after)
            l.depositBoxes << *extra;
    }
    l.balanceBox = balanceBox;
    // updateDeposits compares the chosen text with these words, so a changed caption has to be
    // changed there too.
    l.depositBoxes << ui::Field::list(balanceBox, QStringLiteral("Balance"),
                                      {QStringLiteral("Credit"), QStringLiteral("Debit"), QStringLiteral("Both")});
}

// The name column has no MarginEdit member and so stays locked; typedCell fills it when a file
// code is recognised as a client.
QList<EditColumn> clientColumns()
{
    using C = EditColumn;
    using Role = C::Role;
    return {C::text(QStringLiteral("File Code"), [](const MarginRow &r) { return r.fileCode; }, Role::FileCode, &MarginEdit::fileCode),
            C::text(QStringLiteral("Client Name"), [](const MarginRow &r) { return r.clientName; }, Role::ClientName),
            C::text(QStringLiteral("Client Id"), [](const MarginRow &r) { return r.clientCode; }, Role::ClientId, &MarginEdit::clientCode)};
}

// The cell holds the figure as text with two decimals, so 1500 shows as 1500.00. Changes are found
// by comparing such texts, so the rounding alone does not make a row count as changed. Without a
// `typed` member the column is locked.
EditColumn EditColumn::money(const QString &heading, const Figure &figure, QString MarginEdit::*typed)
{
    return EditColumn{heading, [figure](const MarginRow &r) { return figure(r).toFixed(2); }, typed, true};
}

// Differs from money only in the text: the figure keeps its own decimals instead of being cut to
// two.
EditColumn EditColumn::asStored(const QString &heading, const Figure &figure, QString MarginEdit::*typed)
{
    return EditColumn{heading, [figure](const MarginRow &r) { return figure(r).toString(); }, typed, true};
}

// The role is how column() finds this column later, whatever its place in the layout. A role
// should be given to one column only, as the first match wins.
EditColumn EditColumn::text(const QString &heading, std::function<QString(const MarginRow &)> cell, Role role,
                            QString MarginEdit::*typed)
{
    return EditColumn{heading, std::move(cell), typed, false, false, role};
}

// The layout parameter has been moved from by the time m_kit is built, so the title is taken from
// m_layout. This needs m_layout to be declared before m_kit in the class.
MarginEditor::MarginEditor(Session &session, MarginEditLayout layout, QWidget *parent)
    : QWidget(parent), m_session(session), m_layout(std::move(layout)), m_kit(this, m_layout.title)
{
    setObjectName(m_layout.objectName);
    buildBoxes();
    buildButtons();
    m_kit.onLeave(QStringLiteral("Text1"), [this] { applyMarginDate(); }, ui::FormKit::Leave::Always);
    m_kit.onLeave(QStringLiteral("Text6"), [this] { applyAsOnDate(); }, ui::FormKit::Leave::Always);
    m_kit.build();
    // The penalty windows live with the penalties and are found by name.
    for (const EditWindowItem &item : m_layout.items)
        windowItem(m_kit.optionsMenu(), m_session, item.name, item.caption, item.factory, item.opening);

    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo2"));
    // Set before the signal is connected, so applyMarginDate does not run yet: the dates and the
    // segment links it needs come further down.
    exchange->setCurrentIndex(exchange->findText(deskOpeningExchange(m_layout.desk, session.exchange)));
    connect(exchange, &QComboBox::currentTextChanged, this, [this] { m_kit.guarded([this] { applyMarginDate(); }); });
    if (!m_layout.elmFollowsTheDay) {
        // The two variance choices exclude each other; clearing one leaves the other.
        auto *variance = m_kit.as<QCheckBox>(QStringLiteral("Check14"));
        auto *withoutElm = m_kit.as<QCheckBox>(QStringLiteral("Check28"));
        // Only ticking acts on the other box. The clearing that follows arrives there as `on`
        // false and ends the exchange of signals, and both boxes may be clear at once.
        connect(variance, &QCheckBox::toggled, this, [withoutElm](bool on) {
            if (on)
                withoutElm->setChecked(false);
        });
        connect(withoutElm, &QCheckBox::toggled, this, [variance](bool on) {
            if (on)
                variance->setChecked(false);
        });
    }
    // Comes before the ELM setting is applied, so a setting found for the exchange overrides a
    // preset on the two variance boxes.
    applyPresets();

    const QDate today = proposedDate(session);
    m_kit.setDate(QStringLiteral("Text1"), today);
    m_kit.setDate(QStringLiteral("Text6"), today);
    m_securityPriceDate = today; // until a deposit update finds the price date
    m_kit.guarded([this] {
        // The links must be read before applyMarginDate: without a configured NSE link
        // applyAsOnDate returns early and the settlement boxes would open empty. The notes are
        // kept for the message of the deposit update.
        m_links = readSegmentLinks(m_session.db(), &m_linkNotes);
        // In the other case applyMarginDate applies the setting itself, so it is not done twice.
        if (!m_layout.elmFollowsTheDay)
            applyElmSetting();
        applyMarginDate();
    });
    // Must come after the last box is filled, so that nothing set during opening counts as the
    // operator's unsaved work.
    m_kit.markClean();
    resize(1000, 640);
}

// The fixed boxes stand around the lists of the layout. Their names, Combo2 to Combo4, Text1 to
// Text4 and Text6, are taken, and a layout must not use them again.
void MarginEditor::buildBoxes()
{
    m_kit.section(QString(), 4);
    m_kit.field(ui::Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), deskExchanges(m_layout.desk)));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Date")));
    m_kit.fields(m_layout.heading);
    buildGrid();
    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("Total Extreme Loss")).readonly());
    m_kit.field(ui::Field::text(QStringLiteral("Text3"), QStringLiteral("Total Init Margin")).readonly());
    m_kit.field(ui::Field::text(QStringLiteral("Text4"), QStringLiteral("Total Deposit Margin")).readonly());

    // What "Update Deposit Margin" counts as the clients' deposits.
    m_kit.section(QString(), 4, QStringLiteral("Frame1"));
    m_kit.field(ui::Field::date(QStringLiteral("Text6"), QStringLiteral("As on Date")));
    m_kit.field(ui::Field::combo(QStringLiteral("Combo3"), QStringLiteral("NSE SettNo")));
    m_kit.field(ui::Field::combo(QStringLiteral("Combo4"), QStringLiteral("BSE SettNo")));
    m_kit.fields(m_layout.depositBoxes);

    // The reports of the day and the clients' daily statements.
    m_kit.section(QString(), 4, QStringLiteral("Frame2"));
    m_kit.fields(m_layout.reportBoxes);
}

void MarginEditor::buildGrid()
{
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    // Column 0 is the grid's fixed column, so the layout's column i is the grid's column i + 1.
    // The same shift appears wherever a cell is read or written.
    m_grid->setCols(int(m_layout.columns.size()) + 1);
    m_grid->setRows(margineditor::MinimumRows + 1);
    m_grid->setEditable(true);
    for (int i = 0; i < m_layout.columns.size(); ++i) {
        const EditColumn &c = m_layout.columns.at(i);
        m_grid->setCellText(0, i + 1, c.heading);
        if (c.right)
            m_grid->setColumnAlignment(i + 1, Qt::AlignRight | Qt::AlignVCenter);
        // A column without a MarginEdit member has nowhere to save what is typed, so it is locked.
        m_grid->setColumnLocked(i + 1, !c.typed);
    }
    m_grid->setMinimumHeight(m_layout.gridHeight);
    hideKeys();
    m_kit.widget(m_grid, 4);
    connect(m_grid, &ui::Grid::cellEdited, this, [this](int row, int col) { typedCell(row, col); });
}

// The layout decides which buttons there are and in what order, but each action keeps its own
// object name and key whatever its place.
void MarginEditor::buildButtons()
{
    using Action = MarginEditLayout::Action;
    for (const Action a : m_layout.buttons) {
        switch (a) {
        case Action::Show:
            m_kit.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), QKeySequence(Qt::Key_F8), [this] { showMargins(); }});
            break;
        case Action::Save:
            m_kit.button(ui::Button::save(QStringLiteral("Command3"), [this] { saveMargins(); }));
            break;
        case Action::Delete:
            m_kit.button({QStringLiteral("Command5"), QStringLiteral("Delete(Ctr+D)"), m_layout.deleteKey, [this] { deleteRow(); }});
            break;
        case Action::Refresh:
            m_kit.button(ui::Button::refresh(QStringLiteral("Command6"), [this] { clearScreen(); }));
            break;
        case Action::UpdateDeposits:
            m_kit.button({QStringLiteral("Command11"), QStringLiteral("Update Deposit Margin"), {}, [this] { updateDeposits(); }});
            break;
        case Action::ExportFile:
            // This writes the reporting file named in Text5; Command7 is the other export, that of
            // the margin report.
            m_kit.button({QStringLiteral("Command10"), QStringLiteral("Export "), {}, [this] { exportReportingFile(); }});
            break;
        case Action::View:
            m_kit.button({QStringLiteral("Command9"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), [this] { viewReport(); }});
            break;
        case Action::Print:
            m_kit.button({QStringLiteral("Command8"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12),
                          [this] { printReport(); }});
            break;
        case Action::Export:
            m_kit.button({QStringLiteral("Command7"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [this] { exportReport(); }});
            break;
        case Action::Mail:
            m_kit.button({QStringLiteral("Command4"), QStringLiteral("Email With Log"), {}, [this] { mailStatements(); }});
            break;
        }
    }
    m_kit.button(ui::Button::exit(QStringLiteral("Command2")));
}

void MarginEditor::applyPresets()
{
    for (const EditPreset &p : m_layout.presets) {
        // An empty setting name means the preset applies without a condition. Later presets run
        // after earlier ones, so the last text given for a box stands.
        if (!p.setting.isEmpty() && !Settings::flag(p.setting, m_session.CompPrefix))
            continue;
        for (const QString &box : p.ticked)
            m_kit.setChecked(box, true);
        for (const auto &[box, text] : p.texts)
            m_kit.setText(box, text);
        // Hiding leaves the tick or text in place, and the box is still read by the runs.
        for (const QString &box : p.hidden)
            m_kit.control(box)->hide();
    }
}

// The exchange's ELM setting ticks one of the two variance boxes.
void MarginEditor::applyElmSetting()
{
    // An empty result means there is no setting for the exchange, and both boxes stay as they are.
    // True ticks Check28 and clears Check14; false does the reverse.
    if (const auto elm = deskExcludesElm(m_session.db(), m_layout.desk, m_kit.text(QStringLiteral("Combo2")))) {
        m_kit.setChecked(QStringLiteral("Check28"), *elm);
        m_kit.setChecked(QStringLiteral("Check14"), !*elm);
    }
}

// Gives the grid's column, not the index in the layout, hence the added 1. A role the layout lacks
// gives -1, which is not a column and must not be used as one.
int MarginEditor::column(EditColumn::Role role) const
{
    for (int i = 0; i < m_layout.columns.size(); ++i)
        if (m_layout.columns.at(i).role == role)
            return i + 1;
    return -1;
}

// A layout names only the boxes it has; an empty name counts as unticked and never reaches the
// kit.
bool MarginEditor::ticked(const QString &box) const { return !box.isEmpty() && m_kit.checked(box); }

// The date and exchange decide the file name, the folder, the settlements
// and the next working day: all worked out again whenever either changes, so
// nothing of the previous choice stays behind.
void MarginEditor::applyMarginDate()
{
    const QDate date = leftDate(m_kit, QStringLiteral("Text1"));
    if (!date.isValid())
        return;
    auto &db = m_session.db();
    const QString exchange = m_kit.text(QStringLiteral("Combo2"));
    // The as-on date follows the margin date, replacing one the operator typed earlier. It has to
    // be set before applyAsOnDate below, which reads this box.
    m_kit.setDate(QStringLiteral("Text6"), date);
    if (!m_layout.t1Box.isEmpty())
        m_kit.setDate(m_layout.t1Box, fundsT1Date(db, date));
    if (!m_layout.folderBox.isEmpty())
        m_kit.setText(m_layout.folderBox, marginFolder(db, exchange, m_session.exportFolder()));
    m_kit.setText(QStringLiteral("Text5"), deskReportingFileName(db, m_layout.desk, exchange, date, m_session.exportFolder()));
    // Kept for the statements until a deposit update returns a rate date of its own.
    m_rateDate = previousRateDate(db, date);
    applyAsOnDate();
    if (m_layout.elmFollowsTheDay)
        applyElmSetting();
}

// The deposit update and the T+1 pass take the settlements as the boxes show
// them: a changed as-on date brings the ones in force before it. Without a
// capital-market database, or with a date that is no date, the boxes keep
// what the operator has.
void MarginEditor::applyAsOnDate()
{
    const QDate asOn = leftDate(m_kit, QStringLiteral("Text6"));
    if (!asOn.isValid() || !m_links.nse.configured())
        return;
    // The NSE link alone supplies the settlement numbers of both exchanges.
    const Settlements s = settlementsBefore(m_session.db(), m_links.nse, asOn);
    m_kit.setText(QStringLiteral("Combo3"), s.nse);
    m_kit.setText(QStringLiteral("Combo4"), s.bse);
}

// A window without a file type box passes an empty type and leaves the choice to deskScope.
MarginScope MarginEditor::scopeOfBoxes() const
{
    return deskScope(m_layout.desk, m_kit.date(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Combo2")),
                     m_layout.fileTypeBox.isEmpty() ? QString() : m_kit.text(m_layout.fileTypeBox),
                     ticked(m_layout.interestFuturesBox));
}

// The row's key and version are the grid's, not the operator's (the view's
// columns start after the grid's fixed one).
void MarginEditor::hideKeys()
{
    // column() counts the fixed column and the view does not: a Row Id in grid column 12 is view
    // column 11. Both roles must be present in the layout, as a missing one would give -2 here.
    m_grid->setColumnHidden(column(EditColumn::Role::RowId) - 1, true);
    m_grid->setColumnHidden(column(EditColumn::Role::Version) - 1, true);
}

void MarginEditor::emptyGrid(int rows)
{
    // Going down to the heading first drops the old rows with their texts; setting the new count
    // directly would keep the rows that fit.
    m_grid->setRows(1);
    m_grid->setRows(rows);
    hideKeys();
}

// The texts come in layout order with locked columns left out. changedRows relies on that order to
// put each text back into its member.
QStringList MarginEditor::typedCells(int row) const
{
    QStringList cells;
    for (int i = 0; i < m_layout.columns.size(); ++i)
        if (m_layout.columns.at(i).typed)
            cells << m_grid->cellText(row, i + 1);
    return cells;
}

void MarginEditor::fillGrid(const MarginDay &day)
{
    m_shown = day.scope;
    m_shownCells.clear();
    // Cut to the heading first so that nothing of the previous day remains. Three margins then
    // give 1 + 15 = 16 rows, and twenty give 1 + 21 = 22.
    m_grid->setRows(1);
    // At least 15 rows, and always one empty row below the last.
    m_grid->setRows(1 + std::max<int>(margineditor::MinimumRows, int(day.rows.size()) + 1));
    for (int i = 0; i < day.rows.size(); ++i) {
        const MarginRow &r = day.rows.at(i);
        const int row = i + 1;
        for (int c = 0; c < m_layout.columns.size(); ++c)
            m_grid->setCellText(row, c + 1, m_layout.columns.at(c).cell(r));
        m_grid->setRowColour(row, r.isShort() ? ShortMarginColour : CoveredMarginColour);
        // The copy is read back from the grid, not taken from the margin row, so both sides of the
        // later comparison have passed through the same cells. One entry is added per row shown,
        // and its size tells shown rows from new ones.
        m_shownCells << typedCells(row);
    }
    // The totals come with the day and are not summed from the grid, so typing does not move them
    // until the day is shown again.
    m_kit.setText(QStringLiteral("Text2"), day.totalExtremeLoss.toFixed(2));
    m_kit.setText(QStringLiteral("Text3"), day.totalInitMargin.toFixed(2));
    m_kit.setText(QStringLiteral("Text4"), day.totalDeposit.toFixed(2));
    m_grid->redraw();
    for (int c = 0; c < m_layout.columns.size(); ++c)
        if (m_layout.columns.at(c).autoFit)
            m_grid->autoFit(c + 1);
    hideKeys();
}

// Also used after a save or delete, so the grid holds the row versions as they now stand in the
// database and the next change is not judged by old ones.
void MarginEditor::showDay(const MarginScope &scope)
{
    fillGrid(showDeskMargins(m_session.db(), m_layout.desk, scope, m_session.CompPrefix));
    m_kit.markClean();
}

void MarginEditor::showMargins()
{
    m_kit.guarded([this] { showDay(scopeOfBoxes()); });
}

// Collects only the rows whose typed cells differ from the copy made when the day was shown. The
// heading row is skipped, and an empty list means nothing was changed.
QList<MarginEdit> MarginEditor::changedRows() const
{
    QList<MarginEdit> out;
    const int rowId = column(EditColumn::Role::RowId), version = column(EditColumn::Role::Version);
    for (int row = 1; row < m_grid->rows(); ++row) {
        QStringList cells = typedCells(row);
        for (QString &cell : cells)
            cell = cell.trimmed();
        // The shown rows come first and have an entry in m_shownCells; rows below them are the
        // operator's own. With 3 rows shown, grid rows 1 to 3 are compared and row 4 onward counts
        // once it holds text.
        const bool shownRow = row <= m_shownCells.size();
        if (shownRow ? cells == m_shownCells.at(row - 1) : cells.join(QString()).isEmpty())
            continue; // as shown, or an untouched blank row
        MarginEdit e;
        e.gridRow = row;
        // Id 0 and version 0 mark a new row. A shown row carries the version it was loaded with,
        // so a change made by someone else since can be told.
        e.id = shownRow ? m_grid->cellText(row, rowId).toLongLong() : 0;
        e.version = shownRow ? m_grid->cellText(row, version).toLongLong() : 0;
        int cell = 0;
        // The counter moves only on typed columns, in step with typedCells; moving it on every
        // column would put texts into the wrong members.
        for (const EditColumn &c : m_layout.columns)
            if (c.typed)
                e.*c.typed = cells.at(cell++);
        out << e;
    }
    return out;
}

void MarginEditor::saveMargins()
{
    m_kit.guarded([this] {
        auto &db = m_session.db();
        Messages &messages = Messages::current();
        const MarginScope boxes = scopeOfBoxes();
        // The grid's rows belong to the day shown; they are saved there.
        if (m_shown.isValid() && !(boxes == m_shown) &&
            !messages.ask(otherDayQuestion(m_layout.desk, m_shown), QStringLiteral("Validate")))
            return;
        // Once the operator has agreed, the day shown wins over the boxes. The boxes decide only
        // when no day is shown, as after Refresh.
        const MarginScope scope = m_shown.isValid() ? m_shown : boxes;
        const bool equal = m_kit.checked(QStringLiteral("Check1"));
        const bool plus = m_kit.checked(QStringLiteral("Check2"));
        // The right is checked before the first write. When both boxes are ticked the check is
        // made for Check1.
        if (equal || plus)
            refuseBulkWithoutRight(db, m_session.LoginUser, equal ? QStringLiteral("Check1") : QStringLiteral("Check2"));
        QStringList done;
        if (!equal) {
            const MarginSaveResult r =
                saveDeskMargins(db, m_layout.desk, scope, changedRows(), m_session.LoginUser, m_session.MachineName);
            // Returns before the day is loaded again, so what was typed stays in the grid and can
            // be corrected.
            if (!r.saved()) {
                messages.validation(r.message());
                return;
            }
            done << r.message();
        }
        // Each bulk is previewed when its turn comes, so with both ticked the second question
        // already counts what the first has changed. Answering No skips that bulk and nothing
        // else.
        const std::pair<bool, BulkDeposit> bulks[] = {{equal, equalMarginBulk()}, {plus, plus1500Bulk(m_layout.desk)}};
        for (const auto &[on, kind] : bulks) {
            if (!on)
                continue;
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

void MarginEditor::deleteRow()
{
    m_kit.guarded([this] {
        const int row = m_grid->currentIndex().row();
        if (row < 1 || row >= m_grid->rows())
            return;
        // Rows below the shown ones have no id in the database and count as 0, whatever was typed
        // in them.
        const qint64 id = row <= m_shownCells.size() ? m_grid->cellText(row, column(EditColumn::Role::RowId)).toLongLong() : 0;
        if (id == 0)
            return; // a row never saved: nothing to delete
        Messages &messages = Messages::current();
        if (!messages.ask(QStringLiteral("Delete the margin row of %1 from the day's margins?")
                              .arg(m_grid->cellText(row, column(EditColumn::Role::FileCode))),
                          QStringLiteral("Validate")))
            return;
        // The version goes with the id so that a row altered since it was shown is not deleted.
        // The scope is that of the day shown, not of the boxes, which may have moved on.
        if (!deleteMarginRow(m_session.db(), m_shown, id, m_grid->cellText(row, column(EditColumn::Role::Version)).toLongLong(),
                             m_session.LoginUser, m_session.MachineName))
            messages.validation(QStringLiteral("Another operator changed or deleted this row since it was shown: nothing was "
                                               "deleted. Show(F8) the day again."));
        showDay(m_shown);
    });
}

void MarginEditor::clearScreen()
{
    // An invalid scope makes the next save go by the boxes. The copied cells must go together with
    // the grid rows: blank rows compared with the old copy would look like rows the operator had
    // emptied.
    m_shown = MarginScope();
    m_shownCells.clear();
    emptyGrid(m_layout.refreshRows);
    for (const char *box : {"Text2", "Text3", "Text4"})
        m_kit.setText(QString::fromLatin1(box), m_layout.refreshTotals);
    for (const QString &box : m_layout.refreshUnticks)
        m_kit.setChecked(box, false);
    // With a blank date there is nothing to work out, and applyMarginDate would return at once, so
    // it is called only in the other case.
    if (m_layout.refreshBlanksDate) {
        m_kit.setText(QStringLiteral("Text1"), QString());
    } else {
        m_kit.setDate(QStringLiteral("Text1"), proposedDate(m_session));
        m_kit.guarded([this] { applyMarginDate(); });
    }
    m_kit.markClean();
}

// Typing is work Esc asks about before it is lost. Codes go in upper case; a
// file code that is a client code brings the client's name.
void MarginEditor::typedCell(int row, int col)
{
    m_kit.markDirty();
    const bool fileCode = col == column(EditColumn::Role::FileCode);
    // Typing in any other column just marks the window as changed.
    if (!fileCode && col != column(EditColumn::Role::ClientId))
        return;
    const QString code = m_grid->cellText(row, col).trimmed();
    // Written back only when the case differs: " ab" becomes "AB". A code already in upper case
    // keeps the spaces around it, and changedRows trims them.
    if (code != code.toUpper())
        m_grid->setCellText(row, col, code.toUpper());
    if (!fileCode || code.isEmpty())
        return;
    // The local still holds the code as typed, so it is raised again for the lookups. A code that
    // is no client leaves the name cell as it was.
    m_kit.guarded([&] {
        if (ClientExists(m_session.db(), code.toUpper()))
            m_grid->setCellText(row, column(EditColumn::Role::ClientName), GetPartyName(m_session.db(), code.toUpper()));
    });
}

// The boxes are copied into `in` before the first stage, and both stages capture it by value, so
// they agree on date, exchange and path and stay away from the widgets.
void MarginEditor::exportReportingFile()
{
    m_kit.guarded([this] {
        ReportFileInput in;
        in.marginDate = m_kit.date(QStringLiteral("Text1"));
        in.exchange = m_kit.text(QStringLiteral("Combo2"));
        in.path = m_kit.text(QStringLiteral("Text5"));
        in.newFormat = m_kit.checked(QStringLiteral("Check30"));
        in.interestFutures = ticked(m_layout.interestFuturesBox);
        // Read and written off the window's thread, the question between.
        const QString stopped = QStringLiteral("The export was stopped: no file was written.");
        const RunStages stages = m_kit.stages(m_session.db(), stopped);
        const bool shortCases = inStage<bool>(stages, [desk = m_layout.desk, in](db::Database &db, const StageSay &say) {
            say(QStringLiteral("looking for short margin cases"));
            return deskShortRows(db, desk, in) > 0;
        });
        Messages &messages = Messages::current();
        // The question is asked only when short rows were found; answering No ends the run before
        // the writing stage starts.
        if (shortCases && !messages.ask(QStringLiteral("Short Margin Cases Exist! Do You Want to Continue ? "), QStringLiteral("Validate")))
            return;
        messages.information(inStage<QString>(stages, [desk = m_layout.desk, in](db::Database &db, const StageSay &say) {
            say(QStringLiteral("writing the reporting file"));
            return writeDeskReportingFile(db, desk, in);
        }));
    });
}

void MarginEditor::updateDeposits()
{
    m_kit.guarded([this] {
        DepositRunInput in;
        in.desk = m_layout.desk;
        in.marginDate = m_kit.date(QStringLiteral("Text1"));
        in.asOnDate = m_kit.date(QStringLiteral("Text6"));
        in.exchange = m_kit.text(QStringLiteral("Combo2"));
        in.nseSettlementNo = m_kit.text(QStringLiteral("Combo3"));
        in.bseSettlementNo = m_kit.text(QStringLiteral("Combo4"));
        in.interestFutures = ticked(m_layout.interestFuturesBox);
        // A window without a T+1 box leaves the next working day unset in the request.
        if (!m_layout.t1Box.isEmpty())
            in.nextWorkingDay = m_kit.date(m_layout.t1Box);
        // The desk's defaults come first and the ticks are laid over them. An option without a box
        // in this window so keeps the desk's value; in the reverse order the ticks would be lost.
        in.options = deskDepositOptions(m_layout.desk);
        for (const DepositSwitch &s : m_layout.switches)
            in.options.*s.option = m_kit.checked(s.box);
        const QString kind = m_kit.text(m_layout.balanceBox);
        // Any text other than Debit or Both, an empty one included, counts as Credit.
        in.options.balanceKind = kind == QLatin1String("Debit") ? BalanceKind::Debit
                                 : kind == QLatin1String("Both") ? BalanceKind::Both
                                                                 : BalanceKind::Credit;
        in.settings = deskDepositSettings(m_layout.desk, m_session.CompPrefix);
        in.links = m_links;
        in.user = m_session.LoginUser;
        in.machine = m_session.MachineName;
        const DepositRunResult r = updateDepositMargin(m_session.db(), in);
        // A run that returns no rate date leaves the one worked out by applyMarginDate in use.
        if (r.previousRateDate.isValid())
            m_rateDate = r.previousRateDate;
        m_securityPriceDate = r.securityPriceDate;
        QString text = r.message();
        // The notes from reading the segment links at opening are added to the result of each
        // update, since the links bear on what could be counted.
        if (!m_linkNotes.isEmpty())
            text += QLatin1Char('\n') + m_linkNotes.join(QLatin1Char('\n'));
        Messages::current().information(text);
    });
}

// The four report actions call this inside m_kit.guarded, which is where the refusal below is
// meant to be handled; a new caller should do the same.
StatementRequest MarginEditor::reportRequest() const
{
    StatementRequest r;
    r.scope = deskScope(m_layout.desk, m_kit.date(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Combo2")),
                        QStringLiteral("MG13"), ticked(m_layout.interestFuturesBox));
    if (!r.scope.date.isValid())
        throw Refusal(QStringLiteral("Margin Date is Missing!"), QStringLiteral("Text1"));
    r.mcxDesk = m_layout.desk == DepositDesk::Mcx;
    // Without a folder box the statements' day folders are under the export folder.
    r.exportFolder = m_layout.folderBox.isEmpty() ? m_session.exportFolder() : m_kit.text(m_layout.folderBox).trimmed();
    r.shortOnly = m_kit.checked(QStringLiteral("Check4"));
    r.clientFolders = ticked(m_layout.clientFoldersBox);
    // The text's place in MarginReportKinds is the value of the kind, so list and enum must keep
    // the same order. A text not in the list gives -1, which is raised to 0, the first kind.
    r.kind = MarginReportKind(std::max<qsizetype>(0, MarginReportKinds.indexOf(m_kit.text(QStringLiteral("Option1")))));
    r.withSecurities = ticked(m_layout.withSecuritiesBox);
    r.asOnDate = m_kit.date(QStringLiteral("Text6"));
    r.ignoreIliquid = ticked(m_layout.ignoreIliquidBox);
    r.company = m_session.CompPrefix;
    r.rateDate = m_rateDate;
    // Until a deposit update has run, m_securityPriceDate is the date proposed when the window
    // opened.
    r.securityPriceDate = statementPriceDate(m_layout.desk, m_session.CompPrefix, m_securityPriceDate);
    r.excludeElm = m_kit.checked(QStringLiteral("Check28"));
    return r;
}

void MarginEditor::viewReport()
{
    m_kit.guarded([this] {
        const StatementRequest r = reportRequest();
        report::ReportLayout layout = statementLayout(r, QString());
        // The printer has to be selected before the layout goes into queryRead, so that the view
        // is made with the choice already in it.
        if (viewsOnDotMatrix(m_layout.desk, r.kind, m_session.CompPrefix))
            ui::selectDotMatrixPrinter(layout);
        ui::viewReport(m_kit, m_session.db(), ui::queryRead(layout), QStringLiteral("Margin Report"));
    });
}

void MarginEditor::printReport()
{
    m_kit.guarded([this] {
        // The last argument is the name of a box that exists in this window: the folder box where
        // the layout has one, else the date.
        printMarginReport(m_kit, m_session, reportRequest(), m_layout.folderBox.isEmpty() ? QStringLiteral("Text1") : m_layout.folderBox);
    });
}

void MarginEditor::exportReport()
{
    m_kit.guarded([this] { exportMarginReport(m_kit, m_session, reportRequest()); });
}

void MarginEditor::mailStatements()
{
    m_kit.guarded([this] { mailMarginStatements(m_kit, m_session, reportRequest(), this); });
}

} // namespace kovra::margin
