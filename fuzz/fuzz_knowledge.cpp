// The game AI's knowledge readers and messages from arbitrary bytes, with a knowledge pool
// capped at a few records so that restores run it dry. The first byte chooses:
// 0: one knowledge record; a record that reads is written (version 9) and must read back the same;
// 1: the base hearing sense block; 2: the base vision sense block; 3: the base touch block;
// 4: the base knowledge-system block (vision, hearing, touch);
// 5: the soldier's knowledge block; 6: its hearing block; 7: its vision block; 8: its touch block;
// 9: a run of messages {kind, length 0-20, data} to the soldier's knowledge system: the kind
//    picks TALMOR_MSGID_ADD_KNOWLEDGE, TALMOR_MSGID_REMOVE_KNOWLEDGE or
//    TALMOR_MSGID_SET_TARGETING_PRIORITY; a record shorter than its message's changes nothing;
// 10: a tank's knowledge block; 11: its vision block; 12: a truck's knowledge block. The vehicle's
//    target updates then run over what was read.
// Every record must be back in the pool and every message freed after each input.
#include <cstddef>
#include <cstdint>
#include <cstring>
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
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_servervehicle_truck.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_hearing_actor.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_touch_actor.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_actor.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_vehicle.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_vehicle.h"
#include "tests/support/vesk_test_nullbrainowner.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uOWNER = 31001;
const u32 uOTHER = 31002;
// Lengths are taken modulo one more than this, so they run from 0 to 20. That covers payloads both
// shorter and longer than the 12 and 16 bytes the checks in RunMessages turn on.
const u32 uMAX_LENGTH = 20;
const u32 uPOOL_CAP = 5;

// The kind byte modulo 3 indexes this table; a further ID is reached only if that modulus grows
// with it.
const u16 g_ausIDs[] = {TALMOR_MSGID_ADD_KNOWLEDGE, TALMOR_MSGID_REMOVE_KNOWLEDGE, TALMOR_MSGID_SET_TARGETING_PRIORITY};

// Answers with the GUID under which RunInput and RunVehicle create the owning entity, so a lookup
// by the owner's GUID has an entity to find.
class FuzzKnowledgeOwner : public Vesk_TestNullBrainOwner
{
public:
    void GetGUID(u32& ruGuid) override { ruGuid = uOWNER; }
};

// Without a pool the count is 0, so the comparisons made with it still hold.
u32 PoolCount()
{
    const Kelto_MemPool* pxPool = Vesk_Knowledge_System::GetStorage();
    return pxPool ? pxPool->GetNumAllocated() : 0;
}

void WriteSeeds()
{
    // The first byte of a seed is the mode RunInput takes from it; 0 sends the rest to ReadRecord.
    std::vector<u8> aucRecord = {0};
    Vesk_Knowledge xRecord;
    xRecord.m_uID = 7;
    xRecord.m_uGUID = uOTHER;
    // The game's own writer makes these bytes, so they follow a change to the record's layout. The
    // vision, actor and tank seeds reuse them, but the fields around them there are typed by hand
    // and must be kept in step by hand.
    const std::vector<u8> aucV9 = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { Talmor_Knowledge_System::WriteKnowledge(xRecord, s); });
    aucRecord.insert(aucRecord.end(), aucV9.begin(), aucV9.end());
    kelto_fuzz::WriteSeed("record", aucRecord);
    std::vector<u8> aucVision = {7, 0, 0, 0, 0, 1, 0, 0, 0};
    for (u32 u = 0; u < 5; ++u)
        aucVision.insert(aucVision.end(), {0, 0, 0x80, 0x3F});
    aucVision.insert(aucVision.end(), {1, 0, 0, 0});
    aucVision.insert(aucVision.end(), aucV9.begin(), aucV9.end());
    kelto_fuzz::WriteSeed("vision", aucVision);
    std::vector<u8> aucActor = {5, 0, 0, 0, 0, 1, 0, 0};
    aucActor.insert(aucActor.end(), aucV9.begin(), aucV9.end());
    aucActor.insert(aucActor.end(), 16, 0);
    kelto_fuzz::WriteSeed("actor", aucActor);
    std::vector<u8> aucTank = {10, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (u32 u = 0; u < 5; ++u)
        aucTank.insert(aucTank.end(), {0, 0, 0x80, 0x3F});
    aucTank.insert(aucTank.end(), {1, 0, 0, 0});
    aucTank.insert(aucTank.end(), aucV9.begin(), aucV9.end());
    aucTank.insert(aucTank.end(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x1A, 0x79, 0, 0, 1});
    kelto_fuzz::WriteSeed("tank", aucTank);
    kelto_fuzz::WriteSeed("messages", {0, 16, 0, 0, 0, 0, 1, 0, 0, 0, 0x1A, 0x79, 0, 0, 0, 0, 0x80, 0x3F, 1, 11, 0, 0, 0, 0, 1,
                                       0, 0, 0, 0x1A, 0x79, 0, 0, 2, 16, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x1A, 0x79, 0, 0});
}

