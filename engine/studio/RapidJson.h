#pragma once

// Every use of rapidjson goes through this header. rapidjson 1.1.0 (Debian's) offsets its parse stack's null
// pointer before the first allocation; the arithmetic is harmless but undefined, and the sanitized test build
// stops on it. Only that one check is switched off, and only for rapidjson's own functions.
// The standard headers rapidjson pulls in come first, so the attribute below reaches rapidjson alone.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iosfwd>
#include <istream>
#include <iterator>
#include <limits>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <type_traits>
#include <utility>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif

#include <rapidjson/document.h>

#if defined(__clang__)
#pragma clang attribute pop
#endif
