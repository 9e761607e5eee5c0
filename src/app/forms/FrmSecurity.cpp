/*
 * Shows one user's menu rights as a tree and stores a tick in a rights box as soon as it is made.
 * Choosing a user fills the tree through showUserMenus, clicking a node loads its rights into
 * m_entry through showEntryRights, and a box click goes to storeBox, which saves the changed entry
 * for m_user. Those two fields are the shared state, so a user and then an entry must be chosen
 * before a tick can be stored. The copy panel works from its own two lists and reloads the tree
 * only when the user shown was the target.
 */
#include "app/forms/FrmSecurity.h"

#include "app/forms/UserForms.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "ui/FormRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>

namespace kovra::app {

namespace frm_security {

constexpr int kEntryRole = Qt::UserRole;     // the node's menu id
constexpr int kTypeRole = Qt::UserRole + 1;  // its menu type
constexpr int kRightsRole = Qt::UserRole + 2; // its rights as stored

// The parent item owns the new node. The node carries its rights with it, so a click on it needs
// no database read; storeBox must therefore renew kRightsRole after a save.
QTreeWidgetItem *node(QTreeWidgetItem *parent, const RightsRow &row)
{
    auto *n = new QTreeWidgetItem(parent, {row.menuName});
    n->setData(0, kEntryRole, row.menuId);
    n->setData(0, kTypeRole, row.menuType);
    n->setData(0, kRightsRole, row.sectype());
    return n;
}

} // namespace frm_security
using namespace frm_security;

FrmSecurity::FrmSecurity(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Security"))
{
    requireRightsAdministrator(session.UserRecordId);
    setObjectName(QStringLiteral("FrmSecurity"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("CmbUserID"), QStringLiteral("User ID")));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TrVw"));
    m_tree->setHeaderLabel(QStringLiteral("Menu Name"));
    m_tree->setMinimumSize(360, 300);
    k.widget(m_tree);
    k.section(QStringLiteral("Previledge"), 3, QStringLiteral("Frame1"));
    k.field(Field::check(QStringLiteral("ChkEditDel"), QStringLiteral("Edit/ Del/ Add")));
    k.field(Field::check(QStringLiteral("ChkViewPrint"), QStringLiteral("View/ Print")));
    k.field(Field::check(QStringLiteral("ChkFullLock"), QStringLiteral("Full Lock")));
    k.section(QStringLiteral("Copy Security"), 3, QStringLiteral("Frame2"));
    k.field(Field::list(QStringLiteral("CmbFrom"), QStringLiteral("From")));
    k.field(Field::list(QStringLiteral("CmbTo"), QStringLiteral("To")));
    k.field(Field::action(QStringLiteral("CmdOk"), QStringLiteral("Save Security"), [this] { copyBetweenUsers(); }));
    k.button({QStringLiteral("CmdSecurityTransfer"), QStringLiteral("Copy Security"), {}, [this] { openCopyPanel(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Create User"), {}, [this] { openCreateUser(); }});
    k.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("Save Security")));
    k.exitsWithoutAsking(ui::Holds::Display); // every click is stored as it is made
    k.build();
    findChild<QGroupBox *>(QStringLiteral("Frame2"))->setVisible(false);

    // activated fires only on the operator's own choice, so fillUsers can clear and refill the
    // list without rebuilding the tree.
    connect(k.as<QComboBox>(QStringLiteral("CmbUserID")), &QComboBox::activated, this,
            [this] { m_kit.guarded([this] { showUserMenus(); }); });
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *n) { m_kit.guarded([this, n] { showEntryRights(n); }); });
    // clicked, unlike toggled, is not emitted by setChecked, so showBoxes can set the boxes
    // without storing anything.
    for (const auto &[name, box] : {std::pair{"ChkEditDel", RightsBox::EditDelAdd}, std::pair{"ChkViewPrint", RightsBox::ViewPrint},
                                    std::pair{"ChkFullLock", RightsBox::FullLock}})
        connect(k.as<QCheckBox>(QString::fromLatin1(name)), &QCheckBox::clicked, this,
                [this, box = box](bool ticked) { m_kit.guarded([this, box, ticked] { storeBox(box, ticked); }); });
    k.guarded([this] { fillUsers(); });
    for (const char *name : {"CmbUserID", "CmbFrom", "CmbTo"})
        k.control(QString::fromLatin1(name))->installEventFilter(this);
    resize(460, 600);
}

// A list the operator goes to holds the users as they are then, those made
// in another window since this one opened too.
bool FrmSecurity::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::FocusIn && m_kit.isBuilt()
        && (watched == m_kit.control(QStringLiteral("CmbUserID")) || watched == m_kit.control(QStringLiteral("CmbFrom"))
            || watched == m_kit.control(QStringLiteral("CmbTo"))))
        m_kit.guarded([this] { fillUsers(); });
    return QDialog::eventFilter(watched, e);
}

void FrmSecurity::fillUsers()
{
    const QStringList users = listUserIds(m_session.db());
    for (const char *name : {"CmbUserID", "CmbFrom", "CmbTo"}) {
        auto *c = m_kit.as<QComboBox>(QString::fromLatin1(name));
        const QString was = c->currentText();
        // The choice is kept by its text because positions shift: with B chosen in A, B, a new
        // user AA listed between them moves B from index 1 to 2. A user no longer listed gives -1,
        // which leaves nothing chosen.
        c->clear();
        c->addItems(users);
        c->setCurrentIndex(c->findText(was));
    }
}

