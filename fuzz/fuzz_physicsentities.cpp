// Reads arbitrary bytes as level data of the physics-joining and world-influence entities:
// the first byte picks the one-body or two-body constraint entity (their constraint
// descriptions read by the physics records' own readers), the conveyor, the waypoint
// blocker, the affector or the wind entity, or one of the three affector records. The
// entities are post-load initialised and activated; what each writes must read back into a
// fresh one that writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"
#include "kelto/independent/affectors/kelto_affector_system.h"
#include "kelto/independent/entity/affector/kelto_serverentity_affector.h"
#include "kelto/independent/entity/affector/kelto_serverentity_affector_wind.h"
#include "kelto/independent/entity/intangible/kelto_serverentity_forcefield_conveyor.h"
#include "kelto/independent/entity/intangible/kelto_serverentity_physics_constraint.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_waypointblockervolume.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_constraint.h"
#include "kelto/independent/physics/kelto_physics_forcefield.h"
#include "kelto/independent/physics/kelto_physics_system.h"

namespace
{
// Runs each input through one kind of entity or record, inside a server network started for that
// input alone. LLVMFuzzerInitialize sets up once what the inputs share: physics, affectors and a
// small navigation graph. LLVMFuzzerTestOneInput takes the first byte as the kind and hands the
// rest to Entity or Record, which load it, write it, load the written bytes again and compare.
// Block changes in the navigation graph are counted by CountBlocks, and the balance is checked
// once EndServerRun has finished the run.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
void GameHandler(Kelto_Message*) {}
// The entity read from the input takes this GUID and the one that reads its output back takes GUID
// + 1, as both exist at once. The same two serve every input, so the entities of one input must be
// gone before the next begins.
const u32 GUID = 34000;
// Adds less removals: three of each give 0. It is not set back between inputs and need not be, as
// an input that leaves any other value traps.
int g_iBlocks = 0;
void CountBlocks(u16, u16, bool bAdd) { g_iBlocks += bAdd ? 1 : -1; }

// The second T is only read and written, without post-load initialisation or switching, so
// whatever those steps change in the first one's bytes must come back through the read alone.
// Neither entity is destroyed here; both are left for the end of the run.
template <class T> void Entity(const uint8_t* pucData, size_t uSize, bool bSwitch)
{
    T* px = static_cast<T*>(T::Create(GUID));
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& x) { px->ReadFromChunkStream(x); });
    px->PostLoadInitialise();
    // Switching twice runs both directions whether the data loaded the entity active or not, and
    // an entity that obeys both calls is written in the state it had before them.
    if (bSwitch)
    {
        px->SetActive(!px->IsActive());
        px->SetActive(!px->IsActive());
    }
    Kelto_Physics_ForceField::Update();
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    T* pxAgain = static_cast<T*>(T::Create(GUID + 1));
    kelto_fuzz::RequireEqualRewrite(
        aucWritten,
        [&](Kelto_Chunk_Stream& x) {
            // The read gives no verdict of its own here, so true is passed on and the comparison
            // of the bytes decides.
            pxAgain->ReadFromChunkStream(x);
            return true;
        },
        [&](Kelto_Chunk_Stream& x) { pxAgain->WriteToChunkStream(x); });
}

// The same round trip for plain records. They live on the stack, so they need no GUID and no
// post-load step, and leave no entity behind.
template <class T> void Record(const uint8_t* pucData, size_t uSize)
{
    T xRecord;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& x) { xRecord.ReadFromChunkStream(x); });
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { xRecord.WriteToChunkStream(x); });
    T xAgain;
    kelto_fuzz::RequireEqualRewrite(
        aucWritten,
        [&](Kelto_Chunk_Stream& x) {
            xAgain.ReadFromChunkStream(x);
            return true;
        },
        [&](Kelto_Chunk_Stream& x) { xAgain.WriteToChunkStream(x); });
}

void StartServer()
{
    Kelto_Network_InitParams xParams;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uNumberOfLocalPlayers = 1;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
}

