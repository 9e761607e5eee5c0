/*
 * Runs the dialogs that maintain sub-branches, regions and RMs, and the one that maps many
 * branches or sub-branches to a region or an RM. Boxes are bound to column names, so a record is
 * loaded with setValues() and saved from values(). In the three record dialogs, leaving a code box
 * or picking a code loads the row. Save and delete write first, then clear the boxes, mark the
 * form clean and report. The mapping dialog works on a grid of codes instead, and its mode decides
 * which rows are listed, which picker opens and what is written.
 */
#include "masters/forms/OrganisationForms.h"

#include "masters/forms/OrgPickers.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/EditGrid.h"
#include "ui/ExportFile.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "core/ProgramFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>

namespace kovra::masters {

using ui::Button;
using ui::Field;

namespace {

// A box is named after its column: "MAINCODE" gives "txtMAINCODE". Calls such as text(), setText()
// and onLeave() need this name, while values() and setValues() go by the bare column name.
QString orgBox(const char *column) { return QStringLiteral("txt") + QString::fromLatin1(column); }

// The box takes its definition from the schema column and is bound under the same column name,
// which is how loading and saving find it.
Field orgColumnBox(const QString &table, const char *column, const QString &caption)
{
    return Field::text(orgBox(column), caption).column(schema::column(table, QString::fromLatin1(column))).bind(QString::fromLatin1(column));
}

// Empties the bound boxes of `columns`.
void orgEmptyBoxes(ui::FormKit &kit, const QStringList &columns)
{
    // A column left out of the map keeps what its box shows. The ref() methods depend on this to
    // leave some boxes alone.
    QMap<QString, QString> empty;
    for (const auto &c : columns)
        empty.insert(c, QString());
    kit.setValues(empty);
}

} // namespace

// --- sub-branches ---

subbrmaint::subbrmaint(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("subbrmaint"));
    const QString table = QStringLiteral("BRANCHMST_SUB");
    m_kit.section(QString(), 2);
    m_kit.field(orgColumnBox(table, "MAINCODE", QStringLiteral("Branch Code")).upper());
    m_kit.field(Field::action(QStringLiteral("cmdBranchHelp"), QStringLiteral("..."), [this] {
        // Only the code is filled in here. The record is loaded once a code box is left or a
        // sub-branch is picked.
        if (const auto row = pickBranch(this, m_session.db()))
            m_kit.setText(orgBox("MAINCODE"), row->value(0));
    }));
    m_kit.field(orgColumnBox(table, "SUBCODE", QStringLiteral("Sub Branch Code")).upper().onNewRow());
    m_kit.field(Field::action(QStringLiteral("cmdSubBranchHelp"), QStringLiteral("..."), [this] {
        // A branch is needed first: with an empty one the picker would list the sub-branches of
        // all branches, and only the sub-branch code is taken from the chosen row.
        const QString branch = m_kit.text(orgBox("MAINCODE"));
        if (branch.isEmpty())
            return;
        if (const auto row = pickSubBranch(this, m_session.db(), branch)) {
            // The code must be in its box before showbrdata() runs, since that reads both codes
            // from the form.
            m_kit.setText(orgBox("SUBCODE"), row->value(0));
            showbrdata();
        }
    }));
    m_kit.field(orgColumnBox(table, "SUBNAME", QStringLiteral("Sub Branch Name")).upper().onNewRow());
    m_kit.field(orgColumnBox(table, "MANAGER", QStringLiteral("Manager")).upper().onNewRow());
    m_kit.field(orgColumnBox(table, "ADD1", QStringLiteral("Address")).upper().onNewRow());
    for (const char *c : {"ADD2", "ADD3", "ADD4"})
        m_kit.field(orgColumnBox(table, c, QString()).upper().onNewRow());
    m_kit.field(orgColumnBox(table, "PHNOS", QStringLiteral("Phone Nos.")).upper().onNewRow());
    // The one text box here without upper(): the address keeps the case it was typed in.
    m_kit.field(orgColumnBox(table, "MAIL", QStringLiteral("Email Id")).onNewRow());
    m_kit.field(Field::list(orgBox("ACTIVE"), QStringLiteral("Enable"), {QStringLiteral("Y"), QStringLiteral("N")})
                    .bind(QStringLiteral("ACTIVE"))
                    .onNewRow());
    m_kit.field(orgColumnBox(table, "RMCODE", QStringLiteral("RM Code")).upper().onNewRow());
    m_kit.field(Field::action(QStringLiteral("cmdRmHelp"), QStringLiteral("..."), [this] {
        if (const auto row = pickRm(this, m_session.db())) {
            m_kit.setText(orgBox("RMCODE"), row->value(0));
            // The RM is part of the record and not its key, so picking one counts as an unsaved
            // change.
            m_kit.markDirty();
        }
    }));
    m_kit.field(Field::check(orgBox("DIRECT_CLIENT"), QStringLiteral("Direct Client")).bind(QStringLiteral("DIRECT_CLIENT")).onNewRow());
    m_kit.button(Button::save(QStringLiteral("cmdSave"), [this] { save(); }, QStringLiteral("Save/Update")));
    m_kit.button(Button::remove(QStringLiteral("cmdDelete"), [this] { remove(); }, QStringLiteral("Delete")));
    m_kit.button(Button::refresh(QStringLiteral("cmdRefresh"), [this] {
        // ref() leaves the branch code in place, so Refresh empties that box itself.
        ref();
        m_kit.setText(orgBox("MAINCODE"), QString());
    }, QStringLiteral("Refresh")));
    m_kit.button(Button::exit(QStringLiteral("cmdExit"), QStringLiteral("Exit")));
    // Either code may be entered first: showbrdata() returns at once while the other is still
    // empty, and loads when both are there.
    m_kit.onLeave(orgBox("MAINCODE"), [this] { showbrdata(); });
    m_kit.onLeave(orgBox("SUBCODE"), [this] { showbrdata(); });
    m_kit.build();
    auto *menu = m_kit.menuBar()->addAction(QStringLiteral("Mapping"));
    menu->setObjectName(QStringLiteral("mnuMapping"));
    connect(menu, &QAction::triggered, this, [this] {
        // The dialog lives on the stack and is gone once runModal() returns. It starts with an
        // empty code, as the mapping is by RM and not by the sub-branch shown.
        BranchMaping mapping(m_session, true, QString(), this);
        ui::runModal(mapping);
    });
    // Runs after build(), when the boxes exist, so that a new form opens with "Enable" at N and
    // counts as clean.
    ref();
}

