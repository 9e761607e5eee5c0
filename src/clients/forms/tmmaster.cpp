/*
 * Maintains three sets of code-to-client mappings: by TM id, by CP code and by a pair of codes.
 * Each set has its own boxes, Save and Delete actions and grid, and a click on a grid row copies
 * its values back into the boxes. The pairs share two boxes, Text10 and Text11, whose meaning
 * depends on the radio button read by combinedKind(). A save or delete first checks the required
 * boxes, then changes the data, reloads the three grids through fillGrids() and reports the result
 * through saved() or deleted(). A failed check throws a Refusal, which ends the action at that
 * point.
 */
#include "clients/forms/tmmaster.h"

#include "masters/forms/clienthelp.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "masters/ClientPickers.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/PickerDialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace kovra::clients {

using ui::Button;
using ui::Field;

namespace {

// Creates a grid whose titles start in column 1. Four headings give five columns, with column 0
// left untitled, so a value's column number is its heading's position counted from 1. The click
// handlers in the constructor rely on that numbering.
ui::Grid *grid(QWidget *parent, const QString &name, const QStringList &headings)
{
    auto *g = new ui::Grid(parent);
    g->setObjectName(name);
    g->setCols(int(headings.size()) + 1);
    for (int c = 0; c < headings.size(); ++c)
        g->setCellText(0, c + 1, headings[c]);
    return g;
}

// Replaces the data rows of a grid. The strings of a row must come in the order of the grid's
// headings, because they are placed by position alone.
void fill(ui::Grid *g, const QList<QStringList> &rows)
{
    // Leaves only the heading row, so repeated calls do not pile up rows.
    g->setRows(1);
    QList<QVariantList> cells;
    cells.reserve(rows.size());
    for (const QStringList &row : rows)
        cells.append(QVariantList(row.begin(), row.end()));
    g->cells()->appendRows(cells);
}

const QString kDelete = QStringLiteral("Are you sure to delete?");

} // namespace

