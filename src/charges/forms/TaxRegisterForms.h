#pragma once

#include "charges/TaxRegisters.h"
#include "ui/FormKit.h"

#include <QWidget>

#include <memory>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::report {
class Report;
}

namespace kovra::charges {

// The ledger registers share their shape: the exchange with its financial
// year as the period, a client range with its picker where the register takes
// one, and "View" (the viewer), "Dos Print" (report.txt and print), "Export"
// (report.txt) and "Exit".
class LedgerRegisterForm : public QWidget {
    Q_OBJECT
public:
    enum class Kind { ServiceTaxByClient, ServiceTaxByDate, ServiceTaxRegister, StampDuty, TransactionTax };
    LedgerRegisterForm(Session &session, Kind kind, QWidget *parent = nullptr);

    LedgerRegisterCriteria criteria() const;
    ui::FormKit &kit() { return m_kit; }
    void View();
    void DosPrint();
    void Export();

private:
    std::shared_ptr<report::Report> built();
    void showYear();
    QString fromBox() const;
    QString toBox() const;

    Session &m_session;
    Kind m_kind;
    ui::FormKit m_kit;
};

// "Turnover Brokerage Report".
class turnbrokco : public QWidget {
    Q_OBJECT
public:
    explicit turnbrokco(Session &session, QWidget *parent = nullptr);

    TurnoverBrokerageCriteria criteria() const;
    ui::FormKit &kit() { return m_kit; }
    void View();
    void DosPrint();
    void Export();

private:
    std::shared_ptr<report::Report> built();

    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_netRate = nullptr;
};

// "Branch ID Details": the commodity terminal user ids and their clients.
class CRUSER_PRINT : public QWidget {
    Q_OBJECT
public:
    explicit CRUSER_PRINT(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    void View();
    void DosPrint();

private:
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::charges
