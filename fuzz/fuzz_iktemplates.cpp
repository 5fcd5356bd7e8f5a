// IK templates from "IKTM" chunks, as level data brings them, then put to work. The first byte
// picks how: bit 0 reads the chunk a second time (the name is taken, so it must be refused and
// leave the first template as it was), bit 1 hands the solver a pose already in model space,
// bit 2 gives the chains a second update one frame later. The rest is the chunk's body (the
// template's name, then its body). Every template read builds its chains on a five-bone leg
// skin with a grip marker on the pelvis, and a solver update runs them over a flat ground; after
// each input the solver and the templates go and no template may be left.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_los.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_solver.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_template.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/chunksystem/kelto_chunk_compoundanimation.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "tests/support/kelto_test_bytes.h"

namespace
{
volatile f32 g_fIKFuzzSink = 0.0f;
const u32 IK_FUZZ_CHUNK = KELTO_CHUNK_ID('I', 'K', 'T', 'M');
const u32 IK_FUZZ_BONES = 5;
const char* const IK_FUZZ_SKIN = "fuzz_ik_leg";
const char* const IK_FUZZ_GRIP = "grip";

Kelto_Animation* g_pxIKFuzzAnimation = nullptr;
Kelto_Animation_IK_ClockValues g_xIKFuzzClock = {1, 0.05f, 1.0f, 20.0f};

// Pelvis, hip, knee, ankle, toe: y points down and the knee bends forward.
Kelto_Vector_3 IKFuzzOffset(u32 i)
{
    static const Kelto_Vector_3 s_axOffsets[IK_FUZZ_BONES] = {
        Kelto_Vector_3(0.0f, -1.0f, 0.0f), Kelto_Vector_3(0.1f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.45f, 0.02f),
        Kelto_Vector_3(0.0f, 0.45f, -0.02f), Kelto_Vector_3(0.1f, 0.05f, 0.0f)};
    return s_axOffsets[i];
}

// The ground plane y = 0, facing up (-y).
bool IKFuzzGround(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult)
{
    if (!(xQuery.m_xDirection.y > 0.0f))
        return false;
    const f32 t = -xQuery.m_xStart.y / xQuery.m_xDirection.y;
    if (!(t >= 0.0f && t <= xQuery.m_fInitialMaximumRange))
        return false;
    rxResult.m_fDistanceToIntersection = t;
    rxResult.m_xNormal = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    return true;
}

void IKFuzzMakeAnimation()
{
    Kelto_Hierarchy* pxSkin = nullptr;
    Kelto_Animation_System::GetOrCreateSkin(IK_FUZZ_SKIN, pxSkin);
    if (!pxSkin)
        __builtin_trap();
    pxSkin->SetName(IK_FUZZ_SKIN);
    pxSkin->Initialise(0, static_cast<s32>(IK_FUZZ_BONES));
    Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
    for (u32 i = 0; i < IK_FUZZ_BONES; ++i)
    {
        const Kelto_Vector_3 p = IKFuzzOffset(i);
        xSkeleton.m_aiParentBones[i] = static_cast<s32>(i) - 1;
        xSkeleton.m_axRestPose[i] = Kelto_Hierarchy_RestPose{{p.x, p.y, p.z}, {0.0f, 0.0f, 0.0f, 1.0f}};
    }
    Kelto_Hierarchy_MarkerPoint xGrip;
    xGrip.m_afPosition[0] = 0.3f;
    xGrip.m_afPosition[1] = 0.6f;
    xGrip.m_afPosition[2] = 0.2f;
    const f32 afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int e = 0; e < 9; ++e)
        xGrip.m_afOrientation[e] = afIdentity[e];
    xGrip.m_iBoneIndex = 0;
    xGrip.m_uNameHash = Kelto_GetHashID(IK_FUZZ_GRIP);
    xSkeleton.m_axMarkerPoints.push_back(xGrip);
    xSkeleton.m_bHasMarkerPoints = true;
    g_pxIKFuzzAnimation = new Kelto_Animation(pxSkin->GetHashID());
    g_pxIKFuzzAnimation->GetControllerData().RefreshBoneData(*g_pxIKFuzzAnimation, 0);
    if (!g_pxIKFuzzAnimation->GetPose())
        __builtin_trap();
}

