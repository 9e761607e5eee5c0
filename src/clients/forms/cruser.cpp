/*
 * Runs the form that lists, saves and deletes the terminal mappings of an exchange. The checked
 * radio button gives the TerminalKind, and that kind decides which boxes are enabled, which values
 * typed() keeps and which rows fillGrid() loads. The loaded rows are held in m_rows as well as in
 * the grid, and a click on the grid goes back to m_rows through pickRow() to fill the boxes.
 * Saving and deleting take their record from typed(), then empty the boxes and reload the grid. A
 * failed check throws a Refusal that names the box concerned.
 */
#include "clients/forms/cruser.h"

#include "masters/forms/clienthelp.h"
#include "clients/forms/useridhelp.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "masters/ClientPickers.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/PickerDialog.h"
#include "ui/WorkArea.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

namespace kovra::clients {

using ui::Button;
using ui::Field;

namespace {

// The text boxes bound to a column take its description from this table's schema entry.
const QString kTable = QStringLiteral("CUBRANCHFILE");

// Ties a radio button to the kind it selects; its place in kKinds, not the number in its name,
// becomes the button id.
struct KindOption {
    const char *name;
    const char *caption;
    TerminalKind kind;
};
// Order matters: radioGroup() numbers the buttons by position and kind() uses that number as an
// index here. Option11 stands sixth, so its id is 5 and kKinds[5] gives ValidCtcl.
const KindOption kKinds[] = {
    {"Option1", "Branch Id", TerminalKind::Plain},
    {"Option2", "Valid Branch/TM", TerminalKind::ValidUser},
    {"Option3", "Prefix In ClientCode", TerminalKind::Prefix},
    {"Option4", "Valid Code", TerminalKind::ValidCode},
    {"Option5", "Valid Code For MG13 Import", TerminalKind::MarginCode},
    {"Option11", "Valid CTCL", TerminalKind::ValidCtcl},
};

struct SearchOption {
    const char *name;
    const char *caption;
    // Handed to terminalMappings() as the column the search text applies to.
    const char *column;
};
// Indexed by button id like kKinds: "Ctcl Id" is the fourth entry, so id 3 searches CTCLID.
const SearchOption kSearch[] = {
    {"Option6", "User Id", "BRANCHCODE"}, {"Option7", "Client Id", "CLIENTID"}, {"Option8", "Pro Client", "PROCLIENT"},
    {"Option9", "Ctcl Id", "CTCLID"},     {"Option10", "Prefix", "PREFIX"},
};

// Builds a titled row of radio buttons whose ids are their positions in options. The box has no
// parent yet; the callers pass it on to m_kit.widget().
QGroupBox *radioGroup(const QString &title, QButtonGroup *group, const QList<QPair<QString, QString>> &options)
{
    auto *box = new QGroupBox(title);
    auto *row = new QHBoxLayout(box);
    for (int i = 0; i < options.size(); ++i) {
        auto *option = new QRadioButton(options[i].second, box);
        option->setObjectName(options[i].first);
        group->addButton(option, i);
        row->addWidget(option);
    }
    // Needs at least one option, as button(0) would otherwise be null. A check set in code does
    // not emit idClicked, so no handler runs for this default.
    group->button(0)->setChecked(true);
    return box;
}

} // namespace

// Creates the button groups, the boxes and the grid first, connects the signals next and loads the
// rows last, because fillGrid() reads all of these.
cruser::cruser(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("cruser"));
    auto column = [](const char *name) { return schema::column(kTable, QString::fromLatin1(name)); };

    m_kit.section(QString(), 1);
    m_kinds = new QButtonGroup(this);
    QList<QPair<QString, QString>> kinds;
    for (const KindOption &k : kKinds)
        kinds.append({QString::fromLatin1(k.name), QString::fromLatin1(k.caption)});
    m_kit.widget(radioGroup(QString(), m_kinds, kinds), 1);

