/*
 * Reads an exchange's risk parameter XML into typed rows and replaces the stored rows of that file
 * date with them. importRiskParameters checks the request, picks a reader variant from the
 * exchange and has Walker parse the whole file before the database is touched. Walker descends
 * through nested visitors, which gather values in optionals, refuse a record that lacks a required
 * one, and pass each finished row through one bounds check. The import then locks, deletes and
 * reloads the day of each exchange concerned in one transaction. Bad input ends in a Refusal, so a
 * file that fails while being parsed leaves the earlier rows as they were.
 */
#include "span/RiskParamImport.h"

#include "core/XmlFile.h"
#include "span/LeadingNumber.h"

#include "common/DayLock.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

#include <optional>

namespace kovra::span {

namespace riskparamimport {

// Goes along with the refusals about the file, as the name of the box they concern.
const QString FileBox = QStringLiteral("TxtFileName");

// The noreturn mark lets callers end a branch with refuse and no return value, as the catch in
// fileNumber does.
[[noreturn]] void refuse(const QString &text)
{
    throw Refusal(QStringLiteral("The risk parameter file cannot be read: ") + text, FileBox);
}

// The number a field begins with, as the exchange writes it (see
// leadingNumber); a number past what an amount can hold is refused, naming
// the file's line.
Decimal fileNumber(QStringView text, qint64 line)
{
    // Only out_of_range is turned into a refusal here; another exception from leadingNumber passes
    // through unchanged.
    try {
        return leadingNumber(text, NumberText::FileField);
    } catch (const std::out_of_range &) {
        // The quoted number is cut to 40 characters, so a field holding a very long run of digits
        // still gives a readable message.
        QString shown = text.trimmed().toString();
        if (shown.size() > 40)
            shown = shown.left(40) + QStringLiteral("...");
        refuse(QStringLiteral("the number \"%1\" at line %2 is out of range").arg(shown).arg(line));
    }
}

// A settlement date, "YYYY-MM-DD" or its eight digits; empty is no date.
QDate settlementDate(const QString &text, const QString &where)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // The dashed form is tried first, then the plain digits: "2024-03-28" and "20240328" give the
    // same date. A text that fits neither, or names an impossible day such as "2024-02-30", is
    // refused below.
    QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    if (!d.isValid())
        refuse(QStringLiteral("the settlement date \"%1\" of %2 is not a date").arg(t, where));
    return d;
}

// The limits of the columns the values are stored in.
void checkText(const QString &value, int length, const QString &what)
{
    // The length is compared before anything is stored, so an overlong value refuses the whole
    // file instead of failing in the middle of the load. A value of exactly the given length
    // passes.
    if (value.size() > length)
        refuse(QStringLiteral("the %1 \"%2\" is longer than %3 characters").arg(what, value).arg(length));
}

// The limit is on wholeDigits() alone, and a value that just reaches it passes; the decimals are
// not checked here.
void checkNumber(const Decimal &value, int wholeDigits, const QString &what)
{
    if (value.wholeDigits() > wholeDigits)
        refuse(QStringLiteral("the %1 %2 is too large").arg(what, value.toString()));
}

// Pulls the file through one QXmlStreamReader from front to back. The methods share that reader's
// position, so each must leave it at the end of the element it was called on. One object reads one
// file: m_exchange and m_file carry over from element to element and are not reset.
class Walker {
public:
    Walker(QIODevice &in, RiskReader reader, const QString &chosen) : m_x(&in), m_reader(reader), m_chosen(chosen) {}

