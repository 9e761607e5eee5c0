#pragma once

#include "clients/Mappings.h"
#include "ui/FormKit.h"

#include <QWidget>

class QButtonGroup;

namespace kovra {
struct Session;
}

namespace kovra::ui {
class Grid;
}

namespace kovra::clients {

// "User ID Maintenance": the terminal master of each exchange, its user-id
// mappings and its lists of admitted codes.
class cruser : public QWidget {
    Q_OBJECT
public:
    explicit cruser(Session &session, QWidget *parent = nullptr);

    TerminalKind kind() const;
    void showdata();       // the typed code's row into the boxes
    void clientLeft();     // "A/C Code" checked and named
    void proClientLeft();  // "Pro Client Code" checked
    void pickClient();     // the client picker
    void saveMapping();    // "Save(F9)"
    void deleteMapping();  // "Delete(Ctrl+D)"
    void listMappings();   // the list of the kind's rows
    void reverseCodes();   // "REVERSE CODE"
    void pickRow(int row); // a grid row (1 = the first) into the boxes
    void fillGrid();       // the rows of the kind and exchange, narrowed by the search text

private:
    TerminalMapping typed() const;
    void kindChosen();
    void ref();
    Session &m_session;
    ui::Grid *m_grid = nullptr;
    QButtonGroup *m_kinds = nullptr;
    QButtonGroup *m_searchOn = nullptr;
    QList<TerminalMapping> m_rows;
    ui::FormKit m_kit{this, QStringLiteral("User ID Maintenance")};
};

} // namespace kovra::clients
