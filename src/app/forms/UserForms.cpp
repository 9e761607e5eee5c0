#include "app/forms/UserForms.h"

#include "app/Users.h"
#include "common/ShowError.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "db/Database.h"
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

using ui::named;

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = named(new QPushButton(text, parent), name);
    b->setAutoDefault(false);
    return b;
}

QLineEdit *box(QWidget *parent, const char *name, int maxLength = 0)
{
    auto *e = named(new QLineEdit(parent), name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QComboBox *combo(QWidget *parent, const char *name)
{
    auto *c = named(new QComboBox(parent), name);
    c->setEditable(true);
    return c;
}

// Runs a handler; a failure goes to the central error handler.
template <class F>
void guarded(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

QMenu *optionsMenu(QDialog *dialog, QVBoxLayout *layout)
{
    auto *bar = new QMenuBar(dialog);
    auto *m = bar->addMenu(QStringLiteral("&Options"));
    m->setObjectName(QStringLiteral("m_option"));
    layout->setMenuBar(bar);
    return m;
}

} // namespace user_forms
using namespace user_forms;

// columns of the rights grid: menu id, name, the five rights, the menu type
constexpr int kRightsFirstColumn = 2;
constexpr int kTypeColumn = 7;

// ---------------------------------------------------------------- password change

FrmPasswordChange::FrmPasswordChange(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("FrmPasswordChange"));
    setWindowTitle(QStringLiteral("Password Change "));
    NewPass = box(this, "NewPass");
    NewPass->setEchoMode(QLineEdit::Password);
    ConfPass = box(this, "ConfPass");
    ConfPass->setEchoMode(QLineEdit::Password);
    Command1 = button(this, "Command1", QStringLiteral("Save(F9)"));
    Command3 = button(this, "Command3", QStringLiteral("Exit(Esc)"));
    auto *v = new QVBoxLayout(this);
    QMenu *options = optionsMenu(this, v);
    options->addAction(QStringLiteral("Save"), QKeySequence(Qt::Key_F9), this, &FrmPasswordChange::Command1_Click);
    options->addAction(QStringLiteral("Exit"), this, &QDialog::close);
    auto *f = new QFormLayout;
    f->addRow(QStringLiteral("New Password"), NewPass);
    f->addRow(QStringLiteral("Confirm Password"), ConfPass);
    v->addLayout(f);
    auto *h = new QHBoxLayout;
    h->addWidget(Command1);
    h->addWidget(Command3);
    v->addLayout(h);
    connect(Command1, &QPushButton::clicked, this, &FrmPasswordChange::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &QDialog::close);
}

void FrmPasswordChange::Command1_Click()
{
    guarded([this] {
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
            break;
        }
    });
    NewPass->clear();
    ConfPass->clear();
}

// ---------------------------------------------------------------- user maintenance

