// Hit claims from a client machine fed arbitrary input, through the bounds the server sets on
// them. Machine 1 plays player 1002, whose actor stands at the origin holding a rifle; a game
// object sits 20 m off and another 5 km off. The first byte chooses the claim (bit 0: a victim
// request handed to the near object, else a radial request to the server's game handler), the
// form (bit 1: bit-packed) and, for a victim request, which object it arrives at (bit 2); the
// rest is the message's data. Every message must be back in the pool, and the object 5 km off
// can never take damage from a claim of the actor.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_server.h"

namespace
{
// Turns each input into one damage request and hands it to the receiving object or to the server's
// handler, as if it had just come in. The services, the network with its one player and the
// compression tables are set up once; the actor, its rifle and the two objects are built anew in
// each run and destroyed at its end. The single-player setting is shared state that selects the
// plain or the packed form, so it is set before a record is written or handled. The health and
// message counts are compared after the handling.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
// Registered with machine 1, answered by OnePlayer and stamped as sender on each claim, so a
// change here moves all three together.
const u32 uPLAYER = 1002;
const u32 uACTOR = 20500;
const u32 uNEAR = 20001;
const u32 uFAR = 20002;
const u32 uRIFLE = 0x51A76751u;

// Fills both project handler slots of the network and does nothing: the runs call the receiving
// handlers directly.
void GameHandler(Kelto_Message*) {}

// Player 1002 and its actor, nobody else.
class OnePlayer : public Talmor_Server_PlayerInfos
{
public:
    // The one query that looks at its argument. The getters below answer the same for any guid or
    // index, so an unknown player is told apart only here.
    bool Exists(u32 uGuid) const override { return uGuid == uPLAYER; }
    bool Create(u32, u32, u32, u32) override { return false; }
    u32 GetNumPlayers() const override { return 1; }
    u32 GetPlayerGuid(u32) const override { return uPLAYER; }
    u32 GetSlot(u32) const override { return 0; }
    u32 GetTeam(u32) const override { return 4; }
    u32 GetActorGuid(u32) const override { return uACTOR; }
    // The setters drop their values, so a claim can leave nothing in this object for the next run
    // to see.
    void SetActorGuid(u32, u32) override {}
    bool IsPauseOwner(u32) const override { return false; }
    void SetPauseOwner(u32, bool) override {}
    bool HasAskedToUnpause(u32) const override { return false; }
    void SetAskedToUnpause(u32, bool) override {}
    u32 GetLoadoutCapacity(u32) const override { return 0; }
    void SetLoadout(u32, const Talmor_Loadout&) override {}
};
OnePlayer g_xPlayers;

// Gives null if nothing was created or if the entity is of another type, as dynamic_cast passes a
// null through. The caller must not delete the result: DestroyAllEntities ends its life.
Kelto_ServerEntity_PhysicalObject* MakeObject(u32 uGuid, const Kelto_Vector_3& xAt)
{
    Kelto_Entity_Server* pxEntity = Talmor_ServerEntity_PhysicalObject::Create(uGuid);
    Kelto_ServerEntity_PhysicalObject* pxObject = dynamic_cast<Kelto_ServerEntity_PhysicalObject*>(pxEntity);
    if (!pxObject)
        return nullptr;
    pxObject->SetDestructible(true);
    pxObject->SetMaxHealth(100.0f);
    // The check at the end of a run compares the far object's health with this same 100, so the
    // two numbers must change together.
    pxObject->SetHealth(100.0f);
    pxObject->SetPosition(xAt);
    return pxObject;
}

// Fills one victim and one radial record, then writes each in both forms: four seeds, each a
// choice byte followed by message data.
void WriteSeeds()
{
    const bool abFlags[6] = {};
    // The claim fits the scene of a run: the first vector is where the near object stands, the
    // second points from the actor towards it and the third points back.
    Talmor_EntityDamage_RequestVictim xVictim(0, nullptr, uPLAYER, 999, 3, 40.0f, 1.0f, 0, uNEAR,
                                             Kelto_Vector_3(20.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f),
                                             Kelto_Vector_3(-1.0f, 0.0f, 0.0f), 2.0f, nullptr, 0, -1, -1, -1, abFlags);
    Talmor_EntityDamage_RequestRadial xRadial;
    xRadial.m_uDamageTypeHash = 0;
    xRadial.m_pxItemBlueprint = nullptr;
    xRadial.m_uAttackerGuid = uPLAYER;
    // 999 is neither the player nor an entity of the scene. The guid to ignore uses it too, so
    // that field excludes nobody here.
    xRadial.m_uInstigatorGuid = 999;
    xRadial.m_uSequenceId = 0;
    xRadial.m_fDamage = 50.0f;
    xRadial.m_fTime = 1.0f;
    xRadial.m_uWeaponHash = 0;
    xRadial.m_fImpulse = 10.0f;
    xRadial.m_uIgnoreGuid = 999;
    xRadial.m_uCollisionEffectHash = 0;
    xRadial.m_fRadiusFor100PercentDamage = 1.0f;
    xRadial.m_fRadiusFor0PercentDamage = 5.0f;
    xRadial.m_bRequireLineOfSight = false;
    // Centred on the near object, which is at distance 0 and so inside the 1 m radius of full
    // damage; the far object, 4980 m away, is well beyond the 5 m where damage ends.
    xRadial.m_xCentre = Kelto_Vector_3(20.0f, 0.0f, 0.0f);
    for (bool bCompressed : {false, true})
    {
        // WriteRecord takes no argument for the form, so this must come before it: true gives the
        // plain form, false the packed one.
        Talmor_Settings::SetIsSinglePlayer(!bCompressed);
        const u8 ucForm = bCompressed ? 2 : 0;
        Talmor_EntityDamage_Message_RequestVictim xVictimMessage;
        xVictimMessage.WriteRecord(xVictim);
        const u8* puc = static_cast<const u8*>(xVictimMessage.GetData());
        // Bit 0 marks a victim claim, so the byte is 1 when plain and 3 when packed. Bit 2 stays
        // clear, which sends both to the near object.
        std::vector<u8> au = {static_cast<u8>(1 | ucForm)};
        au.insert(au.end(), puc, puc + xVictimMessage.GetDataSize());
        kelto_fuzz::WriteSeed(bCompressed ? "victim_packed" : "victim_plain", au);
        Talmor_EntityDamage_Message_RequestRadial xRadialMessage;
        xRadialMessage.WriteRecord(xRadial);
        puc = static_cast<const u8*>(xRadialMessage.GetData());
        au = {ucForm};
        au.insert(au.end(), puc, puc + xRadialMessage.GetDataSize());
        kelto_fuzz::WriteSeed(bCompressed ? "radial_packed" : "radial_plain", au);
    }
}
} // namespace

