#ifndef KELTO_PRINTF_H
#define KELTO_PRINTF_H

// The engine's printf: bounded by the caller's buffer (size in characters,
// room for the terminator included), narrow and wide forms, "%s" takes a
// string of the format's own width and "%S" one of the other width; a null
// string prints "[NULL]". Returns the characters written, without terminator.
//
// With bTerminateWhenFull the buffer always ends up terminated, the text cut
// at size - 1 characters; without it a full buffer holds size characters and
// no terminator, and the result is size. A size of 0 writes nothing.
//
// Conversions: d i o u x X (32-bit; "ll" 64-bit; "l" and "h" 32-bit), e E f g G
// (double), p, s S c C, n (stores the count so far through an int*), %%.
// Anything else is copied to the output as it stands and takes no argument;
// "%zu" and "%I64d" are among them, so pass 64-bit sizes as unsigned long long
// with "%llu". Width and precision may be given as "*" (an int each, width
// first). Outside text (names, chat, file contents) is always passed as an
// argument of "%s"/"%S", never as the format.

#include <cstdarg>

#include "kelto/independent/core/kelto_types.h"

// The terminate flag of the two variadic forms is an int (true or false as ever): the parameter that
// va_start names must be of a type that argument promotion leaves as it is.
int Kelto_PrintfToBfr(char* pxBfr, const char* pxFormat, u32 uSize, int iTerminateWhenFull, ...);
int Kelto_PrintfToBfr_Wide(Kelto_UnicodeChar* pxBfr, const Kelto_UnicodeChar* pxFormat, u32 uSize,
                           int iTerminateWhenFull, ...);
int Kelto_PrintfToBfr_VaList(char* pxBfr, const char* pxFormat, va_list xArgs, u32 uSize, bool bTerminateWhenFull);
int Kelto_PrintfToBfr_Wide_VaList(Kelto_UnicodeChar* pxBfr, const Kelto_UnicodeChar* pxFormat, va_list xArgs,
                                  u32 uSize, bool bTerminateWhenFull);

#endif
