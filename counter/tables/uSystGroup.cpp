#include "counter/tables/uSystGroup.h"

namespace counter {

using R = TtGroupRec;
using namespace tables;

const TableDef<R>& TtGroup::Definition()
{
    // The administrator columns belong to the table but no form of the
    // counter reads or writes them.
    static const TableDef<R> def("tGroup", {},
                                 {
                                     col("fID", &R::fID),
                                     col("fCode", &R::fCode, NoFlags, nullptr, 50),
                                     col("fName", &R::fName, NoFlags, nullptr, 50),
                                     col("fNotes", &R::fNotes, NoFlags, nullptr, 200),
                                 },
                                 {"fID"}, {}, {},
                                 {Column{"fAdminName", ColType::Text, 50, NoFlags, {}, {}},
                                  Column{"fAdminPWD", ColType::Text, 0, NoFlags, {}, {}},
                                  Column{"fRight", ColType::Integer, 0, NoFlags, {}, {}},
                                  Column{"fStatus", ColType::Integer, 0, NoFlags, {}, {}}});
    return def;
}

} // namespace counter
