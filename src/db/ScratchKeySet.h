#pragma once

// A set of short byte keys kept on a private scratch file of the embedded
// engine, for a run whose keys would outgrow memory: its cache holds a few
// megabytes, whatever the number of keys. The file is the process's own,
// never named, and is gone when the set is. Not for a company's data: the
// set lives outside any company's database and transaction.

#include <QByteArrayView>

#include <memory>

namespace kovra::db {

class ScratchKeySet {
public:
    ScratchKeySet();
    ~ScratchKeySet();
    ScratchKeySet(const ScratchKeySet &) = delete;
    ScratchKeySet &operator=(const ScratchKeySet &) = delete;

    // True when the key was not in the set yet (it is now).
    bool insert(QByteArrayView key);
    bool contains(QByteArrayView key) const;

private:
    struct Store;
    std::unique_ptr<Store> m_store;
};

} // namespace kovra::db