    // Goes root, pointInTime, clearingOrg, then exchange and ccDef elements in the order the file
    // has them. The root's own name is not checked; a missing pointInTime is what marks a file of
    // another layout.
    RiskFile run()
    {
        // The prolog: a document type declaration would let the file declare
        // entities, so the file is refused before its root is read.
        while (!m_x.atEnd()) {
            const auto token = m_x.readNext();
            if (token == QXmlStreamReader::DTD)
                refuse(QStringLiteral("it declares a document type (a DOCTYPE), which a risk parameter file never does"));
            if (token == QXmlStreamReader::StartElement)
                break;
        }
        // The parser's error is looked at first, so broken XML is reported with its line instead
        // of as a file without an element.
        checkError();
        if (!m_x.isStartElement())
            refuse(QStringLiteral("it holds no XML element"));
        // Tells a file of the wrong layout from a right one that holds no rows: the latter comes
        // back empty from here and is refused by the import.
        bool pointInTime = false;
        children([&](const QStringView name) {
            if (name != u"pointInTime")
                return false;
            pointInTime = true;
            children([&](const QStringView n) {
                if (n != u"clearingOrg")
                    return false;
                children([&](const QStringView e) {
                    if (e == u"exchange")
                        exchange();
                    else if (e == u"ccDef")
                        combinedCommodity();
                    else
                        return false;
                    return true;
                });
                return true;
            });
            return true;
        });
        checkError();
        if (!pointInTime)
            refuse(QStringLiteral("it is not in the exchange's risk parameter layout (no pointInTime)"));
        return m_file;
    }

private:
    // The stream reader does not throw on malformed XML; its reading loops merely stop. Without
    // this check after each loop, a truncated file would pass as a shorter one.
    void checkError()
    {
        if (m_x.hasError())
            refuse(QStringLiteral("%1 at line %2").arg(m_x.errorString()).arg(m_x.lineNumber()));
    }

    // Visits the child elements of the current one; a child the visitor does
    // not take (returns false) is passed over with everything inside it.
    template <typename F> void children(F &&visit)
    {
        // readNextStartElement returns false at the parent's end tag. A visitor that returns true
        // must have read its element to the end, or its children would be taken for siblings; one
        // that returns false must not have read at all, or the skip would swallow the rest of the
        // parent.
        while (m_x.readNextStartElement()) {
            if (!visit(m_x.name()))
                m_x.skipCurrentElement();
        }
        checkError();
    }

    // The element's text as a number (see fileNumber).
    Decimal number()
    {
        // Taken before text() moves the reader on, so a refusal names the line where the element
        // starts, not where it ends.
        const qint64 line = m_x.lineNumber();
        return fileNumber(text(), line);
    }

    // The element's own text (a child element is passed over), bounded: an
    // element's text is held no longer than a piece of the file may be.
    QString text()
    {
        const QString element = m_x.name().toString();
        const qint64 line = m_x.lineNumber();
        QString t;
        // Character data can arrive in several pieces, for instance on both sides of a comment or
        // a child element, so it is joined until the end tag. "12<x/>5" inside one element gives
        // "125".
        for (;;) {
            const auto token = m_x.readNext();
            if (token == QXmlStreamReader::Characters) {
                t += m_x.text();
                // Checked after each piece rather than at the end, so the text stops growing soon
                // after it passes the bound.
                if (t.size() > XmlFile::kMaxPiece)
                    refuse(QStringLiteral("the text of %1 at line %2 is longer than %3 characters").arg(element).arg(line).arg(XmlFile::kMaxPiece));
            } else if (token == QXmlStreamReader::StartElement) {
                // Skips to the child's own end tag; otherwise that tag would end the loop early
                // and lose the text after it.
                m_x.skipCurrentElement();
            } else if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::Invalid || m_x.atEnd()) {
                break;
            }
        }
        checkError();
        return t;
    }

    // Under the Standard reader, codes that begin with MCX, and MSEI, are folded into the one code
    // MCX; the other readers keep the code as written. importRiskParameters folds the chosen
    // exchange by the same rule, and the two must agree, or the day deleted would not be the day
    // loaded.
    QString exchangeCode(const QString &code) const
    {
        if (m_reader == RiskReader::Standard
            && (code.startsWith(QLatin1String("MCX")) || code == QLatin1String("MSEI")))
            return QStringLiteral("MCX");
        return code;
    }

    // The delta is optional because not every caller needs it: physicalPortfolio requires it,
    // while futures and options leave it unused.
    struct Array {
        std::array<Decimal, 16> values{};
        std::optional<Decimal> delta;
    };
    // Scenario values are placed by their order in the file. Those past the sixteenth are not kept
    // but still counted, so 17 values are refused with the true count, just as 15 are.
    Array riskArray(const QString &where)
    {
        Array a;
        int n = 0;
        children([&](const QStringView name) {
            if (name == u"a") {
                const Decimal v = number();
                if (n < 16)
                    a.values[n] = v;
                checkNumber(v, 8, QStringLiteral("scenario value of ") + where);
                ++n;
            } else if (name == u"d") {
                a.delta = number();
            } else {
                return false;
            }
            return true;
        });
        if (n != 16)
            refuse(QStringLiteral("the risk array of %1 holds %2 scenario values, not 16").arg(where).arg(n));
        return a;
    }

