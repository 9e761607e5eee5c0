#pragma once

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::tradeimport {

// "Trade Ignore": the pairs of trading member id and client code whose trades
// the BSE imports do not book; add, review and remove them.
class trd_ignore : public QDialog {
    Q_OBJECT
public:
    explicit trd_ignore(Session &session, QWidget *parent = nullptr);

    void savePair();   // "Save"
    void removePair(); // "Remove": the chosen pair of the list
    void refresh();

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
};

} // namespace kovra::tradeimport
