/*
 * Builds four dialogs for user administration: changing one's own password, maintaining a user,
 * editing menu rights, and editing rights on client fields. Each constructor describes its boxes
 * and buttons to m_kit, calls build(), then fetches widgets by name and fills them from the
 * session's database. Button handlers run their database work inside m_kit.guarded, where a rule
 * that is not met is thrown as a Refusal, often naming the box concerned. The forms hold little
 * state of their own: mainly what was last loaded or stored, so that closing can tell typed work
 * from mere display. The menu-rights editor opens the user form and the client-field form as modal
 * children.
 */
#include "app/forms/UserForms.h"

#include "app/Users.h"
#include "common/ShowError.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "db/Database.h"
#include "schema/Access.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/Controls.h"

namespace kovra::app {

// Named, not anonymous: the folder may be built as one unity source.
namespace user_forms {

using ui::Button;
using ui::Field;

// A user-id box: a list the operator may also type into.
Field userBox(const char *name, const char *caption) { return Field::combo(QLatin1String(name), QLatin1String(caption)).upper(); }

} // namespace user_forms
using namespace user_forms;

// columns of the rights grid: menu id, name, the five rights, the menu type
constexpr int kRightsFirstColumn = 2;
// One past the last right as well: loops from kRightsFirstColumn up to this cover columns 2 to 6.
// The column is hidden in the grid, but its text goes back with the row when rights are saved.
constexpr int kTypeColumn = 7;

// ---------------------------------------------------------------- password change

FrmPasswordChange::FrmPasswordChange(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("FrmPasswordChange"));
    m_kit.section(QString(), 1);
    // The field is cast at once because changePassword() reads the pointer directly; the cast
    // relies on a text field being a QLineEdit.
    NewPass = static_cast<QLineEdit *>(m_kit.field(Field::text(QStringLiteral("NewPass"), QStringLiteral("New Password"), 20).password()));
    // the rule the Save holds the password to, seen before the first try
    m_kit.field(Field::label(QStringLiteral("Label1")));
    ConfPass = static_cast<QLineEdit *>(m_kit.field(Field::text(QStringLiteral("ConfPass"), QStringLiteral("Confirm Password"), 20).password()));
    Command1 = m_kit.button(Button::save(QStringLiteral("Command1"), [this] { changePassword(); }));
    Command3 = m_kit.button(Button::exit(QStringLiteral("Command3")));
    m_kit.build();
    m_kit.setText(QStringLiteral("Label1"), passwordRuleHint());
    // the rule beside it leaves the box room for what it takes
    NewPass->setMinimumWidth(NewPass->fontMetrics().averageCharWidth() * 16);
}

// The outcome is carried out of the guarded block in `changed`, so the window closes only after a
// real change. A mismatch, a blank password or an exception leaves it false, and the operator can
// try again in the same window.
void FrmPasswordChange::changePassword()
{
    bool changed = false;
    m_kit.guarded([this, &changed] {
        const auto outcome = changeOwnPassword(m_session.db(), m_session.LoginUser, NewPass->text(), ConfPass->text());
        switch (outcome) {
        case PasswordChangeOutcome::Mismatch:
            Messages::current().show(QStringLiteral("Both Password Not Same."), QString(), Messages::Icon::None);
            break;
        case PasswordChangeOutcome::Empty:
            Messages::current().validation(QStringLiteral("Password can not be blank."));
            break;
        case PasswordChangeOutcome::Changed:
            Messages::current().show(QStringLiteral("Password Change Successfully."), QString(), Messages::Icon::None);
            changed = true;
            break;
        }
    });
    // Both boxes are emptied whatever the outcome, so a password that was turned down has to be
    // typed again in full and does not stay in the window.
    NewPass->clear();
    ConfPass->clear();
    // the work is done: the window goes with it
    if (changed) {
        // Marked clean before close(), since the change is already stored and there is nothing
        // left to ask about.
        m_kit.markClean();
        close();
    }
}

// ---------------------------------------------------------------- user maintenance