void subbrmaint::ref()
{
    // The table's columns are the data boxes that showbrdata() empties for a new code. SUBCODE is
    // added here so that the sub-branch code goes too, while the branch code stays for the next
    // entry.
    const QStringList columns = subBranchTable().columns + QStringList{QStringLiteral("SUBCODE")};
    orgEmptyBoxes(m_kit, columns);
    m_kit.setText(orgBox("ACTIVE"), QStringLiteral("N"));
    m_kit.setChecked(orgBox("DIRECT_CLIENT"), false);
    // Comes last, so that emptying the boxes does not count as an unsaved change.
    m_kit.markClean();
}

void subbrmaint::showbrdata()
{
    const auto v = m_kit.values();
    // The two codes together are the key, so nothing is looked up, and nothing shown is changed,
    // until both are filled.
    if (v.value(QStringLiteral("MAINCODE")).isEmpty() || v.value(QStringLiteral("SUBCODE")).isEmpty())
        return;
    const auto row = loadMasterRow(m_session.db(), subBranchTable(), v);
    // No stored row means a new sub-branch. Both codes stay in their boxes, and save() will then
    // report an insert.
    if (row.isEmpty()) {
        // A new sub-branch starts blank: it never takes the name, address or
        // RM of the one shown before.
        orgEmptyBoxes(m_kit, subBranchTable().columns);
        m_kit.setText(orgBox("ACTIVE"), QStringLiteral("N"));
        m_kit.setChecked(orgBox("DIRECT_CLIENT"), false);
        m_kit.markClean();
        return;
    }
    m_kit.setValues(row);
    // A stored row with no ACTIVE value is shown as N, the same default a new one gets.
    if (row.value(QStringLiteral("ACTIVE")).isEmpty())
        m_kit.setText(orgBox("ACTIVE"), QStringLiteral("N"));
    // Only "Y" ticks the box; "N", an empty value or anything else leaves it unticked.
    m_kit.setChecked(orgBox("DIRECT_CLIENT"), row.value(QStringLiteral("DIRECT_CLIENT")) == QLatin1String("Y"));
    m_kit.markClean();
}

