#pragma once
// Helpers of the upload program's own table classes: a failed write says why
// in a box captioned "数据信息" and gives false, as every table class does.

#include "platform/db/Connection.h"

#include <functional>

namespace ostrine {

bool RunWrite(const std::function<void()>& write);

} // namespace ostrine
