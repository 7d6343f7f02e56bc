// Marks the library's exported functions: C linkage, visible from outside.
// Everything else in libkestrum.so stays hidden.
#pragma once

#ifdef __cplusplus
#define KESTRUM_API extern "C" __attribute__((visibility("default")))
#else
#define KESTRUM_API __attribute__((visibility("default")))
#endif
