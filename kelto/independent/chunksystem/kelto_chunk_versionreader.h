/*
 * Reads a version word from a chunk stream and then lets each field call decide, from that stored
 * version, whether its bytes are present. A caller reads the version first and then asks for the
 * fields in stream order, since an absent field consumes nothing and a wrong order would shift
 * each later read.
 */
#ifndef KELTO_CHUNK_VERSIONREADER_H
#define KELTO_CHUNK_VERSIONREADER_H

// The brains' form of the versioned field reader: every version from 0 up to the newest
// the class knows is read, and a field whose first version is 0 or 1 exists in all of
// them (the oldest blocks never went without it).
//
//   Kelto_Chunk_VersionReader xReader(xStream);
//   if (!xReader.ReadVersion(11, 0xFFFFFFFF)) return;
//   xReader.ReadU32IfVersionOrDefault(4, m_uStage, 0);

#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"

class Kelto_Chunk_VersionReader
{
public:
    explicit Kelto_Chunk_VersionReader(Kelto_Chunk_Stream& xStream) : m_pxStream(&xStream), m_uVersion(0), m_uMaskedVersion(0)
    {
    }

    bool ReadVersion(u32 uHighestRecognised, u32 uMask)
    {
        u32 uVersion = 0;
        *m_pxStream >> uVersion;
        m_uVersion = uVersion;
        // The mask limits only the field decisions; the check and GetVersion see the whole word.
        // With a mask of 0xFFFF, a word of 0x10003 is checked as 65539 but its fields are chosen
        // as for version 3.
        m_uMaskedVersion = uVersion & uMask;
        return Kelto_Chunk_CheckVersion(uVersion, true, uHighestRecognised);
    }
    u32 GetVersion() const { return m_uVersion; }
    bool HasField(u32 uFirst) const { return uFirst <= 1 || m_uMaskedVersion >= uFirst; }
    // Half-open, and without the shortcut for 0 and 1: with uFirst 1 and uEnd 4, versions 1 to 3
    // match but version 0 does not.
    bool HasFieldInRange(u32 uFirst, u32 uEnd) const { return uFirst <= m_uMaskedVersion && m_uMaskedVersion < uEnd; }

    bool ReadU32IfVersion(u32 uFirst, u32& u) { return ReadIf(uFirst, u); }
    bool ReadS32IfVersion(u32 uFirst, s32& i) { return ReadIf(uFirst, i); }
    bool ReadFloatIfVersion(u32 uFirst, f32& f) { return ReadIf(uFirst, f); }
    bool ReadBoolIfVersion(u32 uFirst, bool& b) { return ReadIf(uFirst, b); }
    bool ReadVector3IfVersion(u32 uFirst, Kelto_Vector_3& x) { return ReadIf(uFirst, x); }

    bool ReadU32IfVersionOrDefault(u32 uFirst, u32& u, u32 uDefault) { return ReadOrDefault(uFirst, u, uDefault); }
    bool ReadBoolIfVersionOrDefault(u32 uFirst, bool& b, bool bDefault) { return ReadOrDefault(uFirst, b, bDefault); }

    bool ReadU32IfVersionInRange(u32 uFirst, u32 uEnd, u32& u) { return ReadInRange(uFirst, uEnd, u); }
    bool ReadS32IfVersionInRange(u32 uFirst, u32 uEnd, s32& i) { return ReadInRange(uFirst, uEnd, i); }
    bool SkipIfVersionInRange(u32 uFirst, u32 uEnd, u32 uBytes)
    {
        if (!HasFieldInRange(uFirst, uEnd))
            return false;
        m_pxStream->Skip(uBytes);
        return true;
    }

private:
    // An absent field leaves x as it was.
    template <class T>
    bool ReadIf(u32 uFirst, T& x)
    {
        if (!HasField(uFirst))
            return false;
        *m_pxStream >> x;
        return true;
    }
    // False means that x took the default and the stream did not move.
    template <class T>
    bool ReadOrDefault(u32 uFirst, T& x, T xDefault)
    {
        if (ReadIf(uFirst, x))
            return true;
        x = xDefault;
        return false;
    }
    template <class T>
    bool ReadInRange(u32 uFirst, u32 uEnd, T& x)
    {
        if (!HasFieldInRange(uFirst, uEnd))
            return false;
        *m_pxStream >> x;
        return true;
    }

    Kelto_Chunk_Stream* m_pxStream;
    u32 m_uVersion;
    u32 m_uMaskedVersion;
};

#endif