    m_kit.section(QString(), 4);
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Branch User Id")).column(column("BRANCHCODE")).upper().onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("A/C Code")).column(column("CLIENTID")).upper().onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command1"), QStringLiteral("F3"), [this] { pickClient(); }, Qt::Key_F3)
                    .tip(QStringLiteral("Client Help")));
    m_kit.field(Field::text(QStringLiteral("Text3"), QString()).readonly().spanning(2));
    m_kit.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Pro Client Code")).column(column("PROCLIENT")).upper().onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Broker Code")).column(column("BROKERCODE")).upper());
    m_kit.field(Field::text(QStringLiteral("Text6"), QStringLiteral("CTCL ID")).column(column("CTCLID")).onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text10"), QStringLiteral("Prefix")).column(column("PREFIX")));
    m_kit.field(Field::text(QStringLiteral("Text11"), QStringLiteral("Remark")).column(column("REMARKS")).onNewRow().spanning(3));

    m_kit.section(QString(), 2);
    m_kit.field(Field::text(QStringLiteral("Text8"), QStringLiteral("Search")));
    m_searchOn = new QButtonGroup(this);
    QList<QPair<QString, QString>> searchOn;
    for (const SearchOption &s : kSearch)
        searchOn.append({QString::fromLatin1(s.name), QString::fromLatin1(s.caption)});
    m_kit.widget(radioGroup(QStringLiteral("Search On"), m_searchOn, searchOn), 1);
    m_kit.field(Field::action(QStringLiteral("Command6"), QStringLiteral("List"), [this] { listMappings(); }).tip(QStringLiteral("List")));
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    // Seven headings go into columns 1 to 7; with the untitled column 0 that makes 8.
    m_grid->setCols(8);
    const QStringList headings{QStringLiteral("USER ID"), QStringLiteral("CLIENT ID"), QStringLiteral("PRO CLIENT"), QStringLiteral("REVERSE CODE"),
                               QStringLiteral("CTCLID"),  QStringLiteral("PREFIX"),    QStringLiteral("Remarks")};
    for (int c = 0; c < headings.size(); ++c)
        m_grid->setCellText(0, c + 1, headings[c]);
    m_kit.widget(m_grid, 2);

    m_kit.button(Button::save(QStringLiteral("Command2"), [this] { saveMapping(); }));
    m_kit.button(Button::remove(QStringLiteral("Command3"), [this] { deleteMapping(); }, QStringLiteral("Delete(Ctr+D)")));
    m_kit.button(Button::exit(QStringLiteral("Command5")));
    // Leaving the code box looks the code up, so the other boxes show what is stored before the
    // user edits them.
    m_kit.onLeave(QStringLiteral("Text1"), [this] { showdata(); });
    m_kit.onLeave(QStringLiteral("Text2"), [this] { clientLeft(); });
    m_kit.onLeave(QStringLiteral("Text4"), [this] { proClientLeft(); });
    m_kit.build();
    QAction *reverse = m_kit.optionsMenu()->addAction(QStringLiteral("REVERSE CODE"));
    reverse->setObjectName(QStringLiteral("M_REVERSE"));
    // Without a registered M_REVERSE form the entry stays visible but cannot be chosen.
    reverse->setEnabled(ui::hasForm(QStringLiteral("M_REVERSE")));
    connect(reverse, &QAction::triggered, this, [this] { m_kit.guarded([this] { reverseCodes(); }); });

    // Set before currentTextChanged is connected below, so the starting exchange does not trigger
    // a load of its own ahead of the fillGrid() at the end.
    m_kit.setText(QStringLiteral("Combo1"), session.exchange);
    connect(m_kinds, &QButtonGroup::idClicked, this, [this] { m_kit.guarded([this] { kindChosen(); }); });
    connect(m_searchOn, &QButtonGroup::idClicked, this, [this] { m_kit.guarded([this] { fillGrid(); }); });
    // The rows are queried again on every change of the search text, not once the box is left.
    connect(m_kit.as<QLineEdit>(QStringLiteral("Text8")), &QLineEdit::textChanged, this,
            [this] { m_kit.guarded([this] { fillGrid(); }); });
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this,
            [this] { m_kit.guarded([this] { fillGrid(); }); });
    // The view counts data rows from 0 and pickRow() from 1: a click on the third row has at.row()
    // 2 and calls pickRow(3), which reads m_rows[2].
    connect(m_grid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &at) { m_kit.guarded([this, at] { pickRow(at.row() + 1); }); });
    m_kit.guarded([this] { fillGrid(); });
}

