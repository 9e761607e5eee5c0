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

// The TM master: trading members (and their UCCs), custodial participants
// and pairs of codes, each mapped to the client that receives their trades.
class tmmaster : public QWidget {
    Q_OBJECT
public:
    explicit tmmaster(Session &session, QWidget *parent = nullptr);

    void saveMemberRow();      // "Save" of a member
    void deleteMemberRow();    // "Delete" of a member
    void saveCustodianRow();   // "Save" of a CP code
    void deleteCustodianRow(); // "Delete" of a CP code
    void saveCombinedRow();    // "Save" of a pair of codes
    void deleteCombinedRow();  // "Delete" of a pair of codes
    void fillGrids();

private:
    void clientLeft(const QString &code, const QString &name);
    void pickClient(const QString &code, const QString &name);
    CombinedKind combinedKind() const;
    void optionChosen();
    Session &m_session;
    ui::Grid *m_members = nullptr;
    ui::Grid *m_custodians = nullptr;
    ui::Grid *m_pairs = nullptr;
    QButtonGroup *m_options = nullptr;
    ui::FormKit m_kit{this, QStringLiteral("TM Master")};
};

} // namespace kovra::clients