FrmCreateUser::FrmCreateUser(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("FrmCreateUser"));
    setWindowTitle(QStringLiteral("Create New User"));
    Combo2 = named(new QComboBox(this), "Combo2");
    Text5 = box(this, "Text5", 10);
    Command7 = button(this, "Command7", QStringLiteral("Change"));
    TxtLogonName = box(this, "TxtLogonName");
    TxtUserName = box(this, "TxtUserName");
    TxtPassword = box(this, "TxtPassword");
    TxtPassword->setEchoMode(QLineEdit::Password);
    Combo1 = named(new QComboBox(this), "Combo1");
    Combo1->addItems({QStringLiteral("Y"), QStringLiteral("N")});
    Text1 = box(this, "Text1", 20);
    Text12 = box(this, "Text12", 15);
    Text4 = box(this, "Text4", 20);
    Text6 = box(this, "Text6");
    Text6->setReadOnly(true);
    Text2 = box(this, "Text2", 20);
    Command5 = button(this, "Command5", QStringLiteral("Active Balance Sheet Head For Voucher Entry/Edit"));
    Command5->setToolTip(QStringLiteral("Group Help"));
    Command6 = button(this, "Command6", QStringLiteral("Active Balance Sheet Head For Opening Balance Change"));
    Command6->setToolTip(QStringLiteral("Group Help"));
    Command1 = button(this, "Command1", QStringLiteral("Save(F9)"));
    Command2 = button(this, "Command2", QStringLiteral("Delete(Ctr+D)"));
    Command3 = button(this, "Command3", QStringLiteral("Exit(Esc)"));

    auto *v = new QVBoxLayout(this);
    QMenu *options = optionsMenu(this, v);
    options->addAction(QStringLiteral("Save"), QKeySequence(Qt::Key_F9), this, &FrmCreateUser::Command1_Click);
    options->addAction(QStringLiteral("Delete"), QKeySequence(Qt::CTRL | Qt::Key_D), this, &FrmCreateUser::Command2_Click);
    options->addAction(QStringLiteral("Exit"), this, &QDialog::close);
    auto *f = new QFormLayout;
    auto *lockRow = new QHBoxLayout;
    lockRow->addWidget(Text5);
    lockRow->addWidget(Command7);
    f->addRow(QStringLiteral("Exchange"), Combo2);
    f->addRow(QStringLiteral("Data Lock Date"), lockRow);
    f->addRow(QStringLiteral("Login Name"), TxtLogonName);
    f->addRow(QStringLiteral("User Name"), TxtUserName);
    f->addRow(QStringLiteral("Password"), TxtPassword);
    f->addRow(QStringLiteral("Multi Login"), Combo1);
    f->addRow(QStringLiteral("IP Address"), Text1);
    f->addRow(QStringLiteral("Default Login IP Address"), Text12);
    f->addRow(QStringLiteral("Unlock Days (For Data Lock)"), Text4);
    f->addRow(QStringLiteral("Data Lock Date for the User"), Text6);
    v->addLayout(f);
    auto *frame = named(new QGroupBox(QStringLiteral("Security for Voucher Entry/Edit"), this), "Frame1");
    auto *ff = new QFormLayout(frame);
    ff->addRow(QStringLiteral("Unlock Days "), Text2);
    v->addWidget(frame);
    v->addWidget(Command5);
    v->addWidget(Command6);
    auto *h = new QHBoxLayout;
    h->addWidget(Command1);
    h->addWidget(Command2);
    h->addWidget(Command3);
    v->addLayout(h);

    Combo1->setCurrentText(QStringLiteral("N"));
    ui::FillExchangeCombo(Combo2, m_session.exchanges);
    Combo2->setCurrentIndex(Combo2->findText(m_session.exchange));
    guarded([this] { Combo2_Click(); });

    connect(Combo2, &QComboBox::activated, this, [this] { guarded([this] { Combo2_Click(); }); });
    connect(Text5, &QLineEdit::editingFinished, this, [this] { ui::FormatDateBox(Text5); });
    connect(TxtLogonName, &QLineEdit::editingFinished, this, [this] { guarded([this] { TxtLogonName_LostFocus(); }); });
    connect(Text4, &QLineEdit::editingFinished, this, &FrmCreateUser::Text4_LostFocus);
    connect(Command7, &QPushButton::clicked, this, [this] { guarded([this] { Command7_Click(); }); });
    connect(Command1, &QPushButton::clicked, this, &FrmCreateUser::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FrmCreateUser::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &QDialog::close);
    connect(Command5, &QPushButton::clicked, this, [this] { openGroupPicker(QStringLiteral("GroupHelpNew")); });
    connect(Command6, &QPushButton::clicked, this, [this] { openGroupPicker(QStringLiteral("GroupHelp_Opbal")); });
    Command5->setEnabled(ui::hasForm(QStringLiteral("GroupHelpNew")));
    Command6->setEnabled(ui::hasForm(QStringLiteral("GroupHelp_Opbal")));
}

void FrmCreateUser::openGroupPicker(const QString &name)
{
    auto f = ui::formFor(name);
    if (!f)
        return;
    guarded([&] {
        std::unique_ptr<QWidget> w(f(m_session, this));
        if (auto *d = qobject_cast<QDialog *>(w.get())) {
            d->setProperty("loginName", TxtLogonName->text());
            ui::runModal(*d);
        }
    });
}

void FrmCreateUser::ref()
{
    for (QLineEdit *e : {TxtLogonName, TxtUserName, TxtPassword, Text1, Text12, Text4, Text2, Text6})
        e->clear();
    m_groupCode.clear();
    Combo1->setCurrentText(QStringLiteral("N"));
}