    // Every row enters m_file here, whatever its kind, so the column limits hold for all of them.
    // Scenario values are the exception: riskArray has checked those already. The row is taken by
    // value, which lets futuresPortfolio change its copy and store it again.
    void store(RiskRow row)
    {
        checkText(row.exchange, 6, QStringLiteral("exchange code"));
        checkText(row.symbol, 10, QStringLiteral("symbol"));
        checkText(row.callPut, 1, QStringLiteral("option type of ") + row.symbol);
        checkNumber(row.strike, 6, QStringLiteral("strike of ") + row.symbol);
        checkNumber(row.delta, 3, QStringLiteral("delta of ") + row.symbol);
        checkNumber(row.price, 8, QStringLiteral("price of ") + row.symbol);
        checkNumber(row.spreadValue, 8, QStringLiteral("rate of ") + row.symbol);
        m_file.rows.append(std::move(row));
    }

    // The portfolio's exchange and symbol.
    void underlying(QString &exchange, QString &symbol)
    {
        // Writes into the caller's variables, and only for the elements present: a missing exch or
        // pfCode leaves the earlier value in place.
        children([&](const QStringView name) {
            if (name == u"exch")
                exchange = exchangeCode(text());
            else if (name == u"pfCode")
                symbol = text();
            else
                return false;
            return true;
        });
    }

    void exchange()
    {
        // The reader decides which portfolios count. Options come from oopPf for Standard, from
        // ooePf for Use and from both for Bse; underlying prices come from equityPf for Bse and
        // from phyPf otherwise. Portfolios of other names are skipped whole.
        const bool use = m_reader == RiskReader::Use, bse = m_reader == RiskReader::Bse;
        children([&](const QStringView name) {
            if (name == u"exch")
                m_exchange = exchangeCode(text());
            else if (name == u"futPf")
                futuresPortfolio();
            else if ((name == u"oopPf" && !use) || (name == u"ooePf" && (use || bse)))
                optionPortfolio();
            else if (name == (bse ? u"equityPf" : u"phyPf"))
                physicalPortfolio(bse ? u"equity" : u"phy");
            else
                return false;
            return true;
        });
    }

    void futuresPortfolio()
    {
        // Both are filled by undPf, so it has to come before the fut elements: a future takes
        // whatever exchange and symbol have been read by then.
        QString exchange, symbol;
        children([&](const QStringView name) {
            if (name == u"undPf") {
                underlying(exchange, symbol);
            } else if (name == u"fut") {
                // The optionals tell an absent element from a zero: a price of 0 is accepted, a
                // future without a p element is refused.
                std::optional<Decimal> price;
                std::optional<QDate> expiry;
                std::optional<Array> array;
                const QString where = QStringLiteral("a future of ") + symbol;
                children([&](const QStringView n) {
                    if (n == u"p")
                        price = number();
                    else if (n == u"setlDate")
                        expiry = settlementDate(text(), where);
                    else if (n == u"ra")
                        array = riskArray(where);
                    else
                        return false;
                    return true;
                });
                if (!price || !expiry)
                    refuse(where + QStringLiteral(" has no price or settlement date"));
                RiskRow row;
                row.kind = RiskKind::FuturesPrice;
                row.exchange = exchange;
                row.symbol = symbol;
                row.expiry = *expiry;
                row.price = *price;
                // A future moves one for one with its underlying, so its delta is set to 1 and not
                // read from the file.
                row.delta = Decimal(1);
                store(row);
                // One fut gives up to two rows: first the price with no scenario values set, then,
                // if it has a risk array, a second with the sixteen values and a price of 0. The
                // second keeps the symbol, expiry and delta of the first.
                if (array) {
                    row.kind = RiskKind::FuturesArray;
                    row.price = Decimal(0);
                    row.scenario = array->values;
                    store(row);
                }
            } else {
                return false;
            }
            return true;
        });
    }

