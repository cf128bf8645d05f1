// Whether the 16-byte vector code is built: SSE2 is part of every x86-64
// processor, so no run-time check is needed; other targets take the plain
// form beside it.
#pragma once

#if defined(__SSE2__) && defined(__x86_64__)
#define ORVANE_SSE2 1
#include <emmintrin.h>
#else
#define ORVANE_SSE2 0
#endif
