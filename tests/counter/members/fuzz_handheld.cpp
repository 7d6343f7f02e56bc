// Fuzz target: whatever a terminal or a broken line sends, collecting the
// chunks and parsing them ends, stays inside the text and yields only
// records that converted.
//
// Input: byte 0 sets the chunk size; the rest arrives from the port.
#include "counter/members/uHandheldProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype chunk = (data[0] % 100) + 1;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    std::vector<QByteArray> lines;
    for (qsizetype at = 0; at < text.size(); at += chunk)
        counter::AppendReceived(lines, text.mid(at, chunk));
    const counter::THandheldText t = counter::ParseHandheld(lines);
    for (const counter::THandheldRecord& r : t.records) {
        if ((r.nFlag != 3 && r.nFlag != 4) || !r.dtYmd.isValid() || r.nLine < 1 ||
            r.nLine > static_cast<int>(lines.size()))
            std::abort();
    }
    if (t.count < 0)
        std::abort();
    return 0;
}
