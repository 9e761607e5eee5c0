#pragma once

#include <QByteArrayView>
#include <QHashFunctions>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace kovra {

namespace textnumbers_detail {

// Doubles an open-addressed table (to 128 slots at the least), each filled
// slot (a number other than 0) moved to the first free slot from its hash.
template <class Slot, class HashOf>
void regrow(std::vector<Slot> &slots, HashOf hashOf)
{
    std::vector<Slot> old(slots.size() < 64 ? 128 : slots.size() * 2);
    old.swap(slots);
    const size_t mask = slots.size() - 1;
    for (const Slot &s : old) {
        if (s.number == 0)
            continue;
        size_t i = hashOf(s) & mask;
        while (slots[i].number != 0)
            i = (i + 1) & mask;
        slots[i] = s;
    }
}

} // namespace textnumbers_detail

// Numbers for byte strings: the same text always gets the same number, the
// first new text 0, the next 1, and so on. For looking up a key per row of a
// long read: one open-addressed table of hashes and one block of the texts,
// no allocation per text.
class TextNumbers {
public:
    // The text's number; `added` tells whether it is new.
    size_t number(QByteArrayView text, bool &added)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        const size_t hash = qHash(text);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &s = m_slots[i];
            if (s.number == 0) {
                s.hash = hash;
                s.number = ++m_count;
                m_starts.push_back(m_texts.size());
                m_texts.append(text.data(), size_t(text.size()));
                added = true;
                return s.number - 1;
            }
            if (s.hash == hash && textOf(s.number - 1) == text) {
                added = false;
                return s.number - 1;
            }
        }
    }
    size_t size() const { return m_count; }
    QByteArrayView textOf(size_t number) const
    {
        const size_t start = m_starts[number];
        const size_t end = number + 1 < m_starts.size() ? m_starts[number + 1] : m_texts.size();
        return QByteArrayView(m_texts.data() + start, qsizetype(end - start));
    }

private:
    struct Slot {
        size_t hash = 0;
        size_t number = 0; // 0: empty; else the text's number + 1
    };
    void grow()
    {
        textnumbers_detail::regrow(m_slots, [](const Slot &s) { return s.hash; });
    }

    std::vector<Slot> m_slots;
    std::vector<size_t> m_starts;
    std::string m_texts;
    size_t m_count = 0;
};

// Numbers for keys of a few whole numbers (numbers of texts, say), as
// TextNumbers gives them for texts: the keys held in the table itself, so
// that a look-up is one visit to memory.
template <size_t N>
class KeyNumbers {
public:
    using Key = std::array<quint32, N>;

    size_t number(const Key &key, bool &added)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
            Slot &s = m_slots[i];
            if (s.number == 0) {
                s.key = key;
                s.number = quint32(++m_count);
                added = true;
                return m_count - 1;
            }
            if (s.key == key) {
                added = false;
                return s.number - 1;
            }
        }
    }
    size_t size() const { return m_count; }

private:
    struct Slot {
        Key key{};
        quint32 number = 0; // 0: empty; else the key's number + 1
    };
    static size_t hashOf(const Key &key)
    {
        quint64 h = 0x9e3779b97f4a7c15ULL;
        for (quint32 part : key) {
            h ^= part;
            h *= 0xff51afd7ed558ccdULL;
            h ^= h >> 33;
        }
        return size_t(h);
    }
    void grow()
    {
        textnumbers_detail::regrow(m_slots, [](const Slot &s) { return hashOf(s.key); });
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

} // namespace kovra
