#pragma once

#include "market/PositionFiles.h"

#include "ui/FormKit.h"

#include <QWidget>

class QLineEdit;

namespace kovra {
struct Session;
}

namespace kovra::market {

// "Position File Import": the clearing position file of one exchange and day,
// and the position report of the stored rows.
class PS03Imp : public QWidget {
    Q_OBJECT
public:
    explicit PS03Imp(Session &session, QWidget *parent = nullptr);

    void importPositions(); // "Import(F9)": lock check, then the exchange's reader
    void MCXImport() { run(PositionFormat::Mcx); }
    void NCDEXImport() { run(PositionFormat::Ncdex); }
    void NSE_import() { run(PositionFormat::Nse); }
    void NCLNSE_Import() { run(PositionFormat::Ncl); }
    void USE_import() { run(PositionFormat::Use); }
    void BSE_import() { run(PositionFormat::Bse); }
    void ICCL_import() { run(PositionFormat::Iccl); }
    // The position report of the chosen day and exchange.
    report::ReportLayout showstaxL() const;
    void viewPositions();  // "VIEW(F11)"
    void printPositions(); // "DOS PRINT(F12)"

    bool QuietMode = false;

private:
    void run(PositionFormat format);
    void proposeFileName();

    Session &m_session;
    ui::FormKit m_kit;
    QLineEdit *m_file = nullptr;
};

} // namespace kovra::market
