#pragma once

#include "market/RateEntry.h"

#include "ui/FormKit.h"

#include <QWidget>

#include <optional>

class QLineEdit;

namespace kovra {
struct Session;
}

namespace kovra::ui {
class Grid;
}

namespace kovra::market {

// "Closing Rate Entry": closing and fair prices typed per exchange, date and
// symbol, and the reference rates of the cross-currency symbols with their
// file import.
class rateentry : public QWidget {
    Q_OBJECT
public:
    explicit rateentry(Session &session, QWidget *parent = nullptr);

    void showPrices();        // "Show(F8)"
    void savePrices();        // "Save(F9)": what Show listed, under Show's date and exchange
    void showRefRates();      // rates "Show"
    void saveShownRefRates(); // rates "Save"
    void importRefRateFile(); // rate file "Proceed"

    bool QuietMode = false;

private:
    void fillPrices(const QList<PriceEntryRow> &rows);
    QList<PriceEntryRow> gridPrices() const;

    Session &m_session;
    ui::FormKit m_kit;
    QLineEdit *m_symbol = nullptr;
    QLineEdit *m_rateFile = nullptr;
    ui::Grid *m_prices = nullptr;
    ui::Grid *m_rates = nullptr;
    std::optional<PriceEntryScope> m_shown; // what the last Show listed
    std::optional<QDate> m_ratesShown;
};

// "Closing Rate Entry(On Expiry)": symbol-wise closing rates of an expiry day.
class rateentryEXP : public QWidget {
    Q_OBJECT
public:
    explicit rateentryEXP(Session &session, QWidget *parent = nullptr);

    void showRates(); // "Show(F8)"
    void saveRates(); // "Save(F9)"

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid = nullptr;
    std::optional<QPair<QDate, QString>> m_shown;
};

} // namespace kovra::market
