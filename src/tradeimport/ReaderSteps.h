#pragma once

#include "clients/CodeResolution.h"
#include "tradeimport/Readers.h"

namespace kovra::tradeimport {

// The readers of the exchanges' own trade files. `speedy`: the bulk-loaded
// variant of the format (records that do not fit are counted and listed,
// and the reader's own set-based steps run).
void readNseFile(ImportContext &ctx, bool speedy);
void readMcxFile(ImportContext &ctx, bool speedy);
enum class TwoSided { Use, Bse };
void readTwoSidedFile(ImportContext &ctx, TwoSided family, bool speedy);
void readMseFile(ImportContext &ctx);
void readPositionFile(ImportContext &ctx);
// The NSE terminals' trade file of the day, read again and again as it grows.
void readAdminNotisFile(ImportContext &ctx);
// The web front end's export of the day's NSE trades, with their clients.
void readWebExportFile(ImportContext &ctx);

// Shared pieces of the readers.
// "1" buys and "2" sells; anything else is no side.
int sideOf(const Record &rec, int field);
// An empty option type, or "XX", is a future: "FX".
QString optionTypeOf(const QString &optionType, bool xxIsFuture);
// A trade status as a number's text ("011" -> "11"); empty: `empty`.
QString statusAsNumber(const QString &status, const QString &empty);
// The code-resolution service over the run's legs.
clients::LegResolver legResolver(ImportContext &ctx);
// Client codes of the waiting legs without one from the trading members of
// TMMASTER on `exchange`: the member's row of the leg's client code, then its
// row without a UCC.
void clientsFromTradingMembers(ImportContext &ctx, const QString &exchange);
// The MCX readers' own ending: the company's drop of unlisted own trades,
// the client mapping of the exchange file, then contractValuesAndTransfer.
struct ValidationResult mapAndTransfer(ImportContext &ctx, bool speedy,
                                       clients::McxProAccount proAccount = clients::McxProAccount::UnmappedUsers);
void dropUnlistedOwnTrades(ImportContext &ctx);
// Whether mapAndTransfer will read the day's legs as a set (a client mapping,
// contract values or a transfer left to do), so that their statistics are
// worth taking first.
bool mapAndTransferReadsTheLegs(ImportContext &ctx);
// The contract's multiplier and the quantity in units of the waiting legs,
// then, when the exchange transfers at once, the blank-code refusal and the
// transfer.
struct ValidationResult contractValuesAndTransfer(ImportContext &ctx);
// The ending of the readers that map and transfer line by line: the terminal
// master (the firm's own trades to the terminal's pro client, whatever its
// client), the client master by code or short code, the pro account; then,
// when the exchange transfers at once, the transfer, unless a leg has no
// client: the legs then wait, kept, and the run says so. `ownAlias*`: a
// further member id and file client code whose trades are the firm's own.
void mapTerminalUsersAndTransfer(ImportContext &ctx, const QString &ownAliasTmid, const QString &ownAliasClient, ClientCountBox box);
// The MCX terminal files: the single-terminal, ODIN and TWS layouts of one
// trade text file, and the Greek terminal's file row by row or speedy.
enum class McxTerminalLayout { SingleTerminal, Odin, Tws };
void readMcxTerminalText(ImportContext &ctx, McxTerminalLayout layout);
void readMcxGreekFile(ImportContext &ctx, bool speedy);
// The USE terminal files: the single terminal's (speedy) and the OmniSys,
// manual and NOW layouts read row by row.
void readUseSingleTerminalFile(ImportContext &ctx);
enum class UseTextLayout { OmniSys, Manual, Now };
void readUseTerminalText(ImportContext &ctx, UseTextLayout layout);
// The order-fill reports of NSE, BSE and the SGX selection, and the US trade
// file: their trades wait in the day's legs for the transfer screen.
enum class KexReport { Nse, Bse, Sgx };
void readKexReport(ImportContext &ctx, KexReport report);
void readUsTradeFile(ImportContext &ctx);
// The reverse code of the waiting legs from the terminal master's broker code.
void reverseCodesFromBranchFile(ImportContext &ctx);

} // namespace kovra::tradeimport
