#ifndef TALMOR_LEVELDATA_LIFTSOUNDHANDLES_H
#define TALMOR_LEVELDATA_LIFTSOUNDHANDLES_H

// "TestLevel80": a lift whose looping start sound holds a sound handle while it rides, 299
// enabled looping phonons at the origin (one handle short of all of them), and a sound
// controller whose phonon, enabled when the controller is activated, asks for the 301st handle.
// Block 1 starts the lift, block 2 activates the controller; an action trigger sends each.

#include <vector>

#include "tools/leveldata/talmor_leveldata_levelsounds.h"

static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_NODE_GUIDS[2] = {13050, 13051};
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_SPLINE_GUID = 13052;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_GUID = 13053;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_TRIGGER_GUID = 13054;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_GUID = 13055;
// The phonon tree's own GUID of the controller's phonon.
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_PHONON = 13056;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_TRIGGER_GUID = 13057;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_FLOOD_FIRST_PHONON = 130800;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_FLOOD_COUNT = 299;

static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_HUM_EVENT = 0x51A7B281u;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_EVENT = 0x51A7B282u;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_ACTION = 0x51A7B284u;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_ACTION = 0x51A7B285u;
static const u32 TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_EVENT = 0x51A7B286u;

inline std::vector<std::pair<u16, u32>> Talmor_LevelData_LiftSoundHandlesBlocks()
{
    return {{(u16)KELTO_MSG_LIFT_START, TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_GUID},
            {(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_GUID}};
}

// Before the entities that name them.
inline void Talmor_LevelData_WriteLiftSoundHandlesSounds(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteSampleChunk(s, 5, "LevelSoundSample");
    Talmor_LevelData_WriteEventChunk(
        s, 22, Talmor_LevelData_LoopingEvent("TestLevel80Hum", TALMOR_LEVELDATA_LIFTSOUNDS_HUM_EVENT, 40.0f));
    // Heard up to 100 units: the lift rides at (30, 0, 30) to (30, 0, 34).
    Talmor_LevelData_WriteEventChunk(
        s, 22, Talmor_LevelData_LoopingEvent("TestLevel80LiftStart", TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_EVENT, 100.0f));
    Talmor_LevelData_WriteEventChunk(s, 22,
                                     Talmor_LevelData_LoopingEvent("TestLevel80ControllerSound",
                                                                   TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_EVENT, 40.0f));
    std::vector<Talmor_LevelData_Phonon> axPhonons(TALMOR_LEVELDATA_LIFTSOUNDS_FLOOD_COUNT + 1);
    for (u32 u = 0; u < TALMOR_LEVELDATA_LIFTSOUNDS_FLOOD_COUNT; ++u)
    {
        axPhonons[u].uGuid = TALMOR_LEVELDATA_LIFTSOUNDS_FLOOD_FIRST_PHONON + u;
        axPhonons[u].uEventHash = TALMOR_LEVELDATA_LIFTSOUNDS_HUM_EVENT;
        axPhonons[u].uFlags = 0x2u; // enabled from the start, a sphere
        axPhonons[u].xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    }
    // The controller places and enables its own.
    axPhonons.back().uGuid = TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_PHONON;
    axPhonons.back().uEventHash = TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_EVENT;
    Talmor_LevelData_WritePhononChunk(s, 7, 0, axPhonons);
}

// After the static message blocks.
inline void Talmor_LevelData_WriteLiftSoundHandlesLevel(Kelto_Chunk_Stream& s)
{
    const Kelto_Vector_3 axNodes[2] = {TALMOR_LEVELDATA_LIFT_ROUTE_START, TALMOR_LEVELDATA_LIFT_ROUTE_END};
    for (int i = 0; i < 2; ++i)
        Talmor_LevelData_WriteEntityChunk<Kelto_ServerNode_LiftNode>(
            s, TALMOR_LEVELDATA_LIFTSOUNDS_NODE_GUIDS[i],
            [&](Kelto_ServerNode_LiftNode& rxNode) { rxNode.SetPosition(axNodes[i]); });
    Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_LiftRouteSpline>(
        s, TALMOR_LEVELDATA_LIFTSOUNDS_SPLINE_GUID, [](Talmor_LevelData_LiftRouteSpline& rxSpline) {
            rxSpline.SetNodes(TALMOR_LEVELDATA_LIFTSOUNDS_NODE_GUIDS[0], TALMOR_LEVELDATA_LIFTSOUNDS_NODE_GUIDS[1]);
        });
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Talmor_LevelData_Lift* pxLift = new Talmor_LevelData_Lift(TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_GUID);
    pxLift->SetRoute(TALMOR_LEVELDATA_LIFTSOUNDS_SPLINE_GUID, 0.0f);
    pxLift->SetSounds(TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_EVENT, 0);
    Talmor_LevelData_WriteEntity(s, pxLift);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
    Talmor_LevelData_WriteActionTrigger(s, TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_TRIGGER_GUID, 1,
                                        TALMOR_LEVELDATA_LIFTSOUNDS_LIFT_ACTION);
    // Inactive, with its client half (activatable part, version 1 with the phonon's position).
    Kelto_Chunk_Memory_Stream xController(64, true);
    xController << (s32)4 << (s32)6 << 0u << 0u << (u8)0 << (u8)1 << true << (s32)0;
    xController << (s32)1 << TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_PHONON << 0.0f << 1.0f << 2.0f;
    Talmor_LevelData_WriteEntityBody(s, TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_GUID, KeltoEntityClass_SoundController,
                                     Talmor_LevelData_Bytes(xController), true);
    Talmor_LevelData_WriteActionTrigger(s, TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_TRIGGER_GUID, 2,
                                        TALMOR_LEVELDATA_LIFTSOUNDS_CONTROLLER_ACTION);
}

#endif
