/*
 * Supplies the fixed choices of the client form as string lists, each built on the first call and
 * handed out by const reference from then on. The two longest are written out in the nested
 * namespace `items` and reached through states() and countries(); the others are generated by one
 * macro, which is undefined again after its last use. Some lists put a code and a hyphen before
 * the text, and itemWithCode turns such a code back into the full item. No database or setting is
 * read here, so changing a choice means changing this code.
 */
#include "masters/ClientFormLists.h"

namespace kovra::masters::ClientLists {

namespace items {
// Codes run from 1 to 258 without a gap, so the item at index i carries code i + 1: index 84 holds
// "85-India". The names run roughly alphabetically twice, first up to "199-Zimbabwe" and again
// from "200-Aland Islands" on. A new country therefore belongs at the end, as 259. Inserting one
// in the middle would move the index of those after it, and renumbering would make itemWithCode
// return a different country for a code that is already in use.
const QStringList &countryItems()
{
    // Only the first hyphen parts the code from the name, so a name may hold hyphens and commas of
    // its own, as in "22-Bosnia-herzegovina" or "211-Congo, The Democratic Republic Of The". The
    // code, not the name, identifies an entry: the same place can stand under two codes in two
    // spellings, such as "164-St. Kitts And Nevis" and "238-Saint Kitts And Nevis". Code that
    // searches by name has to reckon with both.
    static const QStringList items = {
        QStringLiteral("1-Afghanistan"), QStringLiteral("2-Albenia"), QStringLiteral("3-Algeria"),
        QStringLiteral("4-Angola"), QStringLiteral("5-Argentina"), QStringLiteral("6-Armenia"),
        QStringLiteral("7-Aruba"), QStringLiteral("8-Australia"), QStringLiteral("9-Austria"),
        QStringLiteral("10-Azarbaijan"), QStringLiteral("11-Bahamas"), QStringLiteral("12-Bahrain"),
        QStringLiteral("13-Bangladesh"), QStringLiteral("14-Barbados"), QStringLiteral("15-Belarus"),
        QStringLiteral("16-Belgium"), QStringLiteral("17-Belize"), QStringLiteral("18-Benin"),
        QStringLiteral("19-Bermuda"), QStringLiteral("20-Bhutan"), QStringLiteral("21-Bolivian"),
        QStringLiteral("22-Bosnia-herzegovina"), QStringLiteral("23-Botswana"), QStringLiteral("24-Brazil"),
        QStringLiteral("25-Brunei"), QStringLiteral("26-Bulgaria"), QStringLiteral("27-Burkina Faso"),
        QStringLiteral("28-Burundi"), QStringLiteral("29-Cameroon Republic"), QStringLiteral("30-Canada"),
        QStringLiteral("31-Cape Verde"), QStringLiteral("32-Cayman Islands"),
        QStringLiteral("33-Central African Republic"), QStringLiteral("34-Chad"), QStringLiteral("35-Chile"),
        QStringLiteral("36-China"), QStringLiteral("37-Colombia"), QStringLiteral("38-Combodia"),
        QStringLiteral("39-Comoros"), QStringLiteral("40-Congo"), QStringLiteral("41-Cook Islands"),
        QStringLiteral("42-Costa Rica"), QStringLiteral("43-Cote D'ivoire"), QStringLiteral("44-Croatia"),
        QStringLiteral("45-Cuba"), QStringLiteral("46-Cyprus"), QStringLiteral("47-Czech Republic"),
        QStringLiteral("48-Denmark"), QStringLiteral("49-Djibouti"), QStringLiteral("50-Dominica"),
        QStringLiteral("51-Dominican Republic"), QStringLiteral("52-East Timor"), QStringLiteral("53-Ecuador"),
        QStringLiteral("54-Egypt"), QStringLiteral("55-El Salvador"), QStringLiteral("56-Equatorial Guinea"),
        QStringLiteral("57-Estonia"), QStringLiteral("58-Ethiopia"), QStringLiteral("59-Falkland Islands"),
        QStringLiteral("60-Fiji"), QStringLiteral("61-Finland"), QStringLiteral("62-France"),
        QStringLiteral("63-French Guiana"), QStringLiteral("64-French Polynesia"), QStringLiteral("65-Gabon"),
        QStringLiteral("66-Gambia"), QStringLiteral("67-Georgia"), QStringLiteral("68-Germany"),
        QStringLiteral("69-Ghana"), QStringLiteral("70-Gibraltor"), QStringLiteral("71-Greece"),
        QStringLiteral("72-Greenland"), QStringLiteral("73-Grenada"), QStringLiteral("74-Guadeloupe"),
        QStringLiteral("75-Guam"), QStringLiteral("76-Guatemala"), QStringLiteral("77-Guernsey"),
        QStringLiteral("78-Guinea"), QStringLiteral("79-Guinea-bissau"), QStringLiteral("80-Guyana"),
        QStringLiteral("81-Haiti"), QStringLiteral("82-Honduras"), QStringLiteral("83-Hongkong"),
        QStringLiteral("84-Iceland"), QStringLiteral("85-India"), QStringLiteral("86-Indonesia"),
        QStringLiteral("87-Iran"), QStringLiteral("88-Iraq"), QStringLiteral("89-Ireland"),
        QStringLiteral("90-Israel"), QStringLiteral("91-Italy"), QStringLiteral("92-Jamaica"),
        QStringLiteral("93-Japan"), QStringLiteral("94-Jordan"), QStringLiteral("95-Kazakstan"),
        QStringLiteral("96-Kenya"), QStringLiteral("97-Kuwait"), QStringLiteral("98-Kyrgyzstan"),
        QStringLiteral("99-Laos"), QStringLiteral("100-Latvia"), QStringLiteral("101-Lebanon"),
        QStringLiteral("102-Lesotho"), QStringLiteral("103-Liberia"), QStringLiteral("104-Libya"),
        QStringLiteral("105-Lithuania"), QStringLiteral("106-Luxembourg"), QStringLiteral("107-Macau"),
        QStringLiteral("108-Macedonia"), QStringLiteral("109-Madagascar"), QStringLiteral("110-Malawi"),
        QStringLiteral("111-Malaysia"), QStringLiteral("112-Maldives"), QStringLiteral("113-Mali"),
        QStringLiteral("114-Malta"), QStringLiteral("115-Mauritania"), QStringLiteral("116-Mauritius"),
        QStringLiteral("117-Mexico"), QStringLiteral("118-Moldova"), QStringLiteral("119-Monetary Authorities"),
        QStringLiteral("120-Mongolia"), QStringLiteral("121-Montserrat"), QStringLiteral("122-Morocca"),
        QStringLiteral("123-Mozambique"), QStringLiteral("124-Myanmar"), QStringLiteral("125-Namibia"),
        QStringLiteral("126-Nepal"), QStringLiteral("127-Netherlands"), QStringLiteral("128-Netherlands Antilles"),
        QStringLiteral("129-New Caledonia"), QStringLiteral("130-New Zealand"), QStringLiteral("131-Nicaragua"),
        QStringLiteral("132-Niger"), QStringLiteral("133-Nigeria"), QStringLiteral("134-No Specific Country"),
        QStringLiteral("135-North Korea"), QStringLiteral("136-Norway"), QStringLiteral("137-Oman"),
        QStringLiteral("138-Pakistan"), QStringLiteral("139-Panama"), QStringLiteral("140-Papua New Guinea"),
        QStringLiteral("141-Paraguay"), QStringLiteral("142-Peru"), QStringLiteral("143-Philippines"),
        QStringLiteral("144-Poland"), QStringLiteral("145-Portugal"), QStringLiteral("146-Qatar"),
        QStringLiteral("147-Romania"), QStringLiteral("148-Russia"), QStringLiteral("149-Rwanda"),
        QStringLiteral("150-San Tome And Principe"), QStringLiteral("151-Saudi Arabia"),
        QStringLiteral("152-Senegal"), QStringLiteral("153-Seychelles"), QStringLiteral("154-Singapore"),
        QStringLiteral("155-Slovakia"), QStringLiteral("156-Slovenia"), QStringLiteral("157-Solomon Islands"),
        QStringLiteral("158-Somalia"), QStringLiteral("159-South Africa"), QStringLiteral("160-South Korea"),
        QStringLiteral("161-Spain"), QStringLiteral("162-Sri Lanka"), QStringLiteral("163-St. Helena"),
        QStringLiteral("164-St. Kitts And Nevis"), QStringLiteral("165-St. Vincent And Grenadines"),
        QStringLiteral("166-St.lucia"), QStringLiteral("167-Sudan"), QStringLiteral("168-Suriname"),
        QStringLiteral("169-Swaziland"), QStringLiteral("170-Sweden"), QStringLiteral("171-Switzerland"),
        QStringLiteral("172-Syria"), QStringLiteral("173-Taiwan"), QStringLiteral("174-Tajikisthan"),
        QStringLiteral("175-Tanzania"), QStringLiteral("176-Thailand"), QStringLiteral("177-Togo Republic"),
        QStringLiteral("178-Tokyo"), QStringLiteral("179-Tonga"), QStringLiteral("180-Trinidad And Tobago"),
        QStringLiteral("181-Tunisia"), QStringLiteral("182-Turkey"), QStringLiteral("183-Turkmenistan"),
        QStringLiteral("184-U A E"), QStringLiteral("185-Uganda"), QStringLiteral("186-United Arab Emirates"),
        QStringLiteral("187-United Kingdom"), QStringLiteral("188-Uruguay"), QStringLiteral("189-Usa"),
        QStringLiteral("190-Vanuatu"), QStringLiteral("191-Venezuela"), QStringLiteral("192-Vietnam"),
        QStringLiteral("193-West Africa"), QStringLiteral("194-Western Samoa"), QStringLiteral("195-Yemen"),
        QStringLiteral("196-Yugoslavian"), QStringLiteral("197-Zaire"), QStringLiteral("198-Zambia"),
        QStringLiteral("199-Zimbabwe"), QStringLiteral("200-Aland Islands"), QStringLiteral("201-American Samoa"),
        QStringLiteral("202-Andorra"), QStringLiteral("203-Anguilla"), QStringLiteral("204-Antarctica"),
        QStringLiteral("205-Antigua And Barbuda"), QStringLiteral("206-Bouvet Island"),
        QStringLiteral("207-British Indian Ocean Territory"), QStringLiteral("208-Cambodia"),
        QStringLiteral("209-Christmas Island"), QStringLiteral("210-Cocos (Keeling) Islands"),
        QStringLiteral("211-Congo, The Democratic Republic Of The"), QStringLiteral("212-Eritrea"),
        QStringLiteral("213-Faroe Islands"), QStringLiteral("214-French Southern Territories"),
        QStringLiteral("215-Heard Island And Mcdonald Islands"), QStringLiteral("216-Holy See (Vatican City State)"),
        QStringLiteral("217-Hungary"), QStringLiteral("218-Isle Of Man"), QStringLiteral("219-Jersey"),
        QStringLiteral("220-Kiribati"), QStringLiteral("221-Korea, Democratic People's Republic Of"),
        QStringLiteral("222-Korea, Republic Of"), QStringLiteral("223-Liechtenstein"),
        QStringLiteral("224-Marshall Islands"), QStringLiteral("225-Martinique"), QStringLiteral("226-Mayotte"),
        QStringLiteral("227-Micronesia, Federated States Of"), QStringLiteral("228-Monaco"),
        QStringLiteral("229-Nauru"), QStringLiteral("230-Niue"), QStringLiteral("231-Norfolk Island"),
        QStringLiteral("232-Northern Mariana Islands"), QStringLiteral("233-Palau"),
        QStringLiteral("234-Palestinian Territory, Occupied"), QStringLiteral("235-Pitcairn"),
        QStringLiteral("236-Puerto Rico"), QStringLiteral("237-Reunion"), QStringLiteral("238-Saint Kitts And Nevis"),
        QStringLiteral("239-Saint Lucia"), QStringLiteral("240-Saint Pierre And Miquelon"),
        QStringLiteral("241-Saint Vincent And The Grenadines"), QStringLiteral("242-Samoa"),
        QStringLiteral("243-San Marino"), QStringLiteral("244-Sao Tome And Principe"),
        QStringLiteral("245-Serbia And Montenegro"), QStringLiteral("246-Sierra Leone"),
        QStringLiteral("247-Svalbard And Jan Mayen"), QStringLiteral("248-Timor-Leste"),
        QStringLiteral("249-Tokelau"), QStringLiteral("250-Turks And Caicos Islands"), QStringLiteral("251-Tuvalu"),
        QStringLiteral("252-Ukraine"), QStringLiteral("253-United States Minor Outlying Islands"),
        QStringLiteral("254-Uzbekistan"), QStringLiteral("255-Virgin Islands, British"),
        QStringLiteral("256-Virgin Islands, U.S."), QStringLiteral("257-Wallis And Futuna"),
        QStringLiteral("258-Western Sahara"),
    };
    // The reference points at the static list, which lives until the program ends, so callers may
    // keep it. One that needs a changed list takes a copy; QStringList shares its data until the
    // copy is modified, so copying costs little and leaves this list as it was.
    return items;
}

// Unlike the countries, the last item breaks the run of codes. Indexes 0 to 37 hold codes 1 to 38,
// so index 36 is "37-Telangana", but index 38 is "99-Others (please specify)". The code must
// therefore be taken from the item's text and not worked out from its row.
const QStringList &stateItems()
{
    // The lookup compares the code as text, so the place of an item affects only the order shown
    // and the indexes, not what itemWithCode finds. A new state with code 39 can stand before the
    // 99 entry and keep that one last. Each code may occur once only, because the lookup stops at
    // the first match.
    static const QStringList items = {
        QStringLiteral("1-Andaman & Nicobar Islands"), QStringLiteral("2-Andhra Pradesh"),
        QStringLiteral("3-Arunachal Pradesh"), QStringLiteral("4-Assam"), QStringLiteral("5-Bihar"),
        QStringLiteral("6-Chandigarh"), QStringLiteral("7-Dadra & Nagar Haveli"), QStringLiteral("8-Daman & Diu"),
        QStringLiteral("9-Delhi"), QStringLiteral("10-Goa"), QStringLiteral("11-Gujarat"),
        QStringLiteral("12-Haryana"), QStringLiteral("13-Himachal Pradesh"), QStringLiteral("14-Jammu & Kashmir"),
        QStringLiteral("15-Karnataka"), QStringLiteral("16-Kerala"), QStringLiteral("17-Lakhswadeep"),
        QStringLiteral("18-Madhya Pradesh"), QStringLiteral("19-Maharashtra"), QStringLiteral("20-Manipur"),
        QStringLiteral("21-Meghalaya"), QStringLiteral("22-Mizoram"), QStringLiteral("23-Nagaland"),
        QStringLiteral("24-Orissa"), QStringLiteral("25-Pondicherry"), QStringLiteral("26-Punjab"),
        QStringLiteral("27-Rajasthan"), QStringLiteral("28-Sikkim"), QStringLiteral("29-Tamil Nadu"),
        QStringLiteral("30-Tripura"), QStringLiteral("31-Uttar Pradesh"), QStringLiteral("32-West Bengal"),
        QStringLiteral("33-Chhattisgarh"), QStringLiteral("34-Uttarakhand"), QStringLiteral("35-Jharkhand"),
        QStringLiteral("36-Union Territory"), QStringLiteral("37-Telangana"), QStringLiteral("38-Ladakh"),
        QStringLiteral("99-Others (please specify)"),
    };
    return items;
}
} // namespace items

// Generates one accessor per list: `fn` becomes the function's name and the remaining arguments,
// however many, become the items in the order given. The static is local to each generated
// function, so the lists do not share it although they are all called `items`. C++ guarantees that
// it is initialised once, even when the first calls come from several threads. Keep `//` comments
// out of the body: the backslashes join its lines before comments are removed, so one would
// swallow everything after it.
#define KOVRA_LIST(fn, ...)                                                                                  \
    const QStringList &fn()                                                                                  \
    {                                                                                                        \
        static const QStringList items = {__VA_ARGS__};                                                      \
        return items;                                                                                        \
    }

// Order is part of each list below, because a caller going by index gets a different value when
// items move: index 0 is "Y" in yesNo but "N" in noYes. The blank choice in blankYesNo and
// nomineeFlags is a single space, not an empty string, so isEmpty() is false for it. Codes need
// not match the index either: pepStatuses starts at 0, occupations jumps from 9 to 99, and
// decimals holds "1" at index 0. Read the value from the text, not from the row.
KOVRA_LIST(categories, QStringLiteral("BRANCH"), QStringLiteral("CLIENT"), QStringLiteral("SUBBROK"), QStringLiteral("TM"),
           QStringLiteral("PRO"), QStringLiteral("CORP"))
KOVRA_LIST(contractTypes, QStringLiteral("Digital"), QStringLiteral("Normal"))
KOVRA_LIST(yesNo, QStringLiteral("Y"), QStringLiteral("N"))
KOVRA_LIST(noYes, QStringLiteral("N"), QStringLiteral("Y"))
KOVRA_LIST(blankYesNo, QStringLiteral(" "), QStringLiteral("Y"), QStringLiteral("N"))
KOVRA_LIST(clientCategories, QStringLiteral("Company"), QStringLiteral("Individual"), QStringLiteral("HUF"),
           QStringLiteral("NRI"), QStringLiteral("MINOR"), QStringLiteral("Partnership"), QStringLiteral("Proprietership"))
KOVRA_LIST(genders, QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("U"), QStringLiteral("NA"))
KOVRA_LIST(maritalStatuses, QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("W"), QStringLiteral("D"),
           QStringLiteral("NA"))
KOVRA_LIST(riskCategories, QStringLiteral("High Risk"), QStringLiteral("Medium Risk"), QStringLiteral("Low Risk"))
KOVRA_LIST(nomineeFlags, QStringLiteral(" "), QStringLiteral("1"), QStringLiteral("2"))
KOVRA_LIST(loginModes, QStringLiteral("RUPEE"))
KOVRA_LIST(occupations, QStringLiteral("1-Public Sector"), QStringLiteral("2-Private Sector"),
           QStringLiteral("3-Government Service"), QStringLiteral("4-Business"), QStringLiteral("5-Professional"),
           QStringLiteral("6-Agriculturist"), QStringLiteral("7-Retired"), QStringLiteral("8-Housewife"),
           QStringLiteral("9-Student"), QStringLiteral("99-Others (please specify)"))
KOVRA_LIST(nationalities, QStringLiteral("1-Indian"), QStringLiteral("2-Other (please specify)"))
KOVRA_LIST(methods, QStringLiteral("Charge"), QStringLiteral("Pay"), QStringLiteral("Ignore"))
KOVRA_LIST(decimals, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
           QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"))
KOVRA_LIST(switches, QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("N"))
KOVRA_LIST(accountTypes, QStringLiteral("Saving"), QStringLiteral("Current"))
KOVRA_LIST(incomeRanges, QStringLiteral("1-Below Rs. 1  Lac"), QStringLiteral("2-Btw Rs. 1 to Rs. 5 Lacs"),
           QStringLiteral("3-Btw Rs. 5 to Rs. 10 Lacs"), QStringLiteral("4-Btw Rs. 10 to Rs. 25 Lacs"),
           QStringLiteral("5-More than Rs. 25 Lacs"), QStringLiteral("6-More than Rs. 1 Crore"))
KOVRA_LIST(pepStatuses, QStringLiteral("0- Not a PEP"), QStringLiteral("1-PEP"), QStringLiteral("2-Related to a PEP"))
KOVRA_LIST(custodianParameters, QStringLiteral("Cust. Name"), QStringLiteral("Cust. Pan"), QStringLiteral("Cust. Email"),
           QStringLiteral("Cust. Address"), QStringLiteral("Cust. City"), QStringLiteral("Cust. State"),
           QStringLiteral("Cust. StateOther"), QStringLiteral("Cust. Country"), QStringLiteral("Cust. Pincode"),
           QStringLiteral("Cust. Mobile"), QStringLiteral("Cust. ISD"), QStringLiteral("Cust. STD"),
           QStringLiteral("Cust. Telephone"))

#undef KOVRA_LIST

const QStringList &states() { return items::stateItems(); }
// Passes on the reference from the nested namespace without copying, so callers see one interface
// for long and short lists alike. The qualified name is needed because countryItems is declared
// inside `items`.
const QStringList &countries() { return items::countryItems(); }

// The caller must pass the list that the code belongs to, since codes repeat between lists: "1"
// gives "1-Indian" in nationalities, "1-Public Sector" in occupations and "1-PEP" in pepStatuses.
// The comparison is between strings, with regard to case and without trimming, so "01" or "1 "
// does not find code "1". Inside this function `items` is the parameter, which hides the namespace
// of the same name.
QString itemWithCode(const QStringList &items, const QString &code)
{
    // Goes through the list from the front and returns the whole item, not just its name.
    // section(…, 0, 0) yields the text before the first hyphen: "248-Timor-Leste" gives "248", and
    // "0- Not a PEP" gives "0", the space staying with the name. An item without a hyphen is its
    // own code, so looking up "Y" in yesNo returns "Y". As the whole code is compared and not its
    // beginning, "1" does not stop at "10-Goa".
    for (const QString &item : items)
        if (item.section(QLatin1Char('-'), 0, 0) == code)
            return item;
    // A null string marks a code that is not in the list. It cannot be mistaken for a hit, because
    // none of the lists here contains an empty item. An empty `code` ends here too with these
    // lists, as none of their items begins with a hyphen.
    return QString();
}

} // namespace kovra::masters::ClientLists
