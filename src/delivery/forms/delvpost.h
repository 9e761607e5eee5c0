#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::delivery {

// "Delivery Obligation Posting ": a report date's allocated deliveries of
// an exchange posted as the clearing bank's pay-outs, or with "Delete
// Posting" that posting taken back.
class delvpost : public QWidget {
    Q_OBJECT
public:
    explicit delvpost(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }

    void start();          // "&Start"
    void proposePosting(); // the posting date of the report date

private:
    void post();
    void reverse();
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::delivery
