// Projectiles and game pickups fed arbitrary input. The first byte chooses:
// 0: the rest is a creation request (0x803F) from a player's actor, then, when a held projectile
//    was made, the same bytes from offset 60 as its launch record (0x8040) checked and applied,
//    and a few frames of its update;
// 1: the rest is a generic projectile's save block, read into a projectile;
// 2: the rest is a game pickup's save block, read into a pickup, and a few frames of its update;
// 3: the rest is a client pickup's create data (153);
// 4: the rest is a client update (152) that creates a client projectile, then the same bytes as a
//    client pickup's update, a launch and a link message for the projectile.
// Everything is destroyed after every input and every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_entity_support.h"
#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/pickup/talmor_cliententity_pickup.h"
#include "project/talmor/game/independent/entity/physicalobject/pickup/talmor_serverentity_pickup.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_cliententity_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_serverentity_projectile.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"

using namespace kelto_attachment_test;

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
// Sender of the creation request and also the GUID that FindLaunchableBy is asked with, so a
// projectile held by the requester can be found for the launch.
const u32 uOWNER = 1001;
const u32 uPROJECTILE_TYPE = Talmor_GenericProjectileData::uBLUEPRINT_TYPE;
const u32 uPICKUP_TYPE = Talmor_ServerEntity_Pickup::uBLUEPRINT_TYPE;
// A bouncer, an impact grenade that turns into a pickup, and the pickup.
const u32 uBOUNCER = 0xF0000001u, uIMPACT = 0xF0000002u, uPICKUP = 0xF0000003u;

// The damage road is not what is fuzzed here.
class QuietSink : public Talmor_ProjectileDamageSink
{
public:
    void ApplyVictim(Talmor_EntityDamage_RequestVictim&) override {}
    void ApplyRadial(Talmor_EntityDamage_RequestRadial&) override {}
    void SendToEnvironment(const Talmor_EntityDamage_ApplyToEnvironment&, u32) override {}
};
// Installed by address in LLVMFuzzerInitialize, so it has to outlive its use by the projectiles.
// Shutdown takes it out again.
QuietSink g_xSink;

// The impact grenade's parameters include the hash uPICKUP, so the pickup has to be registered too
// for the change from grenade to pickup to find its blueprint.
void AddBlueprints()
{
    AddBlueprint(uPROJECTILE_TYPE, uBOUNCER, {Param::HashKey(0x0035E57D, 0xABC), Param::FloatKey(0x06940745, 0.3f)});
    AddBlueprint(uPROJECTILE_TYPE, uIMPACT,
                 {Param::HashKey(0x0035E57D, 0xABC), Param::HashKey(0x808BB980, 0), Param::FloatKey(0xFA448933, 2.0f),
                  Param::HashKey(0xC5150A7C, uPICKUP), Param::BoolKey(0xCFBD765D, false)});
    AddBlueprint(uPICKUP_TYPE, uPICKUP, {Param::HashKey(0xC689FBB6, 3)});
}

void Shutdown()
{
    Talmor_ServerProjectile_GenericProjectile::SetDamageSink(nullptr);
    Kelto_Blueprint_System::Shutdown();
}

