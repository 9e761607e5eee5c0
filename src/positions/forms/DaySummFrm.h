#pragma once

#include "positions/DaySummary.h"
#include "ui/FormKit.h"

#include <QDialog>

#include <memory>

namespace kovra {
struct Session;
}
namespace kovra::report {
class Report;
}
namespace kovra::ui {
class FrmMG13;
}

namespace kovra::positions {

// "Day Summary": per branch and client what the bill runs posted over the
// dates, by bill type, viewed, printed as text or written to report.txt;
// and "DaySumm.csv" of the day's bills with the clients' margins.
class DaySummFrm : public QDialog {
    Q_OBJECT
public:
    explicit DaySummFrm(Session &session, QWidget *parent = nullptr);

    std::shared_ptr<report::Report> ShowSTTRep();
    void view();          // View(F11)
    void dosPrint();      // Dos Print(F12)
    QString exportText(); // Export(F7); returns report.txt
    // Csv Export; returns the file, empty when the date had no bill (told).
    QString exportCsv();

    ui::FormKit &kit() { return m_kit; }
    ui::FrmMG13 *viewer() const { return m_viewer; }

private:
    QString STTExport();
    void clientHelp();

    Session &m_session;
    ui::FormKit m_kit;
    ui::FrmMG13 *m_viewer = nullptr;
};

} // namespace kovra::positions
