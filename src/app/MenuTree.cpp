/*
 * Holds the application's menu and toolbar as fixed tables and answers lookups on them. The menu
 * is one flat list in display order, where a row's kind and level, not nesting, say what it
 * belongs to; two helpers each build half and menuEntries() joins them once. Control names tie the
 * tables together: a toolbar button carries the name of a menu entry, which findMenuEntry() turns
 * into the entry itself. Captions are the other link, since mainMenuLetter() and the rights
 * functions of MenuRights.h work from them. The joined list, the buttons and the letters are built
 * on first use and stay unchanged until the program ends.
 */
#include "app/MenuTree.h"

namespace kovra::app {

namespace {

using K = MenuEntry::Kind;

// The menus from Master to Bills.
QList<MenuEntry> firstMenus()
{
    // Each row gives the control name, caption, kind, level and then flags; a row that stops after
    // three flags leaves the last member to MenuEntry's own default. A row belongs to the nearest
    // row above it with a lower level, so a K::TopMenu at level 0 owns the level 1 rows down to
    // the next level 0 row. Moving a row across such a boundary therefore moves it to another
    // menu. In a caption Qt reads a single ampersand as the shortcut mark and a double one as a
    // literal character, so "Expense Master && Posting" shows one ampersand.
    return {
        {QStringLiteral("menu_masters"), QStringLiteral("&Master"), K::TopMenu, 0, false, false, false},
        {QStringLiteral("m_contspec"), QStringLiteral("Contract Specification"), K::Item, 1, false, false, false},
        {QStringLiteral("dpm"), QStringLiteral("UserId Maintenance"), K::Item, 1, false, false, true},
        {QStringLiteral("m_brpaint"), QStringLiteral("Branch Maintenance"), K::Item, 1, false, false, false},
        {QStringLiteral("master_sm4"), QStringLiteral("Client Master"), K::Item, 1, false, false, false},
        {QStringLiteral("partylist"), QStringLiteral("Client Master Printing"), K::Item, 1, false, false, false, true},
        {QStringLiteral("mnustatemst"), QStringLiteral("State Master"), K::Item, 1, false, false, false},
        {QStringLiteral("gstst"), QStringLiteral("GST State Master"), K::Item, 1, false, false, false},
        {QStringLiteral("m_bankacdetail"), QStringLiteral("Bank A/c Details"), K::Item, 1, false, false, true},
        {QStringLiteral("m_clntgroup"), QStringLiteral("Client Group Master"), K::Item, 1, false, false, false},
        {QStringLiteral("m_acheadmst"), QStringLiteral("Account Head Master"), K::Item, 1, false, false, false},
        {QStringLiteral("m_bankmaster"), QStringLiteral("Bank Master"), K::Item, 1, false, false, false},
        {QStringLiteral("brkquery"), QStringLiteral("Brokerage Query"), K::Item, 1, false, false, true},
        {QStringLiteral("m_staxmst"), QStringLiteral("Tax Master"), K::Item, 1, false, false, false},
        {QStringLiteral("mgrtrnfee"), QStringLiteral("Margin && Transaction Fee Master"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_groupmast"), QStringLiteral("Group Master"), K::Item, 1, false, false, false},
        {QStringLiteral("m_acfrouptransfer"), QStringLiteral("Account Group Transfer"), K::Item, 1, false, false, true},
        {QStringLiteral("m_para"), QStringLiteral("Parameters"), K::Item, 1, false, false, false},
        {QStringLiteral("m_holiday"), QStringLiteral("Holiday Master"), K::Item, 1, false, false, false},
        {QStringLiteral("m_warehouse"), QStringLiteral("Warehouse Location Master"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_depdetail"), QStringLiteral("Depository Participants"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_tmmast"), QStringLiteral("TM Master"), K::Item, 1, false, false, true},
        {QStringLiteral("m_sbctaxmst"), QStringLiteral("SBC && KKC Tax Master"), K::Item, 1, false, false, true},
        {QStringLiteral("m_process"), QStringLiteral("&Process"), K::TopMenu, 0, false, false, false},
        {QStringLiteral("import_sm1"), QStringLiteral("Trade Import"), K::Item, 1, false, false, true},
        {QStringLiteral("import_sm2"), QStringLiteral("Closing Price Import"), K::Item, 1, false, false, false},
        {QStringLiteral("import_sm3"), QStringLiteral("Contract Master Import"), K::Item, 1, false, false, false},
        {QStringLiteral("m_PS03imp"), QStringLiteral("Position File Import"), K::Item, 1, false, false, false},
        {QStringLiteral("m_stmpimp"), QStringLiteral("Stamp File Import"), K::Item, 1, false, false, true},
        {QStringLiteral("m_warehouseimp"), QStringLiteral("Warehouse File Import"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_blank"), QStringLiteral("------------------------------------------"), K::Separator, 1, false, true, false},
        {QStringLiteral("m_tradeditbfnew"), QStringLiteral("Trade Entry/Edit ( Before Transfer)"), K::Item, 1, false, false, false},
        {QStringLiteral("tredit"), QStringLiteral("Trade Entry/Edit (After Transfer)"), K::Item, 1, false, false, true},
        {QStringLiteral("m_trfmain"), QStringLiteral("Reverse Sauda Generate"), K::Item, 1, false, false, false},
        {QStringLiteral("m_rentry"), QStringLiteral("Closing Rate Entry"), K::Item, 1, false, false, false},
        {QStringLiteral("m_clentryexp"), QStringLiteral("Closing Rate Entry(On Expiry)"), K::Item, 1, false, false, false},
        {QStringLiteral("m_Cont"), QStringLiteral("Contract Note"), K::Item, 1, false, false, false},
        {QStringLiteral("bcal"), QStringLiteral("Brokerage Recalculation"), K::Item, 1, false, false, false},
        {QStringLiteral("m_ps03match"), QStringLiteral("Position Matching"), K::Item, 1, false, false, false},
        {QStringLiteral("poscar"), QStringLiteral("Bill Posting(MTM+Expiry)"), K::Item, 1, false, false, false},
        {QStringLiteral("mnuoptbillpost"), QStringLiteral("Option Bill Posting"), K::Item, 1, false, false, false},
        {QStringLiteral("m_post_range"), QStringLiteral("Bill Posting (Date Range)"), K::Item, 1, false, false, false},
        {QStringLiteral("m_BrokAcPost"), QStringLiteral("Brokerage A/c Posting"), K::Item, 1, false, false, false},
        {QStringLiteral("m_htmlCont"), QStringLiteral("Generate HTML Contract Note(NSE)"), K::Item, 1, false, false, false},
        {QStringLiteral("brcustpos"), QStringLiteral("Brokerage A/C Posting (Custodial)"), K::Item, 1, false, false, false},
        {QStringLiteral("m_optmtmpost"), QStringLiteral("Option MTM Posting"), K::Item, 1, true, false, true},
        {QStringLiteral("exp12"), QStringLiteral("Expense Master && Posting"), K::Item, 1, false, false, false},
        {QStringLiteral("stmpcust"), QStringLiteral("Stamp Posting Custodian"), K::Item, 1, false, false, false},
        {QStringLiteral("m_sttcal"), QStringLiteral("STT Calculation"), K::Item, 1, false, false, true, true},
        {QStringLiteral("m_sttpost"), QStringLiteral("CTT Posting"), K::Item, 1, false, false, true, true},
        {QStringLiteral("PLEDGE_TXN_COM"), QStringLiteral("PLEDGE/TXN Posting"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_delventry"), QStringLiteral("Commodity Delivery Entry"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_delvimp"), QStringLiteral("Delivery Import"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_ncdexdlv"), QStringLiteral("NCDEX Delivery"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_delvpost"), QStringLiteral("Delivery Obligation Posting"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_mcxdelventry"), QStringLiteral("MCX Delivery Entry"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_delvtrade"), QStringLiteral("Trade Delivery"), K::Item, 1, false, false, false, true},
        {QStringLiteral("reports_sm3"), QStringLiteral("&Financial"), K::TopMenu, 0, false, false, false},
        {QStringLiteral("m_clfinled"), QStringLiteral("Client Financial Ledger"), K::Item, 1, false, false, false},
        {QStringLiteral("stmp"), QStringLiteral("Stamp Duty Register"), K::Item, 1, false, false, true},
        {QStringLiteral("financial_ssm2"), QStringLiteral("Financial Ledger"), K::Item, 1, false, false, false},
        {QStringLiteral("financial_ssm4"), QStringLiteral("Debtor-Creditor List"), K::Item, 1, false, false, false},
        {QStringLiteral("m_bankreconfrm"), QStringLiteral("Bank Reconciliation"), K::Item, 1, false, false, false},
        {QStringLiteral("m_trbal"), QStringLiteral("Trial Balance"), K::Item, 1, false, false, false},
        {QStringLiteral("m_balsheet"), QStringLiteral("Balance Sheet"), K::Item, 1, false, false, false},
        {QStringLiteral("balsh"), QStringLiteral("Balance Sheet (Grid)"), K::Item, 1, false, false, false},
        {QStringLiteral("m_profitloss"), QStringLiteral("Profit/Loss Statement"), K::Item, 1, false, false, false},
        {QStringLiteral("fin_sm5"), QStringLiteral("Interest on Debit Balances"), K::Item, 1, false, false, false},
        {QStringLiteral("m_cointerest"), QStringLiteral("Interest Calculation Report(Commoidty)"), K::Item, 1, false, false, false, true},
        {QStringLiteral("FinExport"), QStringLiteral("Financial Export"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_bills"), QStringLiteral("&Bills"), K::TopMenu, 0, false, false, false},
        {QStringLiteral("com_sm6"), QStringLiteral("Daily MTM Bills"), K::Item, 1, false, false, false},
        {QStringLiteral("com_sm7"), QStringLiteral("Future Expiry Bills"), K::Item, 1, false, false, false},
        {QStringLiteral("m_fosumm"), QStringLiteral("Bill Summary"), K::Item, 1, false, false, false},
    };
}

// The menus from MIS to the end.
QList<MenuEntry> laterMenus()
{
    // The list must open with a level 0 row, because it is appended to the Bills rows and a
    // leading level 1 row would fall under Bills. This half also holds the one nested level:
    // m_kovrap_export is a K::Submenu at level 1, the five level 2 rows after it are its content,
    // and m_TradeExp, back at level 1, ends it and belongs to Utilities again. The exit row is a
    // K::Command at level 0, so it stands on the bar itself and owns no rows.
    return {
        {QStringLiteral("menu_mis"), QStringLiteral("M&IS"), K::TopMenu, 0, false, false, false},
        {QStringLiteral("m_dlytrd"), QStringLiteral("Trade Check List"), K::Item, 1, false, false, false},
        {QStringLiteral("m_TrdRecon"), QStringLiteral("Trade Checking for Reconciliation"), K::Item, 1, false, false, false},
        {QStringLiteral("m_paycont"), QStringLiteral("Payment Control Report"), K::Item, 1, false, false, false},
        {QStringLiteral("m_paycont1"), QStringLiteral("Payment Control Report-I"), K::Item, 1, true, true, false},
        {QStringLiteral("curfifo"), QStringLiteral("Profit - Loss Report (FIFO)"), K::Item, 1, false, false, true},
        {QStringLiteral("m_inspection"), QStringLiteral("----------INSPECTION-------------"), K::Separator, 1, false, true, false},
        {QStringLiteral("m_clientlist"), QStringLiteral("Client Detail"), K::Item, 1, false, false, true},
        {QStringLiteral("m_trnsdetail"), QStringLiteral("Transactions Details (New)"), K::Item, 1, false, false, true},
        {QStringLiteral("m_ROT_FRM"), QStringLiteral("Register of Transactions"), K::Item, 1, false, false, true},
        {QStringLiteral("m_compliance_ledger"), QStringLiteral("Compliance Ledger"), K::Item, 1, false, false, false},
        {QStringLiteral("m_mg02frm"), QStringLiteral("Daily Margin Report"), K::Item, 1, false, false, true},
        {QStringLiteral("m_tradedetail"), QStringLiteral("Transaction Detail (New)"), K::Item, 1, true, false, false},
        {QStringLiteral("m_turnsymbol"), QStringLiteral("Turnover Report(With Symbol Wise)"), K::Item, 1, false, false, false},
        {QStringLiteral("m_mtmreport"), QStringLiteral("MTM Report"), K::Item, 1, false, false, true},
        {QStringLiteral("menu_voucher"), QStringLiteral("&Voucher"), K::TopMenu, 0, false, false, false},
        {QStringLiteral("vou_sm1"), QStringLiteral("Voucher Entry"), K::Item, 1, false, false, false},
        {QStringLiteral("m_vouentry"), QStringLiteral("Voucher Entry/Edit"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_vouentrynew"), QStringLiteral("Voucher Entry(New)"), K::Item, 1, false, false, false, true},
        {QStringLiteral("vou_sm2"), QStringLiteral("Voucher Release"), K::Item, 1, false, false, false},
        {QStringLiteral("VouRelNew"), QStringLiteral("Voucher Release(New)"), K::Item, 1, false, false, false, true},
        {QStringLiteral("vourel"), QStringLiteral("Voucher Release by Day"), K::Item, 1, false, false, false, true},
        {QStringLiteral("financial_ssm1"), QStringLiteral("Voucher Printing"), K::Item, 1, false, false, false},
        {QStringLiteral("m_bankbookfrm"), QStringLiteral("Bank Book"), K::Item, 1, false, false, false},
        {QStringLiteral("m_CashBookFrm"), QStringLiteral("Cash Book"), K::Item, 1, false, false, false},
        {QStringLiteral("m_jbookfrm"), QStringLiteral("Journal Voucher"), K::Item, 1, false, false, false},
        {QStringLiteral("m_vouimp"), QStringLiteral("Voucher Import"), K::Item, 1, false, false, false},
        {QStringLiteral("vou_impo"), QStringLiteral("Vou Imp(xls)"), K::Item, 1, false, false, false},
        {QStringLiteral("m_vouedit"), QStringLiteral("Voucher List"), K::Item, 1, false, false, true, true},
        {QStringLiteral("m_vougrid"), QStringLiteral("Voucher Grid"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_margin"), QStringLiteral("Mar&gin"), K::TopMenu, 0, false, false, false},
        {QStringLiteral("m_margimp"), QStringLiteral("Margin File Import(MG13)"), K::Item, 1, false, false, false},
        {QStringLiteral("m_dlymgnimp"), QStringLiteral("Daily Margin Import(NCDEX)"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_mgnmcx"), QStringLiteral("Margin Manual Entry(MCX)"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_codlymargin"), QStringLiteral("Daily Margin Report(Commodity)"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_addmgnimp"), QStringLiteral("Import of Addtional Margin"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_addmgnupd"), QStringLiteral("Updation of Addtional Margin"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_marginedit"), QStringLiteral("MG13 Margin Edit(NSE+BSE+USE)"), K::Item, 1, false, false, false},
        {QStringLiteral("m_margineditMCX"), QStringLiteral("MG13 Margin Edit(MCX)"), K::Item, 1, false, false, false},
        {QStringLiteral("m_margpost"), QStringLiteral("Margin Posting"), K::Item, 1, false, false, false},
        {QStringLiteral("m_marpos"), QStringLiteral("Margin Posting(Commodity)"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_shortpenal"), QStringLiteral("Penality Posting on the Basis of File"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_penalitylog"), QStringLiteral("Penality Log"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_frmriskparam"), QStringLiteral("Risk Parameter Import"), K::Item, 1, false, false, false},
        {QStringLiteral("m_expomgnper"), QStringLiteral("Exposure Margin % Entry/Edit"), K::Item, 1, false, false, false},
        {QStringLiteral("m_span_new"), QStringLiteral("SPAN"), K::Item, 1, false, false, false},
        {QStringLiteral("m_span_per"), QStringLiteral("Symbol wise Margin"), K::Item, 1, false, false, false},
        {QStringLiteral("m_span_com"), QStringLiteral("SPAN Margin(Commodity)"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_span_per_com"), QStringLiteral("Symbol Wise Margin (Per Lot)(Commodity)"), K::Item, 1, false, false, false, true},
        {QStringLiteral("mrgcalc"), QStringLiteral("Margin Calculator"), K::Item, 1, false, false, false},
        {QStringLiteral("menu_commodity"), QStringLiteral("&Reports"), K::TopMenu, 0, false, false, false},
        {QStringLiteral("m_ContNote"), QStringLiteral("Contract Note(Report)"), K::Item, 1, false, false, false},
        {QStringLiteral("contcust"), QStringLiteral("Contract Note Custodian "), K::Item, 1, false, false, false},
        {QStringLiteral("com_sm1"), QStringLiteral("Trade Confirmation"), K::Item, 1, false, false, false},
        {QStringLiteral("com_sm2"), QStringLiteral("Clientwise Net Position"), K::Item, 1, false, false, false},
        {QStringLiteral("M_CONETPOSNEW"), QStringLiteral("Clientwise Net Position-II"), K::Item, 1, false, false, false},
        {QStringLiteral("conetpos"), QStringLiteral("Net Position (Older Form)"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_netposssum"), QStringLiteral("Net Position Summary"), K::Item, 1, false, false, false},
        {QStringLiteral("m_compcr_net"), QStringLiteral("Client Net Position"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_conetpos_act"), QStringLiteral("Net Position on Actual Basis"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_clientnetpos"), QStringLiteral("Client Open Net Position"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_expirylist"), QStringLiteral("Expiry List"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_ordtrdper"), QStringLiteral("Order Trade Percentage(%)"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_contnote_old"), QStringLiteral("Contract Note (Older)"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_coconf1"), QStringLiteral("Trade Confirmation(Contract-Date wise)"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_contlog"), QStringLiteral("Digital Log Report"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_clientnet"), QStringLiteral("Client Net Quantities"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_symbolposnew"), QStringLiteral("Symbol wise Position"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_symbolpos"), QStringLiteral("Client Position"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_exportfolio"), QStringLiteral("Portfolio && Exposure Report"), K::Item, 1, false, false, false},
        {QStringLiteral("m_turnbrokco1"), QStringLiteral("Turnover Brokerage Statement"), K::Item, 1, false, false, false},
        {QStringLiteral("m_turnbrokco"), QStringLiteral("Turnover Brokerage Report"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_staxreg"), QStringLiteral("Service Tax Liability(Clientwise)"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_staxsm"), QStringLiteral("Service Tax Summarized-Date Wise"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_staxreg1"), QStringLiteral("Service Tax Register"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_stampreg"), QStringLiteral("Stampduty Register (Ledger)"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_turntaxreg"), QStringLiteral("Transaction Tax Register"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_cruser_print"), QStringLiteral("Branch ID Details"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_tradeinfo"), QStringLiteral("UseridWise Summary"), K::Item, 1, false, false, false},
        {QStringLiteral("daysum"), QStringLiteral("Day Summary"), K::Item, 1, false, false, true},
        {QStringLiteral("m_daybookfrm"), QStringLiteral("Day Book"), K::Item, 1, false, false, false},
        {QStringLiteral("user_cnt"), QStringLiteral("User Count Report"), K::Item, 1, false, false, false},
        {QStringLiteral("m_delvledger"), QStringLiteral("Delivery Ledger"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_stkpos"), QStringLiteral("Stock Detail"), K::Item, 1, false, false, false, true},
        {QStringLiteral("menu_util"), QStringLiteral("&Utilities"), K::TopMenu, 0, false, false, false},
        {QStringLiteral("m_trxndlt"), QStringLiteral("Transaction Deletion"), K::Item, 1, false, false, false},
        {QStringLiteral("m_cnlist"), QStringLiteral("Client List"), K::Item, 1, true, false, false},
        {QStringLiteral("m_logsumm"), QStringLiteral("Log Summary"), K::Item, 1, false, false, true},
        {QStringLiteral("m_masterlog"), QStringLiteral("Master Log"), K::Item, 1, false, false, true},
        {QStringLiteral("m_expupdate"), QStringLiteral("Expiry Date Change"), K::Item, 1, false, false, true},
        {QStringLiteral("m_createupdbal"), QStringLiteral("Create/Update Balance"), K::Item, 1, false, false, false},
        {QStringLiteral("ftupl"), QStringLiteral("FT Upload"), K::Item, 1, false, false, true},
        {QStringLiteral("m_omni"), QStringLiteral("Omnisys File Export"), K::Item, 1, false, false, true},
        {QStringLiteral("m_kovrap_export"), QStringLiteral("Kovra Dravik Exports"), K::Submenu, 1, false, false, false},
        {QStringLiteral("m_depositexp"), QStringLiteral("Deposit Export"), K::Item, 2, false, false, true},
        {QStringLiteral("m_positionexp"), QStringLiteral("Position"), K::Item, 2, false, false, false},
        {QStringLiteral("m_useridexp"), QStringLiteral("UserID Detail"), K::Item, 2, false, false, true},
        {QStringLiteral("m_clientexport"), QStringLiteral("Client Master"), K::Item, 2, false, false, true},
        {QStringLiteral("m_odinexpcom"), QStringLiteral("Commodity Client Upload"), K::Item, 2, false, false, true, true},
        {QStringLiteral("m_TradeExp"), QStringLiteral("Trade File Export"), K::Item, 1, false, false, false},
        {QStringLiteral("sum_cr"), QStringLiteral("Summary Table Creation"), K::Item, 1, false, false, false},
        {QStringLiteral("expimp"), QStringLiteral("Export/Import CF Trades"), K::Item, 1, false, false, false},
        {QStringLiteral("m_clntmerg"), QStringLiteral("Client Merging"), K::Item, 1, false, false, true},
        {QStringLiteral("util_sm1"), QStringLiteral("Change Password"), K::Item, 1, false, false, false},
        {QStringLiteral("m_backup"), QStringLiteral("Backup Database"), K::Item, 1, false, false, false},
        {QStringLiteral("m_query"), QStringLiteral("Query Builder"), K::Item, 1, false, false, false},
        {QStringLiteral("m_kracode"), QStringLiteral("KYC Agency Codes"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_logo"), QStringLiteral("Company Logo"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_information"), QStringLiteral("Information"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_batchsetting"), QStringLiteral("Batch Setting"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_stupd"), QStringLiteral("Start Updation"), K::Item, 1, false, false, false},
        {QStringLiteral("mnuSecutity"), QStringLiteral("Security"), K::Item, 1, false, false, false},
        {QStringLiteral("m_security_tree"), QStringLiteral("Security (Menu Tree)"), K::Item, 1, false, false, false, true},
        {QStringLiteral("m_oldbillupd"), QStringLiteral("Data Updation"), K::Item, 1, false, false, true},
        {QStringLiteral("m_tunning"), QStringLiteral("Data Tunning"), K::Item, 1, false, false, true},
        {QStringLiteral("m_batexp"), QStringLiteral("Batch Export"), K::Item, 1, false, false, true},
        {QStringLiteral("exit"), QStringLiteral("&Exit"), K::Command, 0, false, false, false},
    };
}

} // namespace

// The order of this list is part of its meaning, since MenuRights.h numbers the entries of a menu
// by their place. By the rule stated there, com_sm6, com_sm7 and m_fosumm under Bills take "D01",
// "D02" and "D03"; another row counted among that menu's own entries and placed before com_sm7
// would push the last two to "D03" and "D04". Separators count as well, so removing m_blank from
// Process shifts entries below it. After such a change the stored rows need mapMenuRightIds() to
// bring them to their new ids.
const QList<MenuEntry> &menuEntries()
{
    // A static inside the function is built on the first call, and C++ guarantees that this
    // happens once even when several threads arrive together. Code that runs during static
    // initialization elsewhere can therefore call menuEntries() and still get a full list, which a
    // namespace-scope variable would not promise. The operands must stay in this order: the sum
    // puts M&IS straight after Bills, and the level of each row is only meaningful relative to the
    // rows before it.
    static const QList<MenuEntry> entries = firstMenus() + laterMenus();
    // Hands out the one shared list by reference, so a call after the first costs no copy. Because
    // the list is const and lives until the program shuts down, references and pointers to its
    // elements stay valid between calls; findMenuEntry() depends on that. A caller that wants a
    // changed menu has to copy the list and alter the copy.
    return entries;
}

// Looks an entry up by control name, not by caption, because captions repeat: "Client Master" is
// both master_sm4 under Master and m_clientexport in the export submenu of Utilities. The result
// points into the shared list, so the caller must not delete it and may keep it for as long as the
// program runs. The comparison is case-sensitive and the names mix cases: "m_Cont" finds the
// Contract Note entry, while "m_cont" finds nothing.
const MenuEntry *findMenuEntry(const QString &name)
{
    // The loop variable has to be a reference. With a plain copy, the address returned below would
    // be that of a local that is gone once the function returns. The scan goes from the top and
    // stops at the first match, so if two rows were given the same name, the later one could not
    // be reached through this function. Top menus, submenus and separators are compared too, so a
    // hit isn't necessarily something that can be opened; a caller that cares has to look at the
    // kind.
    for (const auto &e : menuEntries())
        if (e.name == name)
            return &e;
    // An unknown name is an ordinary result here, not an error, so callers must test the pointer
    // before using it. Renaming a control in the tables above without changing the places that
    // look it up leads to this line at run time; the compiler can't notice it, because the names
    // are plain strings.
    return nullptr;
}

// Gives the buttons from left to right. The place in the list matters beyond display:
// AppliedRights counts toolbar positions from 1 to 8, so the button at list index 0 is position 1
// and the one at index 7 is position 8. Inserting, removing or reordering a row changes which
// button a position means, and a ninth button would go beyond the range given in MenuRights.h.
const QList<ToolbarButton> &toolbarButtons()
{
    // Each row holds a caption, a tool tip and the control name of the menu entry behind the
    // button; all eight names exist in menuEntries(). The first two texts also take part in
    // rights, because ApplyMenuRights() closes the first button whose caption or tip equals a
    // closed entry's caption. For com_sm6, captioned "Daily MTM Bills", the caption of button 4
    // lacks the final "s" and only its tip matches, giving position 4. Likewise com_sm2 reaches
    // position 6 through the tip "Clientwise Net Position". Rewording such a tip would break that
    // link without any error.
    static const QList<ToolbarButton> buttons = {
        {QStringLiteral("Client Master"), QStringLiteral("Use this Option for ADD/Edit Client Details"), QStringLiteral("master_sm4")},
        {QStringLiteral("Trade Import"), QStringLiteral("For Importing Trade Files"), QStringLiteral("import_sm1")},
        {QStringLiteral("Financial Ledger"), QStringLiteral("Client Financial Ledger"), QStringLiteral("m_clfinled")},
        {QStringLiteral("Daily MTM Bill"), QStringLiteral("Daily MTM Bills"), QStringLiteral("com_sm6")},
        {QStringLiteral("Voucher Entry"), QStringLiteral("Voucher Entry"), QStringLiteral("vou_sm1")},
        {QStringLiteral("Net Position"), QStringLiteral("Clientwise Net Position"), QStringLiteral("com_sm2")},
        {QStringLiteral("Query Builder"), QStringLiteral("Query Builder"), QStringLiteral("m_query")},
        {QStringLiteral("LOG OUT"), QStringLiteral("To Log Out From Software"), QStringLiteral("exit")},
    };
    // As with the menu, callers share one constant list, so a reference to a button remains usable
    // after the call and its index is the same each time.
    return buttons;
}

// Gives the letter that begins the rights ids of a main menu. It expects the caption exactly as
// the menu table has it, shortcut mark and case included: "Mar&gin" gives "H", but "Margin" gives
// nothing. Changing a main menu's caption, even just moving its ampersand, therefore has to be
// done in both tables together.
QString mainMenuLetter(const QString &caption)
{
    // The letters are written out because they can't be had by counting menus: Mar&gin is the
    // seventh level 0 row of menuEntries(), yet its letter is "H", as "G" belongs to "&Security".
    // Stored rights rows carry ids built on these letters, so reassigning one changes the ids of a
    // whole menu. A new main menu needs a pair here with a letter of its own; sharing one would
    // let entries of two menus arrive at the same id, such as two different "A01".
    static const QList<QPair<QString, QString>> letters = {
        {QStringLiteral("&Master"), QStringLiteral("A")},   {QStringLiteral("&Process"), QStringLiteral("B")},
        {QStringLiteral("&Financial"), QStringLiteral("C")}, {QStringLiteral("&Bills"), QStringLiteral("D")},
        {QStringLiteral("M&IS"), QStringLiteral("E")},       {QStringLiteral("&Voucher"), QStringLiteral("F")},
        {QStringLiteral("&Security"), QStringLiteral("G")},  {QStringLiteral("Mar&gin"), QStringLiteral("H")},
        {QStringLiteral("&Reports"), QStringLiteral("I")},   {QStringLiteral("&Utilities"), QStringLiteral("J")},
        {QStringLiteral("&Exit"), QStringLiteral("K")},
    };
    // The pairs are tried in turn and the captions in the table are distinct, so their order has
    // no effect on the result. With eleven short strings a linear search is enough.
    for (const auto &p : letters)
        if (p.first == caption)
            return p.second;
    // A caption outside the table gives a null QString, for which isEmpty() is also true. That is
    // the result for entries below a main menu: "Security", the caption of mnuSecutity under
    // Utilities, has no ampersand and so doesn't match "&Security". Callers should test for it
    // before adding a place number, since an empty letter in front of "01" would leave an id that
    // names no menu.
    return QString();
}

} // namespace kovra::app
