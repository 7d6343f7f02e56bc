#pragma once
// The thirteen right flags that the function catalogue offers and each
// group's rights hold, in the order both tables store them.

#include "counter/tables/TableFrame.h"

#include <vector>

namespace counter {

struct TRightFlags {
    bool fRun = false;
    bool fInsert = false;
    bool fEdit = false;
    bool fDelete = false;
    bool fPrint = false;
    bool fConfirm = false;
    bool fCancel = false;
    bool fFinish = false;
    bool fStart = false;
    bool fOther2 = false;
    bool fOther3 = false;
    bool fOther4 = false;
    bool fOther5 = false;
};

// The key columns of a record followed by its flag columns.
template <class Rec>
std::vector<tables::Field<Rec>> WithRightFlags(std::vector<tables::Field<Rec>> key)
{
    using tables::col;
    const auto flag = [](const char* name, bool TRightFlags::*m) { return col(name, static_cast<bool Rec::*>(m)); };
    for (auto f :
         {flag("fRun", &TRightFlags::fRun), flag("fInsert", &TRightFlags::fInsert), flag("fEdit", &TRightFlags::fEdit),
          flag("fDelete", &TRightFlags::fDelete), flag("fPrint", &TRightFlags::fPrint),
          flag("fConfirm", &TRightFlags::fConfirm), flag("fCancel", &TRightFlags::fCancel),
          flag("fFinish", &TRightFlags::fFinish), flag("fStart", &TRightFlags::fStart),
          flag("fOther2", &TRightFlags::fOther2), flag("fOther3", &TRightFlags::fOther3),
          flag("fOther4", &TRightFlags::fOther4), flag("fOther5", &TRightFlags::fOther5)})
        key.push_back(f);
    return key;
}

} // namespace counter
