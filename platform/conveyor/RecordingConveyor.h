#pragma once
// A conveyor that records every call ("init 3 9600", "move 12", "close 4")
// and fails the calls it is told to.

#include "platform/conveyor/Conveyor.h"

#include <QStringList>
#include <set>

namespace conveyor {

class RecordingConveyor : public Conveyor {
public:
    QStringList calls;
    bool failInit = false;
    std::set<int> failMoves; // hook numbers whose move fails

    int Init(std::uint16_t port, std::int32_t baud) override
    {
        calls << QStringLiteral("init %1 %2").arg(port).arg(baud);
        return failInit ? 1 : 0;
    }
    int MoveTo(std::int32_t hookNo) override
    {
        calls << QStringLiteral("move %1").arg(hookNo);
        return failMoves.count(hookNo) ? 1 : 0;
    }
    int Close(std::int32_t port) override
    {
        calls << QStringLiteral("close %1").arg(port);
        return 0;
    }
};

} // namespace conveyor
