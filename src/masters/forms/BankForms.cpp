/*
 * Builds the windows for client bank accounts and for bank branches, and the picker that finds a
 * branch. The boxes that hold stored values are bound to column names, so a whole row travels
 * between the form kit and the load and save functions through setValues() and values(). Leaving a
 * key box, or choosing from a picker, brings in the stored row; saving hands the values over and
 * then empties the form. The picker reruns its search whenever another search option is switched
 * on, and returns the chosen row to the branch window, which loads by its MICR code.
 */
#include "masters/forms/BankForms.h"

#include "masters/Banks.h"
#include "masters/ClientPickers.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "masters/forms/clienthelp.h"

#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kovra::masters {

using ui::Button;
using ui::Field;

namespace {

// Makes a box name from a column name: "BANKACNO" gives "txtBANKACNO". The handlers find their
// boxes through the same function, so a box made here under another name would be missed by them.
QString bankBox(const char *column) { return QStringLiteral("txt") + QString::fromLatin1(column); }

// Makes a text box named after, described by and bound to one column. For "IFSC" of BANKDETAILS
// the box is "txtIFSC", takes its column definition from the schema, and exchanges its value under
// the key "IFSC".
Field bankColumnBox(const QString &table, const char *column, const QString &caption)
{
    return Field::text(bankBox(column), caption).column(schema::column(table, QString::fromLatin1(column))).bind(QString::fromLatin1(column));
}

} // namespace

// --- client bank accounts ---

bankacdetail::bankacdetail(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("bankacdetail"));
    const QString table = QStringLiteral("BANKDETAILS");
    m_kit.section(QString(), 3);
    m_kit.field(bankColumnBox(table, "CLIENTCODE", QStringLiteral("Client Code")).upper());
    // Fills the code and the name together. A cancelled pick changes neither, and no account is
    // loaded here: that waits for an account number.
    m_kit.field(Field::action(QStringLiteral("cmdClientHelp"), QStringLiteral("..."), [this] {
        if (const auto picked = pickClient(m_session, this)) {
            m_kit.setText(bankBox("CLIENTCODE"), picked->code);
            m_kit.setText(QStringLiteral("txtClientName"), picked->name);
        }
    }).tip(QStringLiteral("Client Help")));
    m_kit.field(Field::text(QStringLiteral("txtClientName"), QString()).readonly());
    m_kit.field(bankColumnBox(table, "BANKACNO", QStringLiteral("Bank A/c No.")).upper().onNewRow());
    // The client code is copied when the button is pressed, and each search of the picker uses
    // that copy. The rows come as account, bank, client, name, which is why positions 0, 2 and 3
    // are read below.
    m_kit.field(Field::action(QStringLiteral("cmdAccountHelp"), QStringLiteral("..."), [this] {
        const QString client = m_kit.text(bankBox("CLIENTCODE"));
        const auto row = ui::pick(this, {QStringLiteral("BankAcHelp"), QStringLiteral("Bank Detail Help"), QStringLiteral("A/C No."),
                                         {QStringLiteral("A/c No"), QStringLiteral("Bank Name"), QStringLiteral("Client"), QStringLiteral("Name")},
                                         {1800, 2000, 1000, 2500},
                                         [this, client](const QString &p) { return bankAccountPickRows(m_session.db(), client, p); }});
        if (!row)
            return;
        // Both key boxes must be filled before showdata(), which takes its client and account from
        // the boxes and not from the picked row.
        m_kit.setText(bankBox("BANKACNO"), row->value(0));
        m_kit.setText(bankBox("CLIENTCODE"), row->value(2));
        m_kit.setText(QStringLiteral("txtClientName"), row->value(3));
        showdata();
    }).tip(QStringLiteral("Client Help")));
    // Bound to PRINCIPAL, a value that showdata() works out from SLNO before it fills the form.
    m_kit.field(Field::check(QStringLiteral("chkPrincipal"), QStringLiteral("Principal Bank A/C No.")).bind(QStringLiteral("PRINCIPAL")));
    m_kit.field(bankColumnBox(table, "BANKNAME", QStringLiteral("Bank Name")).upper().onNewRow().spanning(2));
    m_kit.field(bankColumnBox(table, "BANKADD1", QStringLiteral("Address")).upper().onNewRow().spanning(2));
    m_kit.field(bankColumnBox(table, "BANKADD2", QString()).upper().onNewRow().spanning(2));
    m_kit.field(bankColumnBox(table, "BANKADD3", QString()).upper().onNewRow().spanning(2));
    m_kit.field(bankColumnBox(table, "MICRNO", QStringLiteral("MICR No")).onNewRow());
    m_kit.field(bankColumnBox(table, "IFSC", QStringLiteral("IFSC Code")));
    m_kit.field(Field::combo(bankBox("STREAMTYPE"), QStringLiteral("Streamtype"), {QString(), QStringLiteral("TMPRO"), QStringLiteral("DOWNSTREAM")})
                    .column(schema::column(table, QStringLiteral("STREAMTYPE")))
                    .bind(QStringLiteral("STREAMTYPE"))
                    .onNewRow());
    m_kit.button(Button::save(QStringLiteral("cmdSave"), [this] { save(); }));
    m_kit.button(Button::refresh(QStringLiteral("cmdRefresh"), [this] { ref(); }));
    m_kit.button(Button::remove(QStringLiteral("cmdDelete"), [this] { remove(); }, QStringLiteral("Delete(Ctr+D)")));
    m_kit.button(Button::exit(QStringLiteral("cmdExit")));
    m_kit.onLeave(bankBox("CLIENTCODE"), [this] { clientLeft(); });
    m_kit.onLeave(bankBox("BANKACNO"), [this] { accountLeft(); });
    m_kit.build();
}

