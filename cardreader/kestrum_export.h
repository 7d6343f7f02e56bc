// Marks the library's exported functions: C linkage, visible from outside.
// Everything else in libkestrum.so stays hidden.
#pragma once

#define KESTRUM_API extern "C" __attribute__((visibility("default")))
