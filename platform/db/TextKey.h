#pragma once
// Statement caches find a text at every run. Hashing all of a long insert's
// text each time costs more than running it; the hash reads its length and
// a few dozen characters spread over it, and texts that share those are
// still told apart by comparing them whole.

#include <QString>

#include <cstddef>

namespace db {

struct TextKeyHash {
    size_t operator()(const QString& s) const noexcept
    {
        const qsizetype n = s.size();
        const char16_t* const u = reinterpret_cast<const char16_t*>(s.utf16());
        size_t h = 1469598103934665603ull ^ size_t(n);
        auto mix = [&h](char16_t c) { h = (h ^ c) * 1099511628211ull; };
        // Every character of a short text; of a long one its start (the
        // table), its end (where conditions differ) and a sample between.
        if (n <= 64) {
            for (qsizetype i = 0; i < n; ++i)
                mix(u[i]);
            return h;
        }
        for (qsizetype i = 0; i < 24; ++i)
            mix(u[i]);
        for (qsizetype i = 1; i < 16; ++i)
            mix(u[24 + i * (n - 48) / 16]);
        for (qsizetype i = n - 24; i < n; ++i)
            mix(u[i]);
        return h;
    }
};

} // namespace db
