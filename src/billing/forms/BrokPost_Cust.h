#pragma once

#include "ui/FormKit.h"
#include <QWidget>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::billing {

// "Custodian Brokerage Posting(F&O)": charges and posts the custodial
// clients' brokerage of a trade date, and reports the charges over a range.
class BrokPost_Cust : public QWidget {
    Q_OBJECT
public:
    explicit BrokPost_Cust(Session &session, QWidget *parent = nullptr);

    void postCustodialCharges(); // Proceed
    void showCharges();          // Show
    void exportShown();          // export
    ui::FormKit *kit() { return &m_kit; }
    ui::Grid *grid() const { return m_grid; }
    // Where the export is written.
    static QString exportPath();

private:
    void showTotal();

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
};

} // namespace kovra::billing
