// Fuzz target: whatever an upgrade script holds (GBK bytes as they come from
// washsql.txt), splitting it into batches and statements ends, stays inside
// the text and never makes an empty statement.
#include "counter/core/uUpgradeScript.h"
#include "platform/text/Gbk.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString script = gbk::toUnicode(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype total = 0;
    for (const QString& batch : SplitUpgradeBatches(script)) {
        if (batch.trimmed().isEmpty())
            std::abort();
        total += batch.size();
        for (const QString& statement : SplitStatements(batch))
            if (statement.isEmpty() || statement.size() > batch.size())
                std::abort();
    }
    // Each line adds at most one joining character.
    if (total > script.size() + script.count(u'\n') + script.count(u'\r') + 1)
        std::abort();
    return 0;
}
