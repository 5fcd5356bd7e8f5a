// Lifts fed arbitrary input. The first byte chooses the mode:
// 0: a game lift's block (the game's version, the engine lift's block of any version, the game
//    physical object's block) is read, written, and what it wrote is read into a second lift;
// 1: a lift on a small route takes a run of messages (start, stop, reverse, set flags, go to
//    node and others) with payloads of any size, each followed by a frame of its travel;
// 2: a lift rides a route built from the input: up to 16 splines over 8 nodes, travel times
//    down to 0 and below, tiny ones among them, triggers, stop nodes, bounce, and frames of any
//    length; every frame must end (a hang fails the run).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/lift/talmor_serverentity_lift.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_lift_test_support.h"

using namespace kelto_lift_test;

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uGUID = 31101;

void GameHandler(Kelto_Message*) {}

// Reads bytes from the input in order; zeros once it runs out.
struct Reader
{
    const uint8_t* puc;
    size_t uSize;
    size_t uAt = 0;
    u8 Byte() { return uAt < uSize ? puc[uAt++] : 0; }
    bool More() const { return uAt < uSize; }
};

f32 TimeFrom(u8 uc)
{
    switch (uc)
    {
    case 0: return 0.0f;
    case 1: return 1e-30f;
    case 2: return 1e-7f;
    case 3: return -1.0f;
    case 4: return 1e30f;
    default: return (f32)(uc - 4) * 0.03125f;
    }
}

void WriteSeeds()
{
    Kelto_Entity_System::Initialise();
    Talmor_ServerEntity_Lift* pxLift = new Talmor_ServerEntity_Lift(KeltoEntityClass_Lift, uGUID, true);
    pxLift->SetRoute(7, 0.5f);
    pxLift->SetSounds(0x51, 0x52);
    std::vector<u8> aucBlock = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxLift->WriteToChunkStream(s); });
    aucBlock.insert(aucBlock.begin(), 0);
    kelto_fuzz::WriteSeed("lifts_block_v0_4", aucBlock);
    Kelto_Entity_System::DestroyAllEntities();
    // Start, go to node 3 (travel), set flags (bounce), reverse, stop.
    kelto_fuzz::WriteSeed("lifts_messages", {1, 0, 0, 4, 8, 0, 0, 0, 0, 3, 0, 0, 0, 3, 4, 1, 0, 0, 0, 2, 0, 1, 0});
    // Four splines in a loop with a tiny time, bounce, long frames.
    kelto_fuzz::WriteSeed("lifts_route", {2, 4, 0, 1, 20, 40, 1, 1, 2, 1, 40, 0, 2, 3, 36, 40, 2, 3, 0, 0, 40, 0,
                                          1, 0, 0, 1, 0, 0, 0x84, 0, 128, 200, 255, 40, 5, 100});
}

// Mode 1: messages, each followed by one frame.
void RunMessages(Reader& r)
{
    RouteDouble xRoute(nullptr);
    xRoute.AddSpline(1, 1, 2);
    xRoute.AddSpline(2, 2, 3, 0.5f);
    xRoute.AddSpline(3, 3, 1, 0.0f);
    xRoute.m_xNodes[2].bStop = true;
    Talmor_ServerEntity_Lift* pxLift = new Talmor_ServerEntity_Lift(KeltoEntityClass_Lift, uGUID, true);
    pxLift->SetLiftRoute(&xRoute);
    pxLift->SetRoute(1, 0.0f);
    static const u16 ausIDs[] = {KELTO_MSG_LIFT_START,    KELTO_MSG_LIFT_STOP, KELTO_MSG_LIFT_REVERSE,
                                 KELTO_MSG_LIFT_SETFLAGS, KELTO_MSG_LIFT_GOTO_NODE, 72, 81, 0};
    for (int i = 0; i < 64 && r.More(); ++i)
    {
        const u16 usID = ausIDs[r.Byte() % (sizeof(ausIDs) / sizeof(ausIDs[0]))];
        const u32 uLength = r.Byte() % 12;
        std::vector<u8> aucData;
        for (u32 u = 0; u < uLength; ++u)
            aucData.push_back(r.Byte());
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), KeltoEntityClass_Lift,
                                                                  aucData.empty() ? nullptr : aucData.data());
        if (pxMessage)
        {
            pxLift->HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
        }
        Kelto_ServerEntity_Lift::Travel xTravel;
        pxLift->Advance(TimeFrom(r.Byte()), xTravel);
        pxLift->SendClientUpdate();
    }
    pxLift->SetLiftRoute(nullptr);
}

