/*
 * Runs a write and turns a db::Error into a message box and false; other exceptions pass through.
 */
#include "upload/uOstrineTables.h"

#include "counter/tables/TableFrame.h"

namespace ostrine {

bool RunWrite(const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (const db::Error& e) {
        tables::showWriteFailure(e.text());
        return false;
    }
}

} // namespace ostrine
