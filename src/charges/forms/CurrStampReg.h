#pragma once

#include "ui/FormKit.h"
#include "charges/StampRegister.h"

#include <QDialog>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
} // namespace kovra::ui

namespace kovra::charges {

// "Stampduty Register": per client the stamp duty charged, the tax on it and
// the turnover, by branch or state, with sub-totals and a grand total; on
// screen, in the report viewer, as a text print and as a spreadsheet.
class CurrStampReg : public QDialog {
    Q_OBJECT
public:
    explicit CurrStampReg(Session &session, QWidget *parent = nullptr);

    StampRegisterCriteria criteria() const;
    void Stampdutyregister(); // "Show(F8)": the grid
    void View();              // "View(F11)"
    void DosPrint();          // "Dos Print(F12)"
    void Export();            // "Export(F7)": report.txt
    void ExportSheet();       // the grid as a spreadsheet
    ui::Grid *grid() const { return m_grid; }
    // The spreadsheet of the grid, in the program folder.
    static QString sheetPath();

private:
    std::shared_ptr<report::Report> prepared();

    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
};

} // namespace kovra::charges
