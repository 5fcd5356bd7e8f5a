#ifndef KELTO_PRINTF_H
#define KELTO_PRINTF_H

// The engine's printf: bounded by the caller's buffer (size in characters,
// room for the terminator included), narrow and wide forms, "%s" takes a
// string of the format's own width and "%S" one of the other width; a null
// string prints "[NULL]". Returns the characters written, without terminator.

#include <cstdarg>

#include "kelto/independent/core/kelto_types.h"

int Kelto_PrintfToBfr(char* pxBfr, const char* pxFormat, u32 uSize, bool bTerminateWhenFull, ...);
int Kelto_PrintfToBfr_Wide(Kelto_UnicodeChar* pxBfr, const Kelto_UnicodeChar* pxFormat, u32 uSize,
                           bool bTerminateWhenFull, ...);
int Kelto_PrintfToBfr_VaList(char* pxBfr, const char* pxFormat, va_list xArgs, u32 uSize, bool bTerminateWhenFull);
int Kelto_PrintfToBfr_Wide_VaList(Kelto_UnicodeChar* pxBfr, const Kelto_UnicodeChar* pxFormat, va_list xArgs,
                                  u32 uSize, bool bTerminateWhenFull);

#endif
