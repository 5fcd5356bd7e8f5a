/*
 * Describes blueprints as plain structs and serialises them in the stored layouts from body
 * version 0 to 3 and record version 5 to 10. WriteTestBody writes the types and calls
 * WriteTestBlueprint, which calls WriteTestParam, and LoadTestBody wraps the result in a chunk for
 * the reader. The tool flag given to WriteTestBody and LoadTestBody has to agree, because the
 * reader learns from the chunk header whether a version 3 body has the extra texts.
 */
#ifndef BLUEPRINT_TEST_DATA_H
#define BLUEPRINT_TEST_DATA_H

// Writes blueprint chunk bodies in every stored layout, so that tests read
// data in the form the tools produce.

#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_blueprints.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "support/kelto_test_bytes.h"

// iTag decides which field counts: tags 0 to 3 (integer, float, bool, hash) use uWord, tag 4 uses
// sText.
struct TestParam
{
    u32 uHash;
    s32 iOverride;
    s32 iTag;
    u32 uWord;
    std::string sText;

    static TestParam Int(const char* sz, s32 i, s32 iOverride = 0) { return {Kelto_GetHashID(sz), iOverride, 0, static_cast<u32>(i), ""}; }
    static TestParam Float(const char* sz, float f, s32 iOverride = 0)
    {
        u32 u;
        // Copies the bits without converting the number: 1.0f becomes 0x3F800000, not 1.
        __builtin_memcpy(&u, &f, 4);
        return {Kelto_GetHashID(sz), iOverride, 1, u, ""};
    }
    static TestParam Bool(const char* sz, bool b) { return {Kelto_GetHashID(sz), 0, 2, b ? 1u : 0u, ""}; }
    static TestParam Hash(const char* sz, u32 u) { return {Kelto_GetHashID(sz), 0, 3, u, ""}; }
    static TestParam String(const char* sz, const std::string& s, s32 iOverride = 0)
    {
        return {Kelto_GetHashID(sz), iOverride, 4, 0, s};
    }
};

struct TestBlueprint
{
    // The key is written in front of the record from body version 1 on, and may differ from the
    // hash inside it.
    u32 uKey;
    u32 uHash;
    u32 uParent;
    std::vector<TestParam> axParams;
};

inline void WriteTestParam(Kelto_TestBytes& b, u32 uVersion, bool bTool, const TestParam& p)
{
    b.U32(p.uHash);
    if (uVersion < 10 || bTool)
        b.String("tool name").String("tool description");
    b.S32(p.iOverride).U32(0xA5A5A5A5u);
    // Version 5 stores a counted list of tag and value pairs; one pair is written here.
    if (uVersion == 5)
        b.U32(1);
    if (uVersion >= 9)
        b.S32(0);
    b.S32(p.iTag);
    switch (p.iTag)
    {
    case 2: b.U8(static_cast<u8>(p.uWord)); break;
    case 4:
        b.U32(static_cast<u32>(p.sText.size())).Raw(p.sText.data(), p.sText.size());
        // Padding follows the offset in the body, not the text length, since a bool takes a single
        // byte and can leave later data unaligned. Five characters starting at an aligned offset
        // get three zero bytes; an empty text gets none.
        while (!p.sText.empty() && b.Size() % 4)
            b.U8(0);
        return;
    default: b.U32(p.uWord); break;
    }
    if ((uVersion <= 9 && p.iTag == 3) || (uVersion == 10 && bTool))
        b.U32(1).String("source");
}

inline void WriteTestBlueprint(Kelto_TestBytes& b, u32 uVersion, bool bTool, const TestBlueprint& x)
{
    b.U32(uVersion).U32(x.uHash).U32(x.uParent);
    if (bTool)
        b.String("blueprint name");
    b.S32(static_cast<s32>(x.axParams.size()));
    for (const TestParam& p : x.axParams)
        WriteTestParam(b, uVersion, bTool, p);
}

struct TestType
{
    u32 uHash;
    std::vector<TestBlueprint> axBlueprints;
};

// A chunk body of the given version; blueprint records in record version uRecordVersion.
inline Kelto_TestBytes WriteTestBody(u32 uBodyVersion, bool bTool, const std::vector<TestType>& axTypes,
                                     u32 uRecordVersion = 10)
{
    Kelto_TestBytes b;
    b.U32(uBodyVersion).S32(static_cast<s32>(axTypes.size()));
    // Bodies older than version 3 contain the tools' texts whatever the flag says.
    const bool bRecordTool = uBodyVersion < 3 || bTool;
    for (const TestType& t : axTypes)
    {
        b.U32(t.uHash);
        // Version 0 puts the count before the type name; later versions put it after.
        if (uBodyVersion == 0)
            b.S32(static_cast<s32>(t.axBlueprints.size())).String("type name");
        else
        {
            if (bRecordTool)
                b.String("type name");
            b.S32(static_cast<s32>(t.axBlueprints.size()));
        }
        for (const TestBlueprint& x : t.axBlueprints)
        {
            if (uBodyVersion >= 1)
                b.U32(x.uKey);
            WriteTestBlueprint(b, uRecordVersion, bRecordTool, x);
        }
        if (uBodyVersion >= 2)
        {
            // One float curve in the newest form and one vector curve of the oldest.
            b.U32(2);
            b.U32(0x51).S32(1).U32(10002).U32(1).U32(3).F32(0).F32(0.5f).F32(1);
            // The temporary vector lives until the end of this statement, so its data pointer is
            // valid for the call to Raw.
            b.U32(0x52).S32(2).U32(2).Raw(std::vector<u8>(24, 0).data(), 24).U32(1).F32(1).F32(2);
        }
    }
    return b;
}

// Hands the body to the blueprint chunk reader as one "BLUE" chunk; returns
// the bytes of the chunk the reader left unread.
inline u32 LoadTestBody(const Kelto_TestBytes& xBody, bool bTool, u32 uChunkVersion = 0)
{
    const std::vector<u8> au = xBody.AsChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), uChunkVersion, bTool ? 1u : 0u);
    return Kelto_TestReadChunk(au, [](Kelto_Chunk_Stream& s, const u32* puHeader) {
        Kelto_Chunk_Blueprints::Process(puHeader, s);
    });
}

#endif
