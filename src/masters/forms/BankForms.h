#pragma once

#include "ui/FormKit.h"
#include "ui/PickerDialog.h"

#include <QDialog>
#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// "Bank Account Detail": the bank accounts of clients and the principal one.
class bankacdetail : public QWidget {
    Q_OBJECT
public:
    explicit bankacdetail(Session &session, QWidget *parent = nullptr);

    void clientLeft();  // shows the client's name, or says it is not on file
    void accountLeft(); // an account the client has is loaded
    void showdata();
    void save();        // "Save(F9)"
    void remove();      // "Delete(Ctr+D)"
    void ref();         // every box

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Bank Account Detail")};
};

// "Bank Master": the bank branches, one per MICR code.
class BankMaster : public QWidget {
    Q_OBJECT
public:
    explicit BankMaster(Session &session, QWidget *parent = nullptr);

    void load();  // the branch of "MICR No."
    void save();  // "Save(F9)"
    void ref();   // every box

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Bank Master")};
};

// "Bank Master Help": the banks, searched by name, MICR or IFSC code as
// the option chosen says (MICR when it opens).
class BankMasterHelp : public ui::PickerDialog {
    Q_OBJECT
public:
    explicit BankMasterHelp(db::Database &db, QWidget *parent = nullptr);
    // The bank chosen (code, name, MICR, IFSC), or none.
    static std::optional<QStringList> pick(db::Database &db, QWidget *parent = nullptr);

protected:
    QList<QStringList> rows(const QString &prefix) override;
    void chosen(const QStringList &row, bool byMouse) override;

private:
    db::Database &m_db;
    QRadioButton *m_byName, *m_byMicr, *m_byIfsc;
    std::optional<QStringList> m_choice;
};

} // namespace kovra::masters