// Builds the three sets, then presets the exchanges, connects the grids and loads them. The order
// counts: fillGrids() needs all three grids and reads the exchange from Combo3.
tmmaster::tmmaster(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("tmmaster"));
    // Works on a copy, so the session's own list does not gain the extra entry. The first two sets
    // offer this longer list, while the pairs offer the session's exchanges only.
    const QStringList exchangesAndNse = QStringList(session.exchanges) << QStringLiteral("NSE");
    auto column = [](const char *table, const char *name) { return schema::column(QString::fromLatin1(table), QString::fromLatin1(name)); };

    m_kit.section(QString(), 3);
    m_kit.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange"), exchangesAndNse));
    m_kit.field(Field::text(QStringLiteral("txtTMID"), QStringLiteral("TM Id")).column(column("TMMASTER", "TMID")).onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Ucc Code")).column(column("TMMASTER", "UCC")).upper().onNewRow());
    m_kit.field(Field::text(QStringLiteral("txtClientCode"), QStringLiteral("Client Code")).column(column("TMMASTER", "CLIENTID")).upper().onNewRow());
    // The picker is shared by the three sets; the two names tell it which code box and which name
    // box to fill.
    m_kit.field(Field::action(QStringLiteral("Command4"), QStringLiteral("F3"), [this] { pickClient(QStringLiteral("txtClientCode"), QStringLiteral("TxtName")); }));
    m_kit.field(Field::text(QStringLiteral("TxtName"), QStringLiteral("Client Name")).readonly().onNewRow().spanning(2));
    m_kit.field(Field::action(QStringLiteral("Command1"), QStringLiteral("Save"), [this] { saveMemberRow(); }).onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command3"), QStringLiteral("Delete"), [this] { deleteMemberRow(); }));
    // The click handler below reads these columns by number: 1 TM id, 2 client, 3 exchange, 4 UCC.
    // Change both together.
    m_members = grid(this, QStringLiteral("Grid1"), {QStringLiteral("TM Id"), QStringLiteral("Client Code"), QStringLiteral("Exchange"), QStringLiteral("UCC")});
    m_kit.widget(m_members, 3);

    // The three masters stand side by side: one under another they ran
    // under the status bar of a 1366x768 screen.
    m_kit.section(QStringLiteral("CP Code Master"), 3);
    m_kit.beside();
    m_kit.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Exchange"), exchangesAndNse));
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("CP Code")).column(column("TM_CUST", "CPCODE")).upper().onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Client Code")).column(column("TM_CUST", "CLIENTID")).upper().onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command5"), QStringLiteral("..."), [this] { pickClient(QStringLiteral("Text4"), QStringLiteral("Text3")); }));
    m_kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client Name")).readonly().onNewRow().spanning(2));
    m_kit.field(Field::action(QStringLiteral("Command7"), QStringLiteral("Save"), [this] { saveCustodianRow(); }).onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command6"), QStringLiteral("Delete"), [this] { deleteCustodianRow(); }));
    m_custodians = grid(this, QStringLiteral("Grid2"), {QStringLiteral("CP Code"), QStringLiteral("Client Code"), QStringLiteral("Exchange")});
    m_kit.widget(m_custodians, 3);

    m_kit.section(QString(), 3);
    m_kit.beside();
    m_options = new QButtonGroup(this);
    // Created without a parent and handed to m_kit.widget() once its buttons are in place.
    auto *frame = new QGroupBox;
    auto *row = new QHBoxLayout(frame);
    // The position becomes the button id that combinedKind() translates, so the order here and the
    // numbers there must match.
    const char *options[][2] = {{"Option1", "TM+UCC"}, {"Option2", "CP+TM"}, {"Option3", "CP+UCC"}};
    for (int i = 0; i < 3; ++i) {
        auto *option = new QRadioButton(QString::fromLatin1(options[i][1]), frame);
        option->setObjectName(QString::fromLatin1(options[i][0]));
        m_options->addButton(option, i);
        row->addWidget(option);
    }
    // Makes TM+UCC the starting kind, which is what the captions "TMID" and "UCC" given to the two
    // boxes below describe.
    m_options->button(0)->setChecked(true);
    m_kit.widget(frame, 3);
    m_kit.field(Field::list(QStringLiteral("Combo3"), QStringLiteral("Exchange"), session.exchanges).onNewRow());
    // The pair's codes go into CP_TMMST's TM id, UCC or CP code: as long as
    // the longest of them.
    const int codeLength = std::max({column("CP_TMMST", "TMID").length, column("CP_TMMST", "UCC").length, column("CP_TMMST", "CP_CODE").length});
    m_kit.field(Field::text(QStringLiteral("Text10"), QStringLiteral("TMID"), codeLength).upper().onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text11"), QStringLiteral("UCC"), codeLength).upper().onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text9"), QStringLiteral("Client Code")).column(column("CP_TMMST", "CLIENTCD")).upper().onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command10"), QStringLiteral("..."), [this] { pickClient(QStringLiteral("Text9"), QStringLiteral("Text12")); }));
    m_kit.field(Field::text(QStringLiteral("Text12"), QString()).readonly().onNewRow().spanning(2));
    m_kit.field(Field::action(QStringLiteral("Command12"), QStringLiteral("Save"), [this] { saveCombinedRow(); }).onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command11"), QStringLiteral("Delete"), [this] { deleteCombinedRow(); }));
    m_pairs = grid(this, QStringLiteral("Grid3"),
                   {QStringLiteral("Exchange"), QStringLiteral("CP Code"), QStringLiteral("TM Id"), QStringLiteral("UCC"), QStringLiteral("Client Code")});
    m_kit.widget(m_pairs, 3);

    m_kit.button(Button::exit(QStringLiteral("Command2"), QStringLiteral("Exit")));
    m_kit.onLeave(QStringLiteral("txtClientCode"), [this] { clientLeft(QStringLiteral("txtClientCode"), QStringLiteral("TxtName")); });
    m_kit.onLeave(QStringLiteral("Text4"), [this] { clientLeft(QStringLiteral("Text4"), QStringLiteral("Text3")); });
    // Only looks up the name for this box. Unlike the other two client boxes it makes no
    // ClientExists() check, so leaving it with an unknown code does not throw the "Invalid Party
    // Code" refusal.
    m_kit.onLeave(QStringLiteral("Text9"), [this] {
        const QString code = m_kit.text(QStringLiteral("Text9"));
        m_kit.setText(QStringLiteral("Text12"), code.isEmpty() ? QString() : GetPartyName(m_session.db(), code));
    });
    m_kit.build();

    // Must precede the first fillGrids(), which lists the pairs of the exchange shown in Combo3.
    for (const char *combo : {"Combo1", "Combo2", "Combo3"})
        m_kit.setText(QString::fromLatin1(combo), session.exchange);
    // Reacts to clicks only; the starting captions already fit the first button, so no call is
    // needed here.
    connect(m_options, &QButtonGroup::idClicked, this, [this] { optionChosen(); });
    connect(m_members, &QAbstractItemView::clicked, this, [this](const QModelIndex &at) {
        // Row 0 of the grid holds the headings while the view counts data rows from 0, hence the +
        // 1: the first data row is cell row 1.
        m_kit.setText(QStringLiteral("txtTMID"), m_members->cellText(at.row() + 1, 1));
        m_kit.setText(QStringLiteral("txtClientCode"), m_members->cellText(at.row() + 1, 2));
        m_kit.setText(QStringLiteral("Text1"), m_members->cellText(at.row() + 1, 4));
        m_kit.setText(QStringLiteral("Combo1"), m_members->cellText(at.row() + 1, 3));
    });
    connect(m_custodians, &QAbstractItemView::clicked, this, [this](const QModelIndex &at) {
        m_kit.setText(QStringLiteral("Text2"), m_custodians->cellText(at.row() + 1, 1));
        m_kit.setText(QStringLiteral("Text4"), m_custodians->cellText(at.row() + 1, 2));
        m_kit.setText(QStringLiteral("Combo2"), m_custodians->cellText(at.row() + 1, 3));
    });
    connect(m_pairs, &QAbstractItemView::clicked, this, [this](const QModelIndex &at) {
        const int r = at.row() + 1;
        const CombinedKind k = combinedKind();
        // In this grid column 2 is the CP code, 3 the TM id and 4 the UCC. TM+UCC therefore copies
        // columns 3 and 4, CP+TM 2 and 3, and CP+UCC 2 and 4, the same order in which
        // optionChosen() captions the two boxes.
        const int first = k == CombinedKind::TmUcc ? 3 : 2;
        const int second = k == CombinedKind::CpTm ? 3 : 4;
        m_kit.setText(QStringLiteral("Text10"), m_pairs->cellText(r, first));
        m_kit.setText(QStringLiteral("Text11"), m_pairs->cellText(r, second));
        m_kit.setText(QStringLiteral("Text9"), m_pairs->cellText(r, 5));
        m_kit.setText(QStringLiteral("Text12"), GetPartyName(m_session.db(), m_pairs->cellText(r, 5)));
    });
    m_kit.guarded([this] { fillGrids(); });
}

