#pragma once

// What the file reader keeps while it reads a year of records, each laid out
// to cost a few megabytes rather than a string and a hash node an attempt.

#include "attempt_rows.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <array>
#include <cstring>

namespace rqv5 {

// The attempts read so far by their id: an open hash table of places in the
// list of attempts, 4 bytes a slot, so that a year of ids costs a few
// megabytes rather than a string and a hash node each.
class AttemptIndex {
public:
    // Where the attempt with `key` is in `attempts`; when it is not there,
    // -1, and `row` is noted as its place (the caller appends it there).
    qsizetype findOrAdd(const AttemptKey& key, qsizetype row, const QList<AttemptFacts>& attempts) {
        if ((used_ + 1) * 2 > slots_.size())
            grow(attempts);
        qsizetype at = slotOf(key);
        for (; slots_[at] != 0; at = (at + 1) & (slots_.size() - 1)) {
            if (attempts[slots_[at] - 1].id == key)
                return slots_[at] - 1;
        }
        slots_[at] = quint32(row + 1);
        ++used_;
        return -1;
    }

private:
    qsizetype slotOf(const AttemptKey& key) const {
        quint64 x = key.high ^ (key.low * 0x9e3779b97f4a7c15ull);
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        return qsizetype((x ^ (x >> 31)) & quint64(slots_.size() - 1));
    }
    void put(const AttemptKey& key, qsizetype row) {
        qsizetype at = slotOf(key);
        while (slots_[at] != 0)
            at = (at + 1) & (slots_.size() - 1);
        slots_[at] = quint32(row + 1);
    }
    void grow(const QList<AttemptFacts>& attempts) {
        slots_ = QList<quint32>(std::max<qsizetype>(1024, slots_.size() * 2), 0);
        for (qsizetype row = 0; row < used_; ++row)
            put(attempts[row].id, row);
    }

    QList<quint32> slots_;
    qsizetype used_ = 0;
};

// The places (or endings) met so far by their key, the last met of them first
// looked up in a few slots by a cheap hash of the key: a bench has a few
// cables and a few ways of ending, and most lines name one met just before.
class KnownKeys {
public:
    // The index `key` has, made by `make` the first time.
    template <typename Make>
    quint32 of(const QByteArray& key, Make make) {
        Recent& recent = recent_[cheapHash(key) % recent_.size()];
        if (recent.set && recent.key == key)
            return recent.index;
        auto at = all_.constFind(key);
        if (at == all_.cend())
            at = all_.insert(key, make());
        recent = {key, *at, true};
        return *at;
    }

private:
    static quint64 cheapHash(QByteArrayView key) {
        quint64 hash = quint64(key.size());
        qsizetype i = 0;
        for (; i + 8 <= key.size(); i += 8) {
            quint64 word = 0;
            std::memcpy(&word, key.data() + i, 8);
            hash = (hash ^ word) * 0x9e3779b97f4a7c15ull;
        }
        for (; i < key.size(); ++i)
            hash = (hash ^ quint8(key[i])) * 0x100000001b3ull;
        return hash ^ (hash >> 29);
    }

    struct Recent {
        QByteArray key;
        quint32 index = 0;
        bool set = false;
    };
    std::array<Recent, 64> recent_;
    QHash<QByteArray, quint32> all_;
};

} // namespace rqv5
