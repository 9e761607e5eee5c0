#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::ui {
class EditGrid;
}

namespace kovra::clients {

// "Client- Group Detail": the members of one client group.
class clntgroup : public QWidget {
    Q_OBJECT
public:
    explicit clntgroup(Session &session, QWidget *parent = nullptr);

    void showgroup();   // the members of the group typed
    void pickGroup();   // the group look-up
    void saveMembers(); // "Save(F9)"
    void clearEntry();  // "Refresh(F2)"
    ui::EditGrid *grid() const { return m_grid; }

private:
    // A member's code checked as the cursor leaves it; false: refused.
    bool codeLeft(int row);
    Session &m_session;
    ui::EditGrid *m_grid = nullptr;
    ui::FormKit m_kit{this, QStringLiteral("Client- Group Detail")};
};

} // namespace kovra::clients