// Builds the seeds with the game's own writers, so they follow the record layouts when those
// change. The leading byte of each is the case number in LLVMFuzzerTestOneInput.
void WriteSeeds()
{
    Talmor_GenericProjectileCreateData xCreate;
    xCreate.m_uBlueprintHash = uBOUNCER;
    u8 aucCreate[Talmor_GenericProjectileCreateData::uSIZE];
    xCreate.Serialise(aucCreate);
    Talmor_ProjectileLaunchData xLaunch;
    xLaunch.m_xVelocity = Kelto_Vector_3(0, 2, 5);
    u8 aucLaunch[Talmor_ProjectileLaunchData::uSIZE];
    xLaunch.Serialise(aucLaunch);
    std::vector<u8> auc = {0};
    auc.insert(auc.end(), aucCreate, aucCreate + sizeof(aucCreate));
    // The launch record follows the creation record directly, while the reader looks for it at
    // offset 60 after the choice byte. The two line up when the creation record is 60 bytes long.
    auc.insert(auc.end(), aucLaunch, aucLaunch + sizeof(aucLaunch));
    kelto_fuzz::WriteSeed("create_held_then_launch", auc);
    xCreate.m_uBlueprintHash = uIMPACT;
    // A projectile created as launched is not held, so this seed covers the path where the launch
    // record plays no part.
    xCreate.m_bLaunched = true;
    xCreate.Serialise(aucCreate);
    auc = {0};
    auc.insert(auc.end(), aucCreate, aucCreate + sizeof(aucCreate));
    kelto_fuzz::WriteSeed("create_launched", auc);

    // xCreate still holds the launched impact grenade here, so both the save block and the client
    // update below describe that one.
    Talmor_ServerProjectile_GenericProjectile* pxProjectile =
        Talmor_ServerProjectile_GenericProjectile::Create(xCreate, KELTO_GUID_UNREGISTERED);
    auc = {1};
    std::vector<u8> aucBlock = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxProjectile->WriteToChunkStream(s); });
    auc.insert(auc.end(), aucBlock.begin(), aucBlock.end());
    kelto_fuzz::WriteSeed("projectile_block", auc);
    Talmor_GenericProjectileClientUpdate xUpdate;
    Talmor_GenericProjectileClientUpdate::Fill(xUpdate, *pxProjectile);
    u8 aucUpdate[Talmor_GenericProjectileClientUpdate::uSIZE];
    xUpdate.Serialise(aucUpdate);
    // Choice 4 falls to the default case of the switch.
    auc = {4};
    auc.insert(auc.end(), aucUpdate, aucUpdate + sizeof(aucUpdate));
    kelto_fuzz::WriteSeed("projectile_update", auc);

    Talmor_ServerEntity_Pickup* pxPickup = Talmor_ServerEntity_Pickup::Create(
        Kelto_Entity_System::GenerateGameCreatedGuid(), Kelto_Vector_3(1, 2, 3), Kelto_Maths::IdentityMatrix3x3,
        Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 0), uPICKUP, -1, false, true);
    // When the pickup cannot be created, its two seeds are left out and the rest still stand.
    if (pxPickup)
    {
        auc = {2};
        aucBlock = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxPickup->WriteToChunkStream(s); });
        auc.insert(auc.end(), aucBlock.begin(), aucBlock.end());
        kelto_fuzz::WriteSeed("pickup_block", auc);
        auc = {3};
        // The same pickup in its second form: the data sent to clients on creation, as against the
        // save block above.
        aucBlock = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxPickup->WriteClientCreateData(s); });
        auc.insert(auc.end(), aucBlock.begin(), aucBlock.end());
        kelto_fuzz::WriteSeed("pickup_create", auc);
    }
    // Removes the projectile and the pickup, so the first input starts without them.
    Kelto_Entity_System::DestroyAllEntities();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartBlueprintServer(g_xClock, g_xPlatform, &AddBlueprints);
    // Set before the seeds are written, since they already create projectiles.
    Talmor_ServerProjectile_GenericProjectile::SetDamageSink(&g_xSink);
    std::atexit(&Shutdown);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    // The network lives across inputs here, so the check at the end compares with this count and
    // not with zero.
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    const uint8_t* pucRest = pucData + 1;
    const size_t uRest = uSize - 1;
    // The remainder lets every byte pick a case: 9 gives 4, which is the default.
    switch (pucData[0] % 5)
    {
    case 0:
    {
        Kelto_Message* pxCreate = kelto_fuzz::Make(TALMOR_MSGID_CREATE_GENERICPROJECTILE, 0, pucRest, uRest);
        pxCreate->SetFromGuid(uOWNER);
        // Null when the request is refused, in which case the launch and the frames below are both
        // skipped.
        Talmor_ServerProjectile_GenericProjectile* px = Talmor_ServerProjectile_GenericProjectile::CreateFromMessage(pxCreate);
        Kelto_Network::FreeMessage(pxCreate);
        // Strictly greater, so that at least one byte is left for a launch record after the
        // creation record.
        if (px && uRest > Talmor_GenericProjectileCreateData::uSIZE)
        {
            Kelto_Message* pxLaunch = kelto_fuzz::Make(TALMOR_MSGID_LAUNCH_PROJECTILE, 0, pucRest + 60, uRest - 60);
            Talmor_ProjectileLaunchData xLaunch;
            // Two gates stand before the launch: the record must read properly from the message,
            // and the projectile must be one that uOWNER may launch. Failing either leaves the
            // projectile as it was, and the message is freed all the same.
            if (Talmor_ReadProjectileRecord(xLaunch, *pxLaunch))
                if (Talmor_ServerEntity_Projectile* pxHeld = Talmor_ServerEntity_Projectile::FindLaunchableBy(px->GetGuid(), uOWNER))
                {
                    Kelto_Matrix_3x3 xOrientation;
                    // The record holds the orientation in another form, while Launch takes a 3x3
                    // matrix.
                    xLaunch.m_xOrientation.ToMatrix(xOrientation);
                    pxHeld->Launch(xLaunch.m_xPosition, xOrientation, xLaunch.m_xVelocity, KELTO_GUID_UNREGISTERED,
                                   xLaunch.m_fDamageMultiplier, xLaunch.m_fFuseTime);
                }
            Kelto_Network::FreeMessage(pxLaunch);
        }
        if (px)
        {
            // Reports a hit on a surface facing up by hand, so the impact code runs without having
            // to wait for the physics to bring about a collision.
            px->OnImpact(Kelto_Vector_3(0, 1, 0));
            kelto_fuzz::Frames(g_xClock, px, 4);
            // The impact or the four frames may have ended the projectile or left it without a
            // physics object, so both are checked before the body is touched.
            if (!px->IsMarkedForDestruction() && px->GetPhysicsObject())
            {
                // Puts the body to rest by force and gives the projectile one more frame to
                // respond, a state that four frames of flight may not reach.
                px->GetPhysicsObject()->PutToSleep();
                kelto_fuzz::Frames(g_xClock, px, 1);
            }
        }
        break;
    }
    case 1:
    {
        // m_bLaunched keeps its default, and the arbitrary block is read over this known bouncer,
        // so the reader starts from a properly made projectile.
        Talmor_GenericProjectileCreateData xHeld;
        xHeld.m_uBlueprintHash = uBOUNCER;
        Talmor_ServerProjectile_GenericProjectile* px =
            Talmor_ServerProjectile_GenericProjectile::Create(xHeld, KELTO_GUID_UNREGISTERED);
        if (px)
            kelto_fuzz::ReadInChunk(pucRest, uRest, [&](Kelto_Chunk_Stream& s) { px->ReadFromChunkStream(s); });
        break;
    }
    case 2:
    {
        // The fixed GUID can be used for each input because everything is destroyed at the end of
        // the one before.
        Talmor_ServerEntity_Pickup* px =
            dynamic_cast<Talmor_ServerEntity_Pickup*>(Talmor_ServerEntity_Pickup::CreateFromGUID(20001));
        kelto_fuzz::ReadInChunk(pucRest, uRest, [&](Kelto_Chunk_Stream& s) { px->ReadFromChunkStream(s); });
        kelto_fuzz::Frames(g_xClock, px, 3);
        break;
    }
    case 3:
    {
        Kelto_Entity_Client* px = kelto_fuzz::CreateClient(KeltoEntityClass_PickupObject, 20002, pucRest, uRest,
                                                           &Talmor_ClientEntity_Pickup::Create);
        if (px)
        {
            // Finishes the set-up after creation and so has to come before the first update. A
            // refused creation gives null and skips both.
            px->PostCreateInitialise();
            px->Update();
        }
        break;
    }
    default:
    {
        // One message serves three times: to create the projectile, as the pickup's update and as
        // the new projectile's update. That is why it is freed at the very end of the case.
        Kelto_Message* pxUpdate =
            kelto_fuzz::Make(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_GENERICPROJECTILE, pucRest, uRest);
        Kelto_Entity_System::SetPendingCreationGuid(20003);
        Kelto_Entity_Client* pxProjectile = Talmor_ClientProjectile_GenericProjectile::Create(pxUpdate);
        // Put back even when the creation failed, so the GUID does not carry over to the pickup
        // made next or to a later input.
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        // Client entities go with the others below.
        Talmor_ClientEntity_Pickup* pxPickup = new Talmor_ClientEntity_Pickup(KeltoEntityClass_PickupObject, true);
        // The pickup gets the message whether or not a projectile came of it, so its reader also
        // sees data the projectile's creation refused.
        pxPickup->HandleMessage(pxUpdate);
        if (pxProjectile)
        {
            // The bytes that created the projectile now come in as an update to one that exists,
            // which is a different path.
            pxProjectile->HandleMessage(pxUpdate);
            // Unlike case 0, the launch data starts at the first byte after the choice and not at
            // offset 60, so the same bytes are read as update, launch and link.
            Kelto_Message* pxLaunch =
                kelto_fuzz::Make(TALMOR_MSGID_LAUNCH_PROJECTILE, TALMOR_ENTITYCLASS_GENERICPROJECTILE, pucRest, uRest);
            pxProjectile->HandleMessage(pxLaunch);
            Kelto_Network::FreeMessage(pxLaunch);
            Kelto_Message* pxLink =
                kelto_fuzz::Make(KELTO_MSG_LINK_TO_PARENT, TALMOR_ENTITYCLASS_GENERICPROJECTILE, pucRest, uRest);
            pxProjectile->HandleMessage(pxLink);
            Kelto_Network::FreeMessage(pxLink);
            // Runs after all three messages, so the update works on the state they leave together.
            pxProjectile->Update();
        }
        Kelto_Network::FreeMessage(pxUpdate);
        break;
    }
    }
    Kelto_Entity_System::DestroyAllEntities();
    // Comes after the entities are destroyed, so no projectile is left that could still use the
    // data cleared here.
    Talmor_GenericProjectileData::ClearAll();
    // The update descriptions that client updates registered go with the input, as at the end of a level.
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_GENERICPROJECTILE);
    // The pickup handles a client update in the default case, so its class needs the same clearing
    // as the projectile's.
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_PickupObject);
    // Every message made above is freed in its own case, so a different count means a handler
    // kept, lost or over-freed one. The trap stops the process, which libFuzzer reports as a crash
    // with the input saved.
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
