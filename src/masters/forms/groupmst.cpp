/*
 * Shows account groups as a two-level tree and builds three forms around them: groupmst adds main
 * and sub groups, grouphelp picks a sub group, and acgrouptransfer moves an account to a picked
 * group. fillGroupTree() fills the tree of the first two and marks each item as main or sub, a
 * mark their click handlers rely on. The transfer calls grouphelp::pick(), derives the main group
 * from the sub group it returns, and writes to the database only in transferToGroup().
 */
#include "masters/forms/groupmst.h"

#include "masters/ClientPickers.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/PickerDialog.h"
#include "masters/forms/clienthelp.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>

namespace kovra::masters {

using ui::Button;
using ui::Field;

namespace {

QTreeWidget *makeTree(QWidget *owner)
{
    // The owner deletes the tree as its Qt child, so neither form has to.
    auto *tree = new QTreeWidget(owner);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setHeaderHidden(true);
    tree->setMinimumHeight(300);
    return tree;
}

} // namespace

// Replaces the whole tree. clear() deletes the old items, so no item pointer may be kept across a
// call. A chart with one main group of two sub groups gives one top item with two children; an
// empty chart leaves the tree empty.
void fillGroupTree(QTreeWidget &tree, const QList<MainGroup> &chart)
{
    tree.clear();
    QList<QTreeWidgetItem *> tops;
    tops.reserve(chart.size());
    for (const auto &m : chart) {
        auto *top = new QTreeWidgetItem(QStringList{m.description});
        // Qt::UserRole on column 0 carries the level: true for a main group, false for a sub
        // group. Both nodeClicked() methods read it, so an item without it would pass as a sub
        // group.
        top->setData(0, Qt::UserRole, true);
        for (const auto &s : m.subGroups) {
            // The top item passed here owns the child, so only top items have to be added to the
            // tree.
            auto *child = new QTreeWidgetItem(top, QStringList{s});
            child->setData(0, Qt::UserRole, false);
        }
        tops.append(top);
    }
    tree.addTopLevelItems(tops);
}

// --- the master ---

groupmst::groupmst(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("groupmst"));
    // Adding a group is one click of a whole record; nothing typed survives it.
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 2);
    auto *frame = new QGroupBox(QStringLiteral("Add Group"));
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *row = new QHBoxLayout(frame);
    m_subMode = new QRadioButton(QStringLiteral("Sub Group"));
    m_subMode->setObjectName(QStringLiteral("Option1"));
    m_mainMode = new QRadioButton(QStringLiteral("Main Group"));
    m_mainMode->setObjectName(QStringLiteral("Option2"));
    // The layout makes both buttons children of the frame, and radio buttons with the same parent
    // exclude each other.
    row->addWidget(m_subMode);
    row->addWidget(m_mainMode);
    m_kit.widget(frame);
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Sub Group Name"))
                    .column(schema::column(QStringLiteral("GROUPMAST"), QStringLiteral("GROUPDES")))
                    .onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Main Group")).readonly().onNewRow());
    m_tree = makeTree(this);
    m_kit.widget(m_tree);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("&Add"), {}, [this] { addGroup(); }});
    m_kit.button(Button::exit(QStringLiteral("Command3"), QStringLiteral("&Exit")));
    m_kit.build();
    // One connection covers both modes, since choosing Main Group switches this button off and so
    // toggles it too.
    connect(m_subMode, &QRadioButton::toggled, this, [this] { modeChosen(); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { nodeClicked(item); });
    // Has to follow the connect: checking the button emits toggled(), and modeChosen() then sets
    // the first caption.
    m_subMode->setChecked(true);
    m_kit.guarded([this] { showgroup(); });
}

void groupmst::modeChosen()
{
    if (auto *label = findChild<QLabel *>(QStringLiteral("lblText2")))
        label->setText(m_subMode->isChecked() ? QStringLiteral("Sub Group Name") : QStringLiteral("Main Group Name"));
}

void groupmst::showgroup() { fillGroupTree(*m_tree, groupTree(m_session.db(), false)); }

void groupmst::nodeClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    m_kit.setText(QStringLiteral("Text1"), item->text(0));
    // A click can put either level in Text1. In Sub Group mode the caption tells which, because
    // addGroup() passes that text on as the group to add under; Main Group mode does not use it.
    if (m_subMode->isChecked()) {
        if (auto *label = findChild<QLabel *>(QStringLiteral("lblText1")))
            label->setText(item->data(0, Qt::UserRole).toBool() ? QStringLiteral("Main Group") : QStringLiteral("Sub Group"));
    }
}

void groupmst::addGroup()
{
    const QString typed = m_kit.as<QLineEdit>(QStringLiteral("Text2"))->text(); // stored as typed, untrimmed
    const QString selected = m_kit.text(QStringLiteral("Text1"));
    // A sub group needs a selected group as well as a name, a main group only the name. An
    // incomplete entry returns without a message.
    if (typed.isEmpty() || (m_subMode->isChecked() && selected.isEmpty()))
        return;
    if (m_subMode->isChecked())
        addSubGroup(m_session.db(), selected, typed);
    else
        addMainGroup(m_session.db(), typed);
    // Reached only if the insert did not throw, so a failed add keeps the typed name. The tree is
    // read again from the database, which makes the new group visible and selectable.
    showgroup();
    m_kit.setText(QStringLiteral("Text2"), QString());
    m_kit.setText(QStringLiteral("Text1"), QString());
    m_kit.markClean();
}

// --- the picker ---