void FrmCreateUser::Combo2_Click()
{
    const QDate d = exchangeLockDate(m_session.db(), Combo2->currentText());
    Text5->setText(d.isValid() ? DateText::format(d) : QString());
}

void FrmCreateUser::Text4_LostFocus()
{
    const QDate lock = DateText::parse(Text5->text()).value_or(QDate());
    const QDate user = userLockDate(lock, Text4->text());
    Text6->setText(user.isValid() ? DateText::format(user) : QString());
}

void FrmCreateUser::TxtLogonName_LostFocus()
{
    UserDetail d;
    d.loginName = TxtLogonName->text();
    d.exchange = Combo2->currentText();
    d.lockUnlockDays = Text4->text();
    if (!d.loginName.isEmpty() && loadUser(m_session.db(), d)) {
        TxtUserName->setText(d.userName);
        Combo1->setCurrentText(d.multiLogin);
        Text1->setText(d.machineIp);
        Text12->setText(d.defaultIp);
        Text2->setText(d.voucherUnlockDays);
        Text4->setText(d.lockUnlockDays);
        m_groupCode = d.groupCode;
        TxtPassword->clear();
    }
    Text4_LostFocus();
}

void FrmCreateUser::Command1_Click()
{
    guarded([this] {
        const bool exists = userExists(m_session.db(), TxtLogonName->text());
        if (!TxtPassword->text().isEmpty() || !exists) {
            if (auto msg = passwordRuleMessage(TxtPassword->text())) {
                Messages::current().validation(*msg);
                TxtPassword->setFocus();
                return;
            }
        }
        if (TxtLogonName->text().isEmpty() || TxtUserName->text().isEmpty()) {
            Messages::current().show(QStringLiteral("Incomplete Detail."), QString(), Messages::Icon::None);
            ref();
            return;
        }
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
        ref();
    });
}

void FrmCreateUser::Command2_Click()
{
    if (!Messages::current().ask(QStringLiteral("Are you sure to delete this user?"), QString()))
        return;
    guarded([this] {
        deleteUser(m_session.db(), TxtLogonName->text());
        ui::ClearTextBoxes(this);
        m_groupCode.clear();
        Messages::current().show(QStringLiteral("User deleted."), QString(), Messages::Icon::None);
    });
}

void FrmCreateUser::Command7_Click()
{
    if (Text5->text().isEmpty()) {
        if (!Messages::current().ask(QStringLiteral("Are You Sure to remove Data Lock Date for this Exchange"),
                                     QStringLiteral("Confirm")))
            return;
        setExchangeLockDate(m_session.db(), Combo2->currentText(), QDate());
    } else {
        const auto d = DateText::parse(Text5->text());
        if (!d) {
            Messages::current().validation(QStringLiteral("Invalid Date"));
            Text5->setFocus();
            return;
        }
        setExchangeLockDate(m_session.db(), Combo2->currentText(), *d);
    }
    Messages::current().information(QStringLiteral("Data Lock Date Changed Successfully"));
}

// ---------------------------------------------------------------- menu-rights editor


