#include "upload/uSystCst_CardType.h"

namespace ostrine {

using R = TtCst_CardTypeRec;

const exchange::ExchangeDef<R>& TtCst_CardType::Definition()
{
    static const exchange::ExchangeDef<R> def = [] {
        // The exchanged columns as the counter's download has them, then the two more.
        std::vector<exchange::Field<R>> fields;
        for (const auto& f : exchange::TtCst_CardType::Definition().fields)
            fields.push_back(
                {f.column, std::visit([](auto m) -> decltype(exchange::Field<R>::member) { return m; }, f.member)});
        fields.push_back(exchange::col("nType", &R::nType));
        fields.push_back(exchange::col("nDateType", &R::nDateType));
        return exchange::ExchangeDef<R>("tCst_CardType", std::move(fields), {"nTypeNo"});
    }();
    return def;
}

} // namespace ostrine
