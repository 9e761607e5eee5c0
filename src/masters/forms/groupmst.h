#pragma once

#include "masters/AccountGroups.h"
#include "ui/FormKit.h"

#include <QDialog>
#include <QWidget>

class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kovra {
struct Session;
}

namespace kovra::masters {

// Fills a tree with the chart: one top-level item per main group, its sub
// groups under it. An item's data (Qt::UserRole) is true for a main group.
void fillGroupTree(QTreeWidget &tree, const QList<MainGroup> &chart);

// "Account Group": the chart as a tree; adds main groups and sub groups.
class groupmst : public QWidget {
    Q_OBJECT
public:
    explicit groupmst(Session &session, QWidget *parent = nullptr);

    void showgroup(); // reads the chart into the tree
    void addGroup();  // "&Add"
    void nodeClicked(QTreeWidgetItem *item);

private:
    void modeChosen();
    Session &m_session;
    QRadioButton *m_subMode;
    QRadioButton *m_mainMode;
    QTreeWidget *m_tree;
    ui::FormKit m_kit{this, QStringLiteral("Account Group")};
};

// "Account Group" picker: the chart as a tree; a sub group is chosen.
class grouphelp : public QDialog {
    Q_OBJECT
public:
    explicit grouphelp(db::Database &db, QWidget *parent = nullptr);

    // Shows the picker modally: the chosen sub group's description, empty
    // when it was left without a choice.
    static QString pick(db::Database &db, QWidget *parent = nullptr);

    void selectGroup(); // "&Select"
    void nodeClicked(QTreeWidgetItem *item);
    QString Groupcd;

private:
    db::Database &m_db;
    QTreeWidget *m_tree;
    bool m_mainClicked = false;
    ui::FormKit m_kit{this, QStringLiteral("Account Group")};
};

// "Account Group Transfer": moves one account to another group.
class acgrouptransfer : public QDialog {
    Q_OBJECT
public:
    explicit acgrouptransfer(Session &session, QWidget *parent = nullptr);

    void showgroup();      // the account's present group
    void codeLeft();
    void chooseAccount();   // "F3": the account picker
    void pickGroup();       // "F6": the group picker
    void transferToGroup(); // "Proceed(F9)"
    void ref();             // "Refresh(F2)"

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Account Group Transfer")};
};

} // namespace kovra::masters
