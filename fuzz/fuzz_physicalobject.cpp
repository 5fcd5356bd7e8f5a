// A server physical object fed arbitrary input. The first byte chooses:
// 0: the rest is a physical-object save block of any version, read into an object with a body;
// 1: the rest is a run of messages {ID choice, data length, data} handed to the object's message
//    handler, as level logic or a peer could send them, with a frame update after each.
// The object is destroyed after every input and every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uGUID = 20001;

void GameHandler(Kelto_Message*) {}

const u16 g_ausIDs[] = {
    KELTO_MSG_DESTRUCT, KELTO_MSG_CHANGE_ANIMATION, KELTO_MSG_TEXTUREANIMATION, KELTO_MSG_HIDE, KELTO_MSG_UNHIDE,
    KELTO_MSG_COLLISIONSON, KELTO_MSG_COLLISIONSOFF, KELTO_MSG_SET_DESTRUCTIBLE, KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE,
    KELTO_MSG_VESK_GS2_ANIM_SEQUENCE_DATA, KELTO_MSG_DIALOGUE_PLAYLINEONENTITY, KELTO_MSG_PLAY_PFX_ON_ENTITY,
    KELTO_MSG_RESTORE_HEALTH, KELTO_MSG_APPLY_LINEAR_FORCE, KELTO_MSG_ATTACHMENT_CREATE,
    KELTO_MSG_ATTACHMENT_CONTAINER_CHANGESTATE, KELTO_MSG_TRIGGER_EVENT, KELTO_MSG_HIDEFORCUTSCENE,
    KELTO_MSG_LINK_TO_PARENT, KELTO_MSG_LINK_TO_PARENT_WITH_PHYSICS, KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE,
    KELTO_MSG_LINK_TO_PARENT_STICKY, KELTO_MSG_UNLINK_FROM_PARENT, KELTO_MSGID_TELEPORT, KELTO_MSG_MOVECHAINCOMPLETE,
    KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE_EXTENDED,
};

Kelto_ServerEntity_PhysicalObject* MakeObject(u32 uGuid)
{
    Kelto_ServerEntity_PhysicalObject* pxObject =
        Kelto_ServerEntity_PhysicalObject::FromEntity(Kelto_ServerEntity_PhysicalObject::Create(uGuid));
    pxObject->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    return pxObject;
}

void WriteSeeds()
{
    // A version-28 block of a fresh object, and two messages (teleport, link to the object's parent).
    Kelto_ServerEntity_PhysicalObject* pxObject = MakeObject(uGUID);
    std::vector<u8> aucBlock = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxObject->WriteToChunkStream(s); });
    aucBlock.insert(aucBlock.begin(), 0);
    kelto_fuzz::WriteSeed("block_v28", aucBlock);
    Kelto_Entity_System::DestroyAllEntities();
    std::vector<u8> aucMessages = {1, 23, 28};
    aucMessages.resize(aucMessages.size() + 28, 0);
    aucMessages.insert(aucMessages.end(), {18, 8, 0x22, 0x4E, 0, 0, 0, 0, 0, 0});
    kelto_fuzz::WriteSeed("messages", aucMessages);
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
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    Kelto_ServerEntity_PhysicalObject* pxObject = MakeObject(uGUID);
    // A parent to link to.
    MakeObject(uGUID + 1);
    if (pucData[0] % 2 == 0)
    {
        kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { pxObject->ReadFromChunkStream(s); });
        pxObject->Update();
    }
    else
    {
        size_t u = 1;
        for (u32 uCount = 0; uCount < 64 && u + 2 <= uSize; ++uCount)
        {
            const u16 usID = g_ausIDs[pucData[u] % (sizeof(g_ausIDs) / sizeof(g_ausIDs[0]))];
            u32 uLength = pucData[u + 1];
            u += 2;
            if (uLength > uSize - u)
                uLength = (u32)(uSize - u);
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uLength, 0);
            if (!pxMessage)
                break;
            if (uLength)
                std::memcpy(pxMessage->GetData(), pucData + u, uLength);
            u += uLength;
            pxMessage->SetFromGuid(uGUID + 1);
            pxObject->HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
            pxObject->Update();
        }
    }
    Kelto_Entity_System::DestroyAllEntities();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
