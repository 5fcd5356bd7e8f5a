// The navigation chunk's optional blocks fed arbitrary input, each after a valid waypoint graph
// of a fuzzed size. Byte 0 chooses the reader (user-defined waypoints, lanes, line-of-fire
// data, game-scene lookup, the spline record), bytes 1 and 2 the waypoint count, the last four
// bytes the ids and sectors asked about; the rest is the block. After the read the line-of-fire
// and lookup data answer queries on fuzzed ids, a spline is edited and evaluated, and what the
// line-of-fire data and the spline write must read back and write the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/ai/kelto_ai_gs2lookupdata.h"
#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"

namespace
{
const u8 ucKINDS = 5;
// The waypoint count is taken modulo this plus one, so a graph of exactly 2048 waypoints can
// occur, and so can an empty one.
const u32 uMAX_WAYPOINTS = 2048;
const size_t uHEADER_BYTES = 3;
const size_t uQUERY_BYTES = 4;

// Waypoints in a row 2 m apart, facing up, each joined to the next.
void InstallFuzzGraph(u32 uCount)
{
    // Clearing comes before the test for zero, so that a count of 0 leaves no graph at all instead
    // of the last one installed.
    Kelto_AI_Navigation_System::Clear();
    if (uCount == 0)
        return;
    Kelto_Chunk_NavigationStorage xStorage;
    xStorage.m_axWaypoints.resize(uCount);
    // Sized once, before the loop takes addresses of its elements; growing the array later could
    // move them and leave m_pxFirstConnection dangling. The early return above keeps uCount - 1
    // from wrapping at 0, and a single waypoint gets no connections.
    xStorage.m_axConnections.resize(uCount - 1);
    xStorage.m_aucWeights.assign(uCount, 0);
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_AI_NavVertex& w = xStorage.m_axWaypoints[u];
        w.m_xPosition = Kelto_Vector_3(2.0f * (f32)u, 0.0f, (f32)(u % 7));
        w.SetRadius(1.5f);
        w.m_ucNormalIndex = 252;
        // Waypoints 0, 3, 6 and so on carry the flag, so a graph of four has it on 0 and 3, the
        // two ids that the lookup seed names.
        w.m_usFlags = (u % 3) ? 0 : Kelto_AI_NavVertex::FLAG_GAMESCENE;
        if (u + 1 < uCount)
        {
            w.m_ucNumConnections = 1;
            w.m_pxFirstConnection = &xStorage.m_axConnections[u];
            xStorage.m_axConnections[u].m_usTarget = (u16)(u + 1);
            xStorage.m_axConnections[u].SetLength(2.0f);
        }
    }
    xStorage.m_bLoaded = true;
    // The storage is moved because its waypoints point into its own connection array; pointers
    // copied member by member would still refer to the source's array.
    Kelto_AI_Navigation_System::InstallNavigationData(std::move(xStorage));
}

void WriteFuzzSeeds()
{
    auto Seed = [](const char* szName, u8 ucKind, u16 usWaypoints, const std::vector<u8>& aucBlock) {
        // The count goes low byte first, as the target reads it back: 4 becomes the bytes 4, 0.
        std::vector<u8> auc = {ucKind, (u8)(usWaypoints & 0xFF), (u8)(usWaypoints >> 8)};
        auc.insert(auc.end(), aucBlock.begin(), aucBlock.end());
        // The query bytes give usA = 1 + 2 * 256 = 513, beyond the seeds' four waypoints, then usB
        // = (513 + 3) % 6 = 0, a valid id, and sector 4.
        auc.insert(auc.end(), {1, 2, 3, 4});
        kelto_fuzz::WriteSeed(szName, auc);
    };
    Seed("userwaypoints_v1", 0, 4, kelto_fuzz::Write([](Kelto_Chunk_Stream& s) {
             Kelto_AI_Navigation_System::UserDefinedWaypoint xWaypoint;
             xWaypoint.m_uID = 9;
             s << 1u << 1u;
             xWaypoint.WriteToChunkStream(s);
         }));
    Seed("lanes_v1", 1, 4, kelto_fuzz::Write([](Kelto_Chunk_Stream& s) {
             s << 1u << 1u;
             Kelto_AI_Navigation_System::WaypointLanePoint().WriteToChunkStream(s);
             s << 1u;
             Kelto_AI_Navigation_System::WaypointLaneLink xLink;
             const Kelto_Vector_3 axPoints[3] = {{0, 0, 0}, {2, 0, 1}, {4, 0, 0}};
             xLink.m_xShape.SetControlPoints(3, axPoints);
             xLink.WriteToChunkStream(s);
             s << 1u;
             Kelto_AI_Navigation_System::WaypointLaneStructure().WriteToChunkStream(s);
         }));
    // The line-of-fire seed is written from the live singleton, so a graph of the four waypoints
    // its header announces has to be installed before Initialise.
    InstallFuzzGraph(4);
    Kelto_AI_LOFData::GetInstance()->Initialise();
    Seed("lof_v1001", 2, 4, kelto_fuzz::Write([](Kelto_Chunk_Stream& s) { Kelto_AI_LOFData::GetInstance()->WriteToChunkStream(s); }));
    Seed("lookup_v1", 3, 4, kelto_fuzz::Write([](Kelto_Chunk_Stream& s) {
             // The type of each literal picks the stream operator and so the field's width; the
             // casts and suffixes are part of the format. After the leading 1 and the count 2 come
             // waypoint 0 with the two values 11 and 12, and waypoint 3 with none.
             s << 1u << 2 << (u16)0 << (u16)2 << 11u << 12u << (u16)3 << (u16)0;
         }));
    Seed("spline_v1", 4, 4, kelto_fuzz::Write([](Kelto_Chunk_Stream& s) {
             Kelto_Spline xSpline;
             const Kelto_Vector_3 axPoints[4] = {{0, 0, 0}, {2, 0, 1}, {4, 0, 0}, {5, 1, 5}};
             xSpline.SetControlPoints(4, axPoints);
             xSpline.WriteToChunkStream(s);
         }));
    Kelto_AI_Navigation_System::Clear();
}

