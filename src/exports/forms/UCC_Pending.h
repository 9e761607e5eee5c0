#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::exports {

// "Pending Clients for UCC Export": the clients of one exchange that no UCC
// file has marked, optionally only those without a PAN or an address.
class UCC_Pending : public QDialog {
    Q_OBJECT
public:
    explicit UCC_Pending(Session &session, QWidget *parent = nullptr);
    void showList();
    ui::Grid *grid() const { return m_grid; }

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
};

} // namespace kovra::exports
