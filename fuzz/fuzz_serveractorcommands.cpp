// A player's server actor fed arbitrary messages, as a client or this machine could send them.
// Bit 7 of the first byte chooses what is fed:
// - clear: a player-command message. Bit 0 chooses the form (plain record or packed stream),
//   bits 1-6 the message time (in tenths of a second around the actor's last forced stance);
//   the rest is the message's data.
// - set: any message. Bits 0-1 say where it comes from (this machine, the machine of the
//   actor's player, or the other player's machine); the next two bytes choose the ID (with bit
//   7 of the second a game ID, else an engine ID); the rest is the data. A second player's
//   actor and an AI body are there for the messages that name others.
// After each message the actor moves, sweeps its box, restores health and runs its frame.
// Whatever it took, its state must stay sound: a finite position, velocity and command time,
// enumerations in their ranges, and an invulnerability a client cannot stretch. Every message
// must be back in the pool afterwards.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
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
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uACTOR = 10000099;
const u32 uOTHER_ACTOR = 10000101;
const u32 uBODY = 10000103;
const u32 uPLAYER_INFO = 1001;
const u32 uOTHER_PLAYER_INFO = 1002;
const u16 usLAST_GAME_ID = 0x8085;
const u16 usLAST_ENGINE_ID = 194;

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

    // Any message: a launch from the player's machine, a grab of the AI body, a near miss by the
    // other player, and a forced stance from another machine.
    auto Any = [](const char* szName, u8 ucFrom, u16 usID, std::vector<u8> aucData) {
        std::vector<u8> auc = {static_cast<u8>(0x80 | ucFrom), static_cast<u8>(usID & 0xFF), static_cast<u8>(usID >> 8)};
        if (usID >= 0x8000)
            auc[1] = static_cast<u8>(usID - 0x8000), auc[2] = 0x80;
        auc.insert(auc.end(), aucData.begin(), aucData.end());
        kelto_fuzz::WriteSeed(szName, auc);
    };
    auto Words = [](std::initializer_list<u32> auWords) {
        std::vector<u8> auc;
        for (u32 u : auWords)
            for (u32 i = 0; i < 4; ++i)
                auc.push_back(static_cast<u8>(u >> (8 * i)));
        return auc;
    };
    Any("any_launch", 1, TALMOR_MSGID_LAUNCH_PROJECTILE, Words({0, 5, 0, 0, 0, 0, 0, 0, 0x3F800000, 0, 0, 0, 0, 0}));
    std::vector<u8> aucGrab(60, 0);
    const std::vector<u8> aucBody = Words({uBODY});
    std::copy(aucBody.begin(), aucBody.end(), aucGrab.begin() + 52);
    Any("any_grab", 1, TALMOR_MSGID_GRAB_BODY, aucGrab);
    Any("any_nearmiss", 2, TALMOR_MSGID_NEAR_MISS_MESSAGE, Words({0, 0, 0, 0, 0, 0, uOTHER_ACTOR}));
    Any("any_forcestate", 2, TALMOR_MSGID_FORCE_STATE, Words({4, 0, 0x00010101}));
    Any("any_bulletcam", 1, TALMOR_MSGID_REMOTELOCAL_BULLETCAM, Words({0x7F7FFFFF}));
    Any("any_movechain", 0, KELTO_MSG_MOVECHAINCOMPLETE, Words({0, 0xE741BAEE}));
}

// The ID an input chooses: IDs that reach the actor's table are chosen far more often.
u16 ChooseID(u8 ucLow, u8 ucHigh)
{
    if (ucHigh & 0x80)
        return static_cast<u16>(0x8000 + ucLow % (usLAST_GAME_ID - 0x8000 + 1));
    return static_cast<u16>((ucLow | ((ucHigh & 1) << 8)) % (usLAST_ENGINE_ID + 1));
}