FrmSecurityNew::FrmSecurityNew(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("FrmSecurityNew"));
    setWindowTitle(QStringLiteral("Security"));
    Combo1 = combo(this, "Combo1");
    Combo2 = named(new QComboBox(this), "Combo2");
    Grid1 = named(new QTableWidget(1, 8, this), "Grid1");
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
    Command2 = button(this, "Command2", QStringLiteral("SAVE(F9)"));
    Command1 = button(this, "Command1", QStringLiteral("EXIT(ESC)"));
    Combo3 = combo(this, "Combo3");
    Combo4 = combo(this, "Combo4");
    Command3 = button(this, "Command3", QStringLiteral("Proceed"));

    auto *v = new QVBoxLayout(this);
    auto *bar = new QMenuBar(this);
    QMenu *options = bar->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("m_option"));
    options->addAction(QStringLiteral("Save"), QKeySequence(Qt::Key_F9), this, &FrmSecurityNew::Command2_Click)
        ->setObjectName(QStringLiteral("m_save"));
    options->addAction(QStringLiteral("Exit"), this, &QDialog::close)->setObjectName(QStringLiteral("m_exit"));
    bar->addAction(QStringLiteral("&Create User"), this, &FrmSecurityNew::m_frmcreateuser_Click)
        ->setObjectName(QStringLiteral("m_frmcreateuser"));
    bar->addAction(QStringLiteral("Client Master Sec."), this, &FrmSecurityNew::m_clientmstsec_Click)
        ->setObjectName(QStringLiteral("m_clientmstsec"));
    v->setMenuBar(bar);
    menu_pop = named(new QMenu(QStringLiteral("Pop"), this), "menu_pop");
    menu_pop->addAction(QStringLiteral("Lock this option for All Users"), this, &FrmSecurityNew::m_lock_Click)
        ->setObjectName(QStringLiteral("m_lock"));
    menu_pop->addAction(QStringLiteral("Save this Settings for All Users"), this, &FrmSecurityNew::m_save_sett_Click)
        ->setObjectName(QStringLiteral("m_save_sett"));

    auto *top = new QFormLayout;
    top->addRow(named(new QLabel(QStringLiteral("User ID"), this), "Label1"), Combo1);
    top->addRow(named(new QLabel(QStringLiteral("Main Menu"), this), "Label2"), Combo2);
    v->addLayout(top);
    v->addWidget(Grid1, 1);
    auto *frame = named(new QGroupBox(QStringLiteral("Copy Security"), this), "Frame1");
    auto *ff = new QFormLayout(frame);
    ff->addRow(named(new QLabel(QStringLiteral("From User"), frame), "Label3"), Combo3);
    ff->addRow(named(new QLabel(QStringLiteral("To User"), frame), "Label4"), Combo4);
    ff->addRow(Command3);
    v->addWidget(frame);
    auto *h = new QHBoxLayout;
    h->addWidget(Command2);
    h->addWidget(Command1);
    v->addLayout(h);
    resize(720, 520);

    guarded([this] {
        fillUsers(true);
        Combo2->addItems(listMainMenus(m_session.db()));
        Combo2->setCurrentIndex(-1);
    });

    connect(Combo2, &QComboBox::activated, this, [this] { guarded([this] { Combo2_Click(); }); });
    // The grid always shows the rights of the user in the box: choosing
    // another user reloads it, so a save never writes one user's rights onto another.
    connect(Combo1, &QComboBox::currentTextChanged, this, [this] {
        if (Combo2->currentIndex() >= 0 && !m_filling)
            guarded([this] { Combo2_Click(); });
    });
    connect(Grid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_filling || item->row() != 0 || item->column() < kRightsFirstColumn || item->column() >= kTypeColumn)
            return;
        m_filling = true;
        for (int r = 1; r < Grid1->rowCount(); ++r)
            if (auto *it = Grid1->item(r, item->column()))
                it->setCheckState(item->checkState());
        m_filling = false;
    });
    connect(Grid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        const QModelIndex idx = Grid1->indexAt(p);
        if (!idx.isValid())
            return;
        Grid1->setCurrentCell(idx.row(), idx.column());
        if (idx.column() == 1)
            menu_pop->popup(Grid1->viewport()->mapToGlobal(p));
    });
    connect(Command2, &QPushButton::clicked, this, &FrmSecurityNew::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &FrmSecurityNew::Command3_Click);
    connect(Command1, &QPushButton::clicked, this, &QDialog::close);
}

void FrmSecurityNew::fillUsers(bool all)
{
    m_filling = true;
    const QStringList users = listUserIds(m_session.db());
    Combo1->clear();
    Combo1->addItems(users);
    Combo1->setCurrentIndex(-1);
    if (all) {
        Combo3->clear();
        Combo3->addItems(users);
        Combo3->setCurrentIndex(-1);
        Combo4->clear();
        Combo4->addItems(users);
        Combo4->setCurrentIndex(-1);
    }
    m_filling = false;
}

void FrmSecurityNew::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F10 && Grid1->hasFocus()) {
        menu_pop->popup(Grid1->viewport()->mapToGlobal(Grid1->visualItemRect(Grid1->currentItem()).center()));
        return;
    }
    QDialog::keyPressEvent(e);
}

