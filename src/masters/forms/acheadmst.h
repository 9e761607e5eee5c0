#pragma once

#include "ui/FormKit.h"

#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}

namespace kovra::masters {

// "Account Head Detail": the firm's own ledger accounts and their opening
// balances per exchange.
class acheadmst : public QWidget {
    Q_OBJECT
public:
    explicit acheadmst(Session &session, QWidget *parent = nullptr);

    void showdata();       // loads the head of "A/c Code"
    void codeLeft();
    void pickAccount();  // "F3": the account picker
    void pickGroup();    // "F8": the group picker
    void chooseBranch(); // "F6": the branch picker
    void saveEntry();    // "&Save(F9)"
    void deleteEntry();  // "&Delete(Ctrl+D)"
    void ref();          // "&Refresh(F2)"

private:
    void lockBalance(bool open);
    Session &m_session;
    QRadioButton *m_debit;
    QRadioButton *m_credit;
    QWidget *m_sides;
    ui::FormKit m_kit{this, QStringLiteral("Account Head Detail")};
};

} // namespace kovra::masters
