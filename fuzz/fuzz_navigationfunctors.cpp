// The navigation functors' parameter blocks from arbitrary bytes, then each search kind
// configured from the object read and run over a graph built from the bytes that follow:
// at once, in slices of fuzzed sizes, or registered with the navigation system and driven
// by its frame update (and now and then destroyed while registered). A block read whole
// writes back the bytes it reads again; every search ends, a found path is valid and its
// refinement keeps it valid; afterwards no functor, path point or workspace is left.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/fuzz_navigation_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_functorparams.h"
#include "kelto/independent/ai/kelto_navigation_refine.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_mempool.h"

using namespace Kelto_Navigation;

namespace
{
const u32 auPARAMS_KINDS[] = {10, 11, 50, 51, 52, 53, 100, 101, 102};
// The search kind that reads each parameter kind (10 also reads none).
u32 SearchKindFor(u32 uParams)
{
    switch (uParams)
    {
    case 10: return 11;
    case 11: return 12;
    default: return uParams;
    }
}

f32 FrameClockOfTarget()
{
    return 0.0f;
}

std::vector<u8> WriteBlock(const FunctorParams& rxParams)
{
    Kelto_Chunk_Memory_Stream xOut(16, true);
    rxParams.WriteToChunkStream(xOut);
    return std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
}

// A block read whole is taken whole again from what it writes, and writes the same.
std::unique_ptr<FunctorParams> ReadParams(u32 uKind, const uint8_t* puc, size_t uSize)
{
    std::unique_ptr<FunctorParams> pxParams(CreateBaseFunctorParams(uKind));
    if (!pxParams)
        __builtin_trap();
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(uSize), static_cast<const void*>(puc));
    if (!pxParams->ReadFromChunkStream(xIn))
        return pxParams;
    const std::vector<u8> aucOnce = WriteBlock(*pxParams);
    std::unique_ptr<FunctorParams> pxAgain(CreateBaseFunctorParams(uKind));
    Kelto_Chunk_Memory_Stream xAgain(static_cast<u32>(aucOnce.size()), static_cast<const void*>(aucOnce.data()));
    if (!pxAgain->ReadFromChunkStream(xAgain) || xAgain.GetBytesLeft() != 0 || WriteBlock(*pxAgain) != aucOnce)
        __builtin_trap();
    return pxParams;
}

void SetStart(NavigationFunctor& rxFunctor, u16 usStart, u16 usGoal)
{
    if (PathFindFunctor* px = dynamic_cast<PathFindFunctor*>(&rxFunctor))
        px->SetStartAndGoalWaypoints(usStart, usGoal);
    else if (FleeFunctor* px = dynamic_cast<FleeFunctor*>(&rxFunctor))
        px->SetStartWaypoint(usStart);
    else if (DirectionalSearchFunctor* px = dynamic_cast<DirectionalSearchFunctor*>(&rxFunctor))
    {
        px->SetStartWaypoint(usStart);
        px->SetMaxDistance(static_cast<f32>(usGoal));
    }
    else if (FloodFunctor* px = dynamic_cast<FloodFunctor*>(&rxFunctor))
    {
        if (const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(usStart))
            px->SetStartPosition(pxWaypoint->GetPosition());
    }
}

void RefineFoundPath(Kelto_AI_Navigation_System& rxSystem, Path& rxPath, u8 ucKind)
{
    NavigationFunctor* pxFunctor = rxSystem.CreateSearchFunctor(ucKind & 1 ? 511 : 510);
    PathRefineFunctor* pxRefine = static_cast<PathRefineFunctor*>(pxFunctor);
    if (!pxRefine)
        __builtin_trap();
    pxRefine->SetPath(&rxPath);
    const u32 uStatus = pxRefine->Run();
    if (uStatus != STATUS_COMPLETE && uStatus != STATUS_FAILED)
        __builtin_trap();
    if (!ValidatePath(rxPath))
        __builtin_trap();
    rxSystem.DestroySearchFunctor(pxFunctor);
}