void FrmSecurityNew::Combo2_Click()
{
    if (Combo1->currentText().isEmpty()) {
        Messages::current().validation(QStringLiteral("User ID is Mandatory !"));
        Combo1->setFocus();
    }
    const QList<RightsRow> rows = loadRights(m_session.db(), Combo1->currentText(), menuIdOf(Combo2->currentText()));
    m_filling = true;
    Grid1->clearContents();
    Grid1->setRowCount(std::max<qsizetype>(1, rows.size()));
    const QColor mainColour(187, 210, 221);
    for (int r = 0; r < rows.size(); ++r) {
        const RightsRow &row = rows[r];
        auto *id = new QTableWidgetItem(row.menuId);
        auto *name = new QTableWidgetItem(row.menuName);
        id->setFlags(id->flags() & ~Qt::ItemIsEditable);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        Grid1->setItem(r, 0, id);
        Grid1->setItem(r, 1, name);
        for (int c = 0; c < 5; ++c) {
            auto *cell = new QTableWidgetItem;
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            cell->setCheckState(row.rights[c] ? Qt::Checked : Qt::Unchecked);
            Grid1->setItem(r, kRightsFirstColumn + c, cell);
        }
        Grid1->setItem(r, kTypeColumn, new QTableWidgetItem(row.menuType));
        if (row.menuType == QLatin1String("1"))
            for (int c = 0; c < 8; ++c)
                Grid1->item(r, c)->setBackground(mainColour);
    }
    m_loadedUser = Combo1->currentText();
    m_filling = false;
}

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

RightsRow FrmSecurityNew::activeRow() const
{
    const int r = std::max(0, Grid1->currentRow());
    return gridRows().value(r);
}

void FrmSecurityNew::Command2_Click()
{
    guarded([this] {
        saveRights(m_session.db(), m_loadedUser, gridRows());
        Messages::current().information(QStringLiteral("Security Settings Successfully Saved"));
    });
}

void FrmSecurityNew::Command3_Click()
{
    if (!Messages::current().ask(QStringLiteral("Are you sure to copy security"), QString()))
        return;
    if (Combo3->currentText().isEmpty() || Combo4->currentText().isEmpty()) {
        Messages::current().validation(QStringLiteral("Both userid's are Mandatory!"));
        return;
    }
    guarded([this] {
        copyRights(m_session.db(), Combo3->currentText(), Combo4->currentText());
        Messages::current().show(QStringLiteral("Security copied successfully."), QString(), Messages::Icon::None);
    });
}

void FrmSecurityNew::m_lock_Click()
{
    if (!Messages::current().ask(QStringLiteral("Are You Sure to Lock this option for All Users"), QStringLiteral("Confirm")))
        return;
    guarded([this] {
        const RightsRow row = activeRow();
        lockForAllUsers(m_session.db(), row.menuId, row.menuType);
        Messages::current().information(QStringLiteral("Security Settings Successfully Saved"));
    });
}

void FrmSecurityNew::m_save_sett_Click()
{
    if (!Messages::current().ask(QStringLiteral("Are You Sure to save current setting for All Users"), QStringLiteral("Confirm")))
        return;
    guarded([this] {
        const RightsRow row = activeRow();
        saveForAllUsers(m_session.db(), row.menuId, row.menuType, row.sectype());
        Messages::current().information(QStringLiteral("Security Settings Successfully Saved"));
    });
}

void FrmSecurityNew::m_frmcreateuser_Click()
{
    {
        FrmCreateUser f(m_session, this);
        ui::runModal(f);
    }
    guarded([this] { fillUsers(false); });
}

void FrmSecurityNew::m_clientmstsec_Click()
{
    guarded([this] {
        Clntsec f(m_session, this);
        ui::runModal(f);
    });
}

// ---------------------------------------------------------------- client-field rights

