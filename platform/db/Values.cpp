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

} // namespace db
