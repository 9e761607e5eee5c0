#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::masters {

// "State Master": the states, their GST state codes and union-territory flags.
class Statemst : public QWidget {
    Q_OBJECT
public:
    explicit Statemst(Session &session, QWidget *parent = nullptr);

    void codeLeft();    // shows the state of "State Code"
    void saveEntry();   // "Save"
    void deleteEntry(); // "Delete"
    void pickState();   // the state picker

private:
    void clearState();
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("State Master")};
};

// "GST State Master": the GST state codes that bills split their tax by.
class GSTSTATEMST : public QWidget {
    Q_OBJECT
public:
    explicit GSTSTATEMST(Session &session, QWidget *parent = nullptr);

    void getdata();   // shows the GST state of "State Code"
    void saveEntry(); // "Save (F9)"
    void pickState(); // the GST state picker
    void ref();       // "Refresh (F2)"

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("GST State Master")};
};

} // namespace kovra::masters
