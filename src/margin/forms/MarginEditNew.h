#pragma once

#include "margin/forms/MarginEditor.h"

namespace kovra::margin {

// "Margin Edit" of the NSE, BSE and USE desk: either margin file type, the
// interest-rate futures' own table, the T+1 funds pass and the capital
// market's components of the deposits.
class MarginEditNew : public MarginEditor {
    Q_OBJECT
public:
    explicit MarginEditNew(Session &session, QWidget *parent = nullptr);

    enum Column { FileCode = 1, ClientName, ClientId, TotalMargin, ExtremeLoss, InitialMargin, DepositMarginCol, MarginAc,
                  SecurityAc, DemVal, FinBal, RowId, SpecMargin, ShortFall, CommBal, McxCurrency, BseBal, NetShortFall,
                  BankReceipt, DpPoa, Fdr, MtmT1, Version, ColumnCount };
};

} // namespace kovra::margin
