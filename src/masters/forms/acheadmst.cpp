/*
 * Maintains account heads together with the opening balance each has on the chosen exchange.
 * Leaving the code box or picking an account loads a head through showdata, which also decides
 * whether the balance and the group may be changed; an unknown code starts a new entry with a zero
 * debit balance. On screen the balance is an unsigned amount plus a Debit or Credit button, split
 * on loading and joined again on saving. Saving and deleting both end in ref, which empties the
 * form and lifts the locks that a loaded head may have set.
 */
#include "masters/forms/acheadmst.h"
#include "common/Lookups.h"
#include "masters/forms/OrgPickers.h"

#include "masters/AccountGroups.h"
#include "masters/AccountHeads.h"
#include "masters/forms/groupmst.h"

#include "common/CompanyPatterns.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/PickerDialog.h"
#include "common/Lookups.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

namespace kovra::masters {

using ui::Button;
using ui::Field;

namespace {
QString col(const char *name) { return QString::fromLatin1(name); }
// Looks up the party table's column for a box, which is handed to the field definition.
const db::Column &party(const char *name) { return schema::column(QStringLiteral("CUPARTYMST"), col(name)); }
} // namespace

acheadmst::acheadmst(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("acheadmst"));
    m_kit.section(QString(), 3);
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), m_session.exchanges));
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("A/c Code")).column(party("PAR_CODE")).upper().onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command1"), QStringLiteral("F3"), [this] { pickAccount(); }, Qt::Key_F3));
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("A/c Des.")).column(party("PAR_NAME")).upper().onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Group Code")).readonly().onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command2"), QStringLiteral("F8"), [this] { pickGroup(); }, Qt::Key_F8));
    m_kit.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Group Des.")).readonly().onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Opening Bal.")).onNewRow());
    // The two radio buttons share this box as their parent, which makes them exclude each other
    // and lets lockBalance disable both in one call.
    m_sides = new QGroupBox;
    m_sides->setObjectName(QStringLiteral("Frame1"));
    auto *row = new QHBoxLayout(m_sides);
    m_debit = new QRadioButton(QStringLiteral("Debit"));
    m_debit->setObjectName(QStringLiteral("Option1"));
    m_credit = new QRadioButton(QStringLiteral("Credit"));
    m_credit->setObjectName(QStringLiteral("Option2"));
    row->addWidget(m_debit);
    row->addWidget(m_credit);
    m_kit.widget(m_sides, 1);
    // Read-only, so a branch comes from the F6 picker or from a loaded head and is not typed.
    m_kit.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Branch")).readonly().onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command3"), QStringLiteral("F6"), [this] { chooseBranch(); }));
    m_kit.field(Field::text(QStringLiteral("Text8"), QStringLiteral("Sub Branch")).readonly().onNewRow());
    m_kit.field(Field::memo(QStringLiteral("Text7"), QStringLiteral("Remarks/ Other Details")).column(party("REMARKS")).upper().onNewRow());
    m_kit.field(Field::combo(QStringLiteral("CmbGroupLevel2"), QStringLiteral("Group Level 2"))
                    .column(party("GROUPLEVEL2"))
                    .source([this] { return groupLevels(m_session.db(), 2); })
                    .onNewRow());
    m_kit.field(Field::combo(QStringLiteral("CmbGroupLevel3"), QStringLiteral("Group Level 3"))
                    .column(party("GROUPLEVEL3"))
                    .source([this] { return groupLevels(m_session.db(), 3); })
                    .onNewRow());
    m_kit.field(Field::text(QStringLiteral("txtgstrefno"), QStringLiteral("GST Regn No.")).column(party("GSTREGNO")).onNewRow());
    m_kit.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Common A/c For All Branch")).onNewRow());
    m_kit.button(Button::save(QStringLiteral("Command5"), [this] { saveEntry(); }, QStringLiteral("&Save(F9)")));
    m_kit.button(Button::remove(QStringLiteral("Command6"), [this] { deleteEntry(); }, QStringLiteral("&Delete(Ctrl+D)")));
    m_kit.button(Button::refresh(QStringLiteral("Command7"), [this] { ref(); }, QStringLiteral("&Refresh(F2)")));
    m_kit.button(Button::exit(QStringLiteral("Command8")));
    m_kit.onLeave(QStringLiteral("Text1"), [this] { codeLeft(); });
    m_kit.build();
    // The group level lists are read from the database, so filling them is guarded; ref still runs
    // after it and sets the starting state.
    m_kit.guarded([this] { m_kit.fillLists(); });
    ref();
}

