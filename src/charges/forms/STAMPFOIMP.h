#pragma once

#include "ui/FormKit.h"
#include <QDialog>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
} // namespace kovra::ui

namespace kovra::charges {

// "STAMP Import": the exchanges' stamp files of a trade date into the stamp
// table, the codes left without a client account, the file stamp against
// the bills, the client stamp posting, and the bank stamp posting.
class STAMPFOIMP : public QDialog {
    Q_OBJECT
public:
    explicit STAMPFOIMP(Session &session, QWidget *parent = nullptr);

    void Import();   // "&Import"
    void POST();     // "Post"
    void Show();     // "Show": stamp matching
    void Proceed();  // "Proceed": bank stamp posting
    ui::Grid *missingGrid() const { return m_missing; }
    ui::Grid *matchGrid() const { return m_match; }
    ui::FormKit &kit() { return m_kit; }

private:
    void exchangeChosen();
    void bankTradeDateLeft();
    void chooseFile(const QString &box);

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_missing;
    ui::Grid *m_match;
};

} // namespace kovra::charges