// The answers are dropped: the calls only have to survive the ids. usA can be any 16-bit value,
// while usB stays within two of the graph's end.
void AskLineOfFire(u16 usA, u16 usB, u8 ucSector)
{
    const Kelto_AI_LOFData& rxData = *Kelto_AI_LOFData::GetInstance();
    rxData.IsLineOfFireBlocked(usA, usB);
    rxData.IsLineOfFireBlocked(usB, usA);
    // Both components run from -128 to 127. Sector 128 with a usA whose low byte is 128 gives the
    // zero vector, so a direction without length is asked about too.
    const Kelto_Vector_3 xDirection((f32)((int)ucSector - 128), 0.0f, (f32)((int)usA % 256 - 128));
    rxData.GetFirstSetValue(usA, xDirection);
    rxData.GetSecondSetValue(usB, xDirection);
    rxData.GetFirstSetValueBySector(usA, ucSector);
    rxData.GetSecondSetValueBySector(usB, ucSector % 8);
    Kelto_Vector_3 xOut;
    rxData.GetDirectionOfLowestFirstSetValue(usA, xOut);
    rxData.GetDirectionOfHighestSecondSetValue(usB, xOut);
}

void AskLookup(u16 usA, u16 usB)
{
    const u32* puGuids = nullptr;
    u32 uCount = 0;
    for (u16 us : {usA, usB})
        if (Kelto_AI_Navigation_System::GetGS2LookupData().GetNodesForWaypoint(us, puGuids, uCount))
        {
            // Being volatile, the sum keeps the compiler from dropping the reads, so every id in
            // the returned range is really touched.
            volatile u32 uSum = 0;
            for (u32 u = 0; u < uCount; ++u)
                uSum = uSum + puGuids[u];
        }
}