QCheckBox *FrmSecurity::boxOf(RightsBox box) const
{
    switch (box) {
    case RightsBox::EditDelAdd: return m_kit.as<QCheckBox>(QStringLiteral("ChkEditDel"));
    case RightsBox::ViewPrint: return m_kit.as<QCheckBox>(QStringLiteral("ChkViewPrint"));
    case RightsBox::FullLock: break;
    }
    return m_kit.as<QCheckBox>(QStringLiteral("ChkFullLock"));
}

// All three boxes are worked out from the same five flags, so they are redrawn together.
void FrmSecurity::showBoxes(const std::array<bool, 5> &rights)
{
    for (RightsBox box : {RightsBox::EditDelAdd, RightsBox::ViewPrint, RightsBox::FullLock})
        boxOf(box)->setChecked(rightsBoxTicked(rights, box));
}

void FrmSecurity::showUserMenus()
{
    m_user = m_kit.text(QStringLiteral("CmbUserID"));
    // The entry is forgotten along with the old tree; otherwise a tick made before a node is
    // clicked would store the previous user's entry for the new user.
    m_entry = RightsRow();
    showBoxes({});
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("Security System")});
    for (const RightsMenu &menu : loadRightsTree(m_session.db(), m_user)) {
        QTreeWidgetItem *main = node(root, menu.main);
        for (const RightsRow &item : menu.items)
            node(main, item);
    }
    root->setExpanded(true);
    findChild<QGroupBox *>(QStringLiteral("Frame2"))->setVisible(false);
}

void FrmSecurity::showEntryRights(QTreeWidgetItem *n)
{
    if (m_user.isEmpty())
        throw Refusal(QStringLiteral("Select User"), QStringLiteral("CmbUserID"));
    const QString id = n->data(0, kEntryRole).toString();
    if (id.isEmpty())
        return; // "Security System": no rights of its own
    m_entry.menuId = id;
    m_entry.menuType = n->data(0, kTypeRole).toString();
    m_entry.menuName = n->text(0);
    m_entry.rights = rightsFromSectype(n->data(0, kRightsRole).toString());
    showBoxes(m_entry.rights);
}

void FrmSecurity::storeBox(RightsBox box, bool ticked)
{
    // The check box has already changed by the time its click arrives, so the paths that store
    // nothing first set the boxes back.
    if (m_user.isEmpty()) {
        showBoxes(m_entry.rights);
        throw Refusal(QStringLiteral("Select User"), QStringLiteral("CmbUserID"));
    }
    if (m_entry.menuId.isEmpty()) {
        showBoxes({});
        return; // no entry chosen: nothing to store
    }
    // The change is made on a copy, and m_entry takes it over only after saveRights has returned;
    // if that throws, m_entry still holds the earlier rights.
    RightsRow changed = m_entry;
    changed.rights = setRightsBox(m_entry.rights, box, ticked);
    saveRights(m_session.db(), m_user, {changed});
    m_entry = changed;
    // The current node need not be the entry just stored: a click on the root makes it current but
    // leaves m_entry alone. Comparing the ids keeps the new rights off another node.
    if (QTreeWidgetItem *n = m_tree->currentItem(); n && n->data(0, kEntryRole).toString() == changed.menuId)
        n->setData(0, kRightsRole, changed.sectype());
    showBoxes(changed.rights);
}

void FrmSecurity::openCopyPanel() { findChild<QGroupBox *>(QStringLiteral("Frame2"))->setVisible(true); }

void FrmSecurity::copyBetweenUsers()
{
    const QString from = m_kit.text(QStringLiteral("CmbFrom")), to = m_kit.text(QStringLiteral("CmbTo"));
    // With both lists empty the refusal names CmbFrom; CmbTo is named only when it alone is empty.
    if (from.isEmpty() || to.isEmpty())
        throw Refusal(QStringLiteral("Both userid's are Mandatory!"), from.isEmpty() ? QStringLiteral("CmbFrom") : QStringLiteral("CmbTo"));
    // The panel closes before the question, so it is gone after a No as well.
    findChild<QGroupBox *>(QStringLiteral("Frame2"))->setVisible(false);
    if (!Messages::current().ask(QStringLiteral("Are you sure to copy security?"), QString()))
        return;
    copyRights(m_session.db(), from, to);
    // User ids are compared without regard to case, so a copy onto ADMIN also refreshes a tree
    // shown for admin.
    if (m_user.compare(to, Qt::CaseInsensitive) == 0)
        showUserMenus();
    Messages::current().show(QStringLiteral("Security copied successfully."), QString(), Messages::Icon::None);
}

void FrmSecurity::openCreateUser()
{
    {
        FrmCreateUser f(m_session, this);
        ui::runModal(f);
    }
    // Runs however the dialog was closed, once the inner block has destroyed it.
    fillUsers();
}

} // namespace kovra::app

// If the constructor throws a std::exception, Main::openWindow shows the error and records no open
// window.
KOVRA_REGISTER_FORM("m_security_tree", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::app::FrmSecurity(s, parent); });