void bankacdetail::ref()
{
    m_kit.clear();
    m_kit.markClean();
}

// An empty code is passed over and leaves the name box as it is. For a code not on file the name
// box is emptied first, so the name of the client shown before does not stay beside the new code.
void bankacdetail::clientLeft()
{
    const QString code = m_kit.text(bankBox("CLIENTCODE"));
    if (code.isEmpty())
        return;
    const QString name = bankClientName(m_session.db(), code);
    m_kit.setText(QStringLiteral("txtClientName"), name);
    if (name.isEmpty())
        m_kit.refuse(Refusal(QStringLiteral("Client Code Doesn't Exist"), QStringLiteral("CLIENTCODE"), QStringLiteral("Message")));
}

// Needs both keys. When no such account is found the method ends quietly and the typed values
// stay, which is how a new account is entered; when one is found, the warning comes first and the
// stored row then replaces what the boxes held.
void bankacdetail::accountLeft()
{
    if (m_kit.text(bankBox("BANKACNO")).isEmpty() || m_kit.text(bankBox("CLIENTCODE")).isEmpty())
        return;
    if (loadBankAccount(m_session.db(), m_kit.text(bankBox("CLIENTCODE")), m_kit.text(bankBox("BANKACNO"))).isEmpty())
        return;
    Messages::current().show(QStringLiteral("Bank Account No. Exist"), QStringLiteral("Message"), Messages::Icon::Warning);
    showdata();
}

// Reads the row for the two key boxes and fills the form from it. An account that is not found
// changes nothing, so callers need not test for it.
void bankacdetail::showdata()
{
    auto row = loadBankAccount(m_session.db(), m_kit.text(bankBox("CLIENTCODE")), m_kit.text(bankBox("BANKACNO")));
    if (row.isEmpty())
        return;
    // The principal account is the one with serial number 1: SLNO "1" gives "Y", while "2" or a
    // missing value gives "N".
    row.insert(QStringLiteral("PRINCIPAL"), row.value(QStringLiteral("SLNO")) == QLatin1String("1") ? QStringLiteral("Y") : QStringLiteral("N"));
    m_kit.setValues(row);
    // Marked after the boxes are filled, so that the row just loaded counts as the unchanged
    // state.
    m_kit.markClean();
}

