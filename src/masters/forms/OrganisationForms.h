#pragma once

#include "masters/Organisation.h"
#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::ui {
class EditGrid;
class Grid;
}

namespace kovra::masters {

// "Sub Branch Detail": the sub-branches of the firm's branches.
class subbrmaint : public QDialog {
    Q_OBJECT
public:
    explicit subbrmaint(Session &session, QWidget *parent = nullptr);

    void showbrdata(); // loads the sub-branch of the two code boxes
    void save();       // "Save/Update"
    void remove();     // "Delete"
    void ref();        // every box but "Branch Code"

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Sub Branch Detail")};
};

// "Region Master": the regions that group branches.
class Regionmst : public QDialog {
    Q_OBJECT
public:
    explicit Regionmst(Session &session, QWidget *parent = nullptr);

    void getdata(); // loads the region of "Region Code"
    void save();    // "Save (F9)"
    void remove();  // "Delete "
    void ref();     // description and zone

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Region Master")};
};

// "RM Master": RMs and team leaders, with the list of all of them.
class RMmst : public QDialog {
    Q_OBJECT
public:
    explicit RMmst(Session &session, QWidget *parent = nullptr);

    void showdata(); // fills the list
    void getdata();  // loads the RM of "RM/TL Code"
    void save();     // "Save (F9)"
    void remove();   // "Delete "
    void ref();      // every box but the code and the branch

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("RM Master")};
    ui::Grid *m_list = nullptr;
};

// "Mapping": many branches given one region or RM (BranchMaping), or many
// sub-branches one RM (SubBranchMaping). An RM given to a branch or
// sub-branch is given to its clients too.
class BranchMaping : public QDialog {
    Q_OBJECT
public:
    // `subBranches`: the sub-branch mapping (RM only).
    BranchMaping(Session &session, bool subBranches, const QString &code = QString(), QWidget *parent = nullptr);

    Mapping mode() const;
    void setMode(Mapping m);  // the options: the list follows the mode
    void showgroup();         // the rows that carry the code
    void add();               // "Add": an empty row after a filled last row
    void save();              // "&Save"
    void remove();            // "Delete": the ticked rows
    ui::EditGrid *grid() const { return m_grid; }

private:
    QStringList codes(bool tickedOnly) const;
    void run(bool clear);
    Session &m_session;
    bool m_subBranches;
    Mapping m_mode;
    ui::FormKit m_kit{this, QStringLiteral("Mapping")};
    ui::EditGrid *m_grid = nullptr;
};

} // namespace kovra::masters