    void optionPortfolio()
    {
        QString exchange, symbol;
        // Marks the first option stored after each undPf, across all the series that follow it.
        // With two series of three options each, one row of the six carries the mark.
        bool first = true;
        children([&](const QStringView name) {
            if (name == u"undPf") {
                underlying(exchange, symbol);
                first = true;
            } else if (name == u"series") {
                std::optional<QDate> expiry;
                // Options wait here until the series ends, because setlDate may stand after the
                // opt elements and each row needs that date.
                QList<RiskRow> options;
                const QString where = QStringLiteral("an option series of ") + symbol;
                children([&](const QStringView n) {
                    if (n == u"setlDate") {
                        expiry = settlementDate(text(), where);
                    } else if (n == u"opt") {
                        options.append(option(exchange, symbol));
                    } else {
                        return false;
                    }
                    return true;
                });
                if (!expiry)
                    refuse(where + QStringLiteral(" has no settlement date"));
                for (RiskRow &row : options) {
                    row.expiry = *expiry;
                    // instrumentType stores the marked row with another instrument type than the
                    // rest, so the order of the options decides which row gets it.
                    row.firstOption = first;
                    first = false;
                    store(row);
                }
            } else {
                return false;
            }
            return true;
        });
    }

    // Leaves expiry and firstOption for optionPortfolio to fill, since both belong to the series
    // and the portfolio rather than to the single option.
    RiskRow option(const QString &exchange, const QString &symbol)
    {
        std::optional<QString> type;
        std::optional<Decimal> strike, price, delta;
        std::optional<Array> array;
        const QString where = QStringLiteral("an option of ") + symbol;
        children([&](const QStringView n) {
            if (n == u"o")
                type = text();
            else if (n == u"k")
                strike = number();
            else if (n == u"p")
                price = number();
            else if (n == u"d")
                delta = number();
            else if (n == u"ra")
                array = riskArray(where);
            else
                return false;
            return true;
        });
        if (!type || !strike || !price || !delta)
            refuse(where + QStringLiteral(" lacks its type, strike, price or delta"));
        if (!array)
            refuse(where + QStringLiteral(" has no risk array"));
        RiskRow row;
        row.kind = RiskKind::OptionArray;
        row.exchange = exchange;
        row.symbol = symbol;
        row.callPut = *type;
        row.strike = *strike;
        // Prices are divided by 1000 under the Use reader alone, so 2500 in such a file becomes
        // 2.5; strike and delta are kept as read.
        row.price = m_reader == RiskReader::Use ? *price / Decimal(1000) : *price;
        row.delta = *delta;
        row.scenario = array->values;
        return row;
    }

    // Every contract of the portfolio is its own underlying price row.
    void physicalPortfolio(QStringView contract)
    {
        // The exchange is not read here: rows take m_exchange, so the exch element has to come
        // before the portfolio. Likewise pfCode has to precede the contracts it names.
        QString symbol;
        children([&](const QStringView name) {
            if (name == u"pfCode") {
                symbol = text();
            } else if (name == contract) {
                std::optional<Decimal> price;
                std::optional<Array> array;
                const QString where = QStringLiteral("the underlying ") + symbol;
                children([&](const QStringView n) {
                    if (n == u"p")
                        price = number();
                    else if (n == u"ra")
                        array = riskArray(where);
                    else
                        return false;
                    return true;
                });
                // The delta is the one inside the risk array (ra/d), unlike an option's, which is
                // a child of the option itself.
                if (!price || !array || !array->delta)
                    refuse(where + QStringLiteral(" lacks its price or delta"));
                RiskRow row;
                row.kind = RiskKind::UnderlyingPrice;
                row.exchange = m_exchange;
                row.symbol = symbol;
                row.price = *price;
                row.scenario = array->values;
                row.delta = *array->delta;
                store(row);
            } else {
                return false;
            }
            return true;
        });
    }

    // The first rate value under the current element (tier/rate/val or rate/val).
    std::optional<Decimal> firstRate(bool throughTier)
    {
        // Called with true it looks for tiers and calls itself with false for the rates inside
        // each. Later values are still read and range-checked but do not replace the first: tiers
        // of 5 and 7 give 5. No value at all gives an empty result.
        std::optional<Decimal> value;
        children([&](const QStringView n) {
            if (throughTier && n == u"tier") {
                const auto v = firstRate(false);
                if (!value)
                    value = v;
            } else if (!throughTier && n == u"rate") {
                children([&](const QStringView r) {
                    if (r != u"val")
                        return false;
                    const Decimal v = number();
                    if (!value)
                        value = v;
                    return true;
                });
            } else {
                return false;
            }
            return true;
        });
        return value;
    }