// Amount and side are locked together, because changing either one would change the signed
// balance.
void acheadmst::lockBalance(bool open)
{
    m_kit.setEnabled(QStringLiteral("Text5"), open);
    m_sides->setEnabled(open);
}

// An existing code replaces the form with its stored head. A new code gets a zero debit balance
// and keeps what was already typed in the other boxes.
void acheadmst::codeLeft()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (code.isEmpty())
        return;
    if (ClientExists(m_session.db(), code)) {
        showdata();
    } else {
        m_kit.setText(QStringLiteral("Text5"), QStringLiteral("0.00"));
        m_debit->setChecked(true);
    }
}

// The head's boxes are filled when a head is found, but the balance, the locks and the clean state
// are set either way. The balance belongs to the exchange in Combo1, so that box has to hold the
// right exchange before this runs.
void acheadmst::showdata()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    const LoadedHead loaded = loadHead(m_session.db(), code, m_kit.text(QStringLiteral("Combo1")));
    if (loaded.head) {
        const AccountHead &h = *loaded.head;
        m_kit.setText(QStringLiteral("Text2"), h.name);
        m_kit.setText(QStringLiteral("Text3"), h.groupCode);
        m_kit.setText(QStringLiteral("Text4"), h.groupLevel1);
        m_kit.setText(QStringLiteral("Text6"), h.branch);
        m_kit.setText(QStringLiteral("Text7"), h.remarks);
        m_kit.setText(QStringLiteral("Text8"), h.subBranch);
        m_kit.setText(QStringLiteral("CmbGroupLevel2"), h.groupLevel2);
        m_kit.setText(QStringLiteral("CmbGroupLevel3"), h.groupLevel3);
        m_kit.setText(QStringLiteral("txtgstrefno"), h.gstRegNo);
        m_kit.setChecked(QStringLiteral("Check2"), h.commonBank);
    }
    (loaded.opBal.sign() > 0 ? m_credit : m_debit)->setChecked(true);
    // The sign is carried by the radio buttons, so the box shows the size alone. A stored balance
    // of -250 shows as 250 with Debit, 250 shows as 250 with Credit, and 0 falls to Debit.
    m_kit.setNumber(QStringLiteral("Text5"), loaded.opBal.sign() < 0 ? -loaded.opBal : loaded.opBal);
    // A loaded head keeps its group unless the company lets heads change it.
    const bool groupEditable = matchesNamePattern(m_session.CompanyName, QStringLiteral("KODV*"));
    m_kit.setEnabled(QStringLiteral("Command2"), groupEditable);
    // Has to follow the filling of Text3, since the right to edit the balance is checked against
    // the group code now shown as well as the login user.
    lockBalance(CanEditOpBalance(m_session.db(), m_kit.text(QStringLiteral("Text3")), m_session.LoginUser));
    m_kit.markClean();
}

void acheadmst::pickAccount()
{
    const auto row = ui::pick(this, {QStringLiteral("Otherachelp"), QStringLiteral("Other Account Help"), QStringLiteral("A/c Search"),
                                     {QStringLiteral("A/c Code"), QStringLiteral("A/c Des."), QStringLiteral("Group Head")},
                                     {1000, 4000, 2500},
                                     [this](const QString &prefix) { return otherAccounts(m_session.db(), prefix); }});
    if (!row)
        return; // no choice: the form stays as it was
    // The code goes in first because showdata reads it back from this box.
    m_kit.setText(QStringLiteral("Text1"), row->value(0));
    m_kit.setText(QStringLiteral("Text2"), row->value(1));
    showdata();
}

