/*
 * Maintains branch records and opens the related organisation masters from its menu. Boxes are
 * bound to BRANCHMST column names, so a record moves between form and database as one map of
 * column to value: showbrdata puts a loaded map into the form and save hands the form's map to
 * saveBranch. The code box is the key and is treated apart from the rest: ref empties the other
 * boxes but keeps it, so callers that want a blank form clear the code themselves.
 */
#include "masters/forms/brmaint.h"

#include "masters/Branches.h"
#include "masters/States.h"
#include "masters/forms/FrmUpdateBranch.h"
#include "masters/forms/OrgPickers.h"
#include "masters/forms/OrganisationForms.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/PickerDialog.h"

#include <QAction>
#include <QMenuBar>

#include <memory>

namespace kovra::masters {

using ui::Button;
using ui::Field;

namespace {

// Describes one plain text box; the constructor turns each entry into a field bound to the column
// it names.
struct Box {
    const char *column;
    const char *caption;
    bool upper;
};

// The boxes appear in this order. Empty captions mark the further address lines, and fax, email
// and GSTIN are left in the case they are typed in.
const QList<Box> kBoxes{{"NAME", "Name", true},          {"MANAGER", "Manager", true},      {"ADD1", "Address", true},
                        {"ADD2", "", true},              {"ADD3", "", true},                {"ADD4", "", true},
                        {"PHNOS", "Phone Nos.", true},   {"FAX", "Fax Nos.", false},        {"EMAIL", "Email Id", false},
                        {"INTCODE", "Intro Code", true}, {"BRGROUPCD", "Group Code", true}, {"BRGROUPADMIN", "Group Admin", true},
                        {"BRGSTIN", "Branch GSTIN No.", false}};

// Gives the name of the box for a column, so CODE becomes txtCODE. Using it for both building and
// reading keeps the two in step.
QString box(const char *column) { return QStringLiteral("txt") + QString::fromLatin1(column); }

} // namespace

brmaint::brmaint(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("brmaint"));
    const QString table = QStringLiteral("BRANCHMST");
    m_kit.section(QString(), 3);
    m_kit.field(Field::text(box("CODE"), QStringLiteral("Branch Code"))
                    .column(schema::column(table, QStringLiteral("CODE")))
                    .upper()
                    .bind(QStringLiteral("CODE")));
    m_kit.field(Field::action(QStringLiteral("cmdBranchHelp"), QStringLiteral("F6"), [this] {
        if (const auto row = pickBranch(this, m_session.db())) {
            m_kit.setText(box("CODE"), row->value(0));
            // Loads the branch at once, without waiting for the code box to be left.
            showbrdata(row->value(0));
        }
    }, Qt::Key_F6));
    for (const auto &b : kBoxes) {
        Field f = Field::text(box(b.column), QString::fromLatin1(b.caption))
                      .column(schema::column(table, QString::fromLatin1(b.column)))
                      .bind(QString::fromLatin1(b.column))
                      .onNewRow();
        m_kit.field(b.upper ? f.upper() : f);
    }
    m_kit.field(Field::number(box("INTPER"), QStringLiteral("Introducer %")).bind(QStringLiteral("INTPER")).onNewRow());
    m_kit.field(Field::list(box("ACOPENCHARGEYN"), QStringLiteral("A/c Open Charges(Y/N)"), {QStringLiteral("Y"), QStringLiteral("N")})
                    .bind(QStringLiteral("ACOPENCHARGEYN"))
                    .onNewRow());
    m_kit.field(Field::number(box("ACOPENCHARGE"), QStringLiteral("A/c Open Charges"))
                    .column(schema::column(table, QStringLiteral("ACOPENCHARGE")))
                    .bind(QStringLiteral("ACOPENCHARGE"))
                    .onNewRow());
    // Region and RM codes are read-only and come from their pickers or a loaded record, which
    // keeps mistyped codes out.
    m_kit.field(Field::text(box("REGIONCODE"), QStringLiteral("Region Code")).readonly().bind(QStringLiteral("REGIONCODE")).onNewRow());
    m_kit.field(Field::action(QStringLiteral("cmdRegionHelp"), QStringLiteral("..."), [this] {
        if (const auto row = pickRegion(this, m_session.db())) {
            m_kit.setText(box("REGIONCODE"), row->value(0));
            m_kit.markDirty();
        }
    }));
    m_kit.field(Field::text(box("RMCODE"), QStringLiteral("RM Code")).readonly().bind(QStringLiteral("RMCODE")).onNewRow());
    m_kit.field(Field::action(QStringLiteral("cmdRmHelp"), QStringLiteral("..."), [this] {
        if (const auto row = pickRm(this, m_session.db())) {
            m_kit.setText(box("RMCODE"), row->value(0));
            m_kit.markDirty();
        }
    }));
    m_kit.field(Field::text(box("STCODE"), QStringLiteral("State Code"))
                    .column(schema::column(table, QStringLiteral("STCODE")))
                    .upper()
                    .bind(QStringLiteral("STCODE"))
                    .onNewRow());
    m_kit.field(Field::action(QStringLiteral("cmdStateHelp"), QStringLiteral("..."), [this] {
        // The last argument counts from zero, so 3 takes STATEID from the picked row and not the
        // state's CODE.
        pickInto(box("STCODE"), QStringLiteral("Statehlp"), QStringLiteral("State Help"),
                 {QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("UT"), QStringLiteral("STATEID")},
                 [this](const QString &p) { return statePickRows(m_session.db(), p); }, 3);
    }));
    m_kit.button(Button::save(QStringLiteral("cmdSave"), [this] { save(); }));
    m_kit.button(Button::remove(QStringLiteral("cmdDelete"), [this] { remove(); }));
    // ref keeps the code on purpose, so the button blanks it separately to give an empty form.
    m_kit.button(Button::refresh(QStringLiteral("cmdRefresh"), [this] {
        ref();
        m_kit.setText(box("CODE"), QString());
    }));
    m_kit.button(Button::exit(QStringLiteral("cmdExit")));
    // Typing a code and picking one with F6 both end in showbrdata.
    m_kit.onLeave(box("CODE"), [this] { showbrdata(m_kit.text(box("CODE"))); });
    m_kit.build();
    // The other organisation masters open from here, each modally.
    const struct {
        const char *name, *caption;
        std::function<QDialog *()> make;
    } others[] = {
        {"mnuSubBranch", "Sub Branch Master", [this] { return new subbrmaint(m_session, this); }},
        {"mnuRegion", "Region Master", [this] { return new Regionmst(m_session, this); }},
        {"mnuRm", "RM Master", [this] { return new RMmst(m_session, this); }},
        {"mnuMapping", "Mapping", [this] { return new BranchMaping(m_session, false, QString(), this); }},
        {"mnuBulkUpdate", "Bulk Update", [this] { return new FrmUpdateBranch(m_session, this); }},
    };
    for (const auto &o : others) {
        auto *item = m_kit.menuBar()->addAction(QString::fromLatin1(o.caption));
        item->setObjectName(QString::fromLatin1(o.name));
        // Copies the maker function into the handler, because the loop variable and the local
        // array are gone by the time the menu item is used.
        connect(item, &QAction::triggered, this, [this, make = o.make] {
            m_kit.guarded([&] {
                // The dialog is created afresh on each use and destroyed when the handler ends, so
                // closed dialogs do not pile up under this form. Deleting it here is compatible
                // with its parent, since a QObject leaves its parent's child list when destroyed.
                std::unique_ptr<QDialog> dialog(make());
                ui::runModal(*dialog);
            });
        });
    }
    // Puts the defaults into the new form, such as N for the account opening charge, and marks it
    // clean.
    ref();
}

