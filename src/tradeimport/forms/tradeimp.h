#pragma once

#include "tradeimport/CommodityImport.h"
#include "ui/FormKit.h"

#include <QDialog>

class QButtonGroup;
class QLabel;

namespace kovra {
struct Session;
}

namespace kovra::tradeimport {

// "Daily Trade Import": one commodity exchange's trade file of one day into
// COTRNMAST. Opened from the trade import window.
class tradeimp : public QDialog {
    Q_OBJECT
public:
    explicit tradeimp(Session &session, QWidget *parent = nullptr);

    void fillExchangeDefaults(); // the exchange's defaults
    void SetImpPath();           // the day's default trade file
    void importTrades();         // "Proceed(F9)"
    CommodityFileType fileType() const;
    void chooseFileType(CommodityFileType type);
    CommodityImportRequest request() const;
    const QString &lastDone() const { return m_done; }

private:
    void browse();
    void enableBulkLoad(); // "Using Sql Loader" for MCX's comma-separated file only
    void addWindowItems(); // the Options menu's windows

    Session &m_session;
    ui::FormKit m_kit;
    QButtonGroup *m_types = nullptr;
    QButtonGroup *m_basis = nullptr;
    QLabel *m_status = nullptr;
    QString m_done;
};

} // namespace kovra::tradeimport
