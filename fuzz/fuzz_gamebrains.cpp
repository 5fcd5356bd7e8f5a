// The game brains' save blocks and the vehicle brain's shoot-at messages from arbitrary bytes.
// The first byte chooses the mode, the second the form (bit 0: the brain has a knowledge system),
// the third the version the block starts with:
// 0: an AI soldier's brain block of versions 0 to 12 (the soldier's own knowledge system, pool
//    capped, or none); a version above 11 reads nothing past its version and is not read whole;
// 1: an AI vehicle's brain block of versions 0 to 4 (a stand-in knowledge system or none); a
//    version above 3 reads nothing past its version and is not read whole;
// 2: a run of TALMOR_MSGID_SHOOTATTARGET messages {length 0-8, data} to a vehicle's brain: a record
//    shorter than 5 bytes changes neither target, a longer one sets the primary target when its
//    fifth byte is set and the secondary one otherwise, and leaves the other.
// A block read whole is written again, and what was written must read back whole into a fresh
// brain and write the same bytes. Every knowledge record goes back to the pool, every message is
// freed after each input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_entity_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"
#include "tests/support/vesk_test_nullbrainowner.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uSOLDIER = 32001;
const u32 uOTHER = 32002;
const u32 uVEHICLE = 32003;
const u32 uPOOL_CAP = 5;
const u32 uMAX_SHOOT_AT_LENGTH = 8;

class FuzzGameBrainOwner : public Vesk_TestNullBrainOwner
{
public:
    explicit FuzzGameBrainOwner(u32 uGuid) : m_uGuid(uGuid) {}
    void GetGUID(u32& ruGuid) override { ruGuid = m_uGuid; }
    u32 m_uGuid;
};

// A soldier's brain with its own knowledge system, or with none.
class FuzzSoldierBrain : public Vesk_Project_Brain
{
public:
    FuzzSoldierBrain(Vesk_BrainOwner* pxOwner, bool bKnowledge) : Vesk_Project_Brain(pxOwner), m_bKnowledge(bKnowledge) {}
    ~FuzzSoldierBrain() override { Shutdown(); }
    Vesk_Project_BrainKnowledge* CreateKnowledgeSystem() override
    {
        return m_bKnowledge ? Vesk_Project_Brain::CreateKnowledgeSystem() : nullptr;
    }

private:
    bool m_bKnowledge;
};

// Stands in for the vehicle knowledge system, which the vehicle's save block does not carry.
class FuzzVehicleKnowledge : public Vesk_Project_BrainKnowledge
{
public:
    void Initialise() override {}
    void Shutdown() override {}
    void ApplyBlueprint(Kelto_Blueprint*) override {}
    void PerFrameUpdate(f32) override {}
    void ScheduledUpdate(f32) override {}
    bool HandleMessage(const Kelto_Message*) override { return true; }
    void Deactivate() override {}
};

class FuzzVehicleBrain : public Talmor_Brain_Vehicle
{
public:
    FuzzVehicleBrain(Vesk_BrainOwner* pxOwner, bool bKnowledge) : Talmor_Brain_Vehicle(pxOwner), m_bKnowledge(bKnowledge) {}
    ~FuzzVehicleBrain() override { Shutdown(); }
    Vesk_Project_BrainKnowledge* CreateKnowledgeSystem() override
    {
        return m_bKnowledge ? new FuzzVehicleKnowledge : nullptr;
    }

private:
    bool m_bKnowledge;
};

u32 PoolCount()
{
    const Kelto_MemPool* pxPool = Vesk_Knowledge_System::GetStorage();
    return pxPool ? pxPool->GetNumAllocated() : 0;
}

