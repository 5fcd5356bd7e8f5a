#ifndef KELTO_TYPES_H
#define KELTO_TYPES_H

// Fixed-width names used throughout the engine. Stored and wire formats are
// little-endian and written field by field; these types only name widths.

#include <cstddef>
#include <cstdint>

typedef std::uint8_t u8;
typedef std::uint16_t u16;
typedef std::uint32_t u32;
typedef std::uint64_t u64;
typedef std::int8_t s8;
typedef std::int16_t s16;
typedef std::int32_t s32;
typedef std::int64_t s64;
typedef float f32;
typedef double f64;

// The 64-bit integers under the names of the stored formats; "long long",
// so that literals with the LL and ULL suffixes have exactly these types.
typedef long long int64;
typedef unsigned long long uint64;
static_assert(sizeof(int64) == 8 && sizeof(uint64) == 8, "64-bit integers");

typedef unsigned int u_int;
typedef unsigned char u_char;
typedef unsigned short u_short;

// The engine's wide character: 16 bits on every platform, as in every stored
// and wire format. Never wchar_t (32 bits here).
typedef char16_t Kelto_UnicodeChar;

#define KELTO_ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))

#endif