void subbrmaint::save()
{
    const auto v = m_kit.values();
    if (v.value(QStringLiteral("MAINCODE")).isEmpty() || v.value(QStringLiteral("SUBCODE")).isEmpty())
        return;
    // Written before the boxes are cleared: if this throws, the lines below do not run and the
    // entry is still on the form.
    const RowSaved saved = saveSubBranch(m_session.db(), v);
    ref();
    m_kit.setText(orgBox("MAINCODE"), QString());
    // Needed again after ref(), because the branch code was emptied after ref() had marked the
    // form clean.
    m_kit.markClean();
    Messages::current().information(saved == RowSaved::Inserted ? QStringLiteral("Sub Branch Successfully Saved")
                                                                 : QStringLiteral("Sub Branch Successfully Updated"));
}

void subbrmaint::remove()
{
    // Both codes are copied before ref() empties the boxes, and a missing one ends the method
    // without a message.
    const QString branch = m_kit.text(orgBox("MAINCODE"));
    const QString sub = m_kit.text(orgBox("SUBCODE"));
    if (branch.isEmpty() || sub.isEmpty())
        return;
    deleteSubBranch(m_session.db(), branch, sub);
    ref();
    m_kit.setText(orgBox("MAINCODE"), QString());
    m_kit.markClean();
    Messages::current().information(QStringLiteral("Sub Branch Successfully Deleted"));
}

// --- regions ---

Regionmst::Regionmst(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("Regionmst"));
    const QString table = QStringLiteral("REGIONMASTER");
    m_kit.section(QString(), 2);
    m_kit.field(orgColumnBox(table, "REGIONCODE", QStringLiteral("Region Code")).upper());
    m_kit.field(Field::action(QStringLiteral("cmdRegionHelp"), QStringLiteral("..."), [this] {
        if (const auto row = pickRegion(this, m_session.db())) {
            m_kit.setText(orgBox("REGIONCODE"), row->value(0));
            // Loads the region at once, so a picked code behaves like one typed into the box and
            // left.
            getdata();
        }
    }));
    // The limit of 20 characters is set here and not taken from the schema column, unlike the zone
    // below.
    m_kit.field(Field::text(orgBox("REGIONDESC"), QStringLiteral("Region Desc"), 20).upper().bind(QStringLiteral("REGIONDESC")).onNewRow());
    m_kit.field(orgColumnBox(table, "ZONE", QStringLiteral("Zone")).upper().onNewRow());
    m_kit.button(Button::save(QStringLiteral("cmdSave"), [this] { save(); }, QStringLiteral("Save (F9)")));
    m_kit.button(Button::remove(QStringLiteral("cmdDelete"), [this] { remove(); }, QStringLiteral("Delete ")));
    m_kit.button(Button::refresh(QStringLiteral("cmdRefresh"), [this] {
        // The code goes first, because ref() does not touch it and ends by marking the form clean.
        m_kit.setText(orgBox("REGIONCODE"), QString());
        ref();
    }, QStringLiteral("Refresh (F2)")));
    m_kit.button(Button::exit(QStringLiteral("cmdExit")));
    m_kit.onLeave(orgBox("REGIONCODE"), [this] { getdata(); });
    m_kit.build();
    auto *mapping = m_kit.menuBar()->addAction(QStringLiteral("Branch Mapping"));
    mapping->setObjectName(QStringLiteral("mnuBranchMapping"));
    connect(mapping, &QAction::triggered, this, [this] {
        // Opens the mapping on the region shown, so its branches are listed straight away. With
        // false the dialog maps branches and starts in region mode.
        BranchMaping form(m_session, false, m_kit.text(orgBox("REGIONCODE")), this);
        ui::runModal(form);
    });
}