// The input itself is not compared with what is written, only the first writing with the second,
// so the reader is free to normalise a value it accepts.
void ReadRecord(const uint8_t* pucData, size_t uSize)
{
    Vesk_Knowledge xRecord;
    bool bRead = false;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { bRead = Talmor_Knowledge_System::ReadKnowledge(xRecord, s); });
    if (!bRead)
        return;
    const std::vector<u8> aucWritten =
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { Talmor_Knowledge_System::WriteKnowledge(xRecord, s); });
    if (aucWritten.size() != Talmor_Knowledge_System::uKNOWLEDGE_BYTES)
        __builtin_trap();
    // A fresh record, so the second writing can match only through what was read back, not through
    // values left over from the first.
    Vesk_Knowledge xAgain;
    kelto_fuzz::RequireEqualRewrite(
        aucWritten, [&](Kelto_Chunk_Stream& s) { return Talmor_Knowledge_System::ReadKnowledge(xAgain, s); },
        [&](Kelto_Chunk_Stream& s) { Talmor_Knowledge_System::WriteKnowledge(xAgain, s); });
}

// Each message is checked on its own: state is noted, the message delivered and freed, the state
// compared, and only then is the system updated.
void RunMessages(Talmor_Knowledge_System_Actor& rxSystem, const uint8_t* pucData, size_t uSize)
{
    size_t u = 0;
    // Both the kind and the length byte must be present, so a single trailing byte is ignored. At
    // most 32 messages run, which bounds the time an input takes.
    for (u32 uCount = 0; uCount < 32 && u + 2 <= uSize; ++uCount)
    {
        const u16 usID = g_ausIDs[pucData[u] % 3];
        // For example, a length byte of 20 stays 20, 21 becomes 0 and 255 becomes 3.
        const u32 uLength = pucData[u + 1] % (uMAX_LENGTH + 1);
        u += 2;
        // Zeroed because the input may end inside a message: with length 16 and 5 bytes left, 5
        // are copied and the message still carries 16 bytes, the last 11 of them zero.
        u8 aucPayload[uMAX_LENGTH] = {};
        const size_t uTaken = uSize - u < uLength ? uSize - u : uLength;
        std::memcpy(aucPayload, pucData + u, uTaken);
        u += uTaken;
        Kelto_Message* pxMessage = kelto_fuzz::Make(usID, 0, aucPayload, uLength);
        if (!pxMessage)
            break;
        const u32 uRecordsBefore = PoolCount();
        // This has to be a copy. A reference could follow the rule as the message changes it, and
        // the comparison below would then always succeed.
        const Talmor_TargetingPriority xRuleBefore = rxSystem.GetTargetingPriority();
        rxSystem.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        // An add needs 16 bytes and a removal 12, so an 11-byte removal must leave the record
        // count alone while a 12-byte one may lower it.
        const bool bShort = (usID == TALMOR_MSGID_ADD_KNOWLEDGE && uLength < 16) ||
                            (usID == TALMOR_MSGID_REMOVE_KNOWLEDGE && uLength < 12);
        if (bShort && PoolCount() != uRecordsBefore)
            __builtin_trap();
        const Talmor_TargetingPriority& xRule = rxSystem.GetTargetingPriority();
        const bool bRuleSame = xRule.m_eMode == xRuleBefore.m_eMode && xRule.m_eType == xRuleBefore.m_eType &&
                               xRule.m_uAllegiance == xRuleBefore.m_uAllegiance && xRule.m_uGUID == xRuleBefore.m_uGUID;
        // The rule may change only through its own message with at least 16 bytes: a 20-byte add
        // and a 15-byte priority message must both leave these four fields as they were.
        if ((usID != TALMOR_MSGID_SET_TARGETING_PRIORITY || uLength < 16) && !bRuleSame)
            __builtin_trap();
        // Kept after the checks, since an update may itself change the records and would blur what
        // the message did.
        rxSystem.Update(0.3f);
    }
}