TerminalKind cruser::kind() const
{
    // checkedId() is -1 when no button is checked; Plain then stands in, and the array is not
    // indexed with a negative number.
    const int id = m_kinds->checkedId();
    return id < 0 ? TerminalKind::Plain : kKinds[id].kind;
}

// Collects the boxes into one record for saving and deleting, then blanks what the kind does not
// hold. The cases below must agree with the boxes kindChosen() enables: a disabled box can still
// show an old value, and only the clearing here keeps it out of the record.
TerminalMapping cruser::typed() const
{
    TerminalMapping r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.kind = kind();
    r.code = m_kit.text(QStringLiteral("Text1"));
    r.client = m_kit.text(QStringLiteral("Text2"));
    r.proClient = m_kit.text(QStringLiteral("Text4"));
    r.brokerCode = m_kit.text(QStringLiteral("Text5"));
    r.ctclId = m_kit.text(QStringLiteral("Text6"));
    r.prefix = m_kit.text(QStringLiteral("Text10"));
    r.remarks = m_kit.text(QStringLiteral("Text11"));
    r.user = m_session.LoginUser;
    // Only the columns a kind holds are written.
    switch (r.kind) {
    case TerminalKind::Plain:
        break;
    case TerminalKind::Prefix:
        // Keeps the client, the pro client and the CTCL id beside the code.
        r.brokerCode.clear(), r.prefix.clear(), r.remarks.clear();
        break;
    case TerminalKind::ValidCode:
        // Keeps the broker code and the CTCL id.
        r.client.clear(), r.proClient.clear(), r.prefix.clear(), r.remarks.clear();
        break;
    case TerminalKind::MarginCode:
        // Falls through to the clearing below, so a MarginCode row is left with exchange, kind,
        // code and user alone. ValidUser and ValidCtcl rows keep the CTCL id too.
        r.ctclId.clear();
        [[fallthrough]];
    case TerminalKind::ValidUser:
    case TerminalKind::ValidCtcl:
        r.client.clear(), r.proClient.clear(), r.brokerCode.clear(), r.prefix.clear(), r.remarks.clear();
        break;
    }
    return r;
}

// Adapts the boxes to the newly chosen kind and reloads the grid, whose rows belong to one kind at
// a time.
void cruser::kindChosen()
{
    const TerminalKind k = kind();
    const bool clients = k == TerminalKind::Plain || k == TerminalKind::Prefix;
    if (!clients) {
        // The client boxes are about to be disabled, so their contents go too; the name in Text3
        // would otherwise outlive its code.
        for (const char *name : {"Text2", "Text3", "Text4"})
            m_kit.setText(QString::fromLatin1(name), QString());
    }
    if (k == TerminalKind::ValidCode)
        m_kit.setText(QStringLiteral("Text5"), QString());
    m_kit.setEnabled(QStringLiteral("Text2"), clients);
    m_kit.setEnabled(QStringLiteral("Command1"), clients);
    m_kit.setEnabled(QStringLiteral("Text4"), clients);
    m_kit.setEnabled(QStringLiteral("Text5"), k == TerminalKind::Plain || k == TerminalKind::ValidCode);
    m_kit.setEnabled(QStringLiteral("Text10"), k == TerminalKind::Plain);
    m_kit.setEnabled(QStringLiteral("Text11"), k == TerminalKind::Plain);
    m_kit.setEnabled(QStringLiteral("Text6"), k != TerminalKind::MarginCode);
    fillGrid();
}

// Empties the boxes that depend on the code but leaves Text1 alone, because showdata() calls this
// while the user's code must stay. Callers that want Text1 empty clear it themselves.
void cruser::ref()
{
    for (const char *name : {"Text3", "Text2", "Text4", "Text5", "Text6", "Text10", "Text11"})
        m_kit.setText(QString::fromLatin1(name), QString());
}