// Runs a picker and copies one cell of the chosen row into the target box; cancelling leaves the
// box and the dirty state alone. The column is an index into the row, counted from zero. Widths
// are passed as one zero per heading, so four headings give four zeros.
void brmaint::pickInto(const QString &target, const QString &name, const QString &caption, const QStringList &headings,
                       std::function<QList<QStringList>(const QString &)> rows, int column)
{
    const auto row = ui::pick(this, {name, caption, QStringLiteral("Code"), headings, QList<int>(headings.size(), 0), std::move(rows)});
    if (row) {
        m_kit.setText(target, row->value(column));
        m_kit.markDirty();
    }
}

// Builds a map with a blank for each branch column, then replaces two of them. Those two inserts
// must come after the loop, which would otherwise overwrite the kept code and the N with blanks.
void brmaint::ref()
{
    const QString code = m_kit.text(box("CODE"));
    QMap<QString, QString> empty;
    for (const auto &c : branchColumns())
        empty.insert(c, QString());
    empty.insert(QStringLiteral("CODE"), code);
    empty.insert(QStringLiteral("ACOPENCHARGEYN"), QStringLiteral("N"));
    m_kit.setValues(empty);
    m_kit.markClean();
}

// A blank code, or one of spaces alone, changes nothing. A code with no record empties the other
// boxes but stays in its own, ready for a new branch, so details of the branch shown before are
// not carried over.
void brmaint::showbrdata(const QString &code)
{
    if (code.trimmed().isEmpty())
        return;
    const auto row = loadBranch(m_session.db(), code);
    if (row.isEmpty()) {
        ref();
        return;
    }
    m_kit.setValues(row);
    m_kit.markClean();
}

void brmaint::save()
{
    if (m_kit.text(box("CODE")).isEmpty())
        return;
    // Hands over the values of the bound boxes by column name, so a new box reaches the save
    // through its bind call.
    saveBranch(m_session.db(), m_kit.values());
    // Cleared before ref, which would otherwise put the saved code back.
    m_kit.setText(box("CODE"), QString());
    ref();
    Messages::current().validation(QStringLiteral("Branch Details Successfully Saved"));
}

void brmaint::remove()
{
    // Keeps its own copy of the code, since the box is emptied before the message names the
    // deleted branch.
    const QString code = m_kit.text(box("CODE"));
    if (code.isEmpty())
        return;
    deleteBranch(m_session.db(), code);
    m_kit.setText(box("CODE"), QString());
    ref();
    Messages::current().information(QStringLiteral("Branch \"%1\" deleted").arg(code));
}

// The registered name differs from both the class and the object name, so a search for the class
// name will not find the places that open it by this key.
KOVRA_REGISTER_FORM("m_brpaint", [](Session &s, QWidget *parent) -> QWidget * { return new brmaint(s, parent); });

} // namespace kovra::masters