grouphelp::grouphelp(db::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("grouphelp"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 2);
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Group")).readonly());
    m_tree = makeTree(this);
    m_kit.widget(m_tree);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("&Select"), {}, [this] { selectGroup(); }});
    m_kit.button(Button::exit(QStringLiteral("Command3"), QStringLiteral("&Exit")));
    m_kit.build();
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { nodeClicked(item); });
    m_kit.guarded([this] { fillGroupTree(*m_tree, groupTree(m_db, true)); });
}

void grouphelp::nodeClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    m_kit.setText(QStringLiteral("Text1"), item->text(0));
    // Kept for selectGroup(), which could not tell the level from the text in the box.
    m_mainClicked = item->data(0, Qt::UserRole).toBool();
}

void grouphelp::selectGroup()
{
    // A main group is turned down with the dialog still open, so another item can be clicked.
    if (m_mainClicked) {
        Messages::current().show(QStringLiteral("Main Group Can't Be Selected"), QStringLiteral("Message"),
                                 Messages::Icon::Information);
        return;
    }
    Groupcd = m_kit.text(QStringLiteral("Text1"));
    accept();
}

// Runs one picker modally and returns the name of the sub group. Only selectGroup() sets Groupcd,
// so leaving through Exit returns an empty string.
QString grouphelp::pick(db::Database &db, QWidget *parent)
{
    grouphelp picker(db, parent);
    ui::runModal(picker);
    return picker.Groupcd;
}

// --- the transfer ---

acgrouptransfer::acgrouptransfer(Session &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("acgrouptransfer"));
    m_kit.section(QString(), 3);
    m_kit.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Account Code"))
                    .column(schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE")))
                    .upper());
    m_kit.field(Field::action(QStringLiteral("Command1"), QStringLiteral("F3"), [this] { chooseAccount(); }, Qt::Key_F3));
    m_kit.field(Field::text(QStringLiteral("Text2"), QString()).readonly().onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Existing Group")).readonly().onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text4"), QString()).readonly().onNewRow());
    m_kit.field(Field::text(QStringLiteral("Text5"), QStringLiteral("New Group")).readonly().onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command2"), QStringLiteral("F6"), [this] { pickGroup(); }, Qt::Key_F6));
    m_kit.field(Field::text(QStringLiteral("Text6"), QString()).readonly().onNewRow());
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { transferToGroup(); }});
    m_kit.button(Button::refresh(QStringLiteral("Command4"), [this] { ref(); }));
    m_kit.button(Button::exit(QStringLiteral("Command5")));
    m_kit.onLeave(QStringLiteral("Text1"), [this] { codeLeft(); });
    m_kit.build();
}

void acgrouptransfer::codeLeft()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (code.isEmpty() || !ClientExists(m_session.db(), code))
        return;
    m_kit.setText(QStringLiteral("Text2"), GetPartyName(m_session.db(), code));
    showgroup();
}

// Fills the existing group boxes, Text3 with the main group and Text4 with the sub group. It takes
// the code from Text1, so both callers, the one for a typed code and the one for the client
// picker, need that box set first. An account without a place changes nothing.
void acgrouptransfer::showgroup()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (code.isEmpty())
        return;
    const auto place = accountPlace(m_session.db(), code);
    if (!place)
        return;
    m_kit.setText(QStringLiteral("Text3"), place->mainGroup);
    m_kit.setText(QStringLiteral("Text4"), place->subGroup);
}

void acgrouptransfer::chooseAccount()
{
    const auto picked = pickClient(m_session, this);
    m_kit.setText(QStringLiteral("Text1"), picked ? picked->code : QString());
    m_kit.setText(QStringLiteral("Text2"), picked ? picked->name : QString());
    showgroup();
}

void acgrouptransfer::pickGroup()
{
    // Emptied before the picker opens, so an exception there or in the lookup leaves no earlier
    // main group behind: transferToGroup() does nothing while Text5 is empty.
    m_kit.setText(QStringLiteral("Text5"), QString());
    const QString picked = grouphelp::pick(m_session.db(), this);
    // The picker gives only the sub group. Deriving the main group from it keeps the pair in Text5
    // and Text6 matched.
    m_kit.setText(QStringLiteral("Text5"), mainGroupOf(m_session.db(), picked));
    m_kit.setText(QStringLiteral("Text6"), picked);
}

void acgrouptransfer::transferToGroup()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (code.isEmpty() || m_kit.text(QStringLiteral("Text5")).isEmpty())
        return;
    // The main group goes before the sub group; both are text, so a swap would compile.
    const int moved = transferAccount(m_session.db(), code, m_kit.text(QStringLiteral("Text5")), m_kit.text(QStringLiteral("Text6")));
    m_kit.markClean();
    Messages::current().show(QStringLiteral("Account Successfully Transfered (%1 account moved)").arg(moved),
                             QStringLiteral("Message"), Messages::Icon::Information);
    // Comes only after a transfer that did not throw, so a failed one can be repeated with the
    // same entries.
    ref();
}

void acgrouptransfer::ref()
{
    for (const char *name : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6"})
        m_kit.setText(QString::fromLatin1(name), QString());
    // Follows the loop so that emptying the boxes does not itself count as an unsaved edit.
    m_kit.markClean();
}

// Forms are found by these strings and not by class name, as openBackup() in expupdate does with
// its own key, so a changed string has to be changed at its openers too.
KOVRA_REGISTER_FORM("m_groupmast", [](Session &s, QWidget *parent) -> QWidget * { return new groupmst(s, parent); });
KOVRA_REGISTER_FORM("m_acfrouptransfer", [](Session &s, QWidget *parent) -> QWidget * { return new acgrouptransfer(s, parent); });

} // namespace kovra::masters