    void combinedCommodity()
    {
        QString code;
        // Records that the element was there: an empty cc is accepted, a missing one refused.
        bool haveCode = false;
        std::optional<Decimal> shortMinimum;
        bool somRead = false;
        std::optional<Decimal> spread;
        children([&](const QStringView name) {
            if (name == u"cc") {
                code = text();
                haveCode = true;
            } else if (name == u"somTiers") {
                // Several tiers are read; the first tier's rate is the minimum.
                const auto v = firstRate(true);
                // Each somTiers element needs a rate, even a later one whose value is not used.
                if (!v)
                    refuse(QStringLiteral("the short option minimum of %1 has no rate").arg(code));
                if (!somRead)
                    shortMinimum = v;
                somRead = true;
            } else if (name == u"dSpread") {
                children([&](const QStringView r) {
                    if (r != u"rate")
                        return false;
                    // Counts rate elements over the whole file, also those whose value is not
                    // kept, so that the summary can say how many were passed over.
                    ++m_file.spreadRatesRead;
                    children([&](const QStringView v) {
                        if (v != u"val")
                            return false;
                        const Decimal value = number();
                        // The first value wins across all the dSpread elements of this commodity,
                        // not within each, so a commodity gives at most one spread row.
                        if (!spread)
                            spread = value;
                        return true;
                    });
                    return true;
                });
            } else {
                return false;
            }
            return true;
        });
        if (!haveCode)
            refuse(QStringLiteral("a combined commodity has no code (cc)"));
        // A ccDef met before any exchange code falls back on the exchange the user chose, folded
        // by the same rule as codes from the file.
        const QString exchange = m_exchange.isEmpty() ? exchangeCode(m_chosen) : m_exchange;
        // A commodity can give two rows, one or none: the short option minimum and the spread rate
        // are stored independently, both with the rate in spreadValue.
        if (shortMinimum) {
            RiskRow row;
            row.kind = RiskKind::ShortOptionMinimum;
            row.exchange = exchange;
            row.symbol = code;
            row.spreadValue = *shortMinimum;
            row.callPut = QStringLiteral("P");
            store(row);
        }
        if (spread) {
            RiskRow row;
            row.kind = RiskKind::SpreadRate;
            row.exchange = exchange;
            row.symbol = code;
            row.spreadValue = *spread;
            row.callPut = QStringLiteral("P");
            store(row);
        }
    }

    QXmlStreamReader m_x;
    RiskReader m_reader;
    QString m_chosen;
    // Set by exchange() and read by physicalPortfolio and combinedCommodity. It outlives its
    // element, so a ccDef that follows several exchanges belongs to the last of them.
    QString m_exchange; // the last exchange code read
    RiskFile m_file;
};

// The stored form of each kind (the marker and index type that tell them apart).
QString instrumentType(const RiskRow &r)
{
    // The first option of a portfolio shares "C" with the price rows. FuturesArray, SpreadRate and
    // the other options get an empty type and are told apart by the index type and the option
    // flag.
    switch (r.kind) {
    case RiskKind::FuturesPrice:
    case RiskKind::UnderlyingPrice: return QStringLiteral("C");
    case RiskKind::OptionArray: return r.firstOption ? QStringLiteral("C") : QString();
    case RiskKind::ShortOptionMinimum: return QStringLiteral("S");
    default: return QString();
    }
}

} // namespace riskparamimport

// The match is exact and case-sensitive; any other code, an unknown one included, gets the
// Standard reader.
RiskReader readerFor(const QString &exchange)
{
    if (exchange == QLatin1String("BSE"))
        return RiskReader::Bse;
    if (exchange == QLatin1String("USE"))
        return RiskReader::Use;
    return RiskReader::Standard;
}

// A new Walker for each call, so no exchange code or row carries over from an earlier file.
RiskFile readRiskFile(QIODevice &in, RiskReader reader, const QString &chosenExchange)
{
    return riskparamimport::Walker(in, reader, chosenExchange).run();
}