void WriteSeeds()
{
    FuzzGameBrainOwner xSoldierOwner(uSOLDIER);
    FuzzSoldierBrain xSoldier(&xSoldierOwner, true);
    xSoldier.Initialise();
    std::vector<u8> aucSoldier = {0, 1, 0};
    const std::vector<u8> aucSoldierBlock = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xSoldier.WriteToChunkStream(s); });
    aucSoldier.insert(aucSoldier.end(), aucSoldierBlock.begin() + 4, aucSoldierBlock.end());
    aucSoldier[2] = aucSoldierBlock[0];
    kelto_fuzz::WriteSeed("soldier", aucSoldier);
    aucSoldier[1] = 0;
    kelto_fuzz::WriteSeed("soldier_no_knowledge", aucSoldier);

    FuzzGameBrainOwner xVehicleOwner(uVEHICLE);
    FuzzVehicleBrain xVehicle(&xVehicleOwner, false);
    xVehicle.Initialise();
    xVehicle.SetStartNodeGUID(4242);
    std::vector<u8> aucVehicle = {1, 0, 3};
    const std::vector<u8> aucVehicleBlock = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xVehicle.WriteToChunkStream(s); });
    aucVehicle.insert(aucVehicle.end(), aucVehicleBlock.begin() + 4, aucVehicleBlock.end());
    kelto_fuzz::WriteSeed("vehicle", aucVehicle);
    kelto_fuzz::WriteSeed("shootat", {2, 0, 0, 5, 0x02, 0x7D, 0, 0, 1, 4, 0x03, 0x7D, 0, 0, 8, 0x04, 0x7D, 0, 0, 0, 9, 9, 9});
}

// The block: the version (third byte, within the versions asked for) and the bytes after it.
std::vector<u8> Block(const uint8_t* pucData, size_t uSize, u32 uVersions)
{
    const u32 uVersion = pucData[0] % uVersions;
    std::vector<u8> aucBlock(4 + (uSize - 1));
    std::memcpy(aucBlock.data(), &uVersion, 4);
    if (uSize > 1)
        std::memcpy(aucBlock.data() + 4, pucData + 1, uSize - 1);
    return aucBlock;
}

// Reads the block into the brain: whether it was read whole, and how many bytes were taken.
template <class TBrain> bool ReadBlock(TBrain& rxBrain, const std::vector<u8>& aucBlock, u32& ruTaken)
{
    kelto_fuzz::ReadInChunk(aucBlock.data(), aucBlock.size(), [&](Kelto_Chunk_Stream& s) {
        const u32 uStart = s.GetBytesLeft();
        rxBrain.ReadFromChunkStream(s);
        ruTaken = uStart - s.GetBytesLeft();
    });
    return rxBrain.WasSavedStateReadWhole();
}

// What a brain that read its block whole writes must read back whole and write the same bytes.
template <class TBrain, class FMake> void RequireRewrite(TBrain& rxBrain, FMake&& fnMake)
{
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { rxBrain.WriteToChunkStream(s); });
    std::unique_ptr<TBrain> pxAgain = fnMake();
    kelto_fuzz::RequireEqualRewrite(
        aucWritten,
        [&](Kelto_Chunk_Stream& s) {
            pxAgain->ReadFromChunkStream(s);
            return pxAgain->WasSavedStateReadWhole();
        },
        [&](Kelto_Chunk_Stream& s) { pxAgain->WriteToChunkStream(s); });
    pxAgain.reset();
}

void RunSoldier(bool bKnowledge, const uint8_t* pucData, size_t uSize)
{
    Talmor_ServerEntity_Actor::Create(uSOLDIER);
    Talmor_ServerEntity_Actor::Create(uOTHER);
    FuzzGameBrainOwner xOwner(uSOLDIER);
    const auto fnMake = [&] {
        std::unique_ptr<FuzzSoldierBrain> px(new FuzzSoldierBrain(&xOwner, bKnowledge));
        px->Initialise();
        return px;
    };
    std::unique_ptr<FuzzSoldierBrain> pxBrain = fnMake();
    const std::vector<u8> aucBlock = Block(pucData, uSize, Vesk_Project_Brain::uSAVE_VERSION + 2);
    u32 uTaken = 0;
    const bool bWhole = ReadBlock(*pxBrain, aucBlock, uTaken);
    if (aucBlock[0] > Vesk_Project_Brain::uSAVE_VERSION && (bWhole || uTaken != 4))
        __builtin_trap();
    if (bWhole)
        RequireRewrite(*pxBrain, fnMake);
}