// Translates the checked button into the kind of pair. Ids 1 and 2 are tested; id 0, and -1 for no
// checked button, both give TmUcc.
CombinedKind tmmaster::combinedKind() const
{
    const int id = m_options->checkedId();
    return id == 1 ? CombinedKind::CpTm : id == 2 ? CombinedKind::CpUcc : CombinedKind::TmUcc;
}

// Renames the captions of the two shared boxes to suit the kind: TMID and UCC, CPCODE and TMID, or
// CPCODE and UCC. The contents of the boxes are not touched, so codes already typed are read under
// the new meaning.
void tmmaster::optionChosen()
{
    const CombinedKind k = combinedKind();
    const QString first = k == CombinedKind::TmUcc ? QStringLiteral("TMID") : QStringLiteral("CPCODE");
    const QString second = k == CombinedKind::CpTm ? QStringLiteral("TMID") : QStringLiteral("UCC");
    // The captions have no names of their own here, so they are found through the box each label
    // is the buddy of. Other labels are passed over.
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->buddy() == m_kit.control(QStringLiteral("Text10")))
            label->setText(first);
        else if (label->buddy() == m_kit.control(QStringLiteral("Text11")))
            label->setText(second);
    }
}

// Reloads all three grids, whichever set was changed. The first two lists are loaded without a
// filter, while the pairs are limited to the exchange in Combo3.
void tmmaster::fillGrids()
{
    fill(m_members, memberMappings(m_session.db()));
    fill(m_custodians, custodianMappings(m_session.db()));
    fill(m_pairs, combinedMappings(m_session.db(), m_kit.text(QStringLiteral("Combo3"))));
}

// Checks a client code when its box is left and shows the client's name. The parameters are the
// names of the code box and the name box, which lets two sets share the method.
void tmmaster::clientLeft(const QString &code, const QString &name)
{
    // Emptied first, so that neither an empty nor a refused code leaves an old name standing.
    m_kit.setText(name, QString());
    const QString client = m_kit.text(code);
    if (client.isEmpty())
        return;
    // The refused code stays in its box, and the Refusal carries the box's name.
    if (!ClientExists(m_session.db(), client))
        throw Refusal(QStringLiteral("Invalid Party Code"), code, QString());
    m_kit.setText(name, GetPartyName(m_session.db(), client));
}