namespace riskparamimport {

// The file as the XML it is, whatever its line breaks: a piece of it past
// its bound is refused as such, whatever the XML reader made of the bytes
// cut short there.
RiskFile readRiskXml(XmlFile &in, RiskReader reader, const QString &chosenExchange)
{
    // The fault is checked on both ways out: a file cut at its bound may still parse, or may fail
    // with a misleading XML error. The refusal thrown inside the try is caught below and thrown
    // again with the same text.
    try {
        RiskFile read = readRiskFile(in, reader, chosenExchange);
        if (!in.fault().isEmpty())
            refuse(in.fault());
        return read;
    } catch (const Refusal &) {
        if (!in.fault().isEmpty())
            refuse(in.fault());
        throw;
    }
}

} // namespace riskparamimport

// Sums the six counters raised while loading, one for each row. spreadRatesRead stays out, as it
// counts rates in the file and not rows.
int RiskImportResult::stored() const
{
    return futuresPrices + futuresArrays + optionArrays + underlyingPrices + shortOptionMinimums + spreadRates;
}

QString RiskImportResult::summary() const
{
    // The first arg call fills %1 to %8 in one pass and the second fills %9. With 12 rates read
    // and 10 spread rows stored, the text ends in " (of 12 read)"; with equal counts %9 becomes
    // empty.
    return QStringLiteral("Risk Parameter File Successfully Imported\n%1 of %2 for %3: %4, %5, %6, %7, %8%9.")
        .arg(counted(stored(), QStringLiteral("row")), exchanges.join(QStringLiteral(", ")),
             DateText::format(fileDate), counted(futuresPrices, QStringLiteral("futures price")),
             counted(futuresArrays + optionArrays, QStringLiteral("risk array")),
             counted(underlyingPrices, QStringLiteral("underlying price")),
             counted(shortOptionMinimums, QStringLiteral("short option minimum")),
             counted(spreadRates, QStringLiteral("spread rate")))
        // a spread with several rates keeps its first: the rates read are said only when more
        .arg(spreadRatesRead > spreadRates ? QStringLiteral(" (of %1 read)").arg(spreadRatesRead) : QString());
}

