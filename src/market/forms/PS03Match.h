#pragma once

#include "market/PositionMatch.h"

#include "ui/FormKit.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QStandardItemModel;

namespace kovra {
struct Session;
}

namespace kovra::ui {
class Grid;
}

namespace kovra::market {

// "Position Matching(Pelmark Vs PS03)": the clearing member's rows of the trade
// table against the day's position file, and, below, the position merger.
class PS03Match : public QWidget {
    Q_OBJECT
public:
    PS03Match(Session &session, PasswordVerifier verifier, QWidget *parent = nullptr);

    void showMatch();             // "Show(F8)"
    void listCarryForwardDates(); // "Check Max CF Date"
    void mergeExchanges();        // "Start"
    // Unlocks the merger frame while the administrator's password is typed.
    void checkPassword();

private:
    void lockFrame(bool locked);
    void checkContra(const QString &box, const QString &message);

    Session &m_session;
    PasswordVerifier m_verifier;
    ui::FormKit m_kit;
    QLineEdit *m_symbol = nullptr;
    QLineEdit *m_client = nullptr;
    ui::Grid *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
    QListWidget *m_list = nullptr;
};

} // namespace kovra::market
