#pragma once

#include "ui/FormKit.h"
#include "brokerage/SchemeRates.h"

#include <QDialog>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class EditGrid;
} // namespace kovra::ui

namespace kovra::brokerage {

// "Intro Brok Master": a client's introducer percentages on an exchange,
// edited as one list.
class IntroMaster : public QDialog {
    Q_OBJECT
public:
    explicit IntroMaster(Session &session, QWidget *parent = nullptr);

    void showdata();
    // As the client master opens it: its client and exchange, then showdata().
    Q_INVOKABLE void showClient(const QString &code, const QString &exchange);
    void closeOpenRange();  // "Add Row"
    void saveRanges();      // "Save(F9)"
    void clearRanges();     // "Refresh(F2)"
    void deleteRanges();    // "Delete"

private:
    void addRow(const QString &from, const QString &to, const QString &percent);

    Session &m_session;
    ui::FormKit m_kit;
    ui::EditGrid *m_grid;
};

} // namespace kovra::brokerage