// Does nothing without a client code. The values are read before ref() empties the boxes, and if
// saving throws, neither the clearing nor the message is reached, so the entry stays on screen.
void bankacdetail::save()
{
    if (m_kit.text(bankBox("CLIENTCODE")).isEmpty())
        return;
    const RowSaved saved = saveBankAccount(m_session.db(), m_kit.values());
    ref();
    // The outcome was kept from before the form was cleared; it alone decides between "Saved" and
    // "Updated".
    Messages::current().information(saved == RowSaved::Inserted ? QStringLiteral("Bank A/c Successfully Saved")
                                                                 : QStringLiteral("Bank A/c Successfully Updated"));
}

// Asks for a bank name as well as the two keys, so a client and account number typed without
// further details delete nothing.
void bankacdetail::remove()
{
    const QString client = m_kit.text(bankBox("CLIENTCODE"));
    const QString account = m_kit.text(bankBox("BANKACNO"));
    if (client.isEmpty() || account.isEmpty() || m_kit.text(bankBox("BANKNAME")).isEmpty())
        return;
    // The principal flag handed over is the state of the tick box at this moment, so it has to be
    // read before ref() clears the form.
    deleteBankAccount(m_session.db(), client, account, m_kit.checked(QStringLiteral("chkPrincipal")));
    ref();
    Messages::current().information(QStringLiteral("Bank A/c Successfully Deleted"));
}

// --- bank master ---

BankMaster::BankMaster(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("BankMaster"));
    const QString table = QStringLiteral("BANKMASTER");
    m_kit.section(QString(), 2);
    m_kit.field(bankColumnBox(table, "MICR", QStringLiteral("MICR No.")).upper());
    m_kit.field(Field::action(QStringLiteral("cmdBankHelp"), QStringLiteral("..."), [this] {
        // Position 2 of a picked row is the MICR code, the key load() searches by. A branch listed
        // without one is ignored, because there would be nothing to load it with.
        if (const auto row = BankMasterHelp::pick(m_session.db(), this); row && !row->value(2).isEmpty()) {
            m_kit.setText(bankBox("MICR"), row->value(2));
            load();
        }
    }));
    m_kit.field(Field::text(bankBox("BANKNAME"), QStringLiteral("Bank Name"), 50).upper().bind(QStringLiteral("BANKNAME")).onNewRow());
    m_kit.field(Field::text(bankBox("ADD1"), QStringLiteral("Address"), 25).upper().bind(QStringLiteral("ADD1")).onNewRow());
    m_kit.field(Field::text(bankBox("ADD2"), QString(), 25).upper().bind(QStringLiteral("ADD2")).onNewRow());
    m_kit.field(Field::text(bankBox("ADD3"), QString(), 25).upper().bind(QStringLiteral("ADD3")).onNewRow());
    m_kit.field(Field::text(bankBox("CITY"), QStringLiteral("City"), 20).upper().bind(QStringLiteral("CITY")).onNewRow());
    m_kit.field(Field::text(bankBox("PINCODE"), QStringLiteral("Pin Code"), 6).upper().bind(QStringLiteral("PINCODE")).onNewRow());
    m_kit.field(bankColumnBox(table, "IFSCCODE", QStringLiteral("IFSC Code")).upper().onNewRow());
    m_kit.button(Button::save(QStringLiteral("cmdSave"), [this] { save(); }));
    m_kit.button(Button::exit(QStringLiteral("cmdExit")));
    m_kit.button(Button::refresh(QStringLiteral("cmdRefresh"), [this] { ref(); }));
    // Leaving the code box runs the same load as the picker, so a typed code and a picked one end
    // in the same state.
    m_kit.onLeave(bankBox("MICR"), [this] { load(); });
    m_kit.build();
}

void BankMaster::ref()
{
    m_kit.clear();
    m_kit.markClean();
}