// A server with two client machines: machine 1 plays the actor's player, machine 2 the other.
void StartServer()
{
    Kelto_Network_InitParams xParams;
    // Client machines exist only on a server with an outside network.
    xParams.bExternalNetwork = true;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    Kelto_Network::AddMachine(1);
    Kelto_Network::AddMachine(1);
    Kelto_Network::AddPlayerToMachine(uPLAYER_INFO, 1);
    Kelto_Network::AddPlayerToMachine(uOTHER_PLAYER_INFO, 2);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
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
    StartServer();
    Talmor_ServerEntity_Actor::Create(uACTOR);
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uACTOR);
    if (!pxActor)
        std::abort();
    pxActor->SetActive(true);
    pxActor->BecomePlayer(uPLAYER_INFO);

    const bool bAnyMessage = (pucData[0] & 0x80) != 0;
    // This machine's own messages (level data's teleports and the like) are trusted with the
    // body's place; only what a client sends must leave it sound.
    const bool bTrusted = bAnyMessage && (pucData[0] & 3) != 1 && (pucData[0] & 3) != 2;
    if (!bAnyMessage)
    {
        const u16 usID = (pucData[0] & 1) ? TALMOR_MSGID_PLAYERCOMMANDS_COMPRESSED : TALMOR_MSGID_PLAYERCOMMANDS;
        const f32 fTime = pxActor->GetLastForcedStateTime() + (static_cast<f32>((pucData[0] & 0x7F) >> 1) - 32.0f) * 0.1f;
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(usID, static_cast<u32>(uSize - 1), 0, uSize > 1 ? pucData + 1 : nullptr);
        if (pxMessage)
        {
            pxMessage->SetTime(fTime);
            pxActor->HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
        }
    }
    else if (uSize >= 3)
    {
        Talmor_ServerEntity_Actor::Create(uOTHER_ACTOR);
        Talmor_ServerEntity_Actor::Create(uBODY);
        if (Talmor_ServerEntity_Actor* pxOther = Talmor_ServerEntity_Actor::FindByGUID(uOTHER_ACTOR))
        {
            pxOther->SetActive(true);
            pxOther->BecomePlayer(uOTHER_PLAYER_INFO);
        }
        if (Talmor_ServerEntity_Actor* pxBody = Talmor_ServerEntity_Actor::FindByGUID(uBODY))
            pxBody->SetActive(true);
        const s32 iMachine = pucData[0] & 3;
        const u16 usID = ChooseID(pucData[1], pucData[2]);
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(usID, static_cast<u32>(uSize - 3), 0, uSize > 3 ? pucData + 3 : nullptr);
        if (pxMessage)
        {
            pxMessage->SetToGuid(uACTOR);
            pxMessage->SetFromGuid(iMachine == 1 ? uPLAYER_INFO : iMachine == 2 ? uOTHER_PLAYER_INFO : uACTOR);
            pxMessage->SetTime(pxActor->GetLastForcedStateTime());
            if (iMachine == 1 || iMachine == 2)
                pxMessage->SetReceivedFrom(iMachine);
            pxActor->HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
        }
        if (!std::isfinite(pxActor->GetInvulnerabilityLeft()) ||
            pxActor->GetInvulnerabilityLeft() > 30.0f + pxActor->GetBulletCamInvulnerability())
            std::abort();
        pxActor->Update();
    }
    pxActor->UpdatePosition(1.0f / 30.0f);
    pxActor->UpdateSweptBox();
    pxActor->UpdateHealthRegeneration(1.0f / 30.0f);

    if (!bTrusted && (!IsFinite(pxActor->GetPosition()) || !IsFinite(pxActor->GetVelocity()) ||
        !IsFinite(pxActor->GetMovementDirection()) || !std::isfinite(pxActor->GetCommandTime()) ||
        pxActor->GetMoveSpeed() < 0 || pxActor->GetMoveSpeed() > 3 || pxActor->GetMovementState() < 0 ||
        pxActor->GetMovementState() >= 14 || pxActor->GetStance() < 0 || pxActor->GetStance() > 3 ||
        pxActor->GetTransitionStance() > 4))
        std::abort();

    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_System::ResetRecentlyDestroyed();
    // The projectiles' data is kept for a level, as the level's end releases it.
    Talmor_GenericProjectileData::ClearAll();
    Kelto_Network::FlushMessageBuffers();
    if (Kelto_Network::GetNumMessagesAllocated() != 0)
        std::abort();
    Kelto_Network::Shutdown();
    return 0;
}
