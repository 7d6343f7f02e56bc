#include "platform/db/Values.h"

namespace db {

void SetParam(Params& params, const QString& name, const QVariant& value)
{
    for (Param& p : params)
        if (p.name == name) {
            p.value = value;
            return;
        }
    params.push_back({name, value});
}

namespace {
QStringView bareName(const QString& n) { return n.startsWith(u':') ? QStringView(n).sliced(1) : QStringView(n); }
} // namespace

// Callers mostly list their values in the order the text names them, so the
// one at the same position is tried first.
const Param* findParam(const Params& params, const QString& name, qsizetype hint)
{
    if (hint >= 0 && size_t(hint) < params.size() && bareName(params[size_t(hint)].name) == name)
        return &params[size_t(hint)];
    for (const Param& p : params)
        if (bareName(p.name) == name)
            return &p;
    for (const Param& p : params)
        if (bareName(p.name).compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

} // namespace db
