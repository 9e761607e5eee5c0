#pragma once

#include "margin/forms/MarginEditor.h"

namespace kovra::margin {

// "Margin Edit ( MCX )" of the MCX (MSEI) desk: the MG13 rows of exchange
// "MCX" with their regular and special margins, and the NSE currency
// segment's balances beside the deposits.
class MarginEditMCX : public MarginEditor {
    Q_OBJECT
public:
    explicit MarginEditMCX(Session &session, QWidget *parent = nullptr);

    enum Column { FileCode = 1, ClientName, ClientId, TotalMargin, RegularMargin, SpecialMargin, DepositMarginCol, MarginAc,
                  SecurityAc, DemVal, FinBal, AdjustMgDr, RowId, ShortFall, CommBal, NseCurrency, BseBal, NetShortFall,
                  BankReceipt, DpPoa, Fdr, Version, ColumnCount };
};

} // namespace kovra::margin