void Regionmst::ref()
{
    // The region code is not among the emptied boxes, so a newly typed code survives when
    // getdata() finds no row for it.
    orgEmptyBoxes(m_kit, regionTable().columns);
    m_kit.markClean();
}

void Regionmst::getdata()
{
    if (m_kit.text(orgBox("REGIONCODE")).isEmpty())
        return;
    // values() includes the typed code, and that is how the lookup gets its key.
    const auto row = loadMasterRow(m_session.db(), regionTable(), m_kit.values());
    if (row.isEmpty())
        ref();
    m_kit.setValues(row);
    m_kit.markClean();
}

void Regionmst::save()
{
    // The region is written while its code and description are still in the boxes. Clearing them
    // earlier would save blanks.
    saveRegion(m_session.db(), m_kit.values());
    m_kit.setText(orgBox("REGIONCODE"), QString());
    ref();
    Messages::current().information(QStringLiteral("Region Master Saved Successfully"));
}

void Regionmst::remove()
{
    // The code is copied while the box still holds it, and an empty box means there is nothing to
    // delete.
    const QString code = m_kit.text(orgBox("REGIONCODE"));
    if (code.isEmpty())
        return;
    deleteRegion(m_session.db(), code);
    m_kit.setText(orgBox("REGIONCODE"), QString());
    ref();
    Messages::current().information(QStringLiteral("Successfully Deleted"));
}

// --- RMs ---

