#pragma once

#include "clients/CodeResolution.h"
#include "core/Decimal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/ScratchKeySet.h"
#include "tradeimport/FileLayout.h"
#include "tradeimport/ImportTypes.h"
#include "tradeimport/Transfer.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kovra::tradeimport {

// Prices one client's trades of a day and exchange in a table (the trade
// table, or the import legs still waiting): the brokerage engine's entry for
// freshly imported trades.
using BrokerageHook = std::function<void(db::Database &db, const QString &table, const QString &client,
                                         const QDate &date, const QString &exchange)>;

// One leg of a trade as a reader makes it from a file record.
struct Leg {
    LongWhole tradeNo = 0;           // up to 22 digits (checkLegFits)
    // The trade number as the clearing file's other reader keeps it, where the
    // two readers keep different parts of a short number: a leg the other
    // reader imported is the same trade.
    std::optional<qint64> otherReaderTradeNo;
    QDate tradeDate;
    QString instrumentType;
    QString symbol;
    QDate expiry;
    Decimal strike;
    QString optionType;
    QString securityName;
    Decimal price;
    QString tradeTime;
    QString orderTime;
    qint64 lots = 0;                 // signed: TRN_QTY and UNIT until the validation gives units
    std::optional<Decimal> units;    // a quantity already in units (no lots): TRN_QTY only
    bool lotsBesideUnits = false;    // with units: UNIT holds `lots` as the file gave them
    std::optional<Decimal> multiplier; // MULTIPLIER the reader fixes, whatever the contract's
    QString userId;
    QString ctclId;
    QString tmid;
    QString cpCode;
    LongWhole orderNo = 0;           // up to 21 digits
    QString orgClientId;
    QString clientCode;
    QString reverseCode;
    QString bookType = QStringLiteral("RL");
    QString bookTypeName = QStringLiteral("RL");
    QString mktType = QStringLiteral("01");
    QString openClose = QStringLiteral("OPEN");
    QString tradeStatus;
    QString brokFlag;
    QString buySell;
    QString exchange;
    QString apFlag;
    QString fileType;
    std::optional<qint64> serial;    // TRN_SLNO, when the reader draws it (kept by the transfer)
    std::optional<qint64> pairSerial; // PAIR_SLNO: the serial the rows of an exercise/assignment pair share
    qint64 sourceLine = 0;           // the file's line, for the bulk load's rejects
};

// The identity of a leg for the duplicate test: trade number, order number
// and signed lots (a leg stored earlier keeps its lots in UNIT).
struct LegKey {
    LongWhole tradeNo;
    LongWhole orderNo;
    qint64 lots;
    bool operator==(const LegKey &o) const { return tradeNo == o.tradeNo && orderNo == o.orderNo && lots == o.lots; }
};
// The keys of the legs seen so far, for the duplicate test (a day's file
// brings a million legs at a time). The keys lie in the order they came; an
// open-addressed table of small slots (part of a key's hash and its place)
// finds them, so that a look-up touches the keys themselves only when the
// hashes agree, and the table stays small enough for the processor's cache.
// A key whose numbers fit 64 bits and whose lots fit 32 (a day's usual legs)
// is kept in 20 bytes, any other in 40. Past a million keys (a day's usual
// file and more) the keys that follow go to a scratch file whose cache is a
// few megabytes, so that a day of any size holds the same memory.
class LegKeySet {
public:
    static constexpr size_t kInMemoryKeys = size_t(1) << 20;
    explicit LegKeySet(size_t inMemory = kInMemoryKeys);
    ~LegKeySet();
    void clear();
    // True when the key was not in the set yet (it is now).
    bool insert(const LegKey &key);
    bool contains(const LegKey &key) const;

private:
    bool insertInMemory(const LegKey &key);
    bool containsInMemory(const LegKey &key) const;
    // The key as the scratch file keeps it: its 20 or 40 bytes, each number
    // most significant byte first, so that the file's order is the numbers'
    // and a file's rising trade numbers are added at the end of its tree.
    struct Spilled {
        unsigned char b[40];
        int size;
        QByteArrayView bytes() const { return {reinterpret_cast<const char *>(b), qsizetype(size)}; }
    };
    static Spilled spilledOf(const LegKey &key);

