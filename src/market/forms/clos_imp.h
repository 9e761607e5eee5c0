#pragma once

#include "market/ClosingPrices.h"

#include "ui/FormKit.h"

#include <QWidget>

class QButtonGroup;
class QLineEdit;
class QRadioButton;

namespace kovra {
struct Session;
}

namespace kovra::market {

// "Closing Price Import": one exchange's closing prices of one trade date from
// a price file. Each reader is a public operation that reads the window's
// boxes; "Proceed(F9)" runs the one of the exchange and the chosen format.
class clos_imp : public QWidget {
    Q_OBJECT
public:
    explicit clos_imp(Session &session, QWidget *parent = nullptr);

    void importClosingPrices(); // "Proceed(F9)"

    // The readers.
    void cnmktimport() { run(PriceFormat::CnFile); }
    void mdimport() { run(PriceFormat::Md); }
    void csvfut() { run(PriceFormat::CsvFut); }
    void csvopt() { run(PriceFormat::CsvOpt); }
    void ps03import_NSE() { run(PriceFormat::Ps03Nse); }
    void ps03import() { run(PriceFormat::Ps03); }
    void BSEImport() { run(PriceFormat::BseDaily); }
    void BSEImport_NEW() { run(PriceFormat::BseSett); }
    void USEImport() { run(PriceFormat::UseCsv); }
    void USECPImport() { run(PriceFormat::UseWorkbook); }
    void MCXImport() { run(PriceFormat::Mcx); }
    void NCDEXImport() { run(PriceFormat::Ncdex); }
    void NMCEImport() { run(PriceFormat::Nmce); }

    // Set by the unattended trade import: the readers that honour it say
    // nothing on success.
    bool QuietMode = false;

private:
    void run(PriceFormat format);
    void exchangeChanged();
    void proposeFileName();
    QString importFolder();
    PriceOption chosenOption() const;
    QRadioButton *option(PriceOption o) const;

    Session &m_session;
    ui::FormKit m_kit;
    QLineEdit *m_file = nullptr;
    QButtonGroup *m_options = nullptr;
};

} // namespace kovra::market