FrmCreateUser::FrmCreateUser(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("FrmCreateUser"));
    auto line = [this](const QString &name) { return m_kit.as<QLineEdit>(name); };
    m_kit.section(QString(), 1);
    m_kit.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), m_session.exchanges));
    m_kit.field(Field::date(QStringLiteral("Text5"), QStringLiteral("Data Lock Date")));
    Command7 = static_cast<QPushButton *>(
        m_kit.field(Field::action(QStringLiteral("Command7"), QStringLiteral("Change"), [this] { changeDataLock(); })));
    m_kit.field(Field::text(QStringLiteral("TxtLogonName"), QStringLiteral("Login Name"), 10).upper());
    m_kit.field(Field::text(QStringLiteral("TxtUserName"), QStringLiteral("User Name"), 30));
    m_kit.field(Field::text(QStringLiteral("TxtPassword"), QStringLiteral("Password"), 20).password());
    // the rules the Save checks, seen before the first try
    m_kit.field(Field::label(QStringLiteral("Label10")));
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Multi Login"), {QStringLiteral("Y"), QStringLiteral("N")}));
    m_kit.field(Field::label(QStringLiteral("Label8"), QStringLiteral("Logged in on")));
    Command8 = static_cast<QPushButton *>(
        m_kit.field(Field::action(QStringLiteral("Command8"), QStringLiteral("Clear Login Mark"), [this] { clearLoginMark(); })));
    m_kit.field(Field::label(QStringLiteral("Label9"), QStringLiteral("Sign-in")));
    Command9 = static_cast<QPushButton *>(
        m_kit.field(Field::action(QStringLiteral("Command9"), QStringLiteral("Allow Sign-in"), [this] { allowUserSignIn(); })));
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("IP Address"), 20));
    m_kit.field(Field::text(QStringLiteral("Text12"), QStringLiteral("Default Login IP Address"), 15));
    m_kit.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Unlock Days (For Data Lock)"), 20));
    m_kit.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Data Lock Date for the User")).readonly());
    m_kit.section(QStringLiteral("Security for Voucher Entry/Edit"), 1, QStringLiteral("Frame1"));
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Unlock Days "), 20));
    m_kit.section(QString(), 1);
    Command5 = static_cast<QPushButton *>(m_kit.field(
        Field::action(QStringLiteral("Command5"), QStringLiteral("Active Balance Sheet Head For Voucher Entry/Edit"),
                      [this] { openGroupPicker(QStringLiteral("GroupHelpNew")); }).tip(QStringLiteral("Group Help"))));
    Command6 = static_cast<QPushButton *>(m_kit.field(
        Field::action(QStringLiteral("Command6"), QStringLiteral("Active Balance Sheet Head For Opening Balance Change"),
                      [this] { openGroupPicker(QStringLiteral("GroupHelp_Opbal")); }).tip(QStringLiteral("Group Help"))));
    Command1 = m_kit.button(Button::save(QStringLiteral("Command1"), [this] { saveEntry(); }));
    Command2 = m_kit.button(Button::remove(QStringLiteral("Command2"), [this] { removeUser(); }, QStringLiteral("Delete(Ctr+D)")));
    Command3 = m_kit.button(Button::exit(QStringLiteral("Command3")));
    // Leaving the login name loads that user into the other boxes; leaving the unlock days only
    // recomputes the derived date in Text6.
    m_kit.onLeave(QStringLiteral("TxtLogonName"), [this] { showUser(); });
    m_kit.onLeave(QStringLiteral("Text4"), [this] { showUserLockDate(); });
    m_kit.build();
    // The pointers are fetched by field name once build() has run. A name here must match the one
    // given to the field above, and the template type must match the kind of box.
    Combo2 = m_kit.as<QComboBox>(QStringLiteral("Combo2"));
    Combo1 = m_kit.as<QComboBox>(QStringLiteral("Combo1"));
    Text5 = line(QStringLiteral("Text5"));
    TxtLogonName = line(QStringLiteral("TxtLogonName"));
    TxtUserName = line(QStringLiteral("TxtUserName"));
    TxtPassword = line(QStringLiteral("TxtPassword"));
    Text1 = line(QStringLiteral("Text1"));
    Text12 = line(QStringLiteral("Text12"));
    Text4 = line(QStringLiteral("Text4"));
    Text6 = line(QStringLiteral("Text6"));
    Text2 = line(QStringLiteral("Text2"));

    m_kit.setText(QStringLiteral("Label10"), passwordRuleHint());
    // the rules beside it leave the box room for what it takes
    TxtPassword->setMinimumWidth(TxtPassword->fontMetrics().averageCharWidth() * 16);
    // Set before m_userShown is taken below. With the order turned round, the list of boxes would
    // already differ from its baseline and closing would ask about a user nobody typed.
    Combo1->setCurrentText(QStringLiteral("N"));
    // findText gives -1 when the session's exchange is not in the list, which leaves the box
    // without a choice.
    Combo2->setCurrentIndex(Combo2->findText(m_session.exchange));
    // QComboBox::activated fires only when the operator chooses, not on setCurrentIndex, so the
    // first lock date has to be loaded by hand here.
    m_kit.guarded([this] { showExchangeLock(); });
    connect(Combo2, &QComboBox::activated, this, [this] { m_kit.guarded([this] { showExchangeLock(); }); });
    // Choosing an exchange or looking a user up is no work to lose: closing
    // asks only about a user typed or changed, or a lock date not stored.
    m_userShown = userBoxes();
    // Two baselines are compared: m_userShown for the user's boxes and m_lockShown for the
    // exchange's date. They are separate because the two are stored by different buttons, so
    // saving a user must not hide a typed date that was never stored.
    m_kit.losesOnClosing([this] { return userBoxes() != m_userShown || Text5->text() != m_lockShown; });
    // A picker whose form is not registered gets a disabled button with a tooltip that says so;
    // openGroupPicker() tests the registry again before it creates anything.
    for (QPushButton *b : {Command5, Command6}) {
        const bool available = ui::hasForm(b == Command5 ? QStringLiteral("GroupHelpNew") : QStringLiteral("GroupHelp_Opbal"));
        b->setEnabled(available);
        if (!available)
            b->setToolTip(QStringLiteral("Not available in this version"));
    }
}