// The animated pose, as the controller tree leaves it: the rest offsets with the knee bent a little.
Kelto_Hierarchy_Tween& IKFuzzWritePose(bool bModelSpace)
{
    Kelto_Hierarchy_Tween& rxPose = *g_pxIKFuzzAnimation->GetPose();
    Kelto_Vector_3 xPlace(0.0f, 0.0f, 0.0f);
    for (u32 i = 0; i < IK_FUZZ_BONES; ++i)
    {
        const Kelto_Vector_3 p = IKFuzzOffset(i);
        xPlace += p;
        rxPose.SetBone(i, bModelSpace ? xPlace : p, Kelto_Maths::IdentityQuat);
    }
    rxPose.SetPositionDataInWorldspace(bModelSpace);
    rxPose.SetValid(true);
    return rxPose;
}

// The bytes as the one "IKTM" chunk of a stream, through the chunk reader.
void IKFuzzReadChunk(const u8* pucBody, size_t uSize)
{
    std::vector<u8> aucChunk(16 + uSize + 4, 0);
    const u32 auHeader[4] = {IK_FUZZ_CHUNK, static_cast<u32>(16 + uSize), 0, 0};
    std::memcpy(aucChunk.data(), auHeader, sizeof(auHeader));
    if (uSize)
        std::memcpy(aucChunk.data() + 16, pucBody, uSize);
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(aucChunk.size()), static_cast<const void*>(aucChunk.data()));
    alignas(4) u32 auRead[4] = {};
    if (!xStream.GetNewChunkID(auRead) || !xStream.GetNewChunkHeader(auRead, 16))
        return;
    Kelto_Chunk_IK_Template::Process(auRead, xStream);
    xStream.EndChunkRead(false);
}

// The name the chunk reader takes from the front of the body, read the same way.
u32 IKFuzzTemplateHash(const u8* pucBody, size_t uSize)
{
    std::vector<u8> aucChunk(16 + uSize + 4, 0);
    const u32 auHeader[4] = {IK_FUZZ_CHUNK, static_cast<u32>(16 + uSize), 0, 0};
    std::memcpy(aucChunk.data(), auHeader, sizeof(auHeader));
    if (uSize)
        std::memcpy(aucChunk.data() + 16, pucBody, uSize);
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(aucChunk.size()), static_cast<const void*>(aucChunk.data()));
    alignas(4) u32 auRead[4] = {};
    if (!xStream.GetNewChunkID(auRead) || !xStream.GetNewChunkHeader(auRead, 16))
        return 0;
    char acName[128];
    xStream.ReadString(acName, sizeof(acName));
    const u32 uHash = Kelto_GetHashID(acName);
    xStream.EndChunkRead(false);
    return uHash;
}

void IKFuzzTouchPose(const Kelto_Hierarchy_Tween& xPose)
{
    f32 f = 0.0f;
    for (u32 i = 0; i < IK_FUZZ_BONES; ++i)
    {
        const Kelto_Quat& q = xPose.GetBone(i).m_xRotation;
        f += q.x + q.y + q.z + q.w;
    }
    g_fIKFuzzSink = g_fIKFuzzSink + f;
}

// --- Seeds: one body of every chain kind and version the reader takes.

struct IKFuzzSeedChain
{
    s32 iVersion = 5;
    std::vector<s32> aiBones = {1, 2, 3, -1};
    u32 uFlags = 0x7;
    std::vector<s32> aiSecond;
};

void IKFuzzSeedCommon(Kelto_TestBytes& b, const IKFuzzSeedChain& c)
{
    b.S32(c.iVersion).U32(static_cast<u32>(c.aiBones.size())).U32(c.uFlags);
    for (s32 i : c.aiBones)
        b.S32(i);
    if (c.uFlags & 0x8)
        for (s32 i : c.aiSecond)
            b.S32(i);
    b.F32(2.0f).F32(3.1415927f);
    if (c.iVersion >= 1)
        b.F32(15.0f).F32(30.0f);
    if (c.iVersion >= 5)
        b.F32(46.7f);
    if (c.iVersion >= 3)
        b.F32(0.05f).F32(0.5f);
    if (c.iVersion >= 2)
        b.U32(0x100u + static_cast<u32>(c.iVersion));
    b.String("chain");
    for (std::size_t i = 0; i + 1 < c.aiBones.size(); ++i)
        b.String("bone");
    if (c.uFlags & 0x8)
        for (std::size_t i = 0; i + 1 < c.aiBones.size(); ++i)
            b.String("twist");
}

