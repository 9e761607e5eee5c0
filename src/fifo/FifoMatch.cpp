/*
 * Splits a position's lots into jobbing and delivery by setting buys against sells, first in first
 * out. classifyPosition picks the groups, the whole period or each date and then the remainder;
 * matchGroup compares the two sides of a group, and walk goes through the larger one. Lots are
 * handled by their index in one shared list, which is only ever appended to, so indexes and copyOf
 * stay valid across passes.
 */
#include "fifo/FifoMatch.h"

#include "core/DateText.h"
#include "core/Refusal.h"

#include <algorithm>
#include <map>

namespace kovra::fifo {

QDate typedDate(const QString &text, const QString &box)
{
    // An empty box gives an invalid date rather than a refusal, so the caller decides whether a
    // date is needed.
    if (text.trimmed().isEmpty())
        return QDate();
    const auto d = DateText::parse(text.trimmed());
    if (!d)
        throw Refusal(QStringLiteral("Invalid Date"), box);
    return *d;
}

bool firstIn(const Lot &a, const Lot &b)
{
    if (a.date != b.date)
        return a.date < b.date;
    // An untimed lot sorts after the timed ones of its date. Times are compared as text, and on a
    // tie originals come before copies.
    const bool aTimed = !a.time.isEmpty(), bTimed = !b.time.isEmpty();
    if (aTimed != bTimed)
        return aTimed;
    if (aTimed && a.time != b.time)
        return a.time < b.time;
    if (a.isCopy() != b.isCopy())
        return b.isCopy();
    return a.isCopy() ? a.copyNo < b.copyNo : a.serial < b.serial;
}

namespace {

int nextCopyNo(const QList<Lot> &lots)
{
    // The highest number in the whole list is taken, not just the group's, so copies from
    // different dates or passes do not share one.
    int n = 0;
    for (const Lot &l : lots)
        n = std::max(n, l.copyNo);
    return n + 1;
}

void flagAll(QList<Lot> &lots, const QList<int> &members, const QString &flag)
{
    for (int i : members)
        lots[i].flag = flag;
}

// Walks one side against the other side's total.
int walk(QList<Lot> &lots, QList<int> side, const Decimal &target)
{
    // Only the indexes are sorted; the lots keep their places.
    std::stable_sort(side.begin(), side.end(), [&](int a, int b) { return firstIn(lots.at(a), lots.at(b)); });
    Decimal running;
    int splits = 0;
    bool reached = false;
    for (int i : side) {
        if (reached) {
            lots[i].flag = Delivery;
            continue;
        }
        const Decimal size = lots.at(i).qty.abs();
        running += size;
        lots[i].flag = Jobbing;
        if (running < target)
            continue;
        reached = true;
        if (running == target)
            continue;
        // With a target of 100 and buys of 60 and 70, running reaches 130 and the excess is 30:
        // the second buy keeps 40 as jobbing and a copy takes 30 as delivery. Quantities keep
        // their sign, so a split leaves the position's sum unchanged.
        const Decimal excess = running - target;
        const bool sell = lots.at(i).qty < Decimal();
        Lot copy = lots.at(i);
        lots[i].qty = sell ? -(size - excess) : size - excess;
        copy.qty = sell ? -excess : excess;
        copy.flag = Delivery;
        copy.time.clear();
        copy.serial = 0;
        copy.copyOf = int(i);
        copy.copyNo = nextCopyNo(lots);
        lots.append(copy);
        ++splits;
    }
    return splits;
}

} // namespace

int matchGroup(QList<Lot> &lots, const QList<int> &members)
{
    QList<int> buys, sells;
    Decimal bought, sold;
    for (int i : members) {
        const Decimal q = lots.at(i).qty;
        if (q > Decimal()) {
            buys << i;
            bought += q;
        } else if (q < Decimal()) {
            sells << i;
            sold -= q;
        }
    }
    // True when exactly one side is empty. A group of zero quantities only has both sides empty
    // and becomes jobbing through the equal totals below.
    if (buys.isEmpty() != sells.isEmpty()) {
        flagAll(lots, members, Delivery);
        return 0;
    }
    if (bought == sold) {
        flagAll(lots, members, Jobbing);
        return 0;
    }
    if (bought > sold) {
        flagAll(lots, sells, Jobbing);
        return walk(lots, buys, sold);
    }
    flagAll(lots, buys, Jobbing);
    return walk(lots, sells, bought);
}

PositionOutcome classifyPosition(QList<Lot> &lots, FifoMode mode)
{
    PositionOutcome out;
    QList<int> all;
    Decimal sum;
    for (int i = 0; i < lots.size(); ++i) {
        all << i;
        sum += lots.at(i).qty;
    }
    if (sum.isZero()) {
        flagAll(lots, all, Jobbing);
        out.zeroSum = true;
        return out;
    }
    if (mode == FifoMode::Period) {
        out.splits = matchGroup(lots, all);
        return out;
    }
    std::map<QDate, QList<int>> byDate;
    for (int i : all)
        byDate[lots.at(i).date] << i;
    // The date lists were filled beforehand, so copies appended here are not walked again until
    // the second pass.
    for (const auto &[date, members] : byDate)
        out.splits += matchGroup(lots, members);
    QList<int> open, unflagged;
    Decimal delivered;
    for (int i = 0; i < lots.size(); ++i) {
        if (lots.at(i).flag == Delivery) {
            open << i;
            delivered += lots.at(i).qty;
        }
    }
    if (delivered.isZero())
        return out;
    // Only delivery is reopened; what was jobbing within its date stays so. Buy 100 and sell 60 on
    // day one leave 40 as delivery; a sell of 30 on day two then makes 30 of it jobbing, and a
    // copy of the copy carries the last 10.
    for (int i : open)
        lots[i].flag.clear();
    for (int i = 0; i < lots.size(); ++i)
        if (lots.at(i).flag.isEmpty())
            unflagged << i;
    out.splits += matchGroup(lots, unflagged);
    return out;
}

} // namespace kovra::fifo
