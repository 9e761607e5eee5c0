#pragma once

#include "ui/FormKit.h"
#include <QDialog>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
} // namespace kovra::ui

namespace kovra::brokerage {

// "Slab Brok Copy": gives a client the future slabs of one named slab set and
// the option slabs of another.
class Slab_BrokCopy : public QDialog {
    Q_OBJECT
public:
    explicit Slab_BrokCopy(Session &session, QWidget *parent = nullptr);

    void listFromSet();      // the future set's rows into Grid1
    void addToSet();         // the option set's rows added to Grid1
    void listClientSlabs();  // the client's present slabs into Grid2
    void copySlabs();        // "&Save"

private:
    void addRows(ui::Grid *grid, const QString &set, const QList<QStringList> &rows);

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_sets, *m_client;
};

} // namespace kovra::brokerage