void IKFuzzSeedLOS(Kelto_TestBytes& b, const IKFuzzSeedChain& c, u32 uLOSVersion, const Kelto_Vector_3& d)
{
    b.S32(0).U32(uLOSVersion);
    IKFuzzSeedCommon(b, c);
    b.F32(d.x).F32(d.y).F32(d.z);
    if (uLOSVersion >= 1)
        b.S32(0x40);
}

void IKFuzzSeedMarker(Kelto_TestBytes& b, const IKFuzzSeedChain& c, u32 uOptions)
{
    b.S32(1).S32(0);
    IKFuzzSeedCommon(b, c);
    b.U32(Kelto_GetHashID(IK_FUZZ_GRIP)).U32(uOptions).String(IK_FUZZ_GRIP);
}

void IKFuzzSeedTail(Kelto_TestBytes& b, const IKFuzzSeedChain& c, s32 iTailVersion)
{
    b.S32(2).S32(iTailVersion);
    IKFuzzSeedCommon(b, c);
    if (iTailVersion < 3)
        b.U32(0xDEAD);
    if (iTailVersion >= 1)
        b.F32(0.5f).F32(0.65f);
    if (iTailVersion >= 2)
        b.F32(0.01f).F32(0.2f).F32(0.5f);
    if (iTailVersion >= 4)
        b.F32(0.05f).U8(0);
}

// The first byte, the template's name, its version, reserved word and chain count.
Kelto_TestBytes IKFuzzSeedStart(u8 ucMode, const char* szName, u32 uChains)
{
    Kelto_TestBytes b;
    b.U8(ucMode).String(szName).S32(0).U32(0).U32(uChains);
    return b;
}