void cruser::showdata()
{
    const TerminalKind k = kind();
    // For the other kinds leaving the code box changes nothing.
    if (k != TerminalKind::Plain && k != TerminalKind::Prefix)
        return;
    const auto row = terminalMappingOf(m_session.db(), m_kit.text(QStringLiteral("Combo1")), k, m_kit.text(QStringLiteral("Text1")));
    if (!row) {
        // An unknown code is taken as a new one: values shown for an earlier code must not be
        // saved under it.
        ref();
        return;
    }
    m_kit.setText(QStringLiteral("Text2"), row->client.trimmed());
    m_kit.setText(QStringLiteral("Text4"), row->proClient.trimmed());
    m_kit.setText(QStringLiteral("Text3"), row->client.isEmpty() ? QString() : GetPartyName(m_session.db(), row->client.trimmed()));
    if (k == TerminalKind::Plain) {
        m_kit.setText(QStringLiteral("Text5"), row->brokerCode.trimmed());
        m_kit.setText(QStringLiteral("Text6"), row->ctclId.trimmed());
    }
}

void cruser::clientLeft()
{
    const QString code = m_kit.text(QStringLiteral("Text2"));
    // Cleared before the checks, so an empty or refused code does not keep the previous client's
    // name.
    m_kit.setText(QStringLiteral("Text3"), QString());
    if (code.isEmpty())
        return;
    const QString name = GetPartyName(m_session.db(), code);
    // An empty name alone does not prove the code wrong, since a client may be stored without one;
    // the second lookup settles it.
    if (name.isEmpty() && !ClientExists(m_session.db(), code)) {
        // Has to come before the throw, which ends the method.
        m_kit.setText(QStringLiteral("Text2"), QString());
        throw Refusal(QStringLiteral("Invalid Client Code"), QStringLiteral("Text2"), QStringLiteral("Information"));
    }
    m_kit.setText(QStringLiteral("Text3"), name);
}

void cruser::proClientLeft()
{
    const QString code = m_kit.text(QStringLiteral("Text4"));
    // The pro client is optional, so an empty box passes without a lookup.
    if (code.isEmpty() || ClientExists(m_session.db(), code))
        return;
    m_kit.setText(QStringLiteral("Text4"), QString());
    throw Refusal(QStringLiteral("Invalid Client Code"), QStringLiteral("Text4"), QStringLiteral("Information"));
}

void cruser::pickClient()
{
    const auto picked = masters::pickClient(m_session, this);
    if (!picked)
        return; // no choice: the boxes stay as they were
    m_kit.setText(QStringLiteral("Text2"), picked->code);
    m_kit.setText(QStringLiteral("Text3"), picked->name);
}

// Opens the list for the exchange and kind chosen at this moment; nothing is read back from it
// when it closes.
void cruser::listMappings()
{
    useridhelp list(m_session, m_kit.text(QStringLiteral("Combo1")), kind(), this);
    ui::runModal(list);
}

void cruser::reverseCodes()
{
    const auto factory = ui::formFor(QStringLiteral("M_REVERSE"));
    // Either a missing factory or a factory that returns null ends the action quietly.
    QWidget *w = factory ? factory(m_session, this) : nullptr;
    if (!w)
        return;
    // The form may be a dialog or a plain widget. A dialog is finished when runModal() returns and
    // is deleted here; a plain widget is handed to showModalWindow() and not deleted in this
    // method.
    if (auto *dialog = qobject_cast<QDialog *>(w)) {
        ui::runModal(*dialog);
        delete dialog;
        return;
    }
    ui::showModalWindow(w);
}

void cruser::saveMapping()
{
    const TerminalMapping r = typed();
    // Nothing is written or reported without a code.
    if (r.code.isEmpty())
        return;
    // A count of 0 is not treated as an error: the message says the code is already listed, and
    // the form is reset as after a real save.
    const int written = saveTerminalMapping(m_session.db(), r, QStringLiteral("Text1"));
    Messages::current().information(written > 0 ? QStringLiteral("Branch ID Details Saved Successfully")
                                                : QStringLiteral("The code %1 is already listed: nothing was changed.").arg(r.code),
                                    QStringLiteral("Message"));
    ref();
    m_kit.setText(QStringLiteral("Text1"), QString());
    // Comes after the clearing, so the emptied form is what counts as unchanged.
    m_kit.markClean();
    fillGrid();
}

