#pragma once

#include "tradeimport/Readers.h"

namespace kovra::tradeimport {

// The clearing corporations' TR01/TR02 trade file: 44 fields, both member
// sides of a trade in each record, no header.
const FileLayout &clearingTradeLayout();

// The clearing corporation's NCL TR01/TR02 trade file: 54 fields, both
// member sides in each record, a header line.
const FileLayout &nclTradeLayout();

// Which segment's clearing file a bulk reader takes.
enum class ClearingSegment { Nse, Mcx, Bse };
// The BSE clearing corporation's TRCM file: the TR01 fields, then the order
// time, and the record's trading member in field 47; no header.
const FileLayout &trcmTradeLayout();

// Which of the layouts.
enum class ClearingFormat { Tr01, Ncl, Trcm };

// The bulk readers of the TR01/TR02 files, one per segment and layout.
void readClearingFile(ImportContext &ctx, ClearingSegment segment, ClearingFormat format = ClearingFormat::Tr01);
// The NCL trade file: one member side of a trade a line, 36 fields, a header
// whose 29th field reads "UnqTradIdr".
const FileLayout &nclSideLayout();
void readNclSideFile(ImportContext &ctx);

// ICCL's BFX TR02 file: 54 fields, both sides in each record, a header.
const FileLayout &icclTradeLayout();
void readIcclFile(ImportContext &ctx);

// The NSE TR01 file line by line: its own client mapping and a direct transfer.
void readClearingFileRowByRow(ImportContext &ctx);

// The name test of a bulk reader: the refusal's text, or empty when the name
// passes. `afterDate`: the test that comes after the file's date is checked.
QString clearingNameRefusal(ClearingSegment segment, ClearingFormat format, FileType type, const QString &fileName,
                            bool afterDate);

// The leg's trade number: the field from its 9th character on, as the day's
// trades of every reader of the file hold it.
std::optional<qint64> clearingTradeNumber(const QString &field);

} // namespace kovra::tradeimport