Clntsec::Clntsec(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("Clntsec"));
    setWindowTitle(QStringLiteral("Client Master Sec"));
    Combo1 = combo(this, "Combo1");
    Check1 = named(new QCheckBox(QStringLiteral("Select All"), this), "Check1");
    Grid1 = named(new QTableWidget(ClientFieldCount, 2, this), "Grid1");
    Grid1->setHorizontalHeaderLabels({QString(), QStringLiteral("Code")});
    Grid1->setColumnWidth(0, 70);
    Grid1->setColumnWidth(1, 150);
    Command1 = button(this, "Command1", QStringLiteral("Save"));
    Command2 = button(this, "Command2", QStringLiteral("Exit(Esc)"));
    Combo3 = combo(this, "Combo3");
    Combo4 = combo(this, "Combo4");
    Command3 = button(this, "Command3", QStringLiteral("Proceed"));

    auto *v = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    top->addRow(named(new QLabel(QStringLiteral("User ID"), this), "Label1"), Combo1);
    v->addLayout(top);
    v->addWidget(named(new QLabel(QStringLiteral("Tick for Enabled(Option) , UnTick for Disabled(Option)"), this), "Label2"));
    v->addWidget(Check1);
    v->addWidget(Grid1, 1);
    auto *frame = named(new QGroupBox(QStringLiteral("Copy Security"), this), "Frame1");
    auto *ff = new QFormLayout(frame);
    ff->addRow(named(new QLabel(QStringLiteral("From User"), frame), "Label3"), Combo3);
    ff->addRow(named(new QLabel(QStringLiteral("To User"), frame), "Label4"), Combo4);
    ff->addRow(Command3);
    v->addWidget(frame);
    auto *h = new QHBoxLayout;
    h->addWidget(Command1);
    h->addWidget(Command2);
    v->addLayout(h);

    for (int r = 0; r < ClientFieldCount; ++r) {
        auto *cell = new QTableWidgetItem;
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        Grid1->setItem(r, 0, cell);
        auto *label = new QTableWidgetItem(clientFieldLabels()[r]);
        label->setFlags(Qt::ItemIsEnabled);
        Grid1->setItem(r, 1, label);
    }
    guarded([this] {
        const QStringList users = listUserIds(m_session.db());
        Combo1->addItems(users);
        Combo3->addItems(users);
        Combo4->addItems(users);
        Combo4->addItem(QStringLiteral("ALL"));
        Combo3->setCurrentIndex(-1);
        Combo4->setCurrentIndex(-1);
        Combo1->setCurrentText(m_session.LoginUser.toUpper());
        CLNTSEC_DETAIL();
    });

    connect(Combo1, &QComboBox::activated, this, [this] { guarded([this] { CLNTSEC_DETAIL(); }); });
    connect(Check1, &QCheckBox::clicked, this, &Clntsec::Check1_Click);
    connect(Command1, &QPushButton::clicked, this, &Clntsec::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &Clntsec::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::close);
}

void Clntsec::CLNTSEC_DETAIL()
{
    const auto flags = loadClientFields(m_session.db(), Combo1->currentText(),
                                        Settings::flag(QStringLiteral("CloseClientFieldsByDefault"), m_session.CompPrefix));
    for (int r = 0; r < ClientFieldCount; ++r)
        Grid1->item(r, 0)->setCheckState(flags[r] ? Qt::Checked : Qt::Unchecked);
}

void Clntsec::Check1_Click()
{
    for (int r = 0; r < ClientFieldCount; ++r)
        if (!Grid1->item(r, 1)->text().isEmpty())
            Grid1->item(r, 0)->setCheckState(Check1->isChecked() ? Qt::Checked : Qt::Unchecked);
}

void Clntsec::Command1_Click()
{
    std::array<bool, ClientFieldCount> flags{};
    for (int r = 0; r < ClientFieldCount; ++r)
        flags[r] = Grid1->item(r, 0)->checkState() == Qt::Checked;
    guarded([&] {
        saveClientFields(m_session.db(), Combo1->currentText(), flags);
        Messages::current().information(QStringLiteral("Security Settings Successfully Saved"));
    });
}

void Clntsec::Command3_Click()
{
    if (!Messages::current().ask(QStringLiteral("Are you sure to copy security?"), QString()))
        return;
    if (Combo3->currentText().isEmpty() || Combo4->currentText().isEmpty()) {
        Messages::current().validation(QStringLiteral("Both userid's are Mandatory!"));
        return;
    }
    guarded([this] {
        copyClientFields(m_session.db(), Combo3->currentText(), Combo4->currentText());
        Messages::current().show(QStringLiteral("Security copied successfully."), QString(), Messages::Icon::None);
    });
}

} // namespace kovra::app