RMmst::RMmst(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("RMmst"));
    const QString table = QStringLiteral("RMMASTER");
    m_kit.section(QString(), 4);
    m_kit.field(orgColumnBox(table, "RMCODE", QStringLiteral("RM/TL Code")).upper());
    m_kit.field(Field::action(QStringLiteral("cmdRmHelp"), QStringLiteral("..."), [this] {
        if (const auto row = pickRm(this, m_session.db())) {
            m_kit.setText(orgBox("RMCODE"), row->value(0));
            getdata();
        }
    }));
    // This and the next three boxes set their own limits, 20 characters for the texts and 10 for
    // the mobile number, instead of reading them from the schema.
    m_kit.field(Field::text(orgBox("RMDESC"), QStringLiteral("RM/TL Desc"), 20).upper().bind(QStringLiteral("RMDESC")).onNewRow());
    m_kit.field(Field::text(orgBox("RMDESIG"), QStringLiteral("Designation"), 20).upper().bind(QStringLiteral("RMDESIG")));
    m_kit.field(Field::text(orgBox("RMDEP"), QStringLiteral("Department"), 20).upper().bind(QStringLiteral("RMDEP")).onNewRow());
    m_kit.field(Field::text(orgBox("MOBILENO"), QStringLiteral("Mobile  No"), 10).upper().bind(QStringLiteral("MOBILENO")));
    m_kit.field(Field::number(orgBox("SALARY"), QStringLiteral("Salary")).column(schema::column(table, QStringLiteral("SALARY")))
                    .bind(QStringLiteral("SALARY"))
                    .onNewRow());
    m_kit.field(Field::date(orgBox("JOINDATE"), QStringLiteral("Joining Date")).bind(QStringLiteral("JOINDATE")));
    m_kit.field(orgColumnBox(table, "PERTARGET", QStringLiteral("Per Month Target")).onNewRow());
    m_kit.field(orgColumnBox(table, "EMAILNO", QStringLiteral("Email ID")));
    m_kit.field(orgColumnBox(table, "ADD1", QStringLiteral("Address 1")).onNewRow());
    m_kit.field(orgColumnBox(table, "ADD2", QStringLiteral("Address 2")));
    m_kit.field(orgColumnBox(table, "RMCITY", QStringLiteral("City")).onNewRow());
    m_kit.field(orgColumnBox(table, "RMPIN", QStringLiteral("Pin Code")));
    m_kit.field(orgColumnBox(table, "RMSTATE", QStringLiteral("State")).onNewRow());
    m_kit.field(Field::date(orgBox("CLOSEDATE"), QStringLiteral("Closing Date")).bind(QStringLiteral("CLOSEDATE")));
    // The first entry, a single space, stands for "no branch". getdata() turns an empty stored
    // branch into the same space so that it matches this entry.
    m_kit.field(Field::list(orgBox("BRANCH"), QStringLiteral("Branch Code"))
                    .source([this] { return QStringList{QStringLiteral(" ")} + branchCodes(m_session.db()); })
                    .bind(QStringLiteral("BRANCH"))
                    .onNewRow());
    m_kit.section(QString(), 1);
    m_list = new ui::Grid;
    m_list->setObjectName(QStringLiteral("Grid1"));
    m_list->setMinimumHeight(160);
    m_kit.widget(m_list, 1);
    m_kit.button(Button::save(QStringLiteral("cmdSave"), [this] { save(); }, QStringLiteral("Save (F9)")));
    m_kit.button(Button::exit(QStringLiteral("cmdExit")));
    m_kit.button({QStringLiteral("cmdExport"), QStringLiteral("Export"), {}, [this] {
                      const QString path = ui::chooseSaveFile(this, QStringLiteral("Export"), QStringLiteral("RMMASTER.xlsx"), ui::gridExportFilter(),
                                                                          m_session.exportFolder());
                      // An empty path means that no file was chosen, so nothing is written or
                      // reported.
                      if (path.isEmpty())
                          return;
                      m_list->exportXlsx(path);
                      // rows() counts the heading row as well: with 12 RMs listed it is 13, and
                      // the message says 12.
                      Messages::current().information(QStringLiteral("File %1 Exported (%2 RMs)")
                                                          .arg(QDir::toNativeSeparators(path))
                                                          .arg(m_list->rows() - 1));
                  }});
    m_kit.button(Button::refresh(QStringLiteral("cmdRefresh"), [this] {
        m_kit.setText(orgBox("RMCODE"), QString());
        ref();
    }, QStringLiteral("Refresh (F2)")));
    m_kit.button(Button::remove(QStringLiteral("cmdDelete"), [this] { remove(); }, QStringLiteral("Delete ")));
    m_kit.onLeave(orgBox("RMCODE"), [this] { getdata(); });
    m_kit.build();
    // The order matters: the branch list has to be filled before its blank entry can be selected.
    m_kit.guarded([this] {
        m_kit.fillLists();
        m_kit.setText(orgBox("BRANCH"), QStringLiteral(" "));
        showdata();
    });
}

void RMmst::showdata()
{
    const RmList list = rmList(m_session.db());
    // Cutting the grid down to the heading row drops the old RMs before the new list goes in.
    m_list->setRows(1);
    // Column 0 is extra and hidden by a width of 0, so everything is shifted by one. Three
    // headings make four columns, with texts in 1 to 3.
    m_list->setCols(int(list.headings.size()) + 1);
    m_list->setColumnWidth(0, 0);
    for (int c = 0; c < list.headings.size(); ++c)
        m_list->setCellText(0, c + 1, list.headings.at(c));
    // One row more than there are RMs, because row 0 holds the headings. The first RM goes to row
    // 1.
    m_list->setRows(int(list.rows.size()) + 1);
    for (int r = 0; r < list.rows.size(); ++r)
        for (int c = 0; c < list.rows.at(r).size(); ++c)
            m_list->setCellText(r + 1, c + 1, list.rows.at(r).at(c));
    // Done after the cells are filled, so the widths are fitted to the data and not just to the
    // headings. The hidden column 0 is left out.
    for (int c = 1; c <= list.headings.size(); ++c)
        m_list->autoFit(c);
}

void RMmst::ref()
{
    // Works on a copy without BRANCH, so the chosen branch stays selected from one RM to the next.
    // The RM code stays as well, and callers that want it gone clear it themselves.
    QStringList columns = rmTable().columns;
    columns.removeAll(QStringLiteral("BRANCH"));
    orgEmptyBoxes(m_kit, columns);
    m_kit.markClean();
}

