/*
 * Declares the lines of the client registration files as Layout objects, in which a field number
 * is tied to a constant, a plain column, a date or number, or a lambda run on the Record being
 * written. The small helpers at the top make the field kinds that recur, and panKind feeds the
 * choices that hang on the kind of holder. Each layout function builds its table on the first
 * call, keeps it in a function-local static and hands out a const reference, so no client data may
 * be stored in a layout. The two bseHas... tests tell a caller which bseDirector lines go with a
 * client.
 */
#include "exports/UccLayouts.h"

namespace kovra::exports::ucc {

namespace {

using F = FieldDef;

const QChar kPipe = QLatin1Char('|');
const QChar kComma = QLatin1Char(',');

// The field reads the column when a record is written, not here, so the lambda has to own its
// column name. Capturing by reference would leave it pointing at a local that is gone once this
// function returns.
F trimmed(const char *column)
{
    const QString c = QString::fromLatin1(column);
    return F::derived([c](const Record &r) -> QString { return r.trimmed(c); });
}

// The USE and MCX address fields: each comma taken out, nothing in its place.
F withoutCommas(const char *column)
{
    const QString c = QString::fromLatin1(column);
    // Commas have to go because USE and MCX lines are separated by them: "12, Park St" left as it
    // is would count as two fields and move every later one. It comes out as "12 Park St".
    return F::derived([c](const Record &r) -> QString { return r.text(c).remove(kComma); });
}

F date(const char *column, DateForm form) { return F::date(QString::fromLatin1(column), form); }
F number(const char *column) { return F::number(QString::fromLatin1(column)); }

// The date form the older layouts leave to the connection.
constexpr DateForm kDefaultDate = DateForm::DdMonYyyy;

// Columns by position, for the long runs of plain columns in the layouts.
void columns(Layout &l, std::initializer_list<std::pair<int, const char *>> list)
{
    // Listing the number beside each name keeps gaps visible: a position absent from the list is
    // simply not declared by it, and the order of the pairs carries no meaning of its own.
    for (const auto &[position, name] : list)
        l.column(position, QString::fromLatin1(name));
}

// Neither trims nor changes case, so the comparisons built on it match a capital in the very first
// place: "Savings" gives "S", "savings" gives "s", and an empty column gives an empty string.
QString firstChar(const Record &r, const char *column) { return r.text(QString::fromLatin1(column)).left(1); }

// The two bank address parts run together, each comma made a blank (MCX).
QString mcxBankAddress(const Record &r)
{
    // The parts are joined before the commas are replaced, so one pass covers both. No blank is
    // put between them: "5 Main Rd," and "Pune" become "5 Main Rd Pune" only because of the comma,
    // while "5 Main Rd" and "Pune" become "5 Main RdPune".
    QString address = r.text(QStringLiteral("BANKADD11")) + r.text(QStringLiteral("BANKADD12"));
    return address.replace(kComma, QLatin1Char(' '));
}

// Three address lines of a BSE field: trimmed, commas made blanks, joined by commas.
QString bseAddress(const Record &r, const char *a, const char *b, const char *c)
{
    // The commas inside a part go first, so those in the result only mark the joins. An empty part
    // is kept, which makes the count of commas two for any input: "Flat 2", "" and "Andheri" give
    // "Flat 2,,Andheri".
    QStringList parts;
    for (const char *column : {a, b, c})
        parts << r.trimmed(QString::fromLatin1(column)).replace(kComma, QLatin1Char(' '));
    return parts.join(kComma);
}

// The part of a "code-name" list item before its first "-", trimmed; empty
// without a "-" or when the item begins with one.
QString beforeDash(const QString &item)
{
    // indexOf gives -1 without a dash and 0 for a leading one, and the test for more than 0 turns
    // both away. "27-Maharashtra" gives "27", and "A-B-C" gives "A".
    const qsizetype dash = item.indexOf(QLatin1Char('-'));
    return dash > 0 ? item.left(dash).trimmed() : QString();
}

// An exact match: an empty flag, "n" or "Y" all count as not N. The NSE and MCX layouts use this
// one test to decide whether the permanent address columns are read.
bool cpFlagIsN(const Record &r) { return r.text(QStringLiteral("CPFLAG")) == QLatin1String("N"); }

// Holds a permanent address column back unless CPFLAG is "N"; for other clients the field is
// empty, not a copy of the correspondence address.
F ifPermanent(const char *column)
{
    const QString c = QString::fromLatin1(column);
    return F::derived([c](const Record &r) -> QString { return cpFlagIsN(r) ? r.trimmed(c) : QString(); });
}

F clientCode() { return F::column(QStringLiteral("CLIENT_CODE")); }

} // namespace

// mid counts from 0, so index 3 is the fourth character: "ABCPK1234L" gives "P". Past the end of
// the text mid returns an empty string, so callers must expect an empty kind as well as a letter.
QString panKind(const Record &r) { return r.text(QStringLiteral("ITAXNO")).mid(3, 1); }

// Works on the kind alone, so it never yields "2"; nseClientNew settles partnerships from another
// column before it calls this. An empty kind falls through to "1".
QString nseCategory(const QString &kind)
{
    if (kind == QLatin1String("H"))
        return QStringLiteral("3");
    if (kind == QLatin1String("C"))
        return QStringLiteral("4");
    return QStringLiteral("1");
}

// Tests for the two kinds that are left out, not for those let in. Any other letter answers true,
// and so does the empty kind of a PAN with fewer than four characters.
bool bseHasDirectors(const Record &r)
{
    const QString kind = panKind(r);
    return kind != QLatin1String("P") && kind != QLatin1String("H");
}

// One filled column out of the three is enough, so a client with nothing but DIN2 counts; columns
// of blanks do not. These are the columns bseDirector(2) prints in its fields 4, 3 and 6, so a
// change there belongs here too. The kind of holder is not looked at; that is the job of
// bseHasDirectors.
bool bseHasSecondDirector(const Record &r)
{
    for (const char *c : {"ROC_CONTPERSON2", "DIN2", "ROC_CONTITAXNO2"})
        if (!r.trimmed(QString::fromLatin1(c)).isEmpty())
            return true;
    return false;
}

const Layout &nseHeader()
{
    // The lambda is called on the spot and its result initialises the static, which C++ does once
    // even when several threads arrive together. Later calls return the same object, so the
    // reference stays good until the program ends. The other layout functions follow the same
    // pattern.
    static const Layout l = [] {
        Layout h(QStringLiteral("NSE UCC header"), kPipe, 6);
        h.constant(1, QStringLiteral("10")).constant(2, QStringLiteral("M")).column(3, QStringLiteral("MEMBER_ID"));
        h.at(4, F::date(QStringLiteral("FILE_DATE"), DateForm::DdMmYyyy));
        // The "0" is added whatever the length of the number: 7 becomes "07" and 10 becomes "010".
        // The batch and NCDEX headers write the number without it.
        h.at(5, F::derived([](const Record &r) -> QString { return QLatin1Char('0') + r.text(QStringLiteral("FILE_NO")); }));
        h.column(6, QStringLiteral("COUNT"));
        return h;
    }();
    return l;
}

const Layout &nseClientOld()
{
    static const Layout l = [] {
        // The last argument is the number of fields, and the closing "E" sits at that same
        // position. Adding a field at the end means moving both together; the other client layouts
        // that end in "E" keep this rule as well.
        Layout x(QStringLiteral("NSE UCC client, 56 fields"), kPipe, 56);
        x.constant(1, QStringLiteral("X")).at(2, clientCode()).column(3, QStringLiteral("PAR_NAME"));
        x.at(4, F::derived([](const Record &r) -> QString { return nseCategory(panKind(r)); }));
        x.at(5, trimmed("ITAXNO")).column(6, QStringLiteral("EMAILNO"));
        // Empty address lines still take part in the join, so their blanks remain: "12 Park St",
        // "", "Pune", "" gives two blanks in the middle and one at the end.
        x.at(7, F::derived([](const Record &r) -> QString {
            return QStringList{r.trimmed(QStringLiteral("PAR_ADD1")), r.trimmed(QStringLiteral("PAR_ADD2")),
                               r.trimmed(QStringLiteral("PAR_ADD3")), r.trimmed(QStringLiteral("PAR_ADD4"))}
                .join(QLatin1Char(' '));
        }));
        // The address goes out a second time, split: line one in field 8, the other three in field
        // 9. A change to how address lines are read has to be made in fields 7, 8 and 9 alike.
        x.at(8, trimmed("PAR_ADD1"));
        x.at(9, F::derived([](const Record &r) -> QString {
            return QStringList{r.trimmed(QStringLiteral("PAR_ADD2")), r.trimmed(QStringLiteral("PAR_ADD3")),
                               r.trimmed(QStringLiteral("PAR_ADD4"))}
                .join(QLatin1Char(' '));
        }));
        columns(x, {{10, "CITY"}, {11, "STATE"}});
        // Only an empty country becomes "INDIA"; whatever else is stored goes out as it is.
        x.at(12, F::derived([](const Record &r) -> QString {
            const QString c = r.text(QStringLiteral("COUNTRY"));
            return c.isEmpty() ? QStringLiteral("INDIA") : c;
        }));
        x.column(13, QStringLiteral("PINCODE"));
        // The mobile number stands in only when PHNOS is empty, so the field is empty only if both
        // are.
        x.at(17, F::derived([](const Record &r) -> QString {
            const QString phone = r.text(QStringLiteral("PHNOS"));
            return phone.isEmpty() ? r.text(QStringLiteral("MOBILENOS")) : phone;
        }));
        columns(x, {{20, "ROC_REGNO"}, {21, "ROC_AUTH"}, {22, "ROC_PLACE"}});
        x.at(23, date("INCORPDATE", kDefaultDate));
        columns(x, {{32, "ROC_CONTPERSON"}, {33, "ROC_CONTDESG"}, {35, "ROC_CONTADD"}});
        x.constant(50, QStringLiteral("Y")).constant(51, QStringLiteral("Y")).constant(54, QStringLiteral("3"));
        x.column(55, QStringLiteral("CIN")).constant(56, QStringLiteral("E"));
        return x;
    }();
    return l;
}

const Layout &nseClientNew()
{
    static const Layout l = [] {
        Layout x(QStringLiteral("NSE UCC client, 263 fields"), kPipe, 263);
        x.constant(1, QStringLiteral("X")).at(2, clientCode()).column(3, QStringLiteral("PAR_NAME"));
        // The category text is asked first and wins over the PAN: a client marked "Partnership"
        // gets "2" whatever the fourth character is. The match is exact, and all other texts leave
        // the choice to nseCategory.
        x.at(4, F::derived([](const Record &r) -> QString {
            return r.text(QStringLiteral("UCICATG")) == QLatin1String("Partnership") ? QStringLiteral("2")
                                                                                      : nseCategory(panKind(r));
        }));
        x.at(5, trimmed("ITAXNO"));
        columns(x, {{6, "GENDER"}, {7, "FNAME"}, {8, "MARITAL_STATUS"}, {9, "NATIONALITY"}, {10, "NATIONALITY_OTH"},
                    {11, "EMAILNO"}});
        x.at(12, trimmed("PAR_ADD1")).at(13, trimmed("PAR_ADD2")).at(14, trimmed("PAR_ADD3"));
        columns(x, {{15, "CITY"}, {16, "UCCSTATECD"}, {17, "UCCSTATECD_OTH"}, {18, "UCCCOUNTRYCD"}, {19, "PINCODE"},
                    {20, "CPFLAG"}});
        // Field 20 carries the flag itself, and these fields follow it: with CPFLAG "N" they hold
        // the permanent address, otherwise they are empty.
        x.at(21, ifPermanent("PAR_ADD11")).at(22, ifPermanent("PAR_ADD21")).at(23, ifPermanent("PAR_ADD31"));
        x.at(24, ifPermanent("PAR_ADD41")).at(25, ifPermanent("PER_UCCSTATECD")).at(28, ifPermanent("PER_PINCODE"));
        x.column(30, QStringLiteral("STDCODE"));
        // A phone number goes out only together with its area code in field 30. With STDCODE empty
        // this field is empty even if PHNOS is filled.
        x.at(31, F::derived([](const Record &r) -> QString {
            return r.text(QStringLiteral("STDCODE")).isEmpty() ? QString() : r.text(QStringLiteral("PHNOS"));
        }));
        x.column(32, QStringLiteral("MOBILENOS"));
        x.at(36, date("DOB", DateForm::DdMonYyyy));
        x.column(38, QStringLiteral("BANKNAME1"));
        // Here a blank always stands between the two parts, unlike mcxBankAddress, and it remains
        // when one or both parts are empty.
        x.at(39, F::derived([](const Record &r) -> QString {
            return r.text(QStringLiteral("BANKADD11")) + QLatin1Char(' ') + r.text(QStringLiteral("BANKADD12"));
        }));
        x.column(40, QStringLiteral("BANKACNO1"));
        // "99" is the catch-all: it covers an empty account type as well as every first letter
        // other than S and C.
        x.at(41, F::derived([](const Record &r) -> QString {
            const QString t = firstChar(r, "AC_TYPE");
            return t == QLatin1String("S") ? QStringLiteral("10") : t == QLatin1String("C") ? QStringLiteral("11") : QStringLiteral("99");
        }));
        columns(x, {{59, "CIN"}, {60, "GROSSINCOMERANGE"}});
        x.at(61, date("GROSSINCOMEDATE", DateForm::DdMonYyyy)).at(62, number("NETWORTHINCOME"));
        x.at(63, date("NETWORTHDATE", DateForm::DdMonYyyy)).column(64, QStringLiteral("PEP"));
        columns(x, {{66, "OCCUPATION"}, {67, "OCCUPATION_OTH"}, {70, "ROC_REGNO"}, {71, "ROC_AUTH"}, {72, "ROC_PLACE"}});
        x.at(73, date("INCORPDATE", DateForm::DdMonYyyy)).at(75, date("INTRODATE", DateForm::DdMonYyyy));
        x.constant(84, QStringLiteral("A"));
        // Only kind C gives "Y"; an empty kind counts as no company and gives "N".
        x.at(86, F::derived([](const Record &r) -> QString { return panKind(r) == QLatin1String("C") ? QStringLiteral("Y") : QStringLiteral("N"); }));
        columns(x, {{87, "ROC_CONTPERSON"}, {88, "ROC_CONTDESG"}, {89, "ROC_DR_ITAXNO"}, {90, "ROC_CONTADD"},
                    {91, "ROC_DR_PHONE"}});
        x.at(92, trimmed("DIN1")).column(94, QStringLiteral("ROC_DR_EMAIL"));
        columns(x, {{95, "ROC_CONTPERSON2"}, {96, "ROC_CONTDESG2"}, {97, "ROC_CONTITAXNO2"}, {98, "ROC_CONTADD2"},
                    {99, "ROC_CONTPHONE2"}});
        x.at(100, trimmed("DIN2")).column(102, QStringLiteral("ROC_CONTEMAIL2"));
        x.constant(247, QStringLiteral("N")).constant(248, QStringLiteral("N"));
        columns(x, {{249, "CUST_NAME"}, {250, "CUST_PAN"}, {251, "CUST_EMAIL"}, {252, "CUST_ADDRESS"}, {253, "CUST_CITY"}});
        // The column holds a "code-name" item and only the code is wanted. An item without a dash
        // yields an empty field, not the whole text. Field 256 treats the country in the same way.
        x.at(254, F::derived([](const Record &r) -> QString { return beforeDash(r.text(QStringLiteral("CUST_STATE"))); }));
        x.at(255, F::derived([](const Record &r) -> QString {
            const QString other = r.text(QStringLiteral("CUST_STATEOTH"));
            return other.isEmpty() ? QStringLiteral("NOT APPLICABLE") : other;
        }));
        x.at(256, F::derived([](const Record &r) -> QString { return beforeDash(r.text(QStringLiteral("CUST_COUNTRY"))); }));
        columns(x, {{257, "CUST_PINCODE"}, {258, "CUST_MOBILE"}});
        x.at(259, number("CUST_ISD")).at(260, number("CUST_STD"));
        columns(x, {{261, "CUST_TELEPHONE"}, {262, "NOMINEEFLAG"}});
        x.constant(263, QStringLiteral("E"));
        return x;
    }();
    return l;
}

// One header serves both USE and MCX, so a change made for one exchange alters the files of the
// other. FILE_NO goes out without the "0" that nseHeader adds.
const Layout &batchHeader()
{
    static const Layout l = [] {
        Layout h(QStringLiteral("UCC batch header"), kComma, 6);
        h.constant(1, QStringLiteral("10")).constant(2, QStringLiteral("M")).column(3, QStringLiteral("MEMBER_ID"));
        h.at(4, F::date(QStringLiteral("FILE_DATE"), DateForm::DdMmYyyy));
        h.column(5, QStringLiteral("FILE_NO")).column(6, QStringLiteral("COUNT"));
        return h;
    }();
    return l;
}

const Layout &useClient()
{
    // Two date forms meet in this line: DOB is written as DDMMYYYY, while INCORPDATE keeps the
    // older default with the month's name. They are not interchangeable, so each field names its
    // own form.
    static const Layout l = [] {
        Layout x(QStringLiteral("USE UCC client, 55 fields"), kComma, 55);
        x.at(1, clientCode());
        columns(x, {{2, "FIRST_NAME"}, {3, "MIDDLE_NAME"}, {4, "LAST_NAME"}});
        x.constant(5, QStringLiteral("01"));
        x.at(6, withoutCommas("PAR_ADD1")).at(7, withoutCommas("PAR_ADD2")).at(8, withoutCommas("PAR_ADD3"));
        x.at(9, withoutCommas("CITY")).at(10, withoutCommas("STATE")).at(11, withoutCommas("COUNTRY"));
        x.column(12, QStringLiteral("PINCODE"));
        x.at(15, date("DOB", DateForm::DdMmYyyy)).column(16, QStringLiteral("ITAXNO"));
        columns(x, {{45, "ROC_REGNO"}, {46, "ROC_AUTH"}, {47, "ROC_PLACE"}});
        x.at(48, date("INCORPDATE", kDefaultDate));
        x.constant(54, QStringLiteral("1")).constant(55, QStringLiteral("E"));
        return x;
    }();
    return l;
}

const Layout &mcxClientOld()
{
    static const Layout l = [] {
        Layout x(QStringLiteral("MCX UCC client, 61 fields"), kComma, 61);
        x.at(1, clientCode());
        columns(x, {{2, "FIRST_NAME"}, {3, "MIDDLE_NAME"}, {4, "LAST_NAME"}});
        x.constant(5, QStringLiteral("01"));
        x.at(6, withoutCommas("PAR_ADD1")).at(7, withoutCommas("PAR_ADD2")).at(8, withoutCommas("PAR_ADD3"));
        x.at(9, withoutCommas("CITY")).at(10, withoutCommas("STATE")).at(11, withoutCommas("COUNTRY"));
        columns(x, {{12, "PINCODE"}, {13, "PHNOS"}});
        x.at(15, date("DOB", DateForm::DdMmYyyy)).column(16, QStringLiteral("ITAXNO"));
        x.column(19, QStringLiteral("BANKNAME1")).at(20, F::derived(mcxBankAddress)).column(21, QStringLiteral("BANKACNO1"));
        // Only an account type beginning with S gets a code. All others, C included, leave the
        // field empty, whereas mcxClientNew writes "11" or "99" for them.
        x.at(22, F::derived([](const Record &r) -> QString { return firstChar(r, "AC_TYPE") == QLatin1String("S") ? QStringLiteral("10") : QString(); }));
        columns(x, {{43, "ROC_REGNO"}, {44, "ROC_AUTH"}, {45, "ROC_PLACE"}});
        x.at(46, date("INCORPDATE", kDefaultDate));
        x.constant(54, QStringLiteral("1"));
        columns(x, {{56, "MOBILENOS"}, {57, "EMAILNO"}, {59, "CIN"}});
        x.constant(61, QStringLiteral("E"));
        return x;
    }();
    return l;
}

const Layout &mcxClientNew()
{
    static const Layout l = [] {
        Layout x(QStringLiteral("MCX UCC client, 236 fields"), kComma, 236);
        // Treats the string as a set of letters: kindIs(r, "PC") is true for P or C. The isEmpty
        // test is needed because a QString contains the empty string, so without it a client with
        // a short PAN would match every set.
        auto kindIs = [](const Record &r, const char *kinds) { return !panKind(r).isEmpty() && QString::fromLatin1(kinds).contains(panKind(r)); };
        // A company's or a firm's registration, not a person's.
        auto unlessPersonOrCompany = [kindIs](F f) {
            return F::derived([kindIs, f](const Record &r) -> QString { return kindIs(r, "PC") ? QString() : f.valueOf(r); });
        };
        x.at(1, clientCode());
        // The two blanks are fixed, so a client with no middle name has both of them between first
        // and last name.
        x.at(2, F::derived([](const Record &r) -> QString {
            return r.text(QStringLiteral("FIRST_NAME")) + QLatin1Char(' ') + r.text(QStringLiteral("MIDDLE_NAME")) + QLatin1Char(' ')
                + r.text(QStringLiteral("LAST_NAME"));
        }));
        // The older layout has the constant "01" in its field 5; here H gives "03" and C gives
        // "13", and "01" is left for every other kind, the empty one included.
        x.at(3, F::derived([](const Record &r) -> QString {
            const QString k = panKind(r);
            return k == QLatin1String("H") ? QStringLiteral("03") : k == QLatin1String("C") ? QStringLiteral("13") : QStringLiteral("01");
        }));
        columns(x, {{4, "ITAXNO"}, {5, "GENDER"}, {6, "FNAME"}, {7, "MARITAL_STATUS"}});
        x.at(8, F::derived([kindIs](const Record &r) -> QString { return kindIs(r, "C") ? QString() : r.text(QStringLiteral("NATIONALITY")); }));
        columns(x, {{9, "NATIONALITY_OTH"}, {10, "EMAILNO"}});
        x.at(11, withoutCommas("PAR_ADD1")).at(12, withoutCommas("PAR_ADD2")).at(13, withoutCommas("PAR_ADD3"));
        columns(x, {{14, "UCCCOUNTRYCD"}, {15, "UCCCODE_MCX"}, {16, "PINCODE"}, {17, "CPFLAG"}});
        // Pairs each permanent address column with the correspondence column that replaces it when
        // CPFLAG is not "N". So these fields repeat the first address where nseClientNew leaves
        // its own empty.
        const std::pair<int, std::pair<const char *, const char *>> permanent[] = {
            {18, {"PAR_ADD11", "PAR_ADD1"}}, {19, {"PAR_ADD21", "PAR_ADD2"}}, {20, {"PAR_ADD31", "PAR_ADD3"}}};
        for (const auto &[position, pair] : permanent) {
            // The names are made into strings inside the loop and captured by value because the
            // layout outlives both the loop and the array.
            const QString own = QString::fromLatin1(pair.first), correspondence = QString::fromLatin1(pair.second);
            x.at(position, F::derived([own, correspondence](const Record &r) -> QString {
                return r.text(cpFlagIsN(r) ? own : correspondence).remove(kComma);
            }));
        }
        columns(x, {{21, "UCCCOUNTRYCD"}, {22, "UCCCODE_MCX"}, {23, "PER_PINCODE"}, {24, "PHNOS"}, {25, "MOBILENOS"}});
        x.at(27, date("DOB", DateForm::DdMmYyyy)).column(29, QStringLiteral("BANKNAME1"));
        x.at(30, F::derived(mcxBankAddress)).column(31, QStringLiteral("BANKACNO1"));
        x.at(32, F::derived([](const Record &r) -> QString {
            const QString t = firstChar(r, "AC_TYPE");
            return t == QLatin1String("S") ? QStringLiteral("10") : t == QLatin1String("C") ? QStringLiteral("11") : QStringLiteral("99");
        }));
        x.column(50, QStringLiteral("CIN"));
        // Codes are stored without a leading zero, and "99" is the one that must not get it: "5"
        // becomes "05", "99" stays "99". An empty occupation comes out as "0".
        x.at(52, F::derived([](const Record &r) -> QString {
            const QString o = r.text(QStringLiteral("OCCUPATION"));
            return o == QLatin1String("99") ? o : QLatin1Char('0') + o;
        }));
        // The free text goes with code "99" in field 52; for any other occupation it is dropped
        // even if the column is filled.
        x.at(53, F::derived([](const Record &r) -> QString {
            return r.text(QStringLiteral("OCCUPATION")) == QLatin1String("99") ? r.text(QStringLiteral("OCCUPATION_OTH")) : QString();
        }));
        x.at(55, F::derived([](const Record &r) -> QString { return QLatin1Char('0') + r.text(QStringLiteral("GROSSINCOMERANGE")); }));
        x.at(56, date("GROSSINCOMEDATE", DateForm::DdMmYyyy)).at(57, number("NETWORTHINCOME"));
        x.at(58, date("NETWORTHDATE", DateForm::DdMmYyyy)).column(59, QStringLiteral("PEP"));
        x.at(61, unlessPersonOrCompany(F::column(QStringLiteral("ROC_REGNO"))));
        x.at(62, unlessPersonOrCompany(F::column(QStringLiteral("ROC_AUTH"))));
        x.at(63, unlessPersonOrCompany(F::column(QStringLiteral("ROC_PLACE"))));
        x.at(64, unlessPersonOrCompany(date("INCORPDATE", DateForm::DdMmYyyy)));
        x.constant(65, QStringLiteral("Y")).at(66, date("INTRODATE", DateForm::DdMmYyyy));
        x.constant(73, QStringLiteral("1"));
        // The letters listed are the kinds that give "N". Anything else gives "Y", and so does an
        // empty kind, because kindIs is false for it.
        x.at(75, F::derived([kindIs](const Record &r) -> QString { return kindIs(r, "PHF") ? QStringLiteral("N") : QStringLiteral("Y"); }));
        columns(x, {{76, "ROC_CONTPERSON"}, {77, "ROC_CONTDESG"}, {78, "ROC_DR_ITAXNO"}, {79, "ROC_CONTADD"},
                    {80, "ROC_DR_PHONE"}, {81, "DIN1"}, {83, "ROC_DR_EMAIL"}, {84, "ROC_CONTPERSON2"},
                    {85, "ROC_CONTDESG2"}, {86, "ROC_CONTITAXNO2"}, {87, "ROC_CONTADD2"}, {88, "ROC_CONTPHONE2"},
                    {89, "DIN2"}, {91, "ROC_CONTEMAIL2"}});
        x.constant(236, QStringLiteral("E"));
        return x;
    }();
    return l;
}

// COMPANY takes field 4, which moves the date, file number and count one place on from where
// batchHeader has them. That is why the two cannot share a layout.
const Layout &ncdexHeader()
{
    static const Layout l = [] {
        Layout h(QStringLiteral("NCDEX client file, record 10"), kPipe, 7);
        h.constant(1, QStringLiteral("10")).constant(2, QStringLiteral("M"));
        columns(h, {{3, "MEMBER_ID"}, {4, "COMPANY"}});
        h.at(5, F::date(QStringLiteral("FILE_DATE"), DateForm::DdMmYyyy));
        columns(h, {{6, "FILE_NO"}, {7, "COUNT"}});
        return h;
    }();
    return l;
}

const Layout &ncdexClient()
{
    static const Layout l = [] {
        Layout x(QStringLiteral("NCDEX client file, record 20"), kPipe, 66);
        x.constant(1, QStringLiteral("20")).column(2, QStringLiteral("PAR_NAME")).at(3, clientCode());
        // Asks whether EXPFLAG is null, not what it says, so a flag of any content gives "02".
        // This is why value is read here instead of text.
        x.at(4, F::derived([](const Record &r) -> QString { return r.value(QStringLiteral("EXPFLAG")).isNull() ? QStringLiteral("01") : QStringLiteral("02"); }));
        // The surname leads here: ASHA KUMARI RAO goes out as "RAO ASHA KUMARI". The MCX name
        // field has the first name in front, so the two lambdas cannot be merged.
        x.at(9, F::derived([](const Record &r) -> QString {
            return r.text(QStringLiteral("LAST_NAME")) + QLatin1Char(' ') + r.text(QStringLiteral("FIRST_NAME")) + QLatin1Char(' ')
                + r.text(QStringLiteral("MIDDLE_NAME"));
        }));
        x.at(10, date("DOB", DateForm::DdMonYyyyLow));
        columns(x, {{15, "PAR_ADD1"}, {16, "PAR_ADD2"}, {17, "PAR_ADD3"}, {18, "PAR_ADD4"}, {19, "PINCODE"}, {20, "PHNOS"},
                    {28, "ITAXNO"}, {44, "BANKNAME1"}});
        x.at(45, F::derived([](const Record &r) -> QString {
            return r.text(QStringLiteral("BANKADD11")) + QLatin1Char(' ') + r.text(QStringLiteral("BANKADD12"));
        }));
        x.constant(46, QStringLiteral("01")).column(47, QStringLiteral("BANKACNO1"));
        x.constant(54, QStringLiteral("I")).constant(66, QStringLiteral("E"));
        return x;
    }();
    return l;
}

const Layout &bseClient()
{
    static const Layout l = [] {
        Layout x(QStringLiteral("BSE UCC client, 78 fields"), kPipe, 78);
        x.constant(1, QStringLiteral("N"));
        // The isEmpty test comes first because contains answers true for an empty string, which
        // would make a client with a short PAN "NI". With it such a client gets "I", as kind P
        // does. T is kept out of the list so that it reaches the next test and gives "INS".
        x.at(3, F::derived([](const Record &r) -> QString {
            const QString k = panKind(r);
            if (!k.isEmpty() && QStringLiteral("ABCFGHLJ").contains(k))
                return QStringLiteral("NI");
            return k == QLatin1String("T") ? QStringLiteral("INS") : QStringLiteral("I");
        }));
        x.constant(4, QStringLiteral("CL"));
        // A separate split from field 3, so the two must be changed with care: kind H is "NI"
        // there and "HUF" here, kind C is "NI" there and "O" here.
        x.at(5, F::derived([](const Record &r) -> QString {
            const QString k = panKind(r);
            return k == QLatin1String("H") ? QStringLiteral("HUF") : k == QLatin1String("C") ? QStringLiteral("O") : QStringLiteral("I");
        }));
        x.at(6, clientCode()).column(7, QStringLiteral("ITAXNO"));
        // Turns the stored number into a letter, where the new NSE and MCX layouts print the
        // column as it is. "0" gives "N", "1" and "2" give "Y", and anything else, an empty column
        // included, leaves the field empty.
        x.at(8, F::derived([](const Record &r) -> QString {
            const QString p = r.text(QStringLiteral("PEP"));
            if (p == QLatin1String("0"))
                return QStringLiteral("N");
            return p == QLatin1String("1") || p == QLatin1String("2") ? QStringLiteral("Y") : QString();
        }));
        x.at(9, F::derived([](const Record &r) -> QString { return bseAddress(r, "PAR_ADD1", "PAR_ADD2", "PAR_ADD3"); }));
        x.column(10, QStringLiteral("CPFLAG"));
        // Written whatever CPFLAG in field 10 says. With all three columns empty the field is
        // still not empty but holds the two joining commas.
        x.at(11, F::derived([](const Record &r) -> QString { return bseAddress(r, "PAR_ADD11", "PAR_ADD21", "PAR_ADD31"); }));
        columns(x, {{12, "COUNTRY"}, {13, "STATE"}, {14, "CITY"}, {15, "PINCODE"}});
        x.constant(16, QStringLiteral("3")).constant(17, QStringLiteral("2"));
        columns(x, {{18, "EMAILNO"}, {19, "MOBILENOS"}, {20, "STDCODE"}, {21, "PHNOS"}});
        // Depository ids that begin with "IN" belong to NSDL. Everything else is put down as
        // "CDSL", also a client with no DPID at all.
        x.at(26, F::derived([](const Record &r) -> QString {
            return r.text(QStringLiteral("DPID")).startsWith(QLatin1String("IN")) ? QStringLiteral("NSDL") : QStringLiteral("CDSL");
        }));
        columns(x, {{27, "DPCLIENTID"}, {28, "DPID"}, {35, "BANKNAME1"}, {36, "BANKACNO1"}});
        // A comma may stand inside this field since "|" separates the line. It is written even
        // when one part is empty.
        x.at(37, F::derived([](const Record &r) -> QString {
            return r.text(QStringLiteral("BANKADD11")) + kComma + r.text(QStringLiteral("BANKADD12"));
        }));
        x.at(44, date("INTRODATE", DateForm::DdSlashMmYyyy)).constant(45, QStringLiteral("3"));
        x.column(46, QStringLiteral("GROSSINCOMERANGE"));
        x.at(47, date("GROSSINCOMEDATE", DateForm::DdSlashMmYyyy)).at(48, number("NETWORTHINCOME"));
        x.at(49, date("NETWORTHDATE", DateForm::DdSlashMmYyyy)).constant(50, QStringLiteral("Y"));
        columns(x, {{52, "FIRST_NAME"}, {53, "MIDDLE_NAME"}, {54, "LAST_NAME"}});
        x.at(56, date("DOB", DateForm::DdSlashMmYyyy));
        columns(x, {{57, "PAR_NAME"}, {58, "ROC_REGNO"}, {59, "ROC_AUTH"}});
        x.at(60, date("INCORPDATE", DateForm::DdSlashMmYyyy)).column(61, QStringLiteral("ROC_PLACE"));
        x.at(62, F::derived([](const Record &r) -> QString { return panKind(r) == QLatin1String("C") ? QStringLiteral("Y") : QStringLiteral("N"); }));
        x.at(63, F::derived([](const Record &r) -> QString { return panKind(r) == QLatin1String("C") ? r.text(QStringLiteral("CIN")) : QString(); }));
        columns(x, {{67, "ROC_CONTPERSON"}, {68, "ROC_CONTDESG"}, {69, "ROC_CONTADD"}, {70, "ROC_DR_EMAIL"},
                    {71, "ROC_DR_ITAXNO"}, {72, "ROC_DR_PHONE"}, {73, "ROC_CONTPERSON2"}, {74, "ROC_CONTDESG2"},
                    {75, "ROC_CONTADD2"}, {76, "ROC_CONTEMAIL2"}, {77, "ROC_CONTITAXNO2"}, {78, "ROC_CONTPHONE2"}});
        return x;
    }();
    return l;
}

const Layout &bseDirector(int which)
{
    // The kind of director comes in as an argument of make, not from which. The statics below are
    // filled only once, so a layout built from which would be fixed by whoever called first.
    auto make = [](bool second) {
        Layout x(second ? QStringLiteral("BSE UCC second director") : QStringLiteral("BSE UCC director"), kPipe, 41);
        // Field 2 identifies the client by PAR_CODE, not by the CLIENT_CODE that the client
        // layouts print.
        x.constant(1, QStringLiteral("ND")).column(2, QStringLiteral("PAR_CODE"));
        x.column(3, second ? QStringLiteral("ROC_CONTPERSON2") : QStringLiteral("ROC_CONTPERSON"));
        x.column(4, second ? QStringLiteral("DIN2") : QStringLiteral("DIN1"));
        x.constant(5, QStringLiteral("N"));
        x.column(6, second ? QStringLiteral("ROC_CONTITAXNO2") : QStringLiteral("ROC_DR_ITAXNO"));
        for (int p : {7, 8, 9, 11})
            x.constant(p, QStringLiteral("N"));
        x.constant(10, QStringLiteral("Y"));
        const std::pair<int, const char *> poa[] = {{12, "POA"}, {13, "POA_FUND"}, {14, "POA_SEC"}};
        for (const auto &[position, column] : poa) {
            const QString c = QString::fromLatin1(column);
            // A null column becomes "N", while a stored value goes out as its text. The column
            // name is copied into the lambda because c ends with this turn of the loop.
            x.at(position, F::derived([c](const Record &r) -> QString { return r.value(c).isNull() ? QStringLiteral("N") : r.text(c); }));
        }
        columns(x, {{17, "PER_COUNTRY"}, {18, "PER_STATE"}, {19, "PER_CITY"}, {20, "PER_PINCODE"}});
        x.constant(24, QStringLiteral("N"));
        columns(x, {{25, "NOMINEEFLAG"}, {26, "CUST_PAN"}, {27, "CUST_NAME"}, {28, "CUST_ADDRESS"}, {29, "CUST_COUNTRY"},
                    {30, "CUST_STATE"}, {31, "CUST_CITY"}, {32, "CUST_PINCODE"}, {33, "CUST_MOBILE"}});
        x.at(34, number("CUST_STD"));
        columns(x, {{35, "CUST_TELEPHONE"}, {36, "CUST_EMAIL"}});
        return x;
    };
    // Both layouts are built on the first call, whichever is asked for. Only the value 2 selects
    // the second director; any other number, 0 included, gives the first.
    static const Layout first = make(false), second = make(true);
    return which == 2 ? second : first;
}

} // namespace kovra::exports::ucc
