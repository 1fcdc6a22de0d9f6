#pragma once

// Every use of rapidjson goes through this header. rapidjson 1.1.0 (Debian's) offsets its parse stack's null
// pointer before the first allocation; the arithmetic is harmless but undefined, and the sanitized test build
// stops on it. Only that one check is switched off, and only for rapidjson's own functions.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif

#include <rapidjson/document.h>

#if defined(__clang__)
#pragma clang attribute pop
#endif
