// The actor brain's message handler fed what level data may send an AI soldier: each input is a
// run of messages {kind, length, data}: the kind picks TALMOR_MSGID_SET_TARGETING_PRIORITY,
// TALMOR_MSGID_SET_ALERT_STATE, TALMOR_MSGID_ITEM_BEGIN_USING or TALMOR_MSGID_ITEM_BEGIN_IDLING,
// the length (0 to 24) how many of the following bytes the message carries (zeros past the
// input's end). The brain belongs to an AI actor beside a second actor it may name.
// A record shorter than its message's must change nothing; the alert state stays one of its four
// values only when the message's own does; every message goes back to the pool.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_entity_support.h"
#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "tests/support/vesk_test_nullbrainowner.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uOWNER = 30001;
const u32 uOTHER = 30002;
const u32 uMAX_LENGTH = 24;

const u16 g_ausIDs[] = {TALMOR_MSGID_SET_TARGETING_PRIORITY, TALMOR_MSGID_SET_ALERT_STATE, TALMOR_MSGID_ITEM_BEGIN_USING,
                        TALMOR_MSGID_ITEM_BEGIN_IDLING};

// The AI actor's GUID, standing still.
class FuzzBrainOwner : public Vesk_TestNullBrainOwner
{
public:
    void GetGUID(u32& ruGuid) override { ruGuid = uOWNER; }
};

void WriteSeeds()
{
    kelto_fuzz::WriteSeed("targeting", {0, 16, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x32, 0x75, 0, 0});
    kelto_fuzz::WriteSeed("alert", {1, 5, 2, 0, 0, 0, 1, 1, 5, 0, 0, 0, 0, 0});
    kelto_fuzz::WriteSeed("short", {0, 15, 1, 0, 0, 0, 1, 4, 3, 0, 0, 0, 2, 0, 3, 0});
}

void RunInput(const uint8_t* pucData, size_t uSize)
{
    Talmor_ServerEntity_Actor::Create(uOWNER);
    Talmor_ServerEntity_Actor::Create(uOTHER);
    FuzzBrainOwner xOwner;
    Vesk_Project_Brain xBrain(&xOwner);
    size_t u = 0;
    for (u32 uCount = 0; uCount < 32 && u + 2 <= uSize; ++uCount)
    {
        const u16 usID = g_ausIDs[pucData[u] % 4];
        const u32 uLength = pucData[u + 1] % (uMAX_LENGTH + 1);
        u += 2;
        u8 aucPayload[uMAX_LENGTH] = {};
        const size_t uTaken = uSize - u < uLength ? uSize - u : uLength;
        std::memcpy(aucPayload, pucData + u, uTaken);
        u += uTaken;
        Kelto_Message* pxMessage = kelto_fuzz::Make(usID, 0, aucPayload, uLength);
        if (!pxMessage)
            break;
        pxMessage->SetToGuid(uOWNER);
        pxMessage->SetFromGuid(uOWNER);
        const s32 iStateBefore = xBrain.GetAlertState();
        const Kelto_Any_Object xTargetBefore = xBrain.GetForcedTarget();
        xBrain.PostMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        const bool bShort = (usID == TALMOR_MSGID_SET_TARGETING_PRIORITY && uLength < 16) ||
                            (usID == TALMOR_MSGID_SET_ALERT_STATE && uLength < 5);
        if (bShort && (xBrain.GetAlertState() != iStateBefore || !(xBrain.GetForcedTarget() == xTargetBefore)))
            __builtin_trap();
        if (usID != TALMOR_MSGID_SET_ALERT_STATE && xBrain.GetAlertState() != iStateBefore)
            __builtin_trap();
        if (usID != TALMOR_MSGID_SET_TARGETING_PRIORITY && !(xBrain.GetForcedTarget() == xTargetBefore))
            __builtin_trap();
        if (usID == TALMOR_MSGID_SET_ALERT_STATE && !bShort)
        {
            s32 iState = 0;
            std::memcpy(&iState, aucPayload, 4);
            if (xBrain.GetAlertState() != iState || xBrain.IsInitiallyAlerted())
                __builtin_trap();
        }
    }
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
    RunInput(pucData, uSize);
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_System::ResetRecentlyDestroyed();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
