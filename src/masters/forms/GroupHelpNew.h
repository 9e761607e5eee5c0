#pragma once

#include "masters/GroupRights.h"
#include "ui/FormKit.h"

#include <QDialog>

class QTableWidget;

namespace kovra {
struct Session;
}

namespace kovra::masters {

// The main groups granted to one user, for voucher entry ("Group Help") or
// for opening balances ("Active Balance Sheet Heads for Opening Balance").
// The user is the dialog's "loginName" property, set by the user form.
class GroupHelpNew : public QDialog {
    Q_OBJECT
public:
    GroupHelpNew(Session &session, GroupRight right, QWidget *parent = nullptr);

    void load();       // the groups and the user's grants
    void saveTicked(); // "Save" / "Save(F9)"
    QTableWidget *grid() const { return m_grid; }

protected:
    bool event(QEvent *event) override;

private:
    QString loginName() const;
    Session &m_session;
    GroupRight m_right;
    QTableWidget *m_grid;
    ui::FormKit m_kit;
};

} // namespace kovra::masters
