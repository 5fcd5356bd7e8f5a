// The game's navigation settings (kinds 1000 to 1002) from arbitrary bytes through the game's
// parameter factory, then each game search kind (2000 to 2005) configured from the object read
// and run over a graph and line-of-fire data built from the bytes that follow; then the
// environment-hook map's reader on the rest. A settings block read whole writes back bytes
// that read again to the same; every search ends; a line-of-fire search's best waypoint is a
// waypoint of the graph within the maximum cost whose line of fire is as asked; a scored
// search's best score is at least its second; the map never holds more entries than it read.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/fuzz_navigation_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "project/talmor/game/independent/ai/talmor_ai_navigation_system.h"
#include "project/talmor/game/independent/ai/talmor_navigation_searches.h"

using namespace Talmor_Navigation;

namespace
{
// The first input byte modulo 3 picks one entry, so that divisor in LLVMFuzzerTestOneInput must
// change with the number of entries.
const u32 auGAME_PARAMS_KINDS[] = {1000, 1001, 1002};
// Each input runs all of these in this order from one shared byte reader, so a new or moved kind
// changes which bytes the later ones get.
const u32 auGAME_SEARCH_KINDS[] = {2000, 2001, 2002, 2003, 2004, 2005};

// A constant time keeps the real clock out of the searches, so an input replays the same way.
f32 GameNavigationFrameClock()
{
    return 0.0f;
}

// The bytes are copied out because the stream that owns the buffer ends with this function.
std::vector<u8> WriteGameBlock(const Kelto_Navigation::FunctorParams& rxParams)
{
    Kelto_Chunk_Memory_Stream xOut(16, true);
    rxParams.WriteToChunkStream(xOut);
    return std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
}

// The result is never null and belongs to the caller. A failed read still returns the object, as
// that read left it, and the searches are then configured from it.
std::unique_ptr<Kelto_Navigation::FunctorParams> ReadGameParams(u32 uKind, const uint8_t* puc, size_t uSize)
{
    Kelto_AI_Navigation_System& rxSystem = *Kelto_AI_Navigation_System::GetInstance();
    std::unique_ptr<Kelto_Navigation::FunctorParams> pxParams(rxSystem.CreateFunctorParams(uKind));
    if (!pxParams || !pxParams->IsOfType(uKind))
        __builtin_trap();
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(uSize), static_cast<const void*>(puc));
    if (!pxParams->ReadFromChunkStream(xIn))
        return pxParams;
    // The first writing is compared with the second, not with the input, which may hold bytes past
    // the block. Comparing bytes rather than fields also lets a NaN setting match itself.
    const std::vector<u8> aucOnce = WriteGameBlock(*pxParams);
    std::unique_ptr<Kelto_Navigation::FunctorParams> pxAgain(rxSystem.CreateFunctorParams(uKind));
    Kelto_Chunk_Memory_Stream xAgain(static_cast<u32>(aucOnce.size()), static_cast<const void*>(aucOnce.data()));
    if (!pxAgain->ReadFromChunkStream(xAgain) || xAgain.GetBytesLeft() != 0 || WriteGameBlock(*pxAgain) != aucOnce)
        __builtin_trap();
    return pxParams;
}

// Scoring functions made of the score terms, chosen by the record's first value.
u32 ScoreByTerms(ScoredWaypointSearchParams x)
{
    const u16 usVisited = static_cast<u16>(x.m_uVisitedWaypointID);
    // FuzzGameKind fills the first value from one byte, so 7 gives 7 % 5 = 2, the horizontal range
    // term.
    switch (x.m_auValues[0] % 5)
    {
    // The remainder keeps this argument within 0 to 100: a byte of 200 becomes 99.
    case 0: return ScoreOpenness(usVisited, static_cast<f32>(x.m_auValues[1] % 101), x.m_auValues[2]);
    case 1: return ScorePositionInLineOfFire(x.m_xVector, usVisited, x.m_auValues[2]);
    case 2: return ScoreInHorizontalRange(x.m_xVector, usVisited, 0.0f, static_cast<f32>(x.m_auValues[1]), 7);
    case 3: return ScoreLineOfFireBlocked(usVisited, static_cast<u16>(x.m_uWaypointID), x.m_auValues[2]);
    // XOR with a fixed value is one-to-one, so no two waypoints tie here, and scores can reach the
    // top of the u32 range.
    default: return x.m_auValues[2] ^ usVisited;
    }
}

u32 ScorePairByTerms(ScoredWaypointSearchPairParams x)
{
    return ScoreLineOfFireBlocked(static_cast<u16>(x.m_uVisitedWaypointID), static_cast<u16>(x.m_uWaypointID),
                                  x.m_uValue) +
           ScoreInHorizontalRange(x.m_xVector, static_cast<u16>(x.m_uVisitedWaypointID), 1.0f, 30.0f, 1);
}

