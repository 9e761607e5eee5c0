#pragma once

#include "ui/FormKit.h"
#include "penalties/PenaltyReview.h"

#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::penalties {

// "ShortFall Penality": posts the exchange's shortfall penalty file to the
// clients' ledgers, and in the frame "Edit" lists the penalty bills of a
// date posted with GST so that a wrong client code can be corrected.
class ShortPenal : public QWidget {
    Q_OBJECT
public:
    explicit ShortPenal(Session &session, QWidget *parent = nullptr);

    void postPenalties(); // Posting
    void browseFile();    // Browse the file
    void showPenalties(); // Show
    void saveReview();    // Save
    ui::FormKit *kit() { return &m_kit; }
    ui::Grid *grid() const { return m_grid; }

private:
    void exchangePicked();
    void tradeDateLeft();
    PenaltyScope scope() const;

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    QRadioButton *m_actual;
    QRadioButton *m_short;
    int m_penaltyDays = 1;
    QList<ReviewLine> m_shown;
};

} // namespace kovra::penalties