    struct Slot {
        quint32 hash = 0;  // the low half of the key's hash
        quint32 place = 0; // 1 + the key's place among its kind (kWide: among the wide keys); 0: a free slot
    };
    static constexpr quint32 kWide = 0x80000000u;
    // A key as it is kept, in 32-bit words (no padding for wider alignment),
    // in blocks that never move once filled: the trade number, the order
    // number (low word first) and the lots.
    struct Narrow {
        quint32 w[5];
    };
    struct Wide {
        quint32 w[10];
    };
    // The key as a narrow one; false where it does not fit.
    static bool narrowOf(const LegKey &key, Narrow &out);
    static Wide wideOf(const LegKey &key);
    template<typename Kept>
    struct Blocks {
        std::vector<std::unique_ptr<Kept[]>> blocks;
        quint32 size = 0;
        const Kept &at(quint32 i) const { return blocks[i >> kBlockBits][i & ((quint32(1) << kBlockBits) - 1)]; }
        quint32 add(const Kept &k);
    };
    static constexpr int kBlockBits = 16;
    void grow();
    // The slot holding the key, or the free slot where it belongs.
    template<typename Kept>
    size_t probe(const Kept &key, const Blocks<Kept> &kept, quint32 wide, quint32 hash) const;
    template<typename Kept>
    bool insertKept(const Kept &key, Blocks<Kept> &kept, quint32 wide, quint32 hash);
    Blocks<Narrow> m_narrow;
    Blocks<Wide> m_wide;
    size_t m_size = 0;
    std::vector<Slot> m_slots;
    size_t m_inMemory;
    std::unique_ptr<db::ScratchKeySet> m_spilled;
};

// The trading members' client rows of an exchange (TMMASTER) in memory, as
// LegResolver::tradingMembers reads them: the member's row of the leg's file
// client code (UCC), then its member-wide row.
class MemberClients {
public:
    MemberClients(db::Database &db, const QString &exchange);
    enum class Answer { None, Client, Steps };
    // Client: `client` is the row's code. None: no row gives one. Steps: two
    // rows answer, which the steps refuse with both named.
    Answer clientOf(const QString &tmid, const QString &orgClientId, QString &client) const;

private:
    struct Row {
        QString client; // empty: the row holds none
        int rows = 0;
    };
    struct Member {
        Row wide;
        QHash<QString, Row> byUcc;
    };
    QHash<QString, Member> m_members;
};

// The member lists of an exchange in the terminal master: the terminal user
// ids ('A'), the file's client codes ('V') and the CTCL ids ('C') whose trades
// are imported. A list without rows lets everything pass.
struct MemberLists {
    bool hasUsers = false, hasClients = false, hasCtcls = false;
    QSet<QString> users;   // branch codes without their leading zeros
    QSet<QString> clients; // as stored
    QSet<QString> ctcls;   // CTCL ids without their leading zeros

    // includeMappingRows: the terminal ids of the user-id rows (empty record
    // type) count as listed users too (the MCX family).
    static MemberLists load(db::Database &db, const QString &exchange, bool includeMappingRows);
    bool passes(const QString &userId, const QString &clientCode, const QString &ctclId, bool testCtcl) const;
};

using clients::withoutLeadingZeros;

// One run of a reader: the request, the company's switches, the day's slice
// of the import legs it writes, and what it has to report.
class ImportContext {
public:
    ImportContext(db::Database &db, const ImportRequest &request, const CompanySettings &settings, ImportOutcome &outcome);

    db::Database &db;
    const ImportRequest &req;
    const CompanySettings &settings;
    ImportOutcome &out;
    Progress progress;
    // Prices client by client when set (a stand-in); empty: the engine's
    // import pricing over the whole day at once.
    BrokerageHook brokerage;

    // The slice of the import legs: the exchange the reader files its legs
    // under (MCX for the MSE file) and the trade date.
    QString sliceExchange;
    QDate sliceDate;
    void setSlice(const QString &exchange) { sliceExchange = exchange; }
    // The slice of a day's exercise and assignment legs (see PositionReader).
    static QString exerciseSlice(const QString &exchange) { return exchange + QStringLiteral("EXAS"); }
    // " IMP_EXCHANGE = ? AND IMP_DATE = ? " with its two values, for a table aliased `alias`.
    QString slice(const QString &alias = QString()) const;
    QVariantList sliceBinds() const { return {sliceExchange, sliceDate}; }
    // The value of :markedafter for the slice (see kWaitingLeg).
    QVariant markedAfter() const { return markedAfterValue(db, sliceExchange, sliceDate); }

    // Shows a step's caption (and the counts).
    void caption(const QString &text);
    void counts();

    // The legs of the day already stored, for the duplicate test.
    void loadKnownLegs();
    // True (and counted as rejected) when the leg is stored already or came
    // earlier in this file.
    bool duplicate(const Leg &leg);

    // The contract name of a leg (the contract master's builder), kept for
    // the file's next legs of the same contract.
    const QString &contractName(const QString &instrumentType, const QString &symbol, const QDate &expiry);

