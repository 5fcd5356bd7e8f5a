// Pickups and attachments fed arbitrary input. The first byte chooses:
// 0: the rest is a pickup save block (versions below 1000, 1000 to 1003 and above), read into a
//    server pickup, followed by a few frames of its update;
// 1: the rest is a run of attachment messages {ID choice (123-128), data length, data} handed to a
//    client physical object, whose attachment manager is made by the first one, with a frame of
//    the object's update after each.
// The objects are destroyed after every input and every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_pickupobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"

using namespace kelto_attachment_test;

namespace
{
// Nothing sets m_iNow back between inputs, so time carries on from one input to the next.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
SystemsDouble* g_pxSystems = nullptr;
const u32 uGUID = 20001;
const u32 uTYPE = Kelto_PhysicalObject_AttachmentManager::ATTACHMENTS_TYPE_HASH;
// Attachment blueprints of every kind, so creates can succeed.
const u32 g_auBlueprints[] = {0xC0000001u, 0xC0000002u, 0xC0000003u, 0xC0000004u};
// Stands both in the owner's animation and in the MarkerPoint parameters of the blueprints, so a
// marker looked up for an attachment can be found on the owner.
const u32 uMARKER = 0x4D41524Bu;

void GameHandler(Kelto_Message*) {}

class Owner : public Kelto_ClientEntity_PhysicalObject
{
public:
    // Kelto_Entity is a virtual base, so this most derived class has to construct it, and the GUID
    // goes in here rather than through the physical object's constructor.
    explicit Owner(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PhysicalObject)
    {
        SetInterpolator(nullptr);
        SetSkin(&m_xAnimation);
        m_xAnimation.m_xMarkers = {uMARKER};
    }
    // This body runs before m_xAnimation and the base class are destroyed, so attachments are
    // removed while the skin they may refer to still exists. Leaving the removal to the base would
    // come after the animation is gone.
    ~Owner() override
    {
        if (Kelto_PhysicalObject_AttachmentManager* pxManager = FindAttachmentManager())
            pxManager->RemoveAllAttachments();
    }
    AnimationDouble m_xAnimation;
};

// Groups overlap on purpose of coverage: 0x61 is on the first two blueprints and 0x62 on the
// second and third, so the second belongs to both. The fourth has no group and carries ID 0x77,
// the value the last seed message names.
void AddBlueprints()
{
    AddBlueprint(uTYPE, g_auBlueprints[0],
                 {Param::HashKey(Kelto_ServerEntity_PickupObject::uCONTAINER_KEY, 0), Param::Hash("Container01", 0xC0C0),
                  Param::Hash("Container02", 0xC0C1), Param::Hash("MarkerPoint", uMARKER), Param::Hash("Group01", 0x61)});
    AddBlueprint(uTYPE, g_auBlueprints[1],
                 {Param::Hash("Skin", 0x5151), Param::Hash("MarkerPoint", uMARKER), Param::Hash("Group01", 0x61),
                  Param::Hash("Group02", 0x62)});
    AddBlueprint(uTYPE, g_auBlueprints[2], {Param::Int("SkinElement", 3), Param::Hash("Group01", 0x62)});
    AddBlueprint(uTYPE, g_auBlueprints[3],
                 {Param::Int("SkinElement", -1), Param::Int("SkinElement01", 5), Param::Hash("ID", 0x77)});
}

// Runs through atexit after the last input, because libFuzzer has no teardown hook. The pointer is
// cleared after the delete, so a second call would delete null, which does nothing.
void Shutdown()
{
    delete g_pxSystems;
    g_pxSystems = nullptr;
    Kelto_Blueprint_System::Shutdown();
}

// The call has to stay qualified: a plain Words here would find this function first and recurse
// without end.
std::vector<u8> Words(std::initializer_list<u32> auWords) { return kelto_attachment_test::Words(auWords); }

// Saves one pickup in its current form and rebuilds the older layouts by cutting and joining its
// bytes, then adds a run of attachment messages. The leading byte of each seed is the choice byte
// that LLVMFuzzerTestOneInput reads.
void WriteSeeds()
{
    Kelto_ServerEntity_PickupObject* pxPickup =
        new Kelto_ServerEntity_PickupObject(KeltoEntityClass_PickupObject, uGUID, true);
    pxPickup->SetSpawnTransform(Kelto_Vector_3(1, 2, 3), Kelto_Maths::IdentityMatrix3x3);
    pxPickup->PickUp();
    std::vector<u8> aucOwn = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxPickup->WriteToChunkStream(s); });
    // The qualified name bypasses the virtual override and writes the base class part alone, which
    // the older layouts keep as a block of its own.
    std::vector<u8> aucObject =
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxPickup->Kelto_ServerEntity_PhysicalObject::WriteToChunkStream(s); });
    // pxPickup is gone after this, but both blocks are already copied into vectors. It also frees
    // uGUID for the first input.
    Kelto_Entity_System::DestroyAllEntities();
    std::vector<u8> auc = {0};
    auc.insert(auc.end(), aucOwn.begin(), aucOwn.end());
    kelto_fuzz::WriteSeed("block_v1003", auc);
    // Version 1000: the version word, the physical-object block, then the fields.
    auc = {0, 0xE8, 0x03, 0, 0};
    auc.insert(auc.end(), aucObject.begin(), aucObject.end());
    // Skips the 4-byte version word at the front, since another version is already written, and
    // leaves out the last 8 bytes of the current layout. A 100-byte block would give bytes 4 to
    // 91.
    auc.insert(auc.end(), aucOwn.begin() + 4, aucOwn.end() - 8);
    kelto_fuzz::WriteSeed("block_v1000", auc);
    // Older: the physical-object block, then version 5 and the fields.
    auc = {0};
    auc.insert(auc.end(), aucObject.begin(), aucObject.end());
    auc.insert(auc.end(), {5, 0, 0, 0});
    auc.insert(auc.end(), aucOwn.begin() + 4, aucOwn.end() - 8);
    kelto_fuzz::WriteSeed("block_v5", auc);

    // Create every blueprint, change, hide, unhide, detach and destroy.
    std::vector<u8> aucMessages = {1};
    // Appends one record in the form the message loop reads: ID choice, length, data. The length
    // is a single byte, so data of 256 bytes or more would have its size cut and the records after
    // it misread.
    auto Add = [&](u8 ucID, const std::vector<u8>& aucData) {
        aucMessages.push_back(ucID);
        aucMessages.push_back(static_cast<u8>(aucData.size()));
        aucMessages.insert(aucMessages.end(), aucData.begin(), aucData.end());
    };
    // The first argument is an offset from KELTO_MSG_ATTACHMENT_CREATE, so 0 is a create and 5 is
    // the last of the six IDs.
    for (u32 uBlueprint : g_auBlueprints)
        Add(0, Words({0, 0, uBlueprint}));
    Add(5, Words({g_auBlueprints[0], 0x1234}));
    Add(3, Words({g_auBlueprints[1]}));
    Add(4, Words({g_auBlueprints[1]}));
    Add(2, Words({g_auBlueprints[0]}));
    Add(1, Words({0x77}));
    kelto_fuzz::WriteSeed("attachment_messages", aucMessages);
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
    Kelto_Blueprint_System::Reset();
    AddBlueprints();
    g_pxSystems = new SystemsDouble;
    std::atexit(&Shutdown);
    // Comes last because the seeds build a real pickup, which needs the services, network and
    // physics started above.
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    // The empty input has to be turned away before pucData[0] is read below.
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    // Every byte value picks a branch: even ones the pickup, odd ones the attachments, so 7 acts
    // like 1.
    if (pucData[0] % 2 == 0)
    {
        Kelto_ServerEntity_PickupObject* pxPickup =
            new Kelto_ServerEntity_PickupObject(KeltoEntityClass_PickupObject, uGUID, true);
        kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { pxPickup->ReadFromChunkStream(s); });
        // The clock moves before each update, so the pickup sees time pass: four frames add
        // 1000000000 to m_iNow in all.
        for (u32 u = 0; u < 4; ++u)
        {
            g_xClock.m_iNow += 250000000;
            Platform_Update();
            pxPickup->Update();
        }
        Kelto_ServerEntity_PickupObject::GetTree();
    }
    else
    {
        Owner* pxOwner = new Owner(uGUID);
        size_t u = 1;
        // Goes on while a whole two-byte record header is left, for at most 64 messages. A single
        // trailing byte is ignored.
        for (u32 uCount = 0; uCount < 64 && u + 2 <= uSize; ++uCount)
        {
            // The remainder folds any byte onto the six attachment IDs: 8 gives offset 2, the same
            // message as 2.
            const u16 usID = static_cast<u16>(KELTO_MSG_ATTACHMENT_CREATE + pucData[u] % 6);
            u32 uLength = pucData[u + 1];
            u += 2;
            // A length beyond the input is cut to what is left. With 10 bytes of input and u at 3,
            // a length byte of 200 becomes 7. The loop condition keeps u at or below uSize, so the
            // subtraction cannot wrap.
            if (uLength > uSize - u)
                uLength = (u32)(uSize - u);
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uLength, 0);
            if (!pxMessage)
                break;
            if (uLength)
                std::memcpy(pxMessage->GetData(), pucData + u, uLength);
            u += uLength;
            pxOwner->HandleMessage(pxMessage);
            // The message still belongs to this loop after HandleMessage, so it is freed here
            // once, before the object updates.
            Kelto_Network::FreeMessage(pxMessage);
            pxOwner->Update();
        }
        // Null when no message led to a manager, for instance when the input held no whole record.
        if (Kelto_PhysicalObject_AttachmentManager* pxManager = pxOwner->FindAttachmentManager())
        {
            // Removing 0x61 takes in the first two blueprints, so of the two in group 0x62 the
            // detach that follows is left with the third, unless messages changed the groups.
            pxManager->RemoveGroup(0x61);
            pxManager->DetachGroup(0x62, Kelto_Vector_3(0, 0, 0));
        }
    }
    // Has to precede the count below, so that messages released or sent while the objects go are
    // counted too. It also destroys the Owner, which is not deleted above.
    Kelto_Entity_System::DestroyAllEntities();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
