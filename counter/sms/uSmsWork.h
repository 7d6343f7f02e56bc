#pragma once
// SMS work off the user-interface thread: a slow service never freezes the
// counter. The windows keep painting and take queued updates (progress)
// while the work runs; typing and clicks wait until it is done.

#include <functional>

// Runs work on a worker thread and returns when it is done.
void RunOffUiThread(const std::function<void()>& work);