void IKFuzzWriteSeeds()
{
    {
        // A leg, a hand and a tail, as an actor's template holds them.
        Kelto_TestBytes b = IKFuzzSeedStart(0x04, "ik_actor", 3);
        IKFuzzSeedLOS(b, IKFuzzSeedChain(), 1, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
        IKFuzzSeedChain xHand;
        xHand.uFlags = 0x8;
        xHand.aiSecond = {-1, 4, -1, -1};
        IKFuzzSeedMarker(b, xHand, 1);
        IKFuzzSeedChain xTail;
        xTail.aiBones = {1, 2, 3, 4, -1};
        IKFuzzSeedTail(b, xTail, 4);
        kelto_fuzz::WriteSeed("iktm_leg_hand_tail", b.Get());
    }
    for (s32 iVersion = 0; iVersion <= 5; ++iVersion)
    {
        // The common part of every version, on a LOS chain of either LOS version.
        Kelto_TestBytes b = IKFuzzSeedStart(static_cast<u8>(iVersion & 3), "ik_common", 1);
        IKFuzzSeedChain c;
        c.iVersion = iVersion;
        IKFuzzSeedLOS(b, c, static_cast<u32>(iVersion & 1), Kelto_Vector_3(0.0f, 2.0f, 0.0f));
        char acName[32];
        std::snprintf(acName, sizeof(acName), "iktm_common_v%d", static_cast<int>(iVersion));
        kelto_fuzz::WriteSeed(acName, b.Get());
    }
    for (s32 iVersion = 0; iVersion <= 4; ++iVersion)
    {
        Kelto_TestBytes b = IKFuzzSeedStart(0x04, "ik_tail", 1);
        IKFuzzSeedChain c;
        c.aiBones = {2, 3, 4, -1};
        IKFuzzSeedTail(b, c, iVersion);
        char acName[32];
        std::snprintf(acName, sizeof(acName), "iktm_tail_v%d", static_cast<int>(iVersion));
        kelto_fuzz::WriteSeed(acName, b.Get());
    }
    {
        // A zero LOS direction, and a marker chain holding the marker's orientation.
        Kelto_TestBytes b = IKFuzzSeedStart(0x00, "ik_odd", 2);
        IKFuzzSeedLOS(b, IKFuzzSeedChain(), 1, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        IKFuzzSeedMarker(b, IKFuzzSeedChain(), 1);
        kelto_fuzz::WriteSeed("iktm_zero_direction", b.Get());
    }
    {
        // Refused: chain type 3 in the middle, then a chain naming bones the skin lacks.
        Kelto_TestBytes b = IKFuzzSeedStart(0x01, "ik_bad_type", 3);
        IKFuzzSeedLOS(b, IKFuzzSeedChain(), 1, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
        b.S32(3).S32(0);
        kelto_fuzz::WriteSeed("iktm_type3", b.Get());
        Kelto_TestBytes c = IKFuzzSeedStart(0x00, "ik_far_bones", 1);
        IKFuzzSeedChain xFar;
        xFar.aiBones = {1, 9, 3, -1};
        IKFuzzSeedLOS(c, xFar, 1, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
        kelto_fuzz::WriteSeed("iktm_bone_outside_skin", c.Get());
    }
    kelto_fuzz::WriteSeed("iktm_no_chains", IKFuzzSeedStart(0x00, "ik_empty", 0).Get());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&IKFuzzWriteSeeds);
    Kelto_Animation_IK_TemplateSystem::Initialise();
    Kelto_Animation_IK_Chain_LOS::SetWorldQuery(&IKFuzzGround);
    Kelto_Animation_IK_Clock::SetOverride(&g_xIKFuzzClock);
    IKFuzzMakeAnimation();
    std::atexit([] {
        delete g_pxIKFuzzAnimation;
        g_pxIKFuzzAnimation = nullptr;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u8 ucMode = pucData[0];
    const u8* pucBody = pucData + 1;
    const size_t uBody = uSize - 1;
    IKFuzzReadChunk(pucBody, uBody);
    const u32 uHash = IKFuzzTemplateHash(pucBody, uBody);
    const Kelto_Animation_IK_Template* pxFirst = Kelto_Animation_IK_TemplateSystem::FindTemplate(uHash);
    const u32 uFirstChains = pxFirst ? pxFirst->GetChainTemplateCount() : 0;
    if (ucMode & 0x01)
    {
        // The name is taken: the second chunk is passed over and the first template stays.
        IKFuzzReadChunk(pucBody, uBody);
        const Kelto_Animation_IK_Template* pxAgain = Kelto_Animation_IK_TemplateSystem::FindTemplate(uHash);
        if (pxFirst && (pxAgain != pxFirst || pxAgain->GetChainTemplateCount() != uFirstChains))
            __builtin_trap();
    }
    if (Kelto_Animation_IK_TemplateSystem::GetTemplateCount() > 1)
        __builtin_trap();
    ++g_xIKFuzzClock.uFrameCount;
    Kelto_Animation_IK_Clock::SetOverride(&g_xIKFuzzClock);
    if (Kelto_Animation_IK_Solver* pxSolver = Kelto_Animation_IK_Solver::CreateFromTemplate(uHash, g_pxIKFuzzAnimation))
    {
        const bool bModelSpace = (ucMode & 0x02) != 0;
        Kelto_Hierarchy_Tween& rxPose = IKFuzzWritePose(bModelSpace);
        pxSolver->Update(*g_pxIKFuzzAnimation, rxPose);
        IKFuzzTouchPose(rxPose);
        if (ucMode & 0x04)
        {
            ++g_xIKFuzzClock.uFrameCount;
            Kelto_Animation_IK_Clock::SetOverride(&g_xIKFuzzClock);
            IKFuzzWritePose(bModelSpace);
            pxSolver->Update(*g_pxIKFuzzAnimation, rxPose);
            IKFuzzTouchPose(rxPose);
        }
        delete pxSolver;
    }
    Kelto_Animation_IK_TemplateSystem::Reset();
    if (Kelto_Animation_IK_TemplateSystem::GetTemplateCount() != 0)
        __builtin_trap();
    return 0;
}