void RunVehicle(bool bKnowledge, const uint8_t* pucData, size_t uSize)
{
    FuzzGameBrainOwner xOwner(uVEHICLE);
    const auto fnMake = [&] {
        std::unique_ptr<FuzzVehicleBrain> px(new FuzzVehicleBrain(&xOwner, bKnowledge));
        px->Initialise();
        return px;
    };
    std::unique_ptr<FuzzVehicleBrain> pxBrain = fnMake();
    const std::vector<u8> aucBlock = Block(pucData, uSize, Talmor_Brain_Vehicle::uSAVE_VERSION + 2);
    const u32 uPrimaryBefore = pxBrain->GetPrimaryShootAtTarget();
    u32 uTaken = 0;
    const bool bWhole = ReadBlock(*pxBrain, aucBlock, uTaken);
    if (aucBlock[0] > Talmor_Brain_Vehicle::uSAVE_VERSION && (bWhole || uTaken != 4))
        __builtin_trap();
    // Only version 3 carries the primary target.
    if (aucBlock[0] < 3 && pxBrain->GetPrimaryShootAtTarget() != uPrimaryBefore)
        __builtin_trap();
    if (bWhole)
        RequireRewrite(*pxBrain, fnMake);
}

void RunShootAt(bool bKnowledge, const uint8_t* pucData, size_t uSize)
{
    FuzzGameBrainOwner xOwner(uVEHICLE);
    FuzzVehicleBrain xBrain(&xOwner, bKnowledge);
    xBrain.Initialise();
    size_t u = 0;
    for (u32 uCount = 0; uCount < 32 && u < uSize; ++uCount)
    {
        const u32 uLength = pucData[u] % (uMAX_SHOOT_AT_LENGTH + 1);
        ++u;
        u8 aucPayload[uMAX_SHOOT_AT_LENGTH] = {};
        const size_t uTaken = uSize - u < uLength ? uSize - u : uLength;
        std::memcpy(aucPayload, pucData + u, uTaken);
        u += uTaken;
        Kelto_Message* pxMessage = kelto_fuzz::Make(TALMOR_MSGID_SHOOTATTARGET, 0, aucPayload, uLength);
        if (!pxMessage)
            break;
        pxMessage->SetToGuid(uVEHICLE);
        pxMessage->SetFromGuid(uVEHICLE);
        const u32 uPrimary = xBrain.GetPrimaryShootAtTarget();
        const u32 uSecondary = xBrain.GetSecondaryShootAtTarget();
        if (!xBrain.HandleMessage(pxMessage))
            __builtin_trap();
        Kelto_Network::FreeMessage(pxMessage);
        u32 uTarget = 0;
        std::memcpy(&uTarget, aucPayload, 4);
        if (uLength < Talmor_Brain_Vehicle::uSHOOT_AT_TARGET_SIZE)
        {
            if (xBrain.GetPrimaryShootAtTarget() != uPrimary || xBrain.GetSecondaryShootAtTarget() != uSecondary)
                __builtin_trap();
        }
        else if (aucPayload[4] != 0)
        {
            if (xBrain.GetPrimaryShootAtTarget() != uTarget || xBrain.GetSecondaryShootAtTarget() != uSecondary)
                __builtin_trap();
        }
        else if (xBrain.GetSecondaryShootAtTarget() != uTarget || xBrain.GetPrimaryShootAtTarget() != uPrimary)
            __builtin_trap();
    }
}

void RunInput(const uint8_t* pucData, size_t uSize)
{
    const u8 ucMode = pucData[0] % 3;
    const bool bKnowledge = (pucData[1] & 1) != 0;
    pucData += 2;
    uSize -= 2;
    switch (ucMode)
    {
    case 0:
        if (uSize)
            RunSoldier(bKnowledge, pucData, uSize);
        break;
    case 1:
        if (uSize)
            RunVehicle(bKnowledge, pucData, uSize);
        break;
    default: RunShootAt(bKnowledge, pucData, uSize); break;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServer(g_xClock, g_xPlatform);
    Kelto_Physics_System::Initialise();
    Vesk_Knowledge_System::CreateStorage(sizeof(Vesk_Knowledge));
    Vesk_Knowledge_System::SetStorageLimit(uPOOL_CAP);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 2 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    RunInput(pucData, uSize);
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_System::ResetRecentlyDestroyed();
    if (PoolCount() != 0 || Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