// Each seed is a selector byte followed by the data for that case: 0, 1 and 5 pick the cases of
// the same number. The bodies come from default-constructed records, not entities, so the seeds
// can be written before a server has been started.
void WriteSeeds()
{
    kelto_fuzz::WriteSeed("onebody", kelto_fuzz::Write([](Kelto_Chunk_Stream& x) {
                              x << (u8)0 << 1u << 999u << 0u;
                              Kelto_Physics_Constraint_OneBody().WriteToChunkStream(x);
                          }));
    kelto_fuzz::WriteSeed("twobody", kelto_fuzz::Write([](Kelto_Chunk_Stream& x) {
                              x << (u8)1 << 1u << 999u << 999u << 0u << 0u;
                              Kelto_Physics_Constraint_TwoBody().WriteToChunkStream(x);
                          }));
    kelto_fuzz::WriteSeed("wind", kelto_fuzz::Write([](Kelto_Chunk_Stream& x) {
                              x << (u8)5 << 1u;
                              Kelto_Affector_Global().WriteToChunkStream(x);
                          }));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Physics_System::Initialise();
    Kelto_Affector_System::Initialise();
    // Blockers reach a graph of four waypoints of two connections each.
    Kelto_AI_Navigation_System::Initialise();
    Kelto_Chunk_NavigationStorage xGraph;
    // Both arrays get their final size first: the waypoints point into m_axConnections, and a
    // later resize could move its elements.
    xGraph.m_axWaypoints.resize(4);
    xGraph.m_axConnections.resize(8);
    for (u32 u = 0; u < 4; ++u)
    {
        xGraph.m_axWaypoints[u].m_ucNumConnections = 2;
        xGraph.m_axWaypoints[u].m_pxFirstConnection = &xGraph.m_axConnections[2 * u];
        // The waypoints form a ring, each linked to the next and the previous one: waypoint 0
        // reaches 1 and 3, waypoint 3 reaches 0 and 2. Every link therefore exists in both
        // directions.
        xGraph.m_axConnections[2 * u].m_usTarget = (u16)((u + 1) % 4);
        xGraph.m_axConnections[2 * u + 1].m_usTarget = (u16)((u + 3) % 4);
    }
    // Moved, not copied: a copy of the arrays would leave the waypoints pointing at the
    // connections of xGraph, which is gone when this function returns.
    Kelto_AI_Navigation_System::InstallNavigationData(std::move(xGraph));
    Kelto_AI_Navigation_System::SetBlockChangeCallback(&CountBlocks);
    std::atexit([] { Kelto_AI_Navigation_System::Shutdown(); });
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    StartServer();
    const uint8_t* pucRest = pucData + 1;
    const size_t uRest = uSize - 1;
    // The remainder lets every byte value pick a kind: 14 gives 5, the wind entity, and 255 gives
    // 3, the waypoint blocker.
    switch (pucData[0] % 9)
    {
    case 0: Entity<Kelto_ServerEntity_Physics_Constraint_OneBody>(pucRest, uRest, false); break;
    case 1: Entity<Kelto_ServerEntity_Physics_Constraint_TwoBody>(pucRest, uRest, false); break;
    case 2: Entity<Kelto_ServerEntity_ForceField_Conveyor>(pucRest, uRest, true); break;
    case 3: Entity<Kelto_ServerEntity_WaypointBlockerVolume>(pucRest, uRest, true); break;
    case 4: Entity<Kelto_ServerEntity_Affector>(pucRest, uRest, true); break;
    case 5: Entity<Kelto_ServerEntity_Affector_Wind>(pucRest, uRest, true); break;
    case 6: Record<Kelto_Affector>(pucRest, uRest); break;
    case 7: Record<Kelto_Affector_Global>(pucRest, uRest); break;
    default: Record<Kelto_Affector_Directional>(pucRest, uRest); break;
    }
    kelto_fuzz::EndServerRun();
    // Every blocker released what it held as it went.
    if (g_iBlocks != 0)
        __builtin_trap();
    // These two systems outlive the server run, so they are reset after the entities have gone, to
    // keep one input from affecting the next. The navigation graph stays installed.
    Kelto_Physics_ConstraintManager::Reset();
    Kelto_Affector_System::Reset();
    return 0;
}