void CheckLineOfFireResult(const LineOfFireSearchFunctor& rxSearch, f32 fMaxCost)
{
    // A search may complete without finding a waypoint, which leaves nothing to check.
    if (!rxSearch.IsResultFound())
        return;
    const u32 uBest = rxSearch.GetBestWaypointID();
    const Kelto_AI_NavVertex* pxBest = Kelto_AI_Navigation_System::GetWaypoint(static_cast<u16>(uBest));
    const Kelto_AI_LOFData* pxLOF = GetLineOfFireData();
    // The id is tested at its full width because the u16 cast above would turn 65537 into 1. The
    // pointers are used only after this test.
    if (uBest >= Kelto_AI_Navigation_System::GetNumberOfWaypoints() || !pxBest || !pxLOF)
        __builtin_trap();
    // Written as a negated comparison so that a NaN cost traps as well as a zero or negative one.
    if (!(rxSearch.GetBestCost() > 0.0f) || rxSearch.GetBestCost() > fMaxCost ||
        !(rxSearch.GetResultPosition() == pxBest->GetPosition()))
        __builtin_trap();
    const bool bBlocked = pxLOF->IsLineOfFireBlocked(static_cast<u16>(uBest), rxSearch.GetStartWaypointID());
    // The two flags have opposite senses, so equal values mean a mismatch: blocked when clear was
    // wanted, or clear when blocked was wanted.
    if (bBlocked == rxSearch.GetWantClearLineOfFire())
        __builtin_trap();
}