void tmmaster::pickClient(const QString &code, const QString &name)
{
    const auto picked = masters::pickClient(m_session, this);
    if (!picked)
        return; // no choice: the boxes stay as they were
    m_kit.setText(code, picked->code);
    m_kit.setText(name, picked->name);
}

namespace {

// Refuses an empty box. Callers list their boxes in order, so the user is told about the first
// missing one and nothing after it runs.
void require(const ui::FormKit &kit, const QString &name, const QString &message)
{
    if (kit.text(name).isEmpty())
        throw Refusal(message, name, QString());
}

// Reports a save by its row count. Zero means the mapping was already there; it is reported as
// information, not thrown, so the caller goes on to clear its boxes.
void saved(int written)
{
    Messages::current().information(written > 0 ? QStringLiteral("Updated Successfully")
                                                : QStringLiteral("The mapping is saved already: nothing was changed."),
                                    QString());
}

// Reports a delete by its row count, and throws when no row matched. The caller's lines after this
// call then do not run, so the boxes keep what was typed.
void deleted(int rows)
{
    if (rows == 0)
        throw Refusal(QStringLiteral("No such mapping: nothing was deleted."), QString(), QString());
    Messages::current().information(rows == 1 ? QStringLiteral("Record Deleted Successfully.")
                                              : QStringLiteral("Record Deleted Successfully. (%1 rows)").arg(rows),
                                    QString());
}

} // namespace

// Saves a TM id with its client. The exchange and the UCC are passed along without a check that
// they are filled.
void tmmaster::saveMemberRow()
{
    require(m_kit, QStringLiteral("txtTMID"), QStringLiteral("TMID is Mandatory."));
    require(m_kit, QStringLiteral("txtClientCode"), QStringLiteral("Client Code is Mandatory."));
    // The record is filled by position: TM id, client, exchange, UCC, user. These are strings, so
    // the compiler would not notice two of them swapped.
    const int written = saveMemberMapping(m_session.db(), {m_kit.text(QStringLiteral("txtTMID")), m_kit.text(QStringLiteral("txtClientCode")),
                                                           m_kit.text(QStringLiteral("Combo1")), m_kit.text(QStringLiteral("Text1")), m_session.LoginUser},
                                          QStringLiteral("txtTMID"));
    // Reloaded before the report, so the grid already shows the new state while the message is up.
    fillGrids();
    saved(written);
    // The exchange and the UCC are not in this list and keep their values for the next entry.
    for (const char *name : {"txtTMID", "txtClientCode", "TxtName"})
        m_kit.setText(QString::fromLatin1(name), QString());
    // After the clearing, so that the emptied boxes are the state that counts as unchanged.
    m_kit.markClean();
    m_kit.focus(QStringLiteral("txtTMID"));
}

void tmmaster::deleteMemberRow()
{
    require(m_kit, QStringLiteral("txtTMID"), QStringLiteral("TMID is Mandatory."));
    require(m_kit, QStringLiteral("txtClientCode"), QStringLiteral("Client Code is Mandatory."));
    // Asked only once the required boxes are filled; a refusal by the user leaves boxes and data
    // as they were.
    if (!Messages::current().ask(kDelete, QStringLiteral("Confirmation")))
        return;
    // The place of the UCC is left blank, so whatever Text1 shows takes no part in the delete.
    const int rows = deleteMemberMapping(m_session.db(), {m_kit.text(QStringLiteral("txtTMID")), m_kit.text(QStringLiteral("txtClientCode")),
                                                          m_kit.text(QStringLiteral("Combo1")), QString(), m_session.LoginUser});
    fillGrids();
    // Comes after the reload because it may throw; the grids are then up to date in either case.
    deleted(rows);
    m_kit.setText(QStringLiteral("txtTMID"), QString());
    m_kit.setText(QStringLiteral("txtClientCode"), QString());
    m_kit.markClean();
}

// Same course as saveMemberRow(), for a CP code and its client. There is no UCC in this record, so
// the user follows the exchange directly.
void tmmaster::saveCustodianRow()
{
    require(m_kit, QStringLiteral("Text2"), QStringLiteral("CP Code is Mandatory."));
    require(m_kit, QStringLiteral("Text4"), QStringLiteral("Client Code is Mandatory."));
    const int written = saveCustodianMapping(
        m_session.db(), {m_kit.text(QStringLiteral("Text2")), m_kit.text(QStringLiteral("Text4")), m_kit.text(QStringLiteral("Combo2")), m_session.LoginUser},
        QStringLiteral("Text2"));
    fillGrids();
    saved(written);
    for (const char *name : {"Text2", "Text4", "Text3"})
        m_kit.setText(QString::fromLatin1(name), QString());
    m_kit.markClean();
    m_kit.focus(QStringLiteral("Text2"));
}

