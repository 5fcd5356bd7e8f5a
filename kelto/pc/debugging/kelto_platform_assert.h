#ifndef KELTO_PLATFORM_ASSERT_H
#define KELTO_PLATFORM_ASSERT_H

// The platform half of the assertion reports as far as others need it.

// The note standard error adds to its next report line after leaving uLeftOut reports out
// (" (N more only in "<the assertion log in the chosen log directory>")"); its length.
unsigned int Kelto_Assert_FormatLeftOutNote(unsigned int uLeftOut, char* pcOut, unsigned int uSize);

#endif