// Takes one search from creation to destruction. Settings go in before the run, results are
// checked after it, and the functor must be destroyed here because the caller ends by requiring
// that none remain.
void FuzzGameKind(kelto_fuzz::FuzzBytes& rxBytes, u32 uKind, const Kelto_Navigation::FunctorParams* pxParams)
{
    Kelto_AI_Navigation_System& rxSystem = *Kelto_AI_Navigation_System::GetInstance();
    const u16 usWaypoints = Kelto_AI_Navigation_System::GetNumberOfWaypoints();
    const u8 ucMode = rxBytes.U8();
    // One value beyond the last waypoint stands for no start: with 5 waypoints, a byte of 11 gives
    // 11 % 6 = 5, so the search runs without one.
    const u16 usStart = static_cast<u16>(rxBytes.U8() % (usWaypoints + 1));
    // This remainder needs at least one waypoint, so the function relies on a graph having been
    // installed.
    const u16 usOther = static_cast<u16>(rxBytes.U8() % usWaypoints);
    Kelto_Navigation::NavigationFunctor* pxFunctor = rxSystem.CreateSearchFunctor(uKind);
    // A cast of null gives null, so the test below covers both a failed creation and a functor of
    // the wrong class.
    Kelto_Navigation::WaypointSearchFunctor* pxSearch = dynamic_cast<Kelto_Navigation::WaypointSearchFunctor*>(pxFunctor);
    if (!pxSearch || !pxSearch->IsOfType(uKind))
        __builtin_trap();
    // Declared at function level because the avoiding search keeps being handed its address until
    // the functor is destroyed. It goes on return, before the caller checks that the path point
    // pool is empty.
    Kelto_Navigation::Path xPath;
    // Waypoint 0 only keeps the lookup in range when there is no start; its position is then not
    // used.
    const Kelto_AI_NavVertex* pxStart = Kelto_AI_Navigation_System::GetWaypoint(usStart == usWaypoints ? 0 : usStart);
    const Kelto_Vector_3 xStart = pxStart ? pxStart->GetPosition() : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // The same settings object goes to every search kind, so a search can be given settings of
    // another type than its own.
    if (pxParams)
        pxSearch->ReadParams(nullptr, *pxParams);
    // This must equal the limit the search really runs with, or CheckLineOfFireResult would trap
    // on a good result.
    f32 fMaxCost = 20.0f;
    if (pxParams && pxParams->IsOfType(Kelto_Navigation::FUNCTOR_PARAMS_FLOOD))
        fMaxCost = static_cast<const Kelto_Navigation::FloodParams*>(pxParams)->m_fMaxCost;
    if (AvoidLineOfFireFunctor* px = dynamic_cast<AvoidLineOfFireFunctor*>(pxSearch))
    {
        const Kelto_AI_NavVertex* pxOther = Kelto_AI_Navigation_System::GetWaypoint(usOther);
        px->SetStartAndGoalWaypoints(usStart == usWaypoints ? KELTO_INVALID_WAYPOINT_ID : usStart, usOther);
        // The threat lies 0 to 25.5 units along x from the goal waypoint; a byte of 50 puts it 5
        // units away.
        if (ucMode & 4)
            px->SetThreatPosition(pxOther->GetPosition() + Kelto_Vector_3(rxBytes.U8() * 0.1f, 0.0f, 0.0f));
        px->SetPath(&xPath);
    }
    else if (PositionSearchFunctor* px = dynamic_cast<PositionSearchFunctor*>(pxSearch))
    {
        // Bytes map to -128 to 127 on each axis, so two bytes of 128 give a zero direction.
        if (DirectedLineOfFireSearchFunctor* pxDirected = dynamic_cast<DirectedLineOfFireSearchFunctor*>(px))
            if (ucMode & 4)
                pxDirected->SetDirection(Kelto_Vector_3(rxBytes.U8() - 128.0f, 0.0f, rxBytes.U8() - 128.0f));
        if (usStart != usWaypoints)
            px->SetStartPosition(xStart);
    }
    else if (ScoredWaypointSearch* px = dynamic_cast<ScoredWaypointSearch*>(pxSearch))
    {
        ScoredWaypointSearchParams xRecord;
        xRecord.m_uWaypointID = usOther;
        // These feed ScoreByTerms: the first picks the term and the other two are its arguments.
        xRecord.m_auValues[0] = rxBytes.U8();
        xRecord.m_auValues[1] = rxBytes.U8();
        xRecord.m_auValues[2] = rxBytes.U16() | (rxBytes.U16() << 16);
        xRecord.m_xVector = Kelto_Vector_3(rxBytes.U8() * 0.5f, 0.0f, rxBytes.U8() * 0.5f);
        px->SetParameterRecord(xRecord);
        if (ucMode & 4)
            px->SetScoringFunction(&ScoreByTerms);
        px->SetStartWaypoint(usStart == usWaypoints ? KELTO_INVALID_WAYPOINT_ID : usStart);
        // Gives 0 to 63.75 in quarter steps, so a limit of zero is also tried.
        px->SetMaxCost(rxBytes.U8() * 0.25f);
    }
    else if (ScoredWaypointSearchPair* px = dynamic_cast<ScoredWaypointSearchPair*>(pxSearch))
    {
        ScoredWaypointSearchPairParams xRecord;
        xRecord.m_uWaypointID = usOther;
        xRecord.m_uValue = rxBytes.U8();
        px->SetParameterRecord(xRecord);
        if (ucMode & 4)
            px->SetScoringFunction(&ScorePairByTerms);
        px->SetStartWaypoint(usStart == usWaypoints ? KELTO_INVALID_WAYPOINT_ID : usStart);
        px->SetMaxCost(rxBytes.U8() * 0.25f);
    }

    u32 uStatus = Kelto_Navigation::STATUS_FAILED;
    if (ucMode & 1)
    {
        uStatus = pxSearch->Start();
        for (u32 uPasses = 0; uStatus == Kelto_Navigation::STATUS_WORKING; ++uPasses)
        {
            // Turns a search that never leaves STATUS_WORKING into a trap instead of a hang. Step
            // may be passed 0, so the cap has to leave room for many passes.
            if (uPasses > 1000000)
                __builtin_trap();
            uStatus = pxSearch->Step(rxBytes.U8() % 8);
        }
    }
    else
        uStatus = pxSearch->Run();
    // Run must not return STATUS_WORKING either, since nothing would carry the search on.
    if (uStatus != Kelto_Navigation::STATUS_COMPLETE && uStatus != Kelto_Navigation::STATUS_FAILED)
        __builtin_trap();
    if (const LineOfFireSearchFunctor* px = dynamic_cast<const LineOfFireSearchFunctor*>(pxSearch))
        if (uStatus == Kelto_Navigation::STATUS_COMPLETE)
            CheckLineOfFireResult(*px, fMaxCost);
    if (const ScoredWaypointSearch* px = dynamic_cast<const ScoredWaypointSearch*>(pxSearch))
    {
        // The score order must hold after a failed search too, and a search given no scoring
        // function must fail.
        if (px->GetBestScore(0) < px->GetBestScore(1) || (!px->GetScoringFunction() && uStatus != Kelto_Navigation::STATUS_FAILED))
            __builtin_trap();
    }
    if (std::unique_ptr<Kelto_Navigation::FunctorParams> pxOut{pxSearch->CreateParams()})
    {
        // The written bytes are dropped: this only exercises saving a used search's settings, and
        // must come before the functor is destroyed.
        pxSearch->WriteParams(*pxOut);
        WriteGameBlock(*pxOut);
    }
    rxSystem.DestroySearchFunctor(pxFunctor);
}