// Mode 2: a route from the input, ridden frame by frame.
void RunRoute(Reader& r)
{
    RouteDouble xRoute(nullptr);
    const u32 uSplines = 1 + r.Byte() % 16;
    for (u32 s = 0; s < uSplines; ++s)
    {
        const u32 a = r.Byte() % 8, b = r.Byte() % 8;
        TestSpline& x = xRoute.AddSpline(100 + s, a, b, TimeFrom(r.Byte()), (f32)r.Byte() * 0.25f);
        const u8 ucTriggers = r.Byte();
        for (u32 t = 0; t < (ucTriggers & 3u); ++t)
            x.axTriggers.push_back({(f32)r.Byte() * 0.125f, ((ucTriggers >> (2 + t)) & 1u) != 0});
        x.bActive = (ucTriggers & 0x80u) == 0;
    }
    const u8 ucStops = r.Byte();
    for (u32 n = 0; n < 8; ++n)
        if (xRoute.m_xNodes.count(n))
            xRoute.m_xNodes[n].bStop = ((ucStops >> n) & 1u) != 0;
    const u8 ucFlags = r.Byte();
    Talmor_ServerEntity_Lift* pxLift = new Talmor_ServerEntity_Lift(KeltoEntityClass_Lift, uGUID, true);
    pxLift->SetLiftRoute(&xRoute);
    pxLift->SetLiftFlags(ucFlags & (Kelto_ServerEntity_Lift::LIFT_FLAG_REVERSED | Kelto_ServerEntity_Lift::LIFT_FLAG_BOUNCE));
    pxLift->SetRoute(100 + r.Byte() % uSplines, (f32)r.Byte() / 255.0f);
    if (ucFlags & 0x80u)
        pxLift->GoToNode(r.Byte() % 9);
    else
        pxLift->SetMoving(true);
    for (int i = 0; i < 16 && r.More(); ++i)
    {
        const u32 uOldSpline = pxLift->GetCurrentSpline();
        const f32 fOldPosition = pxLift->GetRoutePosition();
        const bool bOldReversed = pxLift->IsReversed();
        Kelto_ServerEntity_Lift::Travel xTravel;
        pxLift->Advance(TimeFrom(r.Byte()), xTravel);
        pxLift->FireRouteEvents(uOldSpline, fOldPosition, bOldReversed, xTravel.uSpline, xTravel.fPosition,
                                xTravel.bReversed, xTravel.bStop);
        pxLift->SetRoute(xTravel.uSpline, xTravel.fPosition);
        pxLift->SetReversed(xTravel.bReversed);
        if (xTravel.bStop)
            pxLift->GoToNode(r.Byte() % 9);
    }
    pxLift->SetLiftRoute(nullptr);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Physics_System::Initialise();
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    // The record's description is made once, on first use: made here (and freed at exit), it is not
    // counted as an input's leak.
    Kelto_Entity_System::RegisterUpdateMessage(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_Lift);
    std::atexit([] { Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_Lift); });
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Reader r{pucData + 1, uSize - 1};
    switch (pucData[0] % 3)
    {
    case 0:
    {
        Talmor_ServerEntity_Lift* pxLift = new Talmor_ServerEntity_Lift(KeltoEntityClass_Lift, uGUID, true);
        kelto_fuzz::ReadInChunk(r.puc, r.uSize, [&](Kelto_Chunk_Stream& s) { pxLift->ReadFromChunkStream(s); });
        const std::vector<u8> aucWritten =
            kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxLift->WriteToChunkStream(s); });
        Talmor_ServerEntity_Lift* pxAgain = new Talmor_ServerEntity_Lift(KeltoEntityClass_Lift, uGUID + 1, true);
        kelto_fuzz::ReadInChunk(aucWritten.data(), aucWritten.size(),
                                [&](Kelto_Chunk_Stream& s) { pxAgain->ReadFromChunkStream(s); });
        // A lift read back keeps the route state it was written with.
        if (pxAgain->GetCurrentSpline() != pxLift->GetCurrentSpline() ||
            pxAgain->GetLiftFlags() != pxLift->GetLiftFlags() || pxAgain->GetStopSound() != pxLift->GetStopSound())
            __builtin_trap();
        break;
    }
    case 1:
        RunMessages(r);
        break;
    default:
        RunRoute(r);
        break;
    }
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Network::FlushMessageBuffers();
    return 0;
}
