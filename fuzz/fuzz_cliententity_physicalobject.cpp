// A client physical object and a physics-object save block fed arbitrary input. The first
// byte chooses:
// 0: the rest is a physics-object save block of any version, read into a server physics object;
// 1: the rest is a run of messages {ID choice, data length, data} handed to a client physics
//    object as a server would send them (replicated state, animation, effects, dialogue, sound,
//    hiding, links and teleports), with a frame update after each.
// Every object is destroyed after each input and every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_entity_support.h"
#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicsobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicsobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uGUID = 20001;

const u16 g_ausIDs[] = {
    KELTO_MSG_CLIENTUPDATE,         KELTO_MSG_CHANGE_ANIMATION,
    KELTO_MSG_TEXTUREANIMATION,     KELTO_MSG_PLAY_PFX_ON_ENTITY,
    KELTO_MSG_HIDEFORCUTSCENE,      KELTO_MSG_PLAY_DIALOGUE_EVENT,
    KELTO_MSG_LINK_TO_PARENT,       KELTO_MSG_LINK_TO_PARENT_WITH_PHYSICS,
    KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE, KELTO_MSG_LINK_TO_PARENT_STICKY,
    KELTO_MSG_UNLINK_FROM_PARENT,   KELTO_MSGID_TELEPORT,
    KELTO_MSG_PLAYSOUNDEVENT,       KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE_EXTENDED,
    KELTO_MSG_ATTACH_BONERELATIVE_PFX,
};

// The class-7 client object as the game's would take messages: its record first, the rest by the base.
class Client : public Kelto_ClientEntity_PhysicsObject
{
public:
    explicit Client(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicsObject, uGuid), Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PhysicsObject),
          Kelto_ClientEntity_PhysicsObject(KeltoEntityClass_PhysicsObject)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        if (pxMessage->GetID() == KELTO_MSG_CLIENTUPDATE)
            return Kelto_ClientEntity_PhysicsObject::HandleMessage(pxMessage);
        return Kelto_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
    }
};

void WriteSeeds()
{
    // A version-5 block of a fresh object, and a record followed by a link to the parent.
    Kelto_ServerEntity_PhysicsObject* pxObject = new Kelto_ServerEntity_PhysicsObject(KeltoEntityClass_PhysicsObject, uGUID);
    std::vector<u8> aucBlock = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxObject->WriteToChunkStream(s); });
    aucBlock.insert(aucBlock.begin(), 0);
    kelto_fuzz::WriteSeed("block_v5", aucBlock);
    Kelto_Entity_System::DestroyAllEntities();
    std::vector<u8> aucMessages = {1, 0, 80};
    Kelto_PhysicalObject_ClientUpdate xRecord;
    std::memset(&xRecord, 0, sizeof(xRecord));
    xRecord.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    xRecord.m_fHealth = 10.0f;
    xRecord.m_uParentGuid = KELTO_GUID_UNREGISTERED;
    u8 aucRecord[80];
    xRecord.Serialise(aucRecord);
    aucMessages.insert(aucMessages.end(), aucRecord, aucRecord + 80);
    aucMessages.insert(aucMessages.end(), {6, 8, 0x22, 0x4E, 0, 0, 0x77, 0, 0, 0});
    kelto_fuzz::WriteSeed("messages", aucMessages);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServer(g_xClock, g_xPlatform);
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
    if (pucData[0] % 2 == 0)
    {
        Kelto_ServerEntity_PhysicsObject* pxObject =
            new Kelto_ServerEntity_PhysicsObject(KeltoEntityClass_PhysicsObject, uGUID);
        kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { pxObject->ReadFromChunkStream(s); });
    }
    else
    {
        Client* pxObject = new Client(uGUID);
        // A parent to link to.
        new Client(uGUID + 1);
        size_t u = 1;
        f32 fTime = 1.0f;
        for (u32 uCount = 0; uCount < 64 && u + 2 <= uSize; ++uCount)
        {
            Kelto_Message* pxMessage = kelto_fuzz::NextRunMessage(pucData, uSize, u, g_ausIDs, uGUID, fTime);
            if (!pxMessage)
                break;
            fTime += 0.25f;
            pxObject->HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
            pxObject->Update();
            pxObject->UpdateRenderTransform();
        }
    }
    Kelto_Entity_System::DestroyAllEntities();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