void RMmst::getdata()
{
    if (m_kit.text(orgBox("RMCODE")).isEmpty())
        return;
    const auto row = loadMasterRow(m_session.db(), rmTable(), m_kit.values());
    // For an unknown code the data boxes are emptied, so a new RM does not inherit the details of
    // the one shown before. The typed code remains.
    if (row.isEmpty()) {
        ref();
        return;
    }
    // The loaded row is const, so the blank branch is put into a copy. An empty BRANCH would match
    // no entry of the list, whose blank is a single space.
    auto shown = row;
    if (shown.value(QStringLiteral("BRANCH")).isEmpty())
        shown.insert(QStringLiteral("BRANCH"), QStringLiteral(" "));
    m_kit.setValues(shown);
    m_kit.markClean();
}

void RMmst::save()
{
    const RowSaved saved = saveRm(m_session.db(), m_kit.values());
    // Read before the box is cleared, as the message names the RM.
    const QString code = m_kit.text(orgBox("RMCODE"));
    m_kit.setText(orgBox("RMCODE"), QString());
    ref();
    // Reads the list again, so that a new or changed RM shows in the grid before the message
    // appears.
    showdata();
    Messages::current().information(saved == RowSaved::Inserted ? QStringLiteral("RM \"%1\" Saved Successfully").arg(code)
                                                                 : QStringLiteral("RM \"%1\" Updated Successfully").arg(code));
}

void RMmst::remove()
{
    const QString code = m_kit.text(orgBox("RMCODE"));
    if (code.isEmpty())
        return;
    deleteRm(m_session.db(), code);
    m_kit.setText(orgBox("RMCODE"), QString());
    ref();
    // Without this the deleted RM would stay in the list, and an export would still contain it.
    showdata();
    Messages::current().information(QStringLiteral("Successfully Deleted"));
}

// --- mappings ---

namespace {
// Grid columns, counted from 1 in the order of the headings given to setHeadings(). Data rows
// count from 1 too.
constexpr int kTick = 1, kCode = 2, kName = 3;
}

