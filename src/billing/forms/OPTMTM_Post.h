#pragma once

#include "ui/FormKit.h"
#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}

namespace kovra::billing {

// "Option MTM Posting": the clients' short option positions of a date
// valued and posted against the exchange's option MTM control account, the
// earlier postings reversed.
class OPTMTM_Post : public QWidget {
    Q_OBJECT
public:
    explicit OPTMTM_Post(Session &session, QWidget *parent = nullptr);

    void postOptionMtm();

private:
    void exchangeLeft();
    void placeReversalDate();

    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_closingFile, *m_riskParameters;
};

// "Brokerage Account Posting": the brokerage of each day of a range moved
// to the firm's brokerage accounts again, or those transfers removed.
class BrokAcPost : public QWidget {
    Q_OBJECT
public:
    explicit BrokAcPost(Session &session, QWidget *parent = nullptr);

    void transferBrokerage();

private:
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::billing