void EditSpline(Kelto_Spline& rxSpline, u16 usA, u16 usB)
{
    const u32 n = rxSpline.GetNumberOfPoints();
    Kelto_Vector_3 xPosition;
    // A segment spans four control points, so n points have n - 3 segments. Adding 3 on the left
    // avoids the unsigned wrap that n - 3 would have for short splines. The parameter runs from
    // 0.0 to 1.0 in tenths, both ends included.
    for (u32 uSegment = 0; uSegment + 3 < n && uSegment < 64; ++uSegment)
        rxSpline.GetSegmentPosition(uSegment, (f32)(usA % 11) * 0.1f, xPosition);
    float fFraction = 0.0f;
    u32 uSegment = 0;
    if (n >= 4)
        rxSpline.GetSegmentAtDistance((f32)usB * 0.01f, fFraction, uSegment);
    // Neither index is limited by the number of points: on an empty spline a usA of 5 asks for an
    // insertion past the end.
    rxSpline.InsertControlPoint(usA % 8, Kelto_Vector_3((f32)usB, 1.0f, -2.0f));
    rxSpline.RemoveControlPoint(usB % 9);
    // From 200 points on this step is skipped, and the length is then asked for straight after the
    // edits.
    if (rxSpline.GetNumberOfPoints() < 200)
        rxSpline.Recalculate();
    rxSpline.GetTotalLength();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(nullptr);
    Kelto_AI_Navigation_System::Initialise();
    // Exit handlers run in reverse order of registration, so this one runs before any that
    // StartTarget registered.
    std::atexit([] { Kelto_AI_Navigation_System::Shutdown(); });
    if (kelto_fuzz::WantSeeds())
        WriteFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    // At least 7 bytes are needed, or the subtraction for uBlock would wrap; exactly 7 leave an
    // empty block.
    if (uSize < uHEADER_BYTES + uQUERY_BYTES || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u8 ucKind = pucData[0] % ucKINDS;
    const u32 uWaypoints = (pucData[1] | (u32)pucData[2] << 8) % (uMAX_WAYPOINTS + 1);
    const uint8_t* pucQuery = pucData + uSize - uQUERY_BYTES;
    const u16 usA = (u16)(pucQuery[0] | pucQuery[1] << 8);
    // The result lies between 0 and uWaypoints + 1, so two ids just past the graph can occur. The
    // added 2 also keeps the divisor from being zero when there is no graph.
    const u16 usB = (u16)((usA + pucQuery[2]) % (uWaypoints + 2));
    const u8 ucSector = pucQuery[3];
    const uint8_t* pucBlock = pucData + uHEADER_BYTES;
    const size_t uBlock = uSize - uHEADER_BYTES - uQUERY_BYTES;

    InstallFuzzGraph(uWaypoints);
    Kelto_AI_Navigation_System* pxSystem = Kelto_AI_Navigation_System::GetInstance();
    Kelto_AI_LOFData& rxLOF = *Kelto_AI_LOFData::GetInstance();
    switch (ucKind)
    {
    case 0:
    case 1:
    {
        bool bRead = false;
        kelto_fuzz::ReadInChunk(pucBlock, uBlock, [&](Kelto_Chunk_Stream& s) {
            bRead = ucKind == 0 ? pxSystem->ReadUserDefinedWaypointsFromChunkStream(s)
                                : pxSystem->ReadLanesFromChunkStream(s);
        });
        // A refused block holds nothing back.
        if (!bRead && pxSystem->GetNumPendingRecords() != 0)
            __builtin_trap();
        // Also called after a refused read, when the check above has established that nothing is
        // pending.
        pxSystem->AddPendingRecords();
        break;
    }
    case 2:
    {
        bool bRead = false;
        kelto_fuzz::ReadInChunk(pucBlock, uBlock, [&](Kelto_Chunk_Stream& s) { bRead = rxLOF.ReadFromChunkStream(s); });
        // Checked whether or not the read succeeded: a refused block must not leave more records
        // than waypoints either.
        if (rxLOF.GetNumRecords() > uWaypoints)
            __builtin_trap();
        if (bRead)
        {
            const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { rxLOF.WriteToChunkStream(s); });
            // The second read goes into a separate object, with the waypoint count passed in, so
            // the singleton still holds the block's data for the queries after the switch.
            Kelto_AI_LOFData xAgain;
            kelto_fuzz::RequireEqualRewrite(
                aucWritten, [&](Kelto_Chunk_Stream& s) { return xAgain.ReadFromChunkStream(s, uWaypoints); },
                [&](Kelto_Chunk_Stream& s) { xAgain.WriteToChunkStream(s); });
        }
        break;
    }
    case 3:
        kelto_fuzz::ReadInChunk(pucBlock, uBlock, [&](Kelto_Chunk_Stream& s) {
            Kelto_AI_Navigation_System::GetGS2LookupData().ReadFromChunkStream(s);
        });
        break;
    default:
    {
        Kelto_Spline xSpline;
        bool bRead = false;
        kelto_fuzz::ReadInChunk(pucBlock, uBlock, [&](Kelto_Chunk_Stream& s) { bRead = xSpline.ReadTrack(s); });
        if (bRead)
        {
            const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xSpline.WriteToChunkStream(s); });
            Kelto_Spline xAgain;
            kelto_fuzz::RequireEqualRewrite(
                aucWritten, [&](Kelto_Chunk_Stream& s) { return xAgain.ReadTrack(s); },
                [&](Kelto_Chunk_Stream& s) { xAgain.WriteToChunkStream(s); });
        }
        // Editing follows the rewrite comparison because it changes the points, and it also runs
        // on whatever a failed read left behind.
        EditSpline(xSpline, usA, usB);
        break;
    }
    }
    AskLineOfFire(usA, usB, ucSector);
    AskLookup(usA, usB);
    Kelto_AI_Navigation_System::Clear();
    // The singletons outlive this call, so anything left here would make the next input's result
    // depend on this one.
    if (rxLOF.GetNumRecords() != 0 || Kelto_AI_Navigation_System::GetGS2LookupData().GetNumEntries() != 0)
        __builtin_trap();
    return 0;
}