// m_subBranches is fixed for the life of the dialog and settles its captions and the F3 picker.
// m_mode can change, but only the branch form has options for it; the sub-branch form stays with
// RMs.
BranchMaping::BranchMaping(Session &session, bool subBranches, const QString &code, QWidget *parent)
    : QDialog(parent), m_session(session), m_subBranches(subBranches),
      m_mode(subBranches ? Mapping::SubBranchRm : Mapping::BranchRegion)
{
    setObjectName(subBranches ? QStringLiteral("SubBranchMaping") : QStringLiteral("BranchMaping"));
    m_kit.section(QString(), 3);
    if (!subBranches) {
        m_kit.field(Field::check(QStringLiteral("optRegion"), QStringLiteral("Region")));
        m_kit.field(Field::check(QStringLiteral("optRm"), QStringLiteral("RM")));
    }
    m_kit.field(Field::text(QStringLiteral("Text1"), subBranches ? QStringLiteral("RM Code") : QStringLiteral("Region"), 10)
                    .upper()
                    .onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command5"), QStringLiteral("..."), [this] {
        // The mode is read at the click, so the same button offers regions or RMs according to the
        // option then in force.
        const auto row = m_mode == Mapping::BranchRegion ? pickRegion(this, m_session.db()) : pickRm(this, m_session.db());
        if (row) {
            m_kit.setText(QStringLiteral("Text1"), row->value(0));
            showgroup();
        }
    }));
    m_kit.section(QString(), 1);
    m_grid = new ui::EditGrid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHeadings({QString(), QStringLiteral("Code"), subBranches ? QStringLiteral("Sub Branch Name") : QStringLiteral("Branch Name")});
    m_grid->setLockNewRows(false);
    // A tick is the text "Y" in this column, which codes() compares with when it collects the rows
    // to delete.
    m_grid->setColumnList(kTick, {QString(), QStringLiteral("Y")}, false);
    m_grid->setMinimumHeight(200);
    m_kit.widget(m_grid, 1);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Add"), {}, [this] { add(); }, false});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("&Save"), {}, [this] { save(); }});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("Delete"), {}, [this] { remove(); }});
    m_kit.button(Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit")));
    m_kit.onLeave(QStringLiteral("Text1"), [this] { showgroup(); }, ui::FormKit::Leave::Always);
    m_kit.build();
    m_grid->lockColumn(kName, true);
    m_grid->setColumnWidth(kTick, 40);
    if (!subBranches) {
        auto *region = m_kit.as<QCheckBox>(QStringLiteral("optRegion"));
        auto *rm = m_kit.as<QCheckBox>(QStringLiteral("optRm"));
        // Auto-exclusive makes the two check boxes act like radio buttons: ticking one unticks the
        // other.
        region->setAutoExclusive(true);
        rm->setAutoExclusive(true);
        // Ticked before the signals are connected, so this does not call setMode(). The first list
        // is loaded once, at the end of the constructor.
        region->setChecked(true);
        // A switch toggles both boxes, one off and one on. Reacting only to the one going on loads
        // the list once per switch.
        connect(region, &QCheckBox::toggled, this, [this](bool on) {
            if (on)
                m_kit.guarded([this] { setMode(Mapping::BranchRegion); });
        });
        connect(rm, &QCheckBox::toggled, this, [this](bool on) {
            if (on)
                m_kit.guarded([this] { setMode(Mapping::BranchRm); });
        });
    }
    // A code typed into a row must name a branch (sub-branch): its name
    // follows, and the cursor stays on a code that names none.
    m_grid->setLeaveRule([this](int col, int row, int newCol, int newRow) {
        // Other columns may be left freely. The rule receives column before row, but Move takes
        // row before column.
        if (col != kCode || row < 1)
            return ui::EditGrid::Move{newRow, newCol};
        const QString typed = m_grid->text(row, kCode).trimmed().toUpper();
        // An empty code is allowed, otherwise the cursor could not get off the blank last row. The
        // name goes with it, so that no name stands without a code.
        if (typed.isEmpty()) {
            m_grid->setText(row, kName, QString());
            return ui::EditGrid::Move{newRow, newCol};
        }
        const QString name = mappingRowName(m_session.db(), m_mode, typed);
        // Returning the cell being left keeps the cursor there until the code is corrected or
        // emptied.
        if (name.isEmpty())
            return ui::EditGrid::Move{row, col};
        // The cleaned code is written back, so " b01 " becomes "B01" in the grid and that is what
        // Save reads.
        m_grid->setText(row, kCode, typed);
        m_grid->setText(row, kName, name);
        // A valid code in the last row opens a new blank one: filling row 3 of 3 adds row 4, so
        // entry can go on without "Add".
        if (row == m_grid->rowCount())
            m_grid->appendRow();
        return ui::EditGrid::Move{newRow, newCol};
    });
    m_grid->setKeyHandler(Qt::Key_F3, [this] {
        const int row = m_grid->activeRow();
        if (row < 1 || m_grid->activeCol() != kCode)
            return;
        // The empty branch lists the sub-branches of all branches, since one RM can be mapped
        // across them.
        const auto picked = m_subBranches ? pickSubBranch(this, m_session.db(), QString()) : pickBranch(this, m_session.db());
        if (!picked)
            return;
        // Code and name both come from the picked row, so no lookup by mappingRowName() is needed
        // here.
        m_grid->setText(row, kCode, picked->value(0));
        m_grid->setText(row, kName, picked->value(1));
        if (row == m_grid->rowCount())
            m_grid->appendRow();
        m_kit.markDirty();
    });
    connect(m_grid, &ui::EditGrid::cellChanged, this, [this] { m_kit.markDirty(); });
    // Set after the grid and its rules are ready. showgroup() reads the code from this box and
    // ends with a clean form.
    m_kit.setText(QStringLiteral("Text1"), code);
    m_kit.guarded([this] { showgroup(); });
}

Mapping BranchMaping::mode() const { return m_mode; }

