// The damage messages fed arbitrary input. The first byte chooses the reader (0 to 5: the six
// record readers; 6 and 7: a radial request handed to the server's game handler as it would
// arrive from a client machine or from the server itself) and, in its low bit above that,
// the form (plain or bit-packed); the rest is the message's data. A game object sits around
// the origin so that accepted radial requests reach it. Every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_server.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uGUID = 20001;

void GameHandler(Kelto_Message*) {}

template <class Message, class Record> void ReadOne(const u8* puc, u32 uSize)
{
    Message xReader(puc, uSize);
    Record xRecord{};
    if (xReader.ReadRecord(xRecord))
    {
        // Write what was read back out: whatever arrived must pack again without harm.
        Message xWriter;
        xWriter.WriteRecord(xRecord);
        (void)xWriter.GetDataSize();
    }
}

void WriteSeeds()
{
    Talmor_EntityDamage_RequestRadial x;
    x.m_uDamageTypeHash = 0;
    x.m_pxItemBlueprint = nullptr;
    x.m_uAttackerGuid = 1001;
    x.m_uInstigatorGuid = 999;
    x.m_uSequenceId = 0;
    x.m_fDamage = 50.0f;
    x.m_fTime = 1.0f;
    x.m_uWeaponHash = 0;
    x.m_fImpulse = 10.0f;
    x.m_uIgnoreGuid = 999;
    x.m_uCollisionEffectHash = 0;
    x.m_fRadiusFor100PercentDamage = 1.0f;
    x.m_fRadiusFor0PercentDamage = 5.0f;
    x.m_bRequireLineOfSight = false;
    x.m_xCentre = Kelto_Vector_3(0.5f, 0.0f, 0.0f);
    for (bool bCompressed : {false, true})
    {
        Talmor_Settings::SetIsSinglePlayer(!bCompressed);
        Talmor_EntityDamage_Message_RequestRadial xMessage;
        xMessage.WriteRecord(x);
        const u8* puc = static_cast<const u8*>(xMessage.GetData());
        std::vector<u8> au = {static_cast<u8>((bCompressed ? 8 : 0) | 7)};
        au.insert(au.end(), puc, puc + xMessage.GetDataSize());
        kelto_fuzz::WriteSeed(bCompressed ? "radial_packed" : "radial_plain", au);
    }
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
    Talmor_MessageCompression::SetPositionCompression();
    Talmor_MessageCompression::InitialiseDamageTypes();
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    const u8 ucChoice = pucData[0];
    Talmor_Settings::SetIsSinglePlayer((ucChoice & 8) == 0);
    const u8* puc = pucData + 1;
    const u32 uLength = static_cast<u32>(uSize - 1);
    switch (ucChoice & 7)
    {
    case 0: ReadOne<Talmor_EntityDamage_Message_RequestVictim, Talmor_EntityDamage_RequestVictim>(puc, uLength); break;
    case 1: ReadOne<Talmor_EntityDamage_Message_RequestRadial, Talmor_EntityDamage_RequestRadial>(puc, uLength); break;
    case 2: ReadOne<Talmor_EntityDamage_Message_ApplyToEntity, Talmor_EntityDamage_ApplyToEntity>(puc, uLength); break;
    case 3:
        ReadOne<Talmor_EntityDamage_Message_ApplyExitToEntity, Talmor_EntityDamage_ApplyExitToEntity>(puc, uLength);
        break;
    case 4:
        ReadOne<Talmor_EntityDamage_Message_ApplyToEnvironment, Talmor_EntityDamage_ApplyToEnvironment>(puc, uLength);
        break;
    case 5: ReadOne<Talmor_EntityDamage_Message_Trail, Talmor_EntityDamage_Trail>(puc, uLength); break;
    default:
    {
        Kelto_Entity_Server* pxObject = Talmor_ServerEntity_PhysicalObject::Create(uGUID);
        if (Kelto_ServerEntity_PhysicalObject* pxPhysical = dynamic_cast<Kelto_ServerEntity_PhysicalObject*>(pxObject))
        {
            pxPhysical->SetDestructible(true);
            pxPhysical->SetMaxHealth(100.0f);
            pxPhysical->SetHealth(100.0f);
        }
        const u16 usID = (ucChoice & 8) ? TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL_COMPRESSED
                                        : TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL;
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uLength, 0);
        if (!pxMessage)
            break;
        if (uLength)
            std::memcpy(pxMessage->GetData(), puc, uLength);
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        pxMessage->SetFromGuid(1001);
        if ((ucChoice & 7) == 6)
            pxMessage->SetReceivedFrom(1);
        Talmor_Server::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        Kelto_Network::Update();
        break;
    }
    }
    Kelto_Entity_System::DestroyAllEntities();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
