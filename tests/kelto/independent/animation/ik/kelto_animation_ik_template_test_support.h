#ifndef KELTO_ANIMATION_IK_TEMPLATE_TEST_SUPPORT_H
#define KELTO_ANIMATION_IK_TEMPLATE_TEST_SUPPORT_H

// IK template bodies as the tools write them ("IKTM" chunks), for tests that need templates.

#include <cstddef>
#include <vector>

#include "kelto/independent/animation/ik/kelto_animation_ik_template.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "support/kelto_test_bytes.h"

inline constexpr u32 KELTO_IK_TEMPLATE_TEST_CHUNK = 0x4D544B49u;

struct Kelto_IKTemplateTestChain
{
    s32 iVersion = 5;
    std::vector<s32> aiBones = {1, 2, 3, -1};
    u32 uFlags = 0x7;
    std::vector<s32> aiSecond;  // written when the flags say so
    u32 uKey = 0x77;
};

// The common part of a chain body as the tools write it, with its own tuning values.
inline void Kelto_IKTemplateTestCommon(Kelto_TestBytes& b, const Kelto_IKTemplateTestChain& c)
{
    b.S32(c.iVersion).U32(static_cast<u32>(c.aiBones.size())).U32(c.uFlags);
    for (s32 i : c.aiBones)
        b.S32(i);
    if (c.uFlags & 0x8)
        for (s32 i : c.aiSecond)
            b.S32(i);
    b.F32(2.5f).F32(1.5f);
    if (c.iVersion >= 1)
        b.F32(11.0f).F32(22.0f);
    if (c.iVersion >= 5)
        b.F32(60.0f);
    if (c.iVersion >= 3)
        b.F32(0.07f).F32(0.8f);
    if (c.iVersion >= 2)
        b.U32(c.uKey);
    b.String("chain");
    for (std::size_t i = 0; i + 1 < c.aiBones.size(); ++i)
        b.String("bone");
    if (c.uFlags & 0x8)
        for (std::size_t i = 0; i + 1 < c.aiBones.size(); ++i)
            b.String("twist");
}

inline void Kelto_IKTemplateTestLOS(Kelto_TestBytes& b, const Kelto_IKTemplateTestChain& c, const Kelto_Vector_3& d, u32 uLOSVersion = 1)
{
    b.S32(0).U32(uLOSVersion);
    Kelto_IKTemplateTestCommon(b, c);
    b.F32(d.x).F32(d.y).F32(d.z);
    if (uLOSVersion >= 1)
        b.S32(0x40);
}

inline void Kelto_IKTemplateTestMarker(Kelto_TestBytes& b, const Kelto_IKTemplateTestChain& c)
{
    b.S32(1).S32(0);
    Kelto_IKTemplateTestCommon(b, c);
    b.U32(Kelto_GetHashID("grip")).U32(1).String("grip");
}

inline void Kelto_IKTemplateTestTail(Kelto_TestBytes& b, const Kelto_IKTemplateTestChain& c, s32 iTailVersion)
{
    b.S32(2).S32(iTailVersion);
    Kelto_IKTemplateTestCommon(b, c);
    if (iTailVersion < 3)
        b.U32(0xDEAD);
    if (iTailVersion >= 1)
        b.F32(0.6f).F32(0.7f);
    if (iTailVersion >= 2)
        b.F32(0.02f).F32(0.3f).F32(0.4f);
    if (iTailVersion >= 4)
        b.F32(0.09f).U8(1);
}

// A template body: version, reserved word, chain count, then the chains.
inline Kelto_TestBytes Kelto_IKTemplateTestBody(u32 uChains)
{
    Kelto_TestBytes b;
    b.S32(0).U32(0x5A5A).U32(uChains);
    return b;
}

// Reads the body into the template inside a chunk; the bytes the read left.
inline u32 Kelto_IKTemplateTestRead(Kelto_Animation_IK_Template& rxTemplate, const Kelto_TestBytes& xBody, bool& rbOK)
{
    return Kelto_TestReadChunk(xBody.AsChunk(KELTO_IK_TEMPLATE_TEST_CHUNK, 0, 0),
                               [&](Kelto_Chunk_Stream& xStream, const u32*) { rbOK = rxTemplate.ReadFromChunkStream(xStream); });
}

#endif
