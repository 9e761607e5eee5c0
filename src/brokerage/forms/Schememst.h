#pragma once

#include "ui/FormKit.h"
#include "brokerage/SchemeMaster.h"

#include <QDialog>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class EditGrid;
} // namespace kovra::ui

namespace kovra::brokerage {

// "Scheme Master": the sets of schemes of one client.
class Schememst : public QDialog {
    Q_OBJECT
public:
    explicit Schememst(Session &session, QWidget *parent = nullptr);

    Q_INVOKABLE void setClient(const QString &code); // as the client master opens it
    void listSets();       // the client's sets, the latest chosen
    void showdata();       // the chosen set into the grid
    void proposeNewSet();  // "New Slab"
    void saveScheme();     // save
    void deleteScheme();   // "Delete"

private:
    Period chosen() const;

    Session &m_session;
    ui::FormKit m_kit;
    ui::EditGrid *m_grid;
};

} // namespace kovra::brokerage