    // Set by a reader whose legs go through DoValidate: the legs are written
    // with the multiplier and unit quantity of their contract as the
    // validation would give them, so that it rewrites only the legs that differ.
    bool contractValues = false;
    // Set by a reader whose legs go through DoValidate (not the BSE one): a leg
    // that no row of the terminal master can map is written with the client
    // code the client master gives it, as the validation would give it.
    bool clientCodes = false;
    // Set by the speedy MCX readers that map their own clients
    // (LegResolver::mcxTerminalClients): a leg is written with the client code
    // those steps would give it, when the masters make it certain.
    bool mcxClientCodes = false;
    // Set by the clearing readers whose legs are mapped by the trading
    // members (TMMASTER), then `fixedCorrections`, then DoValidate's terminal
    // steps: a leg is written with the client those steps would give it,
    // when the masters make it certain.
    bool memberClientCodes = false;
    QList<FixedCorrection> fixedCorrections;

    // What the legs written so far tell the validation, when the slice held
    // no leg waiting for transfer before this file (see loadKnownLegs): no
    // leg waits but the file's own.
    bool onlyThisFileWaits() const;
    // Every waiting leg was written with its (one) contract's multiplier and
    // units: none lacks its contract.
    bool everyLegHoldsItsContract() const;
    // Every waiting leg was written with its client code.
    bool everyLegHasAClient() const;
    // A waiting leg may be of a cross-currency pair (EURUSD, GBPUSD, USDJPY).
    bool mayHaveCrossCurrencyLegs() const;

    // Writes a leg into the slice (through the bulk-load service).
    void write(const Leg &leg);
    qint64 finishWriting();

    // The legs the brokerage was priced on: distinct clients of a table's rows.
    // `pricedAtTransfer`: the transfer priced its client rows as it booked them.
    void priceLegs(const QStringList &clientsOfLegs, const QList<QPair<QString, QString>> &bookedClients,
                   const TransferResult *pricedAtTransfer = nullptr);
    // The transfer prices the client rows as it books them when the run prices
    // what it books through the engine's import pricing; a reader that books
    // without pricing clears it.
    bool pricesBooked = true;
    bool priceAtTransfer() const { return req.calculateBrokerage && !brokerage && pricesBooked; }
    // The pass that asks (see ImportRun): it ends in a rollback, and the pass
    // after the answer books the day again.
    bool beforeQuestion = false;

    QString lastCaption;

private:
    struct ContractValues {
        Decimal multiplier;
        Decimal lot;
        bool wholeLot = false;
        qint64 lotUnits = 0;
        std::optional<FixedDecimal> shortMultiplier; // the multiplier when it is short
    };
    const ContractValues *contractOf(const QString &securityName);
    QString clientCodeOf(const Leg &leg);
    // The stages of write(): the bulk load for the leg's optional columns,
    // the leg's row, and its quantity columns (true when they hold the
    // contract's values exactly as the validation would give them).
    db::BulkLoad &loadFor(const Leg &leg);
    void writeLegRow(db::BulkLoad &b, const Leg &leg, unsigned omitted, const QString &clientCode);
    static bool writeQuantities(db::BulkLoad &b, const Leg &leg, const ContractValues *contract, bool inLots);
    std::optional<clients::TerminalClientCache> m_clientCache;
    std::optional<clients::McxClientCache> m_mcxClientCache;
    std::optional<QHash<QString, ContractValues>> m_contracts;
    std::optional<MemberClients> m_memberClients;
    LegKeySet m_known;
    std::optional<QPair<QString, QDate>> m_loadedSlice; // the slice loadKnownLegs read
    bool m_waitingBefore = false;                       // it held legs waiting for transfer
    qint64 m_legsWithoutContract = 0;
    qint64 m_crossCurrencyLegs = 0;
    qint64 m_legsWithoutClient = 0;
    QHash<QString, QString> m_names;
    struct RecentName {
        QString instrumentType, symbol;
        QDate expiry;
        QString name;
    };
    static constexpr size_t kRecentNames = 32;
    std::vector<RecentName> m_recentNames;
    std::unique_ptr<db::BulkLoad> m_load;
    const MarkedLegs *m_marks = nullptr; // the run's, when the load writes marked legs
    struct MarkedSlice {
        QString exchange;
        QDate date;
        bool marked = false;
    } m_markedSlice;
    unsigned m_omittedColumns = 0; // the optional leg columns the load leaves out
    bool m_everyColumn = false;    // a leg gave one of them: every load now writes them all
    qint64 m_rowsWritten = 0;      // by the loads ended before this one
    qint64 m_sinceProgress = 0;
};

// The columns a reader writes for a leg, in the order of write().
const QStringList &legColumns();

// The company's choices of the terminal resolution for an import.
clients::TerminalRules terminalRules(const CompanySettings &settings, const ImportRequest &request, bool bse);

// Whether the validation turns a leg's lots into units (TRN_QTY = lots times
// the contract's market lot).
bool quantitiesInLots(const ImportRequest &request, bool bse);

} // namespace kovra::tradeimport
