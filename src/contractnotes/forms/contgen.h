#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::contractnotes {

// "Contract Note": gives the contract numbers of a range of trade dates, of
// ordinary or custodial trades, to the client-days that have none yet.
class contgen : public QWidget {
    Q_OBJECT
public:
    explicit contgen(Session &session, QWidget *parent = nullptr);

    void generateNumbers(); // "Generate(F9)"
    void chooseClient();    // "Client Help"

private:
    void showLatest(bool ownBook);

    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Contract Note")};
};

} // namespace kovra::contractnotes