// Creates a registered form by name and runs it modally for the login name in the box. The name
// may be one not saved yet, as it is read straight from TxtLogonName.
void FrmCreateUser::openGroupPicker(const QString &name)
{
    auto f = ui::formFor(name);
    if (!f)
        return;
    m_kit.guarded([&] {
        // The form has this window as parent, but the unique_ptr deletes it as soon as the block
        // ends, so pickers do not pile up until the window goes. Deleting a child first is fine in
        // Qt: it takes itself off its parent.
        std::unique_ptr<QWidget> w(f(m_session, this));
        if (auto *d = qobject_cast<QDialog *>(w.get())) {
            // Set before the dialog runs, so the property is there while it is open. A registered
            // form that is not a QDialog is dropped without being shown.
            d->setProperty("loginName", TxtLogonName->text());
            ui::runModal(*d);
        }
    });
}

// The snapshot behind the "anything to lose?" test. Text6 is left out because it is computed, and
// Text5 because it belongs to the exchange and has its own baseline. A new editable box for the
// user must be added here and in ref(), or closing will not notice typing in it.
QStringList FrmCreateUser::userBoxes() const
{
    QStringList texts;
    for (const QLineEdit *e : {TxtLogonName, TxtUserName, TxtPassword, Text1, Text12, Text4, Text2})
        texts << e->text();
    return texts << Combo1->currentText();
}

// Puts the form back to an empty new user. The exchange and its lock date stay, as they do not
// belong to the user. The baseline is taken last, after Combo1 is back at N, so that the emptied
// form counts as unchanged.
void FrmCreateUser::ref()
{
    for (QLineEdit *e : {TxtLogonName, TxtUserName, TxtPassword, Text1, Text12, Text4, Text2, Text6})
        e->clear();
    m_groupCode.clear();
    Combo1->setCurrentText(QStringLiteral("N"));
    m_userShown = userBoxes();
}

// Shows the stored lock date of the chosen exchange, or blank when there is none. It replaces
// whatever was typed in Text5, so it runs on a change of exchange and after a store.
void FrmCreateUser::showExchangeLock()
{
    const QDate d = exchangeLockDate(m_session.db(), Combo2->currentText());
    Text5->setText(d.isValid() ? DateText::format(d) : QString());
    // Taken from the box, not from the date, so the later comparison is text against text and a
    // difference in formatting cannot look like an edit.
    m_lockShown = Text5->text();
}

// Text6 is derived from the exchange's lock date and the user's unlock days. A date that does not
// parse becomes a null QDate, and an invalid result shows as blank; nothing is refused here,
// because this runs on merely leaving a box.
void FrmCreateUser::showUserLockDate()
{
    const QDate lock = DateText::parse(Text5->text()).value_or(QDate());
    const QDate user = userLockDate(lock, Text4->text());
    Text6->setText(user.isValid() ? DateText::format(user) : QString());
}

