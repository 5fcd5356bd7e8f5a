// The game's server physical object fed arbitrary input. The first byte chooses:
// 0: the rest is the game's save block of any version (the game's version, the engine's block,
//    the game's fields), read into an object with a body;
// 1: the rest is a run of messages {ID choice, data length, data} handed to the object's message
//    handler as level logic or a peer could send them (set health, tagging, the bullet-camera
//    override, the damage messages, hiding and collisions), with a frame update after each;
// 2: the rest is a run of damage requests and explosions {kind, 24 bytes of fields}.
// The object is destroyed after every input and every message must be back in the pool.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uGUID = 20001;

void GameHandler(Kelto_Message*) {}

std::vector<u16> MessageIDs()
{
    std::vector<u16> aus = {TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH,
                            TALMOR_MSGID_AUTO_TAG,
                            TALMOR_MSGID_SET_BULLETCAM_OVERRIDE_BLUEPRINT,
                            TALMOR_MSGID_TAGGED,
                            KELTO_MSG_HIDE,
                            KELTO_MSG_UNHIDE,
                            KELTO_MSG_COLLISIONSON,
                            KELTO_MSG_COLLISIONSOFF};
    for (u16 us = TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM; us <= TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY; ++us)
        aus.push_back(us);
    return aus;
}
const std::vector<u16> g_ausIDs = MessageIDs();

Talmor_ServerEntity_PhysicalObject* MakeObject(u32 uGuid)
{
    Talmor_ServerEntity_PhysicalObject* pxObject =
        dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Talmor_ServerEntity_PhysicalObject::Create(uGuid));
    pxObject->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    pxObject->SetDestructible(true);
    pxObject->SetMaxHealth(100.0f);
    pxObject->SetHealth(100.0f);
    return pxObject;
}

// Requests come from the damage messages, which refuse what is not a number.
f32 FloatAt(const u8* puc)
{
    f32 f = 0.0f;
    std::memcpy(&f, puc, 4);
    return std::isfinite(f) ? f : 0.0f;
}

u32 WordAt(const u8* puc)
{
    u32 u = 0;
    std::memcpy(&u, puc, 4);
    return u;
}

void WriteSeeds()
{
    // A version-8 block of a fresh object, a set-health and a tag, and a damage request.
    Talmor_ServerEntity_PhysicalObject* pxObject = MakeObject(uGUID);
    std::vector<u8> aucBlock = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxObject->WriteToChunkStream(s); });
    aucBlock.insert(aucBlock.begin(), 0);
    kelto_fuzz::WriteSeed("block_v8", aucBlock);
    Kelto_Entity_System::DestroyAllEntities();
    std::vector<u8> aucMessages = {1, 0, 16, 0, 0, 0, 0x3F, 1, 0, 0, 0, 0, 0, 0, 0, 0xE7, 3, 0, 0, 3, 36};
    aucMessages.resize(aucMessages.size() + 32, 0);
    aucMessages.insert(aucMessages.end(), {1, 0, 0, 0});
    kelto_fuzz::WriteSeed("messages", aucMessages);
    std::vector<u8> aucDamage = {2, 0};
    aucDamage.resize(aucDamage.size() + 24, 0);
    aucDamage[2 + 3] = 0x42;
    kelto_fuzz::WriteSeed("damage", aucDamage);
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
    Talmor_ServerEntity_PhysicalObject* pxObject = MakeObject(uGUID);
    switch (pucData[0] % 3)
    {
    case 0:
        kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { pxObject->ReadFromChunkStream(s); });
        pxObject->Update();
        break;
    case 1:
    {
        size_t u = 1;
        for (u32 uCount = 0; uCount < 64 && u + 2 <= uSize; ++uCount)
        {
            const u16 usID = g_ausIDs[pucData[u] % g_ausIDs.size()];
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
            pxMessage->SetToGuid(uGUID);
            pxObject->HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
            if (pxObject->IsMarkedForDestruction())
                break;
            pxObject->Update();
        }
        break;
    }
    default:
    {
        const size_t uRecord = 1 + 24;
        for (size_t u = 1; u + uRecord <= uSize && u < 1 + 32 * uRecord; u += uRecord)
        {
            const u8* puc = pucData + u + 1;
            if (pucData[u] % 2 == 0)
            {
                Talmor_PhysicalObject_DamageRequest xRequest;
                xRequest.m_fAmount = FloatAt(puc);
                xRequest.m_uAttackerGuid = WordAt(puc + 4);
                xRequest.m_uInstigatorGuid = WordAt(puc + 8);
                xRequest.m_xDirection = Kelto_Vector_3(FloatAt(puc + 12), FloatAt(puc + 16), 0.0f);
                xRequest.m_fImpulse = FloatAt(puc + 20);
                pxObject->ApplyDamage(xRequest, (pucData[u] & 2) != 0, true);
            }
            else
            {
                Kelto_RadialDamageDescription xBlast;
                xBlast.m_fInnerRadius = FloatAt(puc);
                xBlast.m_fOuterRadius = FloatAt(puc + 4);
                xBlast.m_fInnerDamage = FloatAt(puc + 8);
                xBlast.m_fOuterDamage = FloatAt(puc + 12);
                xBlast.m_fInnerImpulse = FloatAt(puc + 16);
                xBlast.m_fOuterImpulse = FloatAt(puc + 20);
                pxObject->ApplyRadialDamage(Kelto_Vector_3(FloatAt(puc + 4), 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                                            xBlast);
            }
            pxObject->Update();
        }
        break;
    }
    }
    Kelto_Entity_System::DestroyAllEntities();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