// Takes the record from the boxes, not from the selected grid row, so a mapping can also be
// deleted by typing it.
void tmmaster::deleteCustodianRow()
{
    require(m_kit, QStringLiteral("Text2"), QStringLiteral("CP Code is Mandatory."));
    require(m_kit, QStringLiteral("Text4"), QStringLiteral("Client Code is Mandatory."));
    if (!Messages::current().ask(kDelete, QStringLiteral("Confirmation")))
        return;
    const int rows = deleteCustodianMapping(
        m_session.db(), {m_kit.text(QStringLiteral("Text2")), m_kit.text(QStringLiteral("Text4")), m_kit.text(QStringLiteral("Combo2")), m_session.LoginUser});
    fillGrids();
    deleted(rows);
    m_kit.setText(QStringLiteral("Text2"), QString());
    m_kit.setText(QStringLiteral("Text4"), QString());
    m_kit.markClean();
}

// Saves a pair of codes for a client. The kind stored with the record says how to read the two
// codes: with CP+TM chosen, "A1" in Text10 and "B2" in Text11 are a CP code A1 and a TM id B2.
void tmmaster::saveCombinedRow()
{
    require(m_kit, QStringLiteral("Text10"), QStringLiteral("TM/CPCODE is Mandatory."));
    require(m_kit, QStringLiteral("Text11"), QStringLiteral("UCC/TM is Mandatory."));
    // The exchange is required for a pair, whereas the other two saves do not check theirs.
    require(m_kit, QStringLiteral("Combo3"), QStringLiteral("Exchange is Mandatory."));
    require(m_kit, QStringLiteral("Text9"), QStringLiteral("Client Code is Mandatory."));
    const int written = saveCombinedMapping(m_session.db(),
                                            {combinedKind(), m_kit.text(QStringLiteral("Combo3")), m_kit.text(QStringLiteral("Text10")),
                                             m_kit.text(QStringLiteral("Text11")), m_kit.text(QStringLiteral("Text9")), m_session.LoginUser},
                                            QStringLiteral("Text10"));
    fillGrids();
    saved(written);
    for (const char *name : {"Text10", "Text11", "Text12", "Text9"})
        m_kit.setText(QString::fromLatin1(name), QString());
    m_kit.markClean();
    m_kit.focus(QStringLiteral("Text10"));
}

// Deletes the pair in the boxes. Only the two codes are required here; exchange and client are
// passed on as they stand.
void tmmaster::deleteCombinedRow()
{
    // Read once, before the question is asked, so the messages and the delete refer to the same
    // kind of pair.
    const CombinedKind k = combinedKind();
    // The missing code is named by what the box means for the kind: Text10 is the TM id only for
    // TM+UCC, and Text11 is the TM id only for CP+TM.
    require(m_kit, QStringLiteral("Text10"), k == CombinedKind::TmUcc ? QStringLiteral("TM Id is Mandatory.") : QStringLiteral("CP Code is Mandatory."));
    require(m_kit, QStringLiteral("Text11"), k == CombinedKind::CpTm ? QStringLiteral("TM Id is Mandatory.") : QStringLiteral("UCC Code is Mandatory."));
    if (!Messages::current().ask(kDelete, QStringLiteral("Confirmation")))
        return;
    const int rows = deleteCombinedMapping(m_session.db(), {k, m_kit.text(QStringLiteral("Combo3")), m_kit.text(QStringLiteral("Text10")),
                                                            m_kit.text(QStringLiteral("Text11")), m_kit.text(QStringLiteral("Text9")), m_session.LoginUser});
    fillGrids();
    deleted(rows);
    for (const char *name : {"Text10", "Text11", "Text12", "Text9"})
        m_kit.setText(QString::fromLatin1(name), QString());
    m_kit.markClean();
}

// Other code reaches the form by the key "m_tmmast", which differs from the class name; the widget
// is created under the given parent.
KOVRA_REGISTER_FORM("m_tmmast", [](Session &s, QWidget *parent) -> QWidget * { return new tmmaster(s, parent); });

} // namespace kovra::clients