// An empty code leaves the form alone. A known code fills the form with its branch; an unknown one
// prepares an empty form for a new branch.
void BankMaster::load()
{
    const QString micr = m_kit.text(bankBox("MICR"));
    if (micr.isEmpty())
        return;
    const auto row = loadBankBranch(m_session.db(), micr);
    if (row.isEmpty()) {
        // ref() empties the MICR box too, so the code is put back after it. Without the clearing,
        // the name and address of the branch shown before would stay under the new code and could
        // be saved with it.
        ref();
        m_kit.setText(bankBox("MICR"), micr);
        return;
    }
    m_kit.setValues(row);
    m_kit.markClean();
}

void BankMaster::save()
{
    // The values are collected before the form is emptied. A failure here skips the clearing and
    // the message, and what was typed remains.
    saveBankBranch(m_session.db(), m_kit.values());
    ref();
    Messages::current().information(QStringLiteral("Bank Details Successfully Saved"));
}

// --- bank master picker ---

BankMasterHelp::BankMasterHelp(db::Database &db, QWidget *parent)
    : PickerDialog(QStringLiteral("Bank Master Help"), QStringLiteral("Search"), parent), m_db(db)
{
    setObjectName(QStringLiteral("BankMasterHelp"));
    auto *options = new QHBoxLayout;
    m_byName = new QRadioButton(QStringLiteral("Bank Name"), this);
    m_byName->setObjectName(QStringLiteral("Option1"));
    m_byMicr = new QRadioButton(QStringLiteral("Micr No"), this);
    m_byMicr->setObjectName(QStringLiteral("Option2"));
    m_byIfsc = new QRadioButton(QStringLiteral("IFSC"), this);
    m_byIfsc->setObjectName(QStringLiteral("Option3"));
    // Set before the signals are connected, so that this first choice does not start a search
    // while the columns are still undefined.
    m_byMicr->setChecked(true);
    for (auto *o : {m_byName, m_byMicr, m_byIfsc}) {
        options->addWidget(o);
        // The list always answers the search box under the option in force.
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            // One change of option emits toggled twice, from the button going off and from the one
            // going on. Only the second searches, so moving from "Micr No" to "Bank Name" runs one
            // query instead of two.
            if (on)
                refresh();
        });
    }
    options->addStretch();
    // Position 0 puts the options above everything the base dialog has laid out. The cast is
    // unchecked and relies on the base using a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->insertLayout(0, options);
    setColumns({QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Micr No."), QStringLiteral("IFSC Code.")}, {1000, 3000, 1700, 1700});
    // The first fill comes last because rows() reads the radio buttons, which must exist by then.
    refresh();
}

// Runs the dialog to its end and returns the row that chosen() stored; a dialog closed without a
// choice returns none.
std::optional<QStringList> BankMasterHelp::pick(db::Database &db, QWidget *parent)
{
    BankMasterHelp dialog(db, parent);
    ui::runModal(dialog);
    return dialog.m_choice;
}

QList<QStringList> BankMasterHelp::rows(const QString &prefix)
{
    // MICR is the fallback when neither of the other two options is on. The column name comes from
    // these three fixed texts, never from the search box.
    const QString column = m_byName->isChecked() ? QStringLiteral("BANKNAME") : m_byIfsc->isChecked() ? QStringLiteral("IFSCCODE") : QStringLiteral("MICR");
    return bankBranchPickRows(m_db, column, prefix);
}

// The row is kept whole, since the caller picks its value by position.
void BankMasterHelp::chosen(const QStringList &row, bool) { m_choice = row; }

// The names given here are the keys under which the windows are registered; the lambda makes a new
// window at each call.
KOVRA_REGISTER_FORM("m_bankacdetail", [](Session &s, QWidget *parent) -> QWidget * { return new bankacdetail(s, parent); });
KOVRA_REGISTER_FORM("m_bankmaster", [](Session &s, QWidget *parent) -> QWidget * { return new BankMaster(s, parent); });

} // namespace kovra::masters
