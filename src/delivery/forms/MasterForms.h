#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::delivery {

// "Warehouse Location Master" and "Depositry Partisipants Detail": a code of
// an exchange with its location or name, address and phone; F3 lists the
// stored codes.
class warehouse : public QWidget {
    Q_OBJECT
public:
    explicit warehouse(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    void pickWarehouse();
    void showWarehouse();
    void saveWarehouseEntry();
    void deleteWarehouseEntry();

private:
    Session &m_session;
    ui::FormKit m_kit;
};

class DEPDETAIL : public QWidget {
    Q_OBJECT
public:
    explicit DEPDETAIL(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    void pickDepository();
    void showDepository();
    void saveDepositoryEntry();
    void deleteDepositoryEntry();

private:
    Session &m_session;
    ui::FormKit m_kit;
};

// "WAREHOUSE": the warehouse codes of a file added in one run.
class WAREHOUSE_imp : public QWidget {
    Q_OBJECT
public:
    explicit WAREHOUSE_imp(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    void chooseFile();
    void importFile();

private:
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::delivery
