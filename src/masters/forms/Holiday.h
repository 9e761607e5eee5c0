#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::masters {

// "Holiday Calender": declares and removes the holidays of the exchanges.
class Holiday : public QWidget {
    Q_OBJECT
public:
    explicit Holiday(Session &session, QWidget *parent = nullptr);

    void ref();         // empties "Holiday For"
    void saveEntry();   // "Save(F9)"
    void deleteEntry(); // "Delete(Ctr-D)"
    void pickHoliday(); // "F11": the holiday picker
    void dateLeft();    // the date box lost the focus

private:
    void reset();
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Holiday Calender")};
};

} // namespace kovra::masters
