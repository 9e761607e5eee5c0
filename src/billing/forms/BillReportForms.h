#pragma once

#include "ui/FormKit.h"
#include "billing/BillReports.h"

#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}

namespace kovra::billing {

// "Daily MTM Bills": the stored daily bills of a range of dates with their
// trade rows, viewed, printed as text, exported and mailed to each client;
// below, "Bill Invoice": the GST invoices of one bill date.
class cmtmbills : public QWidget {
    Q_OBJECT
public:
    explicit cmtmbills(Session &session, QWidget *parent = nullptr);

    DailyBillCriteria criteria() const;
    void viewBills();      // View
    void printBills();     // Dos Print
    void exportBills();    // Export
    void mailBills();      // E-Mail
    void mailBillsAsPdf(); // E-Mail (PDF)
    void viewInvoices();   // View the invoices
    void exportInvoices(); // Export the invoices

private:
    std::shared_ptr<report::Report> bills(const DailyBillCriteria &c);
    void mail(bool pdf);
    void pickClient(const QStringList &boxes);

    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_future, *m_option, *m_all;
};

// "Future Expiry Bills": the futures or option expiry bills of an expiry
// date, viewed, printed as text, exported and mailed to each client.
class cmtmexp : public QWidget {
    Q_OBJECT
public:
    explicit cmtmexp(Session &session, QWidget *parent = nullptr);

    ExpiryBillCriteria criteria() const;
    void viewBills();   // View
    void printBills();  // Dos Print
    void exportBills(); // Export
    void mailBills();   // E-Mail

private:
    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_future, *m_option;
};

} // namespace kovra::billing
