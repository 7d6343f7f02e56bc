/*
 * Maps the card input devices onto their record, with the port, speed and machine type of each.
 */
#include "counter/tables/uSystCardUse.h"

namespace counter {

using R = TtCardUseRec;
using namespace tables;

const TableDef<R>& TtCardUse::Definition()
{
    // The key is the automatic number alone. Shop and POS are plain columns, so one POS can have
    // several device rows.
    static const TableDef<R> def("tCardUse", {},
                                 {
                                     col("nID", &R::nID, AutoNumbered),
                                     col("nType", &R::nType),
                                     col("nPort", &R::nPort),
                                     col("nMacType", &R::nMacType),
                                     col("nBaud", &R::nBaud),
                                     col("nSts", &R::nSts),
                                     col("nPosNo", &R::nPosNo),
                                     col("sShopNo", &R::sShopNo, NoFlags, nullptr, 10),
                                 },
                                 {"nID"});
    return def;
}

} // namespace counter