void cruser::deleteMapping()
{
    const TerminalMapping r = typed();
    if (r.code.isEmpty())
        throw Refusal(QStringLiteral("Pick the row to delete."), QStringLiteral("Text1"), QStringLiteral("Message"));
    const int deleted = deleteTerminalMapping(m_session.db(), r);
    // The throw skips the clearing below, so the typed values stay for correction.
    if (deleted == 0)
        throw Refusal(QStringLiteral("No row of %1 matches: nothing was deleted.").arg(r.code), QStringLiteral("Text1"),
                      QStringLiteral("Message"));
    // One record can match several rows; 3 deleted rows add " (3 rows)" to the message.
    Messages::current().information(QStringLiteral("Branch ID Details Deleted Sucessfully") + (deleted > 1 ? QStringLiteral(" (%1 rows)").arg(deleted) : QString()),
                                    QStringLiteral("Message"));
    ref();
    m_kit.setText(QStringLiteral("Text1"), QString());
    m_kit.markClean();
    fillGrid();
}

// Copies a grid row into the boxes from m_rows, so the grid must show its rows in the order of
// that list.
void cruser::pickRow(int row)
{
    if (row < 1 || row > m_rows.size()) {
        // A row outside the list empties the form. Clearing a filled search box also fires
        // textChanged, which reloads the grid without the filter.
        for (const char *name : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text8", "Text10", "Text11"})
            m_kit.setText(QString::fromLatin1(name), QString());
        return;
    }
    // A reference into m_rows, valid only while the list is not replaced. Do not set Text8 or
    // Combo1 while it is in use: their signals call fillGrid(), which assigns m_rows anew.
    const TerminalMapping &r = m_rows[row - 1];
    m_kit.setText(QStringLiteral("Text1"), r.code);
    m_kit.setText(QStringLiteral("Text2"), r.client);
    m_kit.setText(QStringLiteral("Text4"), r.proClient);
    m_kit.setText(QStringLiteral("Text5"), r.brokerCode);
    m_kit.setText(QStringLiteral("Text6"), r.ctclId);
    m_kit.setText(QStringLiteral("Text10"), r.prefix);
    m_kit.setText(QStringLiteral("Text11"), r.remarks);
    m_kit.setText(QStringLiteral("Text3"), r.client.isEmpty() ? QString() : GetPartyName(m_session.db(), r.client.trimmed()));
    m_kit.markClean();
}

// Loads the rows for the current exchange, kind and search, and keeps m_rows and the grid in step;
// replacing one without the other would make pickRow() fill the boxes from the wrong row.
void cruser::fillGrid()
{
    // With no button checked the id is -1, and max() turns it into 0, the User Id search.
    const int on = std::max(m_searchOn->checkedId(), 0);
    m_rows = terminalMappings(m_session.db(), m_kit.text(QStringLiteral("Combo1")), kind(), QString::fromLatin1(kSearch[on].column),
                              m_kit.text(QStringLiteral("Text8")));
    // Cuts the grid back to its heading row; otherwise the new rows would follow the old ones.
    m_grid->setRows(1);
    QList<QVariantList> rows;
    rows.reserve(m_rows.size());
    // The values follow the order of the headings, with brokerCode standing under "REVERSE CODE".
    for (const TerminalMapping &r : m_rows)
        rows.append({r.code, r.client, r.proClient, r.brokerCode, r.ctclId, r.prefix, r.remarks});
    m_grid->cells()->appendRows(rows);
}

// The form is registered under the key "dpm", not under its class name; the new widget belongs to
// the parent given.
KOVRA_REGISTER_FORM("dpm", [](Session &s, QWidget *parent) -> QWidget * { return new cruser(s, parent); });

} // namespace kovra::clients
