#ifndef KELTO_CHUNK_VERSIONEDREADER_H
#define KELTO_CHUNK_VERSIONEDREADER_H

// Reads a class's version word and then each field only when the stored version has it.
// The template parameter is the oldest version a reader still supports, or
// KELTO_CHUNK_NO_VERSION_LIMIT; a field whose first version is at or below that limit exists
// in every supported version and is read without looking at the stored version.
//
//   Kelto_Chunk_VersionedReader<> xReader(xStream);
//   if (!xReader.ReadVersion(4, 0xFFFFFFFF)) return false;
//   xReader.ReadU32IfVersion(0, m_uCount);
//   xReader.ReadFloatIfVersionOrDefault(3, m_fScale, 1.0f);

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

static const u32 KELTO_CHUNK_NO_VERSION_LIMIT = 0xFFFFFFFFu;

// The version check shared by every form: reports and returns false for versions too old or
// too new.
bool Kelto_Chunk_CheckVersion(u32 uVersion, bool bSupported, u32 uHighestRecognised);

template <u32 uOldestSupported = KELTO_CHUNK_NO_VERSION_LIMIT>
class Kelto_Chunk_VersionedReader
{
public:
    explicit Kelto_Chunk_VersionedReader(Kelto_Chunk_Stream& xStream)
        : m_pxStream(&xStream), m_uVersion(0), m_uMaskedVersion(0)
    {
    }

    static bool IsVersionSupported(u32 uVersion)
    {
        return uOldestSupported == KELTO_CHUNK_NO_VERSION_LIMIT || uVersion >= uOldestSupported;
    }
    static bool IsVersionObsolete(u32 uFirstVersion)
    {
        return uOldestSupported != KELTO_CHUNK_NO_VERSION_LIMIT && uFirstVersion <= uOldestSupported;
    }

    bool ReadVersion(u32 uHighestRecognised, u32 uMask)
    {
        u32 uVersion = 0;
        *m_pxStream >> uVersion;
        return SetVersion(uVersion, uHighestRecognised, uMask);
    }
    bool SetVersion(u32 uVersion, u32 uHighestRecognised, u32 uMask)
    {
        m_uVersion = uVersion;
        m_uMaskedVersion = uVersion & uMask;
        return Kelto_Chunk_CheckVersion(uVersion, IsVersionSupported(uVersion), uHighestRecognised);
    }
    u32 GetVersion() const { return m_uVersion; }

    bool ReadBoolIfVersion(u32 uFirst, bool& b) { return ReadIf(uFirst, b); }
    bool ReadFloatIfVersion(u32 uFirst, float& f) { return ReadIf(uFirst, f); }
    bool ReadU32IfVersion(u32 uFirst, u32& u) { return ReadIf(uFirst, u); }
    bool ReadS32IfVersion(u32 uFirst, s32& i) { return ReadIf(uFirst, i); }
    bool ReadStringIfVersion(u32 uFirst, Kelto_String& xString)
    {
        if (!HasField(uFirst))
            return false;
        m_pxStream->ReadStringObject(&xString);
        return true;
    }
    bool ReadVector3IfVersion(u32 uFirst, Kelto_Vector_3& xVector) { return ReadIf(uFirst, xVector); }
    // An entity state byte (Kelto_Entity_StateFlags), stored as one byte.
    bool ReadStateFlagsIfVersion(u32 uFirst, u8& rucState) { return ReadIf(uFirst, rucState); }
    bool ReadEnumIfVersion(u32 uFirst, Kelto_Chunk_EnumReader xEnum)
    {
        if (!HasField(uFirst))
            return false;
        *m_pxStream >> xEnum;
        return true;
    }
    // Meta values read themselves through their own extraction operator.
    template <class TMetaValue>
    bool ReadMetaValueIfVersion(u32 uFirst, TMetaValue& xValue)
    {
        return ReadIf(uFirst, xValue);
    }

    bool ReadBoolIfVersionOrDefault(u32 uFirst, bool& b, bool bDefault) { return ReadOrDefault(uFirst, b, bDefault); }
    bool ReadU32IfVersionOrDefault(u32 uFirst, u32& u, u32 uDefault) { return ReadOrDefault(uFirst, u, uDefault); }
    bool ReadFloatIfVersionOrDefault(u32 uFirst, float& f, float fDefault)
    {
        return ReadOrDefault(uFirst, f, fDefault);
    }

    bool ReadU32IfVersionInRange(u32 uFirst, u32 uEnd, u32& u) { return ReadInRange(uFirst, uEnd, u); }
    bool ReadBoolIfVersionInRange(u32 uFirst, u32 uEnd, bool& b) { return ReadInRange(uFirst, uEnd, b); }

    bool SkipIfVersionInRange(u32 uFirst, u32 uEnd, u32 uBytes)
    {
        if (!HasFieldInRange(uFirst, uEnd))
            return false;
        m_pxStream->Skip(uBytes);
        return true;
    }
    bool SkipIfVersion(u32 uFirst, u32 uBytes)
    {
        if (!HasField(uFirst))
            return false;
        m_pxStream->Skip(uBytes);
        return true;
    }
    bool SkipStringIfVersion(u32 uFirst)
    {
        if (!HasField(uFirst))
            return false;
        m_pxStream->SkipStringObject();
        return true;
    }

private:
    bool HasField(u32 uFirst) const { return IsVersionObsolete(uFirst) || m_uMaskedVersion >= uFirst; }
    bool HasFieldInRange(u32 uFirst, u32 uEnd) const
    {
        return uFirst <= m_uMaskedVersion && m_uMaskedVersion < uEnd && !IsVersionObsolete(uEnd);
    }
    template <class T>
    bool ReadIf(u32 uFirst, T& x)
    {
        if (!HasField(uFirst))
            return false;
        *m_pxStream >> x;
        return true;
    }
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