void BranchMaping::setMode(Mapping m)
{
    // Must come before showgroup(), which queries by m_mode.
    m_mode = m;
    if (auto *label = m_kit.form()->findChild<QLabel *>(QStringLiteral("lblText1")))
        label->setText(m == Mapping::BranchRegion ? QStringLiteral("Region") : QStringLiteral("RM"));
    // The list always shows the rows of the mode in force, so that Save
    // never writes a list read for the other kind of code.
    showgroup();
}

void BranchMaping::showgroup()
{
    const auto rows = mappedRows(m_session.db(), m_mode, m_kit.text(QStringLiteral("Text1")));
    // Going to zero rows first discards the old cells. showgroup() writes only code and name, so a
    // tick left from the earlier list would otherwise mark the wrong row for "Delete".
    m_grid->setRowCount(0);
    // One blank row follows the loaded ones for the next entry: four mapped rows give five, and
    // the cursor is put on row 5.
    m_grid->setRowCount(int(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i) {
        m_grid->setText(i + 1, kCode, rows.at(i).value(0));
        m_grid->setText(i + 1, kName, rows.at(i).value(1));
    }
    m_grid->setActiveCell(int(rows.size()) + 1, kCode);
    m_kit.markClean();
}

void BranchMaping::add()
{
    // The count is tested first, so no cell is read from an empty grid. If the last row is still
    // blank, no second one is added and the cursor just goes there.
    if (m_grid->rowCount() == 0 || !m_grid->text(m_grid->rowCount(), kCode).isEmpty())
        m_grid->appendRow();
    m_grid->setActiveCell(m_grid->rowCount(), kCode);
}

// Save passes false and gets the codes of all rows, ticked or not; Delete passes true and gets the
// ticked ones. The order is that of the grid.
QStringList BranchMaping::codes(bool tickedOnly) const
{
    QStringList out;
    for (int r = 1; r <= m_grid->rowCount(); ++r)
        if (!tickedOnly || m_grid->text(r, kTick) == QLatin1String("Y"))
            out << m_grid->text(r, kCode);
    return out;
}

void BranchMaping::run(bool clear)
{
    const QString target = m_kit.text(QStringLiteral("Text1"));
    if (target.isEmpty())
        return;
    // `clear` decides both which rows are taken and, further down, whether the code is given to
    // them or taken off.
    const QStringList rows = codes(clear);
    // Only modes that also change clients ask first. For these the preview gets the same mode,
    // code and rows as the real run, so the question shows its extent, such as 3 row(s) and 40
    // client(s).
    if (pushesToClients(m_mode)) {
        const MappingRun preview = previewMapping(m_session.db(), m_mode, target, rows, clear);
        const QString question = clear ? QStringLiteral("Take the RM \"%1\" off %2 row(s) and %3 client(s)?")
                                       : QStringLiteral("Give the RM \"%1\" to %2 row(s) and %3 client(s)?");
        // On a no, nothing has been written and the grid keeps its rows and ticks.
        if (!Messages::current().ask(question.arg(target).arg(preview.rows).arg(preview.clients), QStringLiteral("Mapping")))
            return;
    }
    const MappingRun done = runMapping(m_session.db(), m_mode, target, rows, clear, m_session.LoginUser, m_session.MachineIp);
    // Rows just cleared no longer carry the code, so the list is read again. After a save the grid
    // already shows what was written.
    if (clear)
        showgroup();
    m_kit.markClean();
    // These counts come from the run itself and not from the preview. Modes that leave clients
    // alone report rows only, for example " (3 row(s))".
    const QString counts = pushesToClients(m_mode) ? QStringLiteral(" (%1 row(s), %2 client(s))").arg(done.rows).arg(done.clients)
                                                   : QStringLiteral(" (%1 row(s))").arg(done.rows);
    Messages::current().information((clear ? QStringLiteral("Successfully Deleted") : QStringLiteral("Successfully Updated")) + counts);
}

void BranchMaping::save() { run(false); }
void BranchMaping::remove() { run(true); }


} // namespace kovra::masters
