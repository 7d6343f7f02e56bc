#pragma once
// Statement caches find a text at every run. Hashing all of a long insert's
// text each time costs more than binding its values; the hash reads its
// length, its start (the table), its end (where conditions differ) and a
// sample between, and texts that share those are still told apart by
// comparing them whole.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace db {

struct TextKeyHash {
    size_t operator()(const QString& s) const noexcept
    {
        const qsizetype n = s.size();
        const QChar* const u = s.constData();
        std::uint64_t h = 0x9e3779b97f4a7c15ull ^ std::uint64_t(n);
        const auto mix = [&h](std::uint64_t w) {
            h = (h ^ w) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        };
        // Four characters at a time.
        const auto word = [u](qsizetype i) {
            std::uint64_t w;
            std::memcpy(&w, u + i, sizeof w);
            return w;
        };
        if (n < 32) {
            qsizetype i = 0;
            for (; i + 4 <= n; i += 4)
                mix(word(i));
            for (; i < n; ++i)
                mix(u[i].unicode());
            return size_t(h);
        }
        for (qsizetype i = 0; i < 16; i += 4)
            mix(word(i));
        const qsizetype step = (n - 32) / 8;
        for (qsizetype k = 0; k < 8; ++k)
            mix(word(16 + k * step));
        for (qsizetype i = n - 16; i < n; i += 4)
            mix(word(i));
        return size_t(h);
    }
};

} // namespace db
