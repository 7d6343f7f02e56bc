#pragma once
// The top-up kinds as the counter sees them: an empty list. The counter reads
// and writes no top-up kinds; the class exists for its users' sake.

#include <QString>

namespace db {
class Connection;
}

namespace counter {

class TtCst_InputType {
public:
    explicit TtCst_InputType(db::Connection& c) : Connection(c) {}
    db::Connection& Connection;

    void ClearRecords() {}
    int Count() const { return 0; }
};

} // namespace counter
