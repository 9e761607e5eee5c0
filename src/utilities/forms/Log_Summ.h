#pragma once

#include "ui/FormKit.h"
#include "utilities/LogSummary.h"

#include <QDialog>

class QRadioButton;

namespace kovra {
struct Session;
}

namespace kovra::ui {
class Grid;
}

namespace kovra::utilities {

// "Log Summary": what was added, changed and deleted in the client master and
// the vouchers on a day, the logged client saves and voucher lines of a range,
// and one client's successive saves with the changed cells in red.
class Log_Summ : public QDialog {
    Q_OBJECT

public:
    explicit Log_Summ(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid(const char *name) const;

    void showCounts();                      // "Show(F8)"
    void drillFromSummary(int row, int col); // a click on the summary grid
    void showClientLog();                   // "Show" of "Client Log Summary"
    void showVoucherLog();                  // "Show" of "Voucher Log Summary"
    void showClientDetail();                // "Show" of "Client Log Detail"
    void drillFromClientLog(int row, int col);
    // An export icon: its own frame's list as a workbook, sheet "CodeSummary".
    void exportList(ui::Grid *list);

private:
    struct Options {
        QRadioButton *added, *changed, *deleted;
        LogChange chosen() const;
        void choose(LogChange change);
    };
    Options options(const QString &frameTitle, const char *added, const char *changed, const char *deleted);
    void showFrame(bool clients);

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_summary = nullptr;
    ui::Grid *m_clients = nullptr;
    ui::Grid *m_vouchers = nullptr;
    ui::Grid *m_detail = nullptr;
    Options m_clientKind{}, m_voucherKind{}, m_detailKind{};
};

} // namespace kovra::utilities