// The picked group is shown as the description, while the code box takes the main group that it
// belongs to. Cancelling the picker returns an empty name and changes nothing.
void acheadmst::pickGroup()
{
    const QString picked = grouphelp::pick(m_session.db(), this);
    if (picked.isEmpty())
        return;
    const QString main = mainGroupOf(m_session.db(), picked);
    if (!main.isEmpty())
        m_kit.setText(QStringLiteral("Text3"), main);
    m_kit.setText(QStringLiteral("Text4"), picked);
    m_kit.markDirty();
}

void acheadmst::chooseBranch()
{
    if (const auto row = pickBranch(this, m_session.db())) {
        m_kit.setText(QStringLiteral("Text6"), row->value(0));
        // The value was set by code and not typed, so the form is told explicitly that it holds an
        // unsaved change.
        m_kit.markDirty();
    }
}

// Does nothing without an account code. The form is cleared after saveHead has returned, so an
// exception on the way leaves the entry on screen.
void acheadmst::saveEntry()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (code.isEmpty())
        return;
    // The values are matched to the members of AccountHead by position. Nearly all are strings, so
    // two swapped lines would still compile and store each value under the wrong member.
    const AccountHead h{code,
                        m_kit.text(QStringLiteral("Text2")),
                        m_kit.text(QStringLiteral("Text3")),
                        m_kit.text(QStringLiteral("Text4")),
                        m_kit.text(QStringLiteral("CmbGroupLevel2")),
                        m_kit.text(QStringLiteral("CmbGroupLevel3")),
                        m_kit.text(QStringLiteral("Text6")),
                        m_kit.text(QStringLiteral("Text8")),
                        m_kit.text(QStringLiteral("Text7")),
                        m_kit.text(QStringLiteral("txtgstrefno")),
                        m_kit.checked(QStringLiteral("Check2"))};
    // Joins the unsigned amount with the chosen side, the reverse of the split in showdata. It
    // comes before saveHead, so an exception here means nothing has been written.
    const Decimal amount = openingAmount(m_kit.text(QStringLiteral("Text5")), m_debit->isChecked(), QStringLiteral("Text5"));
    // Takes the chosen exchange as well as the session's full exchange list, and reports whether
    // the head was new, which selects the message below.
    const HeadSaved saved = saveHead(m_session.db(), h, m_kit.text(QStringLiteral("Combo1")), m_session.exchanges, amount,
                                     m_session.LoginUser, m_session.FinYrFrom);
    m_kit.markClean();
    Messages::current().information(saved == HeadSaved::Inserted ? QStringLiteral("Client A/c Successfully Saved")
                                                                  : QStringLiteral("Account Successfully Updated"));
    ref();
}

// The question is asked just when the code has an opening balance; a refusal returns before
// anything is deleted and leaves the form as it was.
void acheadmst::deleteEntry()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (!code.isEmpty() && openingBalanceExists(m_session.db(), code)
        && !Messages::current().ask(QStringLiteral("Opening Bal Exist for this Code. Still want to remove this A/c Code"),
                                    QStringLiteral("Confirm")))
        return;
    deleteHead(m_session.db(), code);
    m_kit.markClean();
    Messages::current().information(QStringLiteral("Client Successfully Deleted"));
    ref();
}

// Returns the form to the state for a new entry. The exchange goes back to the session's own
// instead of blank, because loading and saving a balance both need one.
void acheadmst::ref()
{
    for (const char *name : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text8", "CmbGroupLevel2",
                             "CmbGroupLevel3", "txtgstrefno"})
        m_kit.setText(QString::fromLatin1(name), QString());
    m_kit.setChecked(QStringLiteral("Check2"), false);
    m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
    m_debit->setChecked(true);
    // showdata may have disabled the group picker and the balance for the previous head, so both
    // are opened again here.
    m_kit.setEnabled(QStringLiteral("Command2"), true);
    lockBalance(true);
    m_kit.markClean();
}

// The registered name has a prefix that the object name set in the constructor lacks; code that
// opens the form by name needs this one.
KOVRA_REGISTER_FORM("m_acheadmst", [](Session &s, QWidget *parent) -> QWidget * { return new acheadmst(s, parent); });

} // namespace kovra::masters