// Runs once per process; what it sets up is shared by all the runs.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = true;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    // Machine 1 is also the number given to SetReceivedFrom in each run. If they differed, the
    // claim would come from a machine that does not hold this player.
    Kelto_Network::AddPlayerToMachine(uPLAYER, Kelto_Network::AddMachine(1));
    Kelto_Physics_System::Initialise();
    Talmor_MessageCompression::SetPositionCompression();
    Talmor_MessageCompression::InitialiseDamageTypes();
    Talmor_Server::SetPlayerInfos(&g_xPlayers);
    // The network's update tables live until the run ends: given back then, they are no leak.
    std::atexit([] {
        Kelto_Network::Shutdown();
        Kelto_NetMsg_System::Shutdown();
    });
    // Comes last, so that the packed seeds are written with the same compression set-up that the
    // runs use.
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    // Taken before the scene is built, so messages sent while entities are created count as well.
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    // Bits above 2 are ignored. For example 0x05 is a plain victim claim that arrives at the far
    // object, and so is 0x0D.
    const u8 ucChoice = pucData[0];
    const bool bCompressed = (ucChoice & 2) != 0;
    // Set in every run, since the setting is global and the previous input may have left the other
    // form. The message ID below follows the same flag.
    Talmor_Settings::SetIsSinglePlayer(!bCompressed);
    const u8* puc = pucData + 1;
    const u32 uLength = static_cast<u32>(uSize - 1);

    Talmor_ServerEntity_Actor::Create(uACTOR);
    if (Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uACTOR))
    {
        pxActor->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        if (Talmor_Inventory_System* pxInventory = pxActor->GetInventory())
            Talmor_InventoryWeapon_RangedWeapon::Create(new Talmor_Inventory_Group(pxInventory, 0x77u, 0), uRIFLE);
    }
    Kelto_ServerEntity_PhysicalObject* pxNear = MakeObject(uNEAR, Kelto_Vector_3(20.0f, 0.0f, 0.0f));
    Kelto_ServerEntity_PhysicalObject* pxFar = MakeObject(uFAR, Kelto_Vector_3(5000.0f, 0.0f, 0.0f));

    const bool bVictim = (ucChoice & 1) != 0;
    const u16 usID = bVictim ? (bCompressed ? TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM_COMPRESSED
                                            : TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM)
                             : (bCompressed ? TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL_COMPRESSED
                                            : TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL);
    if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uLength, 0))
    {
        // A one-byte input makes an empty message, whose data may have no address; memcpy must not
        // be given a null pointer even for zero bytes.
        if (uLength)
            std::memcpy(pxMessage->GetData(), puc, uLength);
        // Sender and machine are fixed here, not read from the input, while guids inside the data
        // can be anything.
        pxMessage->SetFromGuid(uPLAYER);
        pxMessage->SetReceivedFrom(1);
        if (bVictim)
        {
            Kelto_ServerEntity_PhysicalObject* pxReceiver = (ucChoice & 4) ? pxFar : pxNear;
            pxMessage->SetToGuid(pxReceiver ? pxReceiver->GetGuid() : uNEAR);
            if (pxReceiver)
                pxReceiver->HandleMessage(pxMessage);
        }
        else
        {
            pxMessage->SetToGuid(KELTO_GUID_SERVER);
            Talmor_Server::HandleMessage(pxMessage);
        }
        // The handler was called directly, so the message still belongs to this run and is freed
        // here for both kinds of claim.
        Kelto_Network::FreeMessage(pxMessage);
    }
    Kelto_Network::Update();
    // Nothing the actor holds reaches 5 km.
    if (pxFar && bVictim && pxFar->GetHealth() != 100.0f)
        __builtin_trap();
    // Both object pointers dangle after this, so the health check has to come first. The next run
    // creates the same guids again.
    Kelto_Entity_System::DestroyAllEntities();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