void FuzzKind(kelto_fuzz::FuzzBytes& rxBytes, u32 uSearchKind, const FunctorParams* pxParams)
{
    Kelto_AI_Navigation_System& rxSystem = *Kelto_AI_Navigation_System::GetInstance();
    const u16 usWaypoints = Kelto_AI_Navigation_System::GetNumberOfWaypoints();
    const u8 ucMode = rxBytes.U8();
    const u16 usStart = static_cast<u16>(rxBytes.U8() % (usWaypoints + 1));
    const u16 usGoal = static_cast<u16>(rxBytes.U8() % usWaypoints);
    Path xPath;
    NavigationFunctor* pxFunctor = rxSystem.CreateSearchFunctor(uSearchKind);
    WaypointSearchFunctor* pxSearch = dynamic_cast<WaypointSearchFunctor*>(pxFunctor);
    if (!pxSearch)
        __builtin_trap();
    if (ucMode & 0x40)
    {
        TestParams xTest;
        xTest.m_uLinkFlagMask = rxBytes.U8() & 0x1F;
        xTest.m_fClearance = static_cast<f32>(rxBytes.U8()) * 0.01f;
        pxSearch->SetTestParams(xTest);
    }
    SetStart(*pxSearch, usStart == usWaypoints ? KELTO_INVALID_WAYPOINT_ID : usStart, usGoal);
    if (pxParams)
        pxSearch->ReadParams(nullptr, *pxParams);
    if (AStarFunctor* pxAStar = dynamic_cast<AStarFunctor*>(pxSearch))
        pxAStar->SetPath(&xPath);

    u32 uStatus = STATUS_FAILED;
    bool bDestroyed = false;
    switch (ucMode & 3)
    {
    case 0: uStatus = pxSearch->Run(); break;
    case 1:
    {
        uStatus = pxSearch->Start();
        for (u32 uPasses = 0; uStatus == STATUS_WORKING; ++uPasses)
        {
            if (uPasses > 1000000)
                __builtin_trap();
            uStatus = pxSearch->Step(rxBytes.U8() % 8);
        }
        break;
    }
    default:
    {
        uStatus = rxSystem.AsynchSearchWaypoints(pxSearch);
        for (u32 uFrames = 0; rxSystem.IsSearchRegistered(pxSearch); ++uFrames)
        {
            const u8 ucFrame = rxBytes.U8();
            if ((ucMode & 3) == 3 && ucFrame == 0xFF)
            {
                // The owner goes while its search is registered.
                rxSystem.DestroySearchFunctor(pxFunctor);
                if (rxSystem.GetNumRegisteredSearches() != 0)
                    __builtin_trap();
                bDestroyed = true;
                break;
            }
            if (ucFrame & 1)
                Kelto_AI_Navigation_System::ChangeConnectionBlockCount({static_cast<u16>(ucFrame % usWaypoints), 0},
                                                                       (ucFrame & 2) != 0);
            Kelto_AI_Navigation_System::Update();
            // The scripted clock never moves: each entry gets the whole budget at the assumed
            // speed, so a search of 40 waypoints ends in its first frames.
            if (uFrames > 100)
                __builtin_trap();
        }
        if (!bDestroyed)
            uStatus = pxSearch->GetStatus();
        break;
    }
    }
    if (!bDestroyed)
    {
        if (uStatus != STATUS_COMPLETE && uStatus != STATUS_FAILED)
            __builtin_trap();
        if (!ValidatePath(xPath))
            __builtin_trap();
        if (uStatus == STATUS_COMPLETE && xPath.GetCount() > 0)
            RefineFoundPath(rxSystem, xPath, ucMode >> 2);
        // What the functor holds goes back into a parameter object of its own kind.
        if (std::unique_ptr<FunctorParams> pxOut{pxSearch->CreateParams()})
        {
            pxSearch->WriteParams(*pxOut);
            WriteBlock(*pxOut);
        }
        rxSystem.DestroySearchFunctor(pxFunctor);
    }
    // Blockers of this round go, so that the next one starts from an open graph.
    Kelto_AI_Navigation_System::Update();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(nullptr);
    Kelto_AI_Navigation_System::Initialise();
    Kelto_AI_Navigation_System::SetFrameClock(&FrameClockOfTarget);
    std::atexit([] { Kelto_AI_Navigation_System::Shutdown(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 3 || uSize > 4096)
        return 0;
    const u32 uParamsKind = auPARAMS_KINDS[pucData[0] % (sizeof(auPARAMS_KINDS) / sizeof(auPARAMS_KINDS[0]))];
    const size_t uBlock = (pucData[1] | (pucData[2] << 8)) % (uSize - 2);
    std::unique_ptr<FunctorParams> pxParams = ReadParams(uParamsKind, pucData + 3, uBlock);
    kelto_fuzz::FuzzBytes xBytes(pucData + 3 + uBlock, uSize - 3 - uBlock);
    // A fresh graph: blockers and workspaces of the last input are gone with it.
    Kelto_AI_Navigation_System::Clear();
    if (!kelto_fuzz::InstallFuzzGraph(xBytes))
        return 0;
    if (Kelto_AI_LOFData* pxLOF = Kelto_AI_LOFData::GetInstance())
        pxLOF->Initialise();
    FuzzKind(xBytes, SearchKindFor(uParamsKind), pxParams.get());
    FuzzKind(xBytes, 10, nullptr);
    Kelto_AI_Navigation_System* pxSystem = Kelto_AI_Navigation_System::GetInstance();
    if (pxSystem->GetNumSearchFunctors() != 0 || pxSystem->GetNumRegisteredSearches() != 0 ||
        (GetPathPointPool() && !GetPathPointPool()->IsEmpty()))
        __builtin_trap();
    return 0;
}