// Looks up the typed login name and fills the form. When no such user is found the boxes keep
// their text and m_userShown keeps its old value, so a new user being typed still counts as work
// to lose.
void FrmCreateUser::showUser()
{
    UserDetail d;
    d.loginName = TxtLogonName->text();
    d.exchange = Combo2->currentText();
    // The days in the box go in with the request; loadUser takes the detail by reference, and on
    // success the box is filled from it again.
    d.lockUnlockDays = Text4->text();
    if (!d.loginName.isEmpty() && loadUser(m_session.db(), d)) {
        TxtUserName->setText(d.userName);
        Combo1->setCurrentText(d.multiLogin);
        Text1->setText(d.machineIp);
        Text12->setText(d.defaultIp);
        Text2->setText(d.voucherUnlockDays);
        Text4->setText(d.lockUnlockDays);
        // No box shows the group code, so it is kept here from the load until saveEntry() hands it
        // back with the rest of the detail.
        m_groupCode = d.groupCode;
        // The stored password is not shown. A box left blank for an existing user passes
        // saveEntry() without the password rule being applied.
        TxtPassword->clear();
        // What was just loaded becomes the baseline, so looking a user up and closing again asks
        // nothing.
        m_userShown = userBoxes();
    }
    // Both labels go blank for an empty name, and the database is not asked in that case.
    m_kit.setText(QStringLiteral("Label8"), d.loginName.isEmpty() ? QString() : machineMark(m_session.db(), d.loginName));
    // One user can be refused from several database roles at once. Each refusal gives one phrase
    // and they are joined with "; ", so two roles show as two phrases in the one label, and none
    // leaves it blank.
    QStringList refused;
    for (const SignInRefusal &r : d.loginName.isEmpty() ? QList<SignInRefusal>() : signInRefusals(m_session.db(), d.loginName))
        refused << QStringLiteral("refused until %1 after %2 wrong passwords in a row from the database role %3")
                       .arg(r.until.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")))
                       .arg(r.misses)
                       .arg(r.role);
    m_kit.setText(QStringLiteral("Label9"), refused.join(QStringLiteral("; ")));
    showUserLockDate();
}

// Checks first, then writes. A Refusal leaves the lambda before ref(), so the typed entry stays in
// the boxes to be corrected; the same goes for an exception from saveUser().
void FrmCreateUser::saveEntry()
{
    m_kit.guarded([this] {
        // Decides whether a password is needed. An existing user with a blank box skips the rule;
        // a new user with a blank box is put to it, and so is any password that was typed.
        const bool exists = userExists(m_session.db(), TxtLogonName->text());
        if (!TxtPassword->text().isEmpty() || !exists) {
            if (auto msg = passwordRuleMessage(TxtPassword->text()))
                throw Refusal(*msg, QStringLiteral("TxtPassword"));
        }
        // This exit is a message and a return, not a Refusal, and it goes through ref(): the boxes
        // are emptied and the entry starts again.
        if (TxtLogonName->text().isEmpty() || TxtUserName->text().isEmpty()) {
            Messages::current().show(QStringLiteral("Incomplete Detail."), QString(), Messages::Icon::None);
            ref();
            return;
        }
        // The detail is filled from the boxes, apart from the group code, which comes from the
        // last load.
        UserDetail d;
        d.loginName = TxtLogonName->text();
        d.userName = TxtUserName->text();
        d.password = TxtPassword->text();
        d.multiLogin = Combo1->currentText();
        d.machineIp = Text1->text();
        d.defaultIp = Text12->text();
        d.voucherUnlockDays = Text2->text();
        d.lockUnlockDays = Text4->text();
        d.exchange = Combo2->currentText();
        d.groupCode = m_groupCode;
        if (saveUser(m_session.db(), d) == SaveUserOutcome::Created)
            Messages::current().show(QStringLiteral("User Created Successfully."), QString(), Messages::Icon::None);
        else
            Messages::current().information(QStringLiteral("User Detail Updated Successfully"));
        // Reached only when saveUser() has returned. It also takes a new baseline, so closing
        // after a save does not ask.
        ref();
    });
}

// The question comes before the guarded block, so answering no touches neither the database nor
// the boxes.
void FrmCreateUser::removeUser()
{
    if (!Messages::current().ask(QStringLiteral("Are you sure to delete this user?"), QString()))
        return;
    m_kit.guarded([this] {
        deleteUser(m_session.db(), TxtLogonName->text());
        ui::ClearTextBoxes(this);
        m_groupCode.clear();
        // Both baselines are taken again after the clearing. Otherwise the emptied boxes would
        // differ from the user shown before, and closing would ask about a user already deleted.
        m_userShown = userBoxes();
        m_lockShown = Text5->text();
        Messages::current().show(QStringLiteral("User deleted."), QString(), Messages::Icon::None);
    });
}

// Each condition is tested before the operator is asked, so the question appears only when there
// is a mark to clear. The name is trimmed first: a box holding only blanks counts as empty.
void FrmCreateUser::clearLoginMark()
{
    m_kit.guarded([this] {
        const QString user = TxtLogonName->text().trimmed();
        if (user.isEmpty())
            throw Refusal(QStringLiteral("Incomplete Detail."), QStringLiteral("TxtLogonName"));
        if (machineMark(m_session.db(), user).isEmpty())
            throw Refusal(QStringLiteral("The user is not marked as logged in."));
        if (!Messages::current().ask(QStringLiteral("Clear the login mark of %1?").arg(user.toUpper()), QStringLiteral("Confirm")))
            return;
        clearMachineMark(m_session.db(), user);
        // The label is blanked directly; showUser() would read the whole user again and overwrite
        // what is being edited.
        m_kit.setText(QStringLiteral("Label8"), QString());
        Messages::current().information(QStringLiteral("Login mark cleared"));
    });
}

// Lifts the refusals that showUser() lists in Label9. Nothing is changed until the name, the
// requirement on the current login and the presence of a refusal have passed and the operator has
// agreed.
void FrmCreateUser::allowUserSignIn()
{
    m_kit.guarded([this] {
        const QString user = TxtLogonName->text().trimmed();
        if (user.isEmpty())
            throw Refusal(QStringLiteral("Incomplete Detail."), QStringLiteral("TxtLogonName"));
        // Called before the refusals are read, so if it throws, the operator sees neither their
        // state nor the question.
        schema::requireRightsKeeper(m_session.db());
        if (signInRefusals(m_session.db(), user).isEmpty())
            throw Refusal(QStringLiteral("The sign-in of %1 is not refused.").arg(user.toUpper()));
        if (!Messages::current().ask(QStringLiteral("Allow %1 to sign in again at once?").arg(user.toUpper()), QStringLiteral("Confirm")))
            return;
        allowSignIn(m_session.db(), user);
        m_kit.setText(QStringLiteral("Label9"), QString());
        Messages::current().information(QStringLiteral("Sign-in allowed"));
    });
}

// Stores the lock date for the exchange in Combo2, not for the user in the form. An empty Text5
// means removal, which needs a yes; a typed date is stored without a question.
void FrmCreateUser::changeDataLock()
{
    m_kit.guarded([this] {
    if (Text5->text().isEmpty()) {
        if (!Messages::current().ask(QStringLiteral("Are You Sure to remove Data Lock Date for this Exchange"),
                                     QStringLiteral("Confirm")))
            return;
        // A null QDate stands for "no lock date", matching showExchangeLock(), which shows an
        // invalid date as blank.
        setExchangeLockDate(m_session.db(), Combo2->currentText(), QDate());
    } else {
        const auto d = DateText::parse(Text5->text());
        // Text that does not parse is refused here, so a typing error cannot reach the store as a
        // null date and remove the lock.
        if (!d)
            throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text5"));
        setExchangeLockDate(m_session.db(), Combo2->currentText(), *d);
    }
    showExchangeLock(); // as stored, which is no work to lose
    Messages::current().information(QStringLiteral("Data Lock Date Changed Successfully"));
    });
}

// ---------------------------------------------------------------- menu-rights editor


FrmSecurityNew::FrmSecurityNew(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("FrmSecurityNew"));
    // One row and eight columns to begin with: menu id, name, five rights and the hidden type.
    // showRights() sets the real number of rows.
    Grid1 = ui::named(new QTableWidget(1, 8), "Grid1");
    Grid1->setHorizontalHeaderLabels({QStringLiteral("Menu ID"), QStringLiteral("Menu Name"), QStringLiteral("Full Lock"),
                                      QStringLiteral("View"), QStringLiteral("ADD"), QStringLiteral("Edit"),
                                      QStringLiteral("Delete"), QString()});
    Grid1->setColumnHidden(kTypeColumn, true);
    Grid1->setColumnWidth(0, 70);
    Grid1->setColumnWidth(1, 230);
    for (int c = kRightsFirstColumn; c < kTypeColumn; ++c)
        Grid1->setColumnWidth(c, 64);
    Grid1->setToolTip(QStringLiteral("Right Click for More Options"));
    Grid1->setContextMenuPolicy(Qt::CustomContextMenu);

    m_kit.section(QString(), 2);
    m_kit.field(userBox("Combo1", "User ID"));
    m_kit.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Main Menu")));
    m_kit.widget(Grid1, 2);
    m_kit.section(QStringLiteral("Copy Security"), 3, QStringLiteral("Frame1"));
    m_kit.field(userBox("Combo3", "From User"));
    m_kit.field(userBox("Combo4", "To User"));
    Command3 = static_cast<QPushButton *>(m_kit.field(Field::action(QStringLiteral("Command3"), QStringLiteral("Proceed"), [this] { copyBetweenUsers(); })));
    Command2 = m_kit.button(Button::save(QStringLiteral("Command2"), [this] { saveShownRights(); }, QStringLiteral("SAVE(F9)")));
    Command1 = m_kit.button(Button::exit(QStringLiteral("Command1"), QStringLiteral("EXIT(ESC)")));
    m_kit.build();
    Combo1 = m_kit.as<QComboBox>(QStringLiteral("Combo1"));
    Combo2 = m_kit.as<QComboBox>(QStringLiteral("Combo2"));
    Combo3 = m_kit.as<QComboBox>(QStringLiteral("Combo3"));
    Combo4 = m_kit.as<QComboBox>(QStringLiteral("Combo4"));
    m_kit.optionsMenu()->setObjectName(QStringLiteral("m_option"));
    m_kit.menuBar()->addAction(QStringLiteral("&Create User"), this, &FrmSecurityNew::openCreateUser)
        ->setObjectName(QStringLiteral("m_frmcreateuser"));
    m_kit.menuBar()->addAction(QStringLiteral("Client Master Sec."), this, &FrmSecurityNew::openClientFieldRights)
        ->setObjectName(QStringLiteral("m_clientmstsec"));
    // One menu serves both the right click and F10. Its actions take no argument and work on the
    // grid's current row, so whoever opens it must have the right row current.
    menu_pop = ui::named(new QMenu(QStringLiteral("Pop"), this), "menu_pop");
    menu_pop->addAction(QStringLiteral("Lock this option for All Users"), this, &FrmSecurityNew::lockOptionForAll)
        ->setObjectName(QStringLiteral("m_lock"));
    menu_pop->addAction(QStringLiteral("Save this Settings for All Users"), this, &FrmSecurityNew::saveSettingForAll)
        ->setObjectName(QStringLiteral("m_save_sett"));
    resize(720, 560);

    m_kit.guarded([this] {
        fillUsers();
        Combo2->addItems(listMainMenus(m_session.db()));
        // Adding items to an empty combo box selects the first one. Setting -1 means no menu
        // counts as chosen, and the Combo1 handler below loads nothing until one is.
        Combo2->setCurrentIndex(-1);
    });
    // The users and menus chosen are what the window shows, no work of its
    // own: only rights ticked and not saved are lost by closing it.
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.losesOnClosing([this] { return m_gridChanged; });
    // The filter refreshes the user lists on focus; see eventFilter().
    for (QComboBox *users : {Combo1, Combo3, Combo4})
        users->installEventFilter(this);

    connect(Combo2, &QComboBox::activated, this, [this] { m_kit.guarded([this] { showRights(); }); });
    // The grid always shows the rights of the user in the box: choosing
    // another user reloads it, so a save never writes one user's rights onto
    // another. Keystrokes that spell no user yet do not reload.
    connect(Combo1, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        // Three conditions: a menu is chosen, the change was not made by fillUsers(), and the text
        // is a user in the list. Typing towards a name therefore loads only once the text matches
        // an entry.
        if (Combo2->currentIndex() >= 0 && !m_filling && Combo1->findText(text) >= 0)
            m_kit.guarded([this] { showRights(); });
    });
    // The top row acts as a master: ticking or unticking a right there sets that column in the
    // rows below. Ticking View (column 3) in row 0 ticks View in rows 1 to the last. Changes in
    // other rows stay in their own cell.
    connect(Grid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Noted before the early return, so a tick in a lower row counts as unsaved work too.
        // Filling by program does not.
        if (!m_filling)
            m_gridChanged = true;
        if (m_filling || item->row() != 0 || item->column() < kRightsFirstColumn || item->column() >= kTypeColumn)
            return;
        // setCheckState emits itemChanged again for each cell; the flag makes those nested calls
        // return at once.
        m_filling = true;
        for (int r = 1; r < Grid1->rowCount(); ++r)
            if (auto *it = Grid1->item(r, item->column()))
                it->setCheckState(item->checkState());
        m_filling = false;
    });
    connect(Grid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // The point is in viewport coordinates, which is what indexAt expects and why the viewport
        // maps it to the screen below.
        const QModelIndex idx = Grid1->indexAt(p);
        if (!idx.isValid())
            return;
        // The clicked row is made current first because activeRow() reads currentRow(). Without
        // this the menu's actions could hit the row selected earlier.
        Grid1->setCurrentCell(idx.row(), idx.column());
        if (idx.column() == 1)
            menu_pop->popup(Grid1->viewport()->mapToGlobal(p));
    });
}

