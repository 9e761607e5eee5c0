#pragma once

#include "report/Report.h"
#include "reports/TopClientTurnover.h"
#include "reports/TradeDetails.h"
#include "reports/TradeRegisters.h"
#include "ui/FormKit.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class FrmMG13;
class Grid;
} // namespace kovra::ui

namespace kovra::reports {

// The windows of the trade registers. Each reads its boxes into a request,
// asks the rules of its report and shows the result; bad input is refused
// naming the box, and the grid and files stay as they were.

// What every register window holds: its session and kit, the grid of its
// rows and the rows it shows (where it shows them), and its last viewer.
class RegisterWindow : public QWidget {
public:
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    QPointer<ui::FrmMG13> lastViewer() const { return m_viewer; }

protected:
    RegisterWindow(Session &session, const QString &caption, const char *objectName, QWidget *parent);

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    QPointer<ui::FrmMG13> m_viewer;
    report::ReportTable m_shown;
};

// "Trade Details CUR": the trades with their contract note numbers, in a
// grid and as TradeDetailReport.xlsx, .csv and .txt in the program folder.
class Trade_Detail_DAV : public RegisterWindow {
    Q_OBJECT
public:
    explicit Trade_Detail_DAV(Session &session, QWidget *parent = nullptr);
    TradeDetailRequest request() const;
    void showTrades();  // Show(F8)
    void exportSheet(); // Export Excel: the lines shown
    void exportFile(const QString &name); // Export CSV, Export Text: the boxes' lines now
};

// "Register of Transactions".
class ROT_FRM : public RegisterWindow {
    Q_OBJECT
public:
    explicit ROT_FRM(Session &session, QWidget *parent = nullptr);
    TransactionRegisterRequest request() const;
    std::shared_ptr<report::Report> showmbills();
    void view();
    void dosPrint();
    void exportText();
};

// "Useridwise Summary": the grid of Show, and the same rows as a report.
class TradeInfo : public RegisterWindow {
    Q_OBJECT
public:
    explicit TradeInfo(Session &session, QWidget *parent = nullptr);
    UserIdSummaryRequest request() const;
    void showSummary(); // Show(F8)
    void view();        // View(F11)
    void dosPrint();    // Dos Print(F12)
};

// "Day Book".
class DayBookfrm : public RegisterWindow {
    Q_OBJECT
public:
    explicit DayBookfrm(Session &session, QWidget *parent = nullptr);
    DayBookRequest request() const;
    std::shared_ptr<report::Report> ShowDayBook();
    void view();
    void dosPrint();
    void exportText();
};

// "User Count Report": the counts in a grid, saved as USER_COUNT.xlsx.
class Mismatch : public RegisterWindow {
    Q_OBJECT
public:
    explicit Mismatch(Session &session, QWidget *parent = nullptr);
    UserCountRequest request() const;
    void showdata();
    void exportSheet();
};

// "Turnover Report(50 CLients)": the clients of the largest turnover.
class TurnOver_50Frm : public RegisterWindow {
    Q_OBJECT
public:
    explicit TurnOver_50Frm(Session &session, QWidget *parent = nullptr);
    TopClientRequest request() const;
    void showClients();  // Show(F8)
    void exportSheet(); // E&xport
};

} // namespace kovra::reports
