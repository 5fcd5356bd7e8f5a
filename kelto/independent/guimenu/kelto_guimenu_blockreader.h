#ifndef KELTO_GUIMENU_BLOCKREADER_H
#define KELTO_GUIMENU_BLOCKREADER_H

// Reads one of the small GUI data blocks (console bindings, conditions, modifiers, command
// managers, the audio table) field by field without ever passing the end of the chunk being
// read: each read first checks the bytes left, and each count read from the file is checked
// against them before anything is allocated for it. A block that the bytes cannot hold is
// refused with a report that names it, made once at its first short field; every later read
// of the same reader then answers false without a report.
//
//   Kelto_GUIMenu_BlockReader xReader(rxStream, "GUIMenu Console Var");
//   u32 uVersion = 0;
//   if (!xReader.ReadVersion(0, uVersion) || !xReader.ReadString(xName))
//       return false;

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_String;

class Kelto_GUIMenu_BlockReader
{
public:
    // The name is borrowed for the reader's life; it opens every report. Each block name (and
    // each uSite of one name, for a block read in two ways) reports from a site of its own, so
    // that one block's report, which a site makes once, does not silence another's.
    Kelto_GUIMenu_BlockReader(Kelto_Chunk_Stream& rxStream, const char* szBlockName, u32 uSite = 0);

    // The block's version word. False for a block cut short, and for a version above the
    // highest known one, reported as "<block> version unknown (<version> > <highest>)"; the
    // version read is handed out either way.
    bool ReadVersion(u32 uHighest, u32& ruVersion);

    // Each false, the output untouched, when the bytes left cannot hold the field.
    bool ReadU32(u32& ru);
    bool ReadS32(s32& ri);
    bool ReadFloat(f32& rf);
    bool ReadFloats(f32* pfOut, u32 uCount);
    bool ReadU16(u16& ru);
    bool ReadByte(u8& ruc);
    // A chunk string (text, zero, padding to a multiple of 4; the null marker reads as a null
    // string). A text longer than the buffer keeps its first uCapacity - 1 characters, is
    // reported and the rest of it is skipped. False when the string does not end inside the
    // bytes left.
    bool ReadString(char* pcBuffer, u32 uCapacity);
    // The same into a string object, of at most 2047 characters.
    bool ReadString(Kelto_String& rxString);

    // True when uCount items of at least uBytesEach bytes each fit the bytes left (the
    // product is computed without wrapping); otherwise the reader fails with the report
    // "<block>: <count> <what> do not fit the <n> bytes left".
    bool CheckCount(u32 uCount, u32 uBytesEach, const char* szWhat);

    bool HasFailed() const { return m_bFailed; }
    u32 GetBytesLeft() const { return m_pxStream->GetBytesLeft(); }
    const char* GetBlockName() const { return m_szBlockName; }
    Kelto_Chunk_Stream& GetStream() { return *m_pxStream; }

private:
    bool Take(void* pDestination, u32 uBytes);
    // pbNull, when given, tells whether the first group was the null marker.
    bool ReadStringGroups(char* pcBuffer, u32 uCapacity, bool* pbNull);
    void Fail(u32 uWanted);

    // Reports the formatted message from this block's own site of that kind.
    void Report(u32 uKind, const char* szFormat, ...);

    Kelto_Chunk_Stream* m_pxStream;
    const char* m_szBlockName;
    u32 m_uSite;
    bool m_bFailed;
};

// a + b without wrapping: false (and the output untouched) when the sum does not fit.
bool Kelto_GUIMenu_CheckedAdd(u32 uA, u32 uB, u32& ruSum);

#endif