void FuzzEnvHookMap(const uint8_t* puc, size_t uSize)
{
    WaypointEnvHookMap& rxMap = GetWaypointEnvHookMap();
    // The map is shared between inputs, so it is emptied here for the count below to be this
    // input's alone, and again at the end.
    rxMap.Clear();
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(uSize), static_cast<const void*>(puc));
    const bool bRead = rxMap.ReadFromChunkStream(xIn);
    // The first 8 bytes are not counted as records, and a partial record rounds away. The size
    // test stops the unsigned subtraction wrapping on shorter input.
    const u32 uRecords = uSize >= 8 ? static_cast<u32>((uSize - 8) / WaypointEnvHookMap::RECORD_BYTES) : 0;
    // A failed read must leave the map empty, not partly filled.
    if (rxMap.GetNumEntries() > uRecords || (!bRead && rxMap.GetNumEntries() != 0))
        __builtin_trap();
    // Looks up ids from the input, then plain indices once it runs out: 3 bytes give three ids,
    // then 3 to 7. Ids absent from the map are looked up as well.
    for (u32 u = 0; u < 8; ++u)
        rxMap.GetBlueprint(static_cast<u16>(u < uSize ? puc[u] : u));
    rxMap.Clear();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(nullptr);
    Kelto_AI_Navigation_System::Initialise();
    Kelto_AI_Navigation_System::SetFrameClock(&GameNavigationFrameClock);
    // The system lives across all inputs, each of which only clears it, so it is shut down once at
    // exit.
    std::atexit([] { Kelto_AI_Navigation_System::Shutdown(); });
    return 0;
}

// Layout: settings kind, two bytes of block length, the block, graph and search bytes, then map
// bytes. With 20 bytes, a length of 5 leaves 12; a last byte of 20 gives 20 % 13 = 7 map bytes
// from offset 13, and offsets 8 to 12 go to the graph and searches.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    // Four bytes keep the block length's divisor at 1 or more and leave at least one byte after
    // the block.
    if (uSize < 4 || uSize > 4096)
        return 0;
    if (!dynamic_cast<Talmor_AI_Navigation_System*>(Kelto_AI_Navigation_System::GetInstance()))
        __builtin_trap();
    const u32 uParamsKind = auGAME_PARAMS_KINDS[pucData[0] % 3];
    const size_t uBlock = (pucData[1] | (pucData[2] << 8)) % (uSize - 3);
    std::unique_ptr<Kelto_Navigation::FunctorParams> pxParams = ReadGameParams(uParamsKind, pucData + 3, uBlock);
    const size_t uRest = uSize - 3 - uBlock;
    const size_t uMapBytes = pucData[uSize - 1] % (uRest + 1);
    kelto_fuzz::FuzzBytes xBytes(pucData + 3 + uBlock, uRest - uMapBytes);
    // Drops the previous input's graph before a new one is built.
    Kelto_AI_Navigation_System::Clear();
    if (kelto_fuzz::InstallFuzzGraph(xBytes))
    {
        Kelto_AI_LOFData* pxLOF = Kelto_AI_LOFData::GetInstance();
        // One bit decides whether the data is filled, so searches also run when this input has not
        // filled it.
        if (xBytes.U8() & 1)
        {
            pxLOF->Initialise();
            for (u16 us = 0; us < Kelto_AI_Navigation_System::GetNumberOfWaypoints(); ++us)
            {
                Kelto_AI_LOFData::Record* pxRecord = pxLOF->GetRecordForWrite(us);
                for (u32 u = 0; u < Kelto_AI_LOFData::NUM_SECTORS; ++u)
                {
                    pxRecord->m_aucFirstSet[u] = xBytes.U8();
                    pxRecord->m_aucSecondSet[u] = xBytes.U8();
                }
            }
        }
        for (u32 uKind : auGAME_SEARCH_KINDS)
            FuzzGameKind(xBytes, uKind, pxParams.get());
        // These lists are shared by all searches of a class, so anything left in them would carry
        // over into later runs.
        if (!ScoredWaypointSearch::GetScoredWaypoints().IsEmpty() ||
            !ScoredWaypointSearchPair::GetScoredWaypoints().IsEmpty())
            __builtin_trap();
    }
    // Runs even when no graph was installed. With no map bytes the pointer is one past the input
    // and is not read.
    FuzzEnvHookMap(pucData + uSize - uMapBytes, uMapBytes);
    Kelto_AI_Navigation_System* pxSystem = Kelto_AI_Navigation_System::GetInstance();
    // Nothing may outlive an input. The pool pointer may be null, which counts as empty.
    if (pxSystem->GetNumSearchFunctors() != 0 || pxSystem->GetNumRegisteredSearches() != 0 ||
        (Kelto_Navigation::GetPathPointPool() && !Kelto_Navigation::GetPathPointPool()->IsEmpty()))
        __builtin_trap();
    return 0;
}