// Every user list, the copy's too, with the users made since the window
// opened (through its Create User or elsewhere); each keeps what it shows.
void FrmSecurityNew::fillUsers()
{
    // Clearing and refilling Combo1 changes its text several times, and one of those texts is the
    // first user in the list. The flag keeps the Combo1 handler from reloading the grid over
    // unsaved ticks.
    m_filling = true;
    const QStringList users = listUserIds(m_session.db());
    for (QComboBox *c : {Combo1, Combo3, Combo4}) {
        const QString was = c->currentText();
        c->clear();
        c->addItems(users);
        // Gives -1 for text that is not a user, such as a half-typed name; setEditText then puts
        // that text back.
        c->setCurrentIndex(c->findText(was));
        c->setEditText(was);
    }
    m_filling = false;
}

// A list the operator goes to holds the users as they are then (one made
// in another window since this one opened could not be copied onto).
bool FrmSecurityNew::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::FocusIn && (watched == Combo1 || watched == Combo3 || watched == Combo4))
        m_kit.guarded([this] { fillUsers(); });
    return QDialog::eventFilter(watched, e);
}

// F10 opens the same menu from the keyboard, at the middle of the current cell. It works from
// whichever column is current, while the right click answers only on the menu name.
void FrmSecurityNew::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F10 && Grid1->hasFocus()) {
        menu_pop->popup(Grid1->viewport()->mapToGlobal(Grid1->visualItemRect(Grid1->currentItem()).center()));
        return;
    }
    QDialog::keyPressEvent(e);
}

