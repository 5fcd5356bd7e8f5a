// A player's server actor fed arbitrary player-command messages, as a client could send them.
// The first byte chooses the form (bit 0: plain record or packed stream) and the message time
// (bits 1-7, in tenths of a second around the actor's last forced stance); the rest is the
// message's data. After each message the actor moves, sweeps its box and restores health for a
// frame. Whatever it took, its state must stay sound: a finite position, velocity and command
// time, and enumerations in their ranges. Every message must be back in the pool afterwards.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_playercommands.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uACTOR = 10000099;
const u32 uPLAYER_INFO = 1001;

void GameHandler(Kelto_Message*) {}

// A match in play, with a physics handler that takes every move.
class PlayingWorld : public Talmor_ServerActor_World
{
public:
    bool IsGamePlaying() override { return true; }
    bool HasPhysicsHandler(const Talmor_ServerEntity_Actor&) override { return true; }
    bool GetTwinRootMotion(u32, Kelto_Vector_3& rxTranslation) override
    {
        rxTranslation = Kelto_Vector_3(0.0f, 0.0f, 0.01f);
        return true;
    }
};
PlayingWorld g_xWorld;

bool IsFinite(const Kelto_Vector_3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void WriteSeeds()
{
    Talmor_Message_PlayerCommands x;
    x.m_xAimDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    x.m_xVelocity = Kelto_Vector_3(1.0f, 0.0f, 0.5f);
    x.m_xPosition = Kelto_Vector_3(3.0f, -1.0f, 4.0f);
    x.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    x.m_uMoveSpeed = 2;
    x.m_uCoverState = 1;
    x.m_bCrouching = true;
    x.m_bProne = x.m_bIncapacitated = x.m_bFalling = x.m_bUsingBinoculars = false;
    x.m_bScoped = x.m_bStateFlag = x.m_bInputFlag = true;
    x.m_uTransitionStance = 2;
    std::vector<u8> aucPlain(1 + Talmor_Message_PlayerCommands::uPLAIN_SIZE, 0);
    aucPlain[0] = 0x14;
    x.WritePlain(aucPlain.data() + 1, Talmor_Message_PlayerCommands::uPLAIN_SIZE);
    kelto_fuzz::WriteSeed("plain", aucPlain);

    Kelto_BitPacker xPacker(Talmor_Message_PlayerCommands::uMAX_PACKED_SIZE + 16);
    x.Pack(xPacker);
    u32 uBytes = 0;
    const u8* pucPacked = xPacker.GetPackedData(uBytes);
    std::vector<u8> aucPacked(1, 0x15);
    aucPacked.insert(aucPacked.end(), pucPacked, pucPacked + uBytes);
    kelto_fuzz::WriteSeed("packed", aucPacked);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    Kelto_Physics_System::Initialise();
    Talmor_ServerActor_World::Set(&g_xWorld);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    Talmor_ServerEntity_Actor::Create(uACTOR);
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uACTOR);
    if (!pxActor)
        std::abort();
    pxActor->SetActive(true);
    pxActor->BecomePlayer(uPLAYER_INFO);

    const u16 usID = (pucData[0] & 1) ? TALMOR_MSGID_PLAYERCOMMANDS_COMPRESSED : TALMOR_MSGID_PLAYERCOMMANDS;
    const f32 fTime = pxActor->GetLastForcedStateTime() + (static_cast<f32>(pucData[0] >> 1) - 32.0f) * 0.1f;
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(usID, static_cast<u32>(uSize - 1), 0, uSize > 1 ? pucData + 1 : nullptr);
    if (pxMessage)
    {
        pxMessage->SetTime(fTime);
        pxActor->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    pxActor->UpdatePosition(1.0f / 30.0f);
    pxActor->UpdateSweptBox();
    pxActor->UpdateHealthRegeneration(1.0f / 30.0f);

    if (!IsFinite(pxActor->GetPosition()) || !IsFinite(pxActor->GetVelocity()) ||
        !IsFinite(pxActor->GetMovementDirection()) || !std::isfinite(pxActor->GetCommandTime()) ||
        pxActor->GetMoveSpeed() < 0 || pxActor->GetMoveSpeed() > 3 || pxActor->GetMovementState() < 0 ||
        pxActor->GetMovementState() >= 14 || pxActor->GetStance() < 0 || pxActor->GetStance() > 3 ||
        pxActor->GetTransitionStance() > 4)
        std::abort();

    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_System::ResetRecentlyDestroyed();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        std::abort();
    return 0;
}