// The order matters: the request and the whole file are checked first, and the locks and deletes
// follow only when there are rows to put in place of the old ones.
RiskImportResult importRiskParameters(db::Database &db, const RiskImportRequest &request)
{
    using namespace riskparamimport;
    if (request.exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Select the Exchange"), QStringLiteral("Combo1"));
    if (!request.fileDate.isValid())
        throw Refusal(QStringLiteral("Enter a valid File Date"), QStringLiteral("TxtDate"));
    if (request.path.trimmed().isEmpty())
        throw Refusal(QStringLiteral("File Name is Missing!"), FileBox);
    // Two lines under no title or icon of their own.
    const MissingFileWords missing(QStringLiteral("Invalid File Name or Path.\nFile does not exist."));
    const auto notThere = [](const FileRefusal &refusal) {
        return Refusal(refusal.text(nothingImported()), FileBox, QString(), Messages::Icon::None);
    };
    if (auto refusal = fileToReadRefusal(request.path, missing))
        throw notThere(*refusal);
    // Opening can fail even though the check above passed, so its outcome is tested again.
    XmlFile in(request.path, missing);
    if (!in.opened())
        throw in.refusal() ? notThere(*in.refusal()) : Refusal(in.whyNot(nothingImported()), FileBox);

    const RiskReader reader = readerFor(request.exchange);
    const RiskFile parsed = readRiskXml(in, reader, request.exchange);
    // Without this, an empty result would go on to delete the day's rows and load nothing in their
    // place.
    if (parsed.rows.isEmpty())
        refuse(QStringLiteral("it holds no risk parameters; the earlier ones are kept"));

    RiskImportResult result;
    result.fileDate = request.fileDate;
    result.spreadRatesRead = parsed.spreadRatesRead;
    // A set, since thousands of rows may share a few codes and each exchange is to be locked and
    // cleared once.
    QSet<QString> codes;
    for (const RiskRow &r : parsed.rows)
        codes.insert(r.exchange);
    const QString chosen = reader == RiskReader::Standard && (request.exchange.startsWith(QLatin1String("MCX"))
                                                              || request.exchange == QLatin1String("MSEI"))
                               ? QStringLiteral("MCX")
                               : request.exchange;
    // The chosen exchange is added even when no row carries its code, so its earlier rows for the
    // day are deleted too and it is named in the summary.
    codes.insert(chosen);
    result.exchanges = QStringList(codes.begin(), codes.end());
    // A QSet has no fixed order; sorting gives the steady order the locks below rely on.
    result.exchanges.sort();

    // These 28 names must stay in the order of the load calls in the row loop: eight columns, the
    // sixteen scenario values, then four more. A column added here needs its call at the same
    // place there.
    QStringList columns = {QStringLiteral("EXCHANGE"), QStringLiteral("WDATE"), QStringLiteral("LINE_NO"),
                           QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("INDEXTYPE"),
                           QStringLiteral("EXPDATE"), QStringLiteral("PRICE")};
    // The number is padded to two digits: PARA01, PARA02 and so on to PARA16.
    for (int k = 1; k <= 16; ++k)
        columns.append(QStringLiteral("PARA%1").arg(k, 2, 10, QLatin1Char('0')));
    columns += {QStringLiteral("SPREADVAL"), QStringLiteral("DELTA"), QStringLiteral("STRIKEPRICE"),
                QStringLiteral("CALLPUTFLAG")};

    // The deletes and the load share one transaction, so the old set goes and the new one comes
    // with the same commit.
    db::Transaction tx(db);
    // Each exchange's day, in the order of their codes, so that two imports
    // of one file never wait for each other in a ring; a SPAN run of the day
    // waits for its set.
    for (const QString &code : std::as_const(result.exchanges))
        LockDay(db, DayRun::RiskImport, code, request.fileDate, request.user);
    // Runs after all the locks are held, and clears just this file date; sets of other days stay.
    for (const QString &code : std::as_const(result.exchanges))
        db.exec(QStringLiteral("DELETE FROM {CUREPCAT$_PARAM_FILE} WHERE EXCHANGE = ? AND WDATE = ?"),
                {code, request.fileDate});
    db::BulkLoad load(db, QStringLiteral("CUREPCAT$_PARAM_FILE"), columns);
    // Numbers the rows from 1 in the order they were parsed, across all exchanges. It is not a
    // line of the XML file.
    qint64 line = 0;
    for (const RiskRow &r : parsed.rows) {
        load.beginRow(++line);
        load.text(r.exchange);
        load.date(request.fileDate);
        load.integer(line);
        load.text(instrumentType(r));
        load.text(r.symbol);
        // All kinds but the two futures ones are stored as OPT, the underlying prices, minimums
        // and spread rates included.
        load.text(r.kind == RiskKind::FuturesPrice || r.kind == RiskKind::FuturesArray ? u"FUT" : u"OPT");
        // Rows built from physicalPortfolio and combinedCommodity are given no expiry; only
        // futures and options carry one.
        load.date(r.expiry);
        load.number(r.price);
        for (const Decimal &v : r.scenario)
            load.number(v);
        load.number(r.spreadValue);
        // A short option minimum has neither delta nor strike, so both columns are null; a spread
        // rate row still writes its numbers.
        if (r.kind == RiskKind::ShortOptionMinimum)
            load.null();
        else
            load.number(r.delta);
        if (r.kind == RiskKind::ShortOptionMinimum)
            load.null();
        else
            load.number(r.strike);
        load.text(r.callPut);
        // Counted as the rows are loaded, so stored() matches what went in. A new RiskKind needs a
        // case here, a counter and a place in that sum.
        switch (r.kind) {
        case RiskKind::FuturesPrice: ++result.futuresPrices; break;
        case RiskKind::FuturesArray: ++result.futuresArrays; break;
        case RiskKind::OptionArray: ++result.optionArrays; break;
        case RiskKind::UnderlyingPrice: ++result.underlyingPrices; break;
        case RiskKind::ShortOptionMinimum: ++result.shortOptionMinimums; break;
        case RiskKind::SpreadRate: ++result.spreadRates; break;
        }
    }
    // The load is finished before the commit, so that its last rows belong to the same
    // transaction.
    load.finish();
    tx.commit();
    return result;
}

} // namespace kovra::span