// Reloads the grid for the user and main menu chosen. It throws when no user is given, so callers
// wrap it in guarded. Ticks not yet saved are replaced.
void FrmSecurityNew::showRights()
{
    if (Combo1->currentText().isEmpty())
        throw Refusal(QStringLiteral("User ID is Mandatory !"), QStringLiteral("Combo1"));
    // Loaded before the grid is touched: if the load throws, the grid, m_loadedUser and
    // m_gridChanged still agree with each other.
    const QList<RightsRow> rows = loadRights(m_session.db(), Combo1->currentText(), menuIdOf(Combo2->currentText()));
    m_filling = true;
    Grid1->clearContents();
    // At least one row is kept even when there are no rights to show. That row has no items after
    // clearContents(), which is why gridRows() tests for null.
    Grid1->setRowCount(std::max<qsizetype>(1, rows.size()));
    const QColor mainColour(187, 210, 221);
    for (int r = 0; r < rows.size(); ++r) {
        const RightsRow &row = rows[r];
        auto *id = new QTableWidgetItem(row.menuId);
        auto *name = new QTableWidgetItem(row.menuName);
        // The id and the name are read-only: the id goes back to the database on save, so an
        // edited one would address another menu.
        id->setFlags(id->flags() & ~Qt::ItemIsEditable);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        Grid1->setItem(r, 0, id);
        Grid1->setItem(r, 1, name);
        for (int c = 0; c < 5; ++c) {
            auto *cell = new QTableWidgetItem;
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            // rights[0] goes to column 2 (Full Lock) and rights[4] to column 6 (Delete);
            // gridRows() reads them back with the same offset.
            cell->setCheckState(row.rights[c] ? Qt::Checked : Qt::Unchecked);
            Grid1->setItem(r, kRightsFirstColumn + c, cell);
        }
        Grid1->setItem(r, kTypeColumn, new QTableWidgetItem(row.menuType));
        // Rows of type 1 are coloured across all eight columns. This must come after the cells are
        // set, since item(r, c) is used without a null test.
        if (row.menuType == QLatin1String("1"))
            for (int c = 0; c < 8; ++c)
                Grid1->item(r, c)->setBackground(mainColour);
    }
    // Remembers whose rights are in the grid, apart from the box, whose text can change without a
    // reload.
    m_loadedUser = Combo1->currentText();
    m_filling = false;
    m_gridChanged = false;
}