// The vehicle of the owner's GUID, its brain and knowledge; what the block holds must survive the
// target updates, saving and the release of every entry.
void RunVehicle(u8 ucMode, const uint8_t* pucData, size_t uSize)
{
    // Modes 10 and 11 both use the tank.
    if (ucMode == 12)
        Talmor_ServerVehicle_Truck::Create(uOWNER);
    else
        Talmor_ServerVehicle_Tank::Create(uOWNER);
    Talmor_ServerEntity_Actor::Create(uOTHER);
    FuzzKnowledgeOwner xOwner;
    Talmor_Brain_Vehicle xBrain(&xOwner);
    Talmor_Knowledge_System_Vehicle xVehicle(&xBrain);
    // The senses must exist before the read, which in mode 11 goes straight to the vision sense.
    xVehicle.CreateSenses();
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) {
        if (ucMode == 11)
            xVehicle.GetVehicleVisionSense()->ReadFromChunkStream(s);
        else
            xVehicle.ReadFromChunkStream(s);
    });
    (void)kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xVehicle.WriteToChunkStream(s); });
    xVehicle.Update(0.5f);
    (void)xVehicle.IsMainTargetInView();
    // Starts from what the first update left, so state carried from one update to the next is
    // exercised too.
    xVehicle.Update(0.5f);
    xVehicle.DestroySenses();
}

void RunInput(const uint8_t* pucData, size_t uSize)
{
    // The caller guarantees at least one byte, so this read is valid and the decrement below
    // cannot wrap. Modes repeat every 13 values: 22 also selects 9. A new mode needs a larger
    // modulus and a place on the right side of the vehicle test.
    const u8 ucMode = pucData[0] % 13;
    ++pucData;
    --uSize;
    if (ucMode == 0)
    {
        ReadRecord(pucData, uSize);
        return;
    }
    if (ucMode >= 10)
    {
        RunVehicle(ucMode, pucData, uSize);
        return;
    }
    Talmor_ServerEntity_Actor::Create(uOWNER);
    Talmor_ServerEntity_Actor::Create(uOTHER);
    FuzzKnowledgeOwner xOwner;
    Vesk_Project_Brain xBrain(&xOwner);
    // Both systems share one brain and one capped record pool, and both are built in each of modes
    // 1 to 9, though a block is read into only one of them.
    Talmor_Knowledge_System xBase(&xBrain);
    Talmor_Knowledge_System_Actor xActor(&xBrain);
    xBase.CreateSenses();
    xActor.CreateSenses();
    // Mode 9 reads nothing here; its bytes are left for RunMessages.
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) {
        switch (ucMode)
        {
        case 1: xBase.GetHearingSense()->ReadFromChunkStream(s); break;
        case 2: xBase.GetVisionSense()->ReadFromChunkStream(s); break;
        case 3: xBase.GetTouchSense()->ReadFromChunkStream(s); break;
        case 4: xBase.ReadFromChunkStream(s); break;
        case 5: xActor.ReadFromChunkStream(s); break;
        case 6: xActor.GetActorHearingSense()->ReadFromChunkStream(s); break;
        case 7: xActor.GetActorVisionSense()->ReadFromChunkStream(s); break;
        case 8: xActor.GetActorTouchSense()->ReadFromChunkStream(s); break;
        default: break;
        }
    });
    if (ucMode == 9)
        RunMessages(xActor, pucData, uSize);
    // What was read is written and runs a few updates without harm.
    (void)kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
        xBase.WriteToChunkStream(s);
        xActor.WriteToChunkStream(s);
    });
    xActor.Update(0.3f);
    xActor.UpdateCurrentKnowledge(0.1f);
    xActor.ForgetAllButThreat();
    // The entry point expects an empty pool once this function has returned, so records held by
    // the senses must be given up by then.
    xBase.DestroySenses();
    xActor.DestroySenses();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServer(g_xClock, g_xPlatform);
    Kelto_Physics_System::Initialise();
    // The pool is made once and outlives each input, so a record left behind would still be
    // counted during later ones.
    Vesk_Knowledge_System::CreateStorage(sizeof(Vesk_Knowledge));
    Vesk_Knowledge_System::SetStorageLimit(uPOOL_CAP);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    // Messages are compared with this count rather than with zero, so any that were already
    // allocated before the input do not matter.
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    RunInput(pucData, uSize);
    // Later inputs create the same two GUIDs again, so the entities and the note of their
    // destruction are both cleared. This precedes the count, so anything the entities still hold
    // can be returned first.
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_System::ResetRecentlyDestroyed();
    if (PoolCount() != 0 || Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