// The inverse of showRights(): it reads the ticks as they stand, saved or not. A missing cell
// gives empty text or an unticked right. The menu name is not filled in.
QList<RightsRow> FrmSecurityNew::gridRows() const
{
    QList<RightsRow> rows;
    for (int r = 0; r < Grid1->rowCount(); ++r) {
        RightsRow row;
        row.menuId = Grid1->item(r, 0) ? Grid1->item(r, 0)->text() : QString();
        row.menuType = Grid1->item(r, kTypeColumn) ? Grid1->item(r, kTypeColumn)->text() : QString();
        for (int c = 0; c < 5; ++c) {
            auto *it = Grid1->item(r, kRightsFirstColumn + c);
            row.rights[c] = it && it->checkState() == Qt::Checked;
        }
        rows.append(row);
    }
    return rows;
}

// With no current cell currentRow() is -1, which is taken as row 0. value() gives a default row
// should the index lie outside the list.
RightsRow FrmSecurityNew::activeRow() const
{
    const int r = std::max(0, Grid1->currentRow());
    return gridRows().value(r);
}

// Saves under m_loadedUser, not the text of Combo1, so a half-typed name in the box cannot receive
// the rights shown.
void FrmSecurityNew::saveShownRights()
{
    m_kit.guarded([this] {
        saveRights(m_session.db(), m_loadedUser, gridRows());
        // Cleared only after saveRights() has returned; if it throws, closing still asks about the
        // ticks.
        m_gridChanged = false;
        Messages::current().information(QStringLiteral("Security Settings Successfully Saved"));
    });
}

void FrmSecurityNew::copyBetweenUsers()
{
    if (!Messages::current().ask(QStringLiteral("Are you sure to copy security"), QString()))
        return;
    if (Combo3->currentText().isEmpty() || Combo4->currentText().isEmpty()) {
        // Handed to refuse() directly because this runs outside guarded, where a thrown Refusal
        // would not be caught by it.
        m_kit.refuse(Refusal(QStringLiteral("Both userid's are Mandatory!"), QStringLiteral("Combo3")));
        return;
    }
    m_kit.guarded([this] {
        copyRights(m_session.db(), Combo3->currentText(), Combo4->currentText());
        Messages::current().show(QStringLiteral("Security copied successfully."), QString(), Messages::Icon::None);
    });
}

// Works on the current row, passing only its menu id and type: the ticks in the row play no part,
// unlike in saveSettingForAll().
void FrmSecurityNew::lockOptionForAll()
{
    if (!Messages::current().ask(QStringLiteral("Are You Sure to Lock this option for All Users"), QStringLiteral("Confirm")))
        return;
    m_kit.guarded([this] {
        const RightsRow row = activeRow();
        lockForAllUsers(m_session.db(), row.menuId, row.menuType);
        Messages::current().information(QStringLiteral("Security Settings Successfully Saved"));
    });
}

// Also passes the row's rights, through sectype(). They are read from the grid, so ticks not yet
// saved for the shown user are included.
void FrmSecurityNew::saveSettingForAll()
{
    if (!Messages::current().ask(QStringLiteral("Are You Sure to save current setting for All Users"), QStringLiteral("Confirm")))
        return;
    m_kit.guarded([this] {
        const RightsRow row = activeRow();
        saveForAllUsers(m_session.db(), row.menuId, row.menuType, row.sectype());
        Messages::current().information(QStringLiteral("Security Settings Successfully Saved"));
    });
}

// The inner braces destroy the user form before the lists are read again, so users made or deleted
// in it show up here at once.
void FrmSecurityNew::openCreateUser()
{
    {
        FrmCreateUser f(m_session, this);
        ui::runModal(f);
    }
    m_kit.guarded([this] { fillUsers(); });
}

void FrmSecurityNew::openClientFieldRights()
{
    m_kit.guarded([this] {
        Clntsec f(m_session, this);
        ui::runModal(f);
    });
}

// ---------------------------------------------------------------- client-field rights

Clntsec::Clntsec(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("Clntsec"));
    // One row per client field, fixed for the life of the window. Column 0 holds the tick and
    // column 1 the label, and a row's number is the field's index in the flags.
    Grid1 = ui::named(new QTableWidget(ClientFieldCount, 2), "Grid1");
    Grid1->setHorizontalHeaderLabels({QString(), QStringLiteral("Code")});
    Grid1->setColumnWidth(0, 70);
    Grid1->setColumnWidth(1, 150);
    m_kit.section(QString(), 1);
    m_kit.field(userBox("Combo1", "User ID"));
    m_kit.field(Field::label(QStringLiteral("Label2")));
    m_kit.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Select All")));
    m_kit.widget(Grid1, 1);
    m_kit.section(QStringLiteral("Copy Security"), 3, QStringLiteral("Frame1"));
    m_kit.field(userBox("Combo3", "From User"));
    m_kit.field(userBox("Combo4", "To User"));
    Command3 = static_cast<QPushButton *>(m_kit.field(Field::action(QStringLiteral("Command3"), QStringLiteral("Proceed"), [this] { copyFieldRights(); })));
    Command1 = m_kit.button(Button::save(QStringLiteral("Command1"), [this] { saveFieldRights(); }, QStringLiteral("Save")));
    Command2 = m_kit.button(Button::exit(QStringLiteral("Command2")));
    m_kit.build();
    m_kit.setText(QStringLiteral("Label2"), QStringLiteral("Tick for Enabled(Option) , UnTick for Disabled(Option)"));
    Combo1 = m_kit.as<QComboBox>(QStringLiteral("Combo1"));
    Combo3 = m_kit.as<QComboBox>(QStringLiteral("Combo3"));
    Combo4 = m_kit.as<QComboBox>(QStringLiteral("Combo4"));
    Check1 = m_kit.as<QCheckBox>(QStringLiteral("Check1"));

    // Each row gets both cells here and they are never removed, so the methods below use item(r,
    // 0) and item(r, 1) without a null test.
    for (int r = 0; r < ClientFieldCount; ++r) {
        auto *cell = new QTableWidgetItem;
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        Grid1->setItem(r, 0, cell);
        auto *label = new QTableWidgetItem(clientFieldLabels()[r]);
        label->setFlags(Qt::ItemIsEnabled);
        Grid1->setItem(r, 1, label);
    }
    m_kit.guarded([this] {
        const QStringList users = listUserIds(m_session.db());
        Combo1->addItems(users);
        Combo3->addItems(users);
        Combo4->addItems(users);
        // Offered only as a target, not as a source; the word goes to copyClientFields() as it
        // stands in the box.
        Combo4->addItem(QStringLiteral("ALL"));
        // Both copy boxes start without a choice, so Proceed is refused until the operator has
        // named both sides.
        Combo3->setCurrentIndex(-1);
        Combo4->setCurrentIndex(-1);
        Combo1->setCurrentText(m_session.LoginUser.toUpper());
        // Called directly, as setting the text by program does not emit activated.
        CLNTSEC_DETAIL();
    });

    connect(Combo1, &QComboBox::activated, this, [this] { m_kit.guarded([this] { CLNTSEC_DETAIL(); }); });
    // clicked, unlike toggled, is emitted for the operator's click and not when the box is set by
    // program.
    connect(Check1, &QCheckBox::clicked, this, &Clntsec::tickAllFields);
}

// Sets each row's tick from the flag with the same index. The setting is read again on each load,
// with the company prefix of the session. Check1 is left as it is.
void Clntsec::CLNTSEC_DETAIL()
{
    const auto flags = loadClientFields(m_session.db(), Combo1->currentText(),
                                        Settings::flag(QStringLiteral("CloseClientFieldsByDefault"), m_session.CompPrefix));
    for (int r = 0; r < ClientFieldCount; ++r)
        Grid1->item(r, 0)->setCheckState(flags[r] ? Qt::Checked : Qt::Unchecked);
}

void Clntsec::tickAllFields()
{
    // Rows without a label are skipped, so Select All does not change a flag the operator cannot
    // identify; such a row keeps the tick it was loaded with, and saveFieldRights() writes that
    // back.
    for (int r = 0; r < ClientFieldCount; ++r)
        if (!Grid1->item(r, 1)->text().isEmpty())
            Grid1->item(r, 0)->setCheckState(Check1->isChecked() ? Qt::Checked : Qt::Unchecked);
}

// Gathers the ticks into an array in row order, the order CLNTSEC_DETAIL() uses to show them, so
// flag 3 is row 3 both ways.
void Clntsec::saveFieldRights()
{
    std::array<bool, ClientFieldCount> flags{};
    for (int r = 0; r < ClientFieldCount; ++r)
        flags[r] = Grid1->item(r, 0)->checkState() == Qt::Checked;
    m_kit.guarded([&] {
        saveClientFields(m_session.db(), Combo1->currentText(), flags);
        Messages::current().information(QStringLiteral("Security Settings Successfully Saved"));
    });
}

// Copies what is stored for the source user; ticks changed in the grid and not saved are not
// passed along.
void Clntsec::copyFieldRights()
{
    if (!Messages::current().ask(QStringLiteral("Are you sure to copy security?"), QString()))
        return;
    if (Combo3->currentText().isEmpty() || Combo4->currentText().isEmpty()) {
        m_kit.refuse(Refusal(QStringLiteral("Both userid's are Mandatory!"), QStringLiteral("Combo3")));
        return;
    }
    m_kit.guarded([this] {
        copyClientFields(m_session.db(), Combo3->currentText(), Combo4->currentText());
        Messages::current().show(QStringLiteral("Security copied successfully."), QString(), Messages::Icon::None);
    });
}

} // namespace kovra::app
