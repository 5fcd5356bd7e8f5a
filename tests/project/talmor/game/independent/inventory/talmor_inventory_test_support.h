/*
 * Supplies the fixtures that the inventory tests share. MakeMessage builds the input a test feeds
 * to an inventory, and Delivered is the one process-wide log that recording entities append to and
 * DeliveredWithID filters. TestOwner answers the inventory's questions from public fields, so a
 * test changes an answer by writing a field. TestItem is driven by the normal client or server
 * state updates, both of which lead to Step. AddItemBlueprints has to run before anything looks up
 * the blueprints it registers.
 */
#ifndef TALMOR_INVENTORY_TEST_SUPPORT_H
#define TALMOR_INVENTORY_TEST_SUPPORT_H

// Owners, items and blueprints for the inventory tests: owner views that answer
// what each test sets, an item class that walks its transitional states one
// frame at a time and logs its state changes, and item and ammo blueprints.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace talmor_inventory_test
{
using kelto_network_test::SeenMessage;

// Every inventory message that reached the recording entities, in order.
inline std::vector<SeenMessage>& Delivered()
{
    // One list serves the whole program, because an inline function's static is shared by every
    // source file that includes it. Entries last until a test clears them, so leftovers from one
    // test would show up in the next.
    static std::vector<SeenMessage> s_ax;
    return s_ax;
}

inline std::vector<SeenMessage> DeliveredWithID(u16 usID)
{
    std::vector<SeenMessage> ax;
    for (const SeenMessage& x : Delivered())
        if (x.usID == usID)
            ax.push_back(x);
    return ax;
}

// A message with the given words, as a machine would hand it to an inventory.
inline Kelto_Message* MakeMessage(u16 usID, const std::vector<u32>& auWords, f32 fTime = 0.0f, u32 uSize = 0xFFFFFFFF)
{
    // The default size means four bytes per word. An explicit size can cut the payload short:
    // three words with a size of 8 write words 0 and 1, and word 2 is skipped because it would end
    // at byte 12.
    const u32 uDataSize = uSize == 0xFFFFFFFF ? (u32)auWords.size() * 4 : uSize;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uDataSize, 0);
    for (u32 u = 0; u < auWords.size() && (u + 1) * 4 <= uDataSize; ++u)
        pxMessage->WriteU32(u * 4, auWords[u]);
    pxMessage->SetTime(fTime);
    // The message comes from the network's pool and this helper keeps no pointer to it, so
    // releasing it is up to the calling test.
    return pxMessage;
}

class TestOwner : public Talmor_Inventory_Owner
{
public:
    TestOwner(u32 uGuid, Kelto_Entity_Client* pxClient, Kelto_Entity_Server* pxServer, bool bActor = true)
        : m_uGuid(uGuid), m_pxClient(pxClient), m_pxServer(pxServer), m_bActor(bActor)
    {
    }
    u32 GetInventoryOwnerGuid() const override { return m_uGuid; }
    Kelto_Entity_Client* GetInventoryClientEntity() override { return m_pxClient; }
    Kelto_Entity_Server* GetInventoryServerEntity() override { return m_pxServer; }
    bool IsInventoryOwnerActor() const override { return m_bActor; }
    bool IsInventoryOwnerPlayerControlled() const override { return m_bPlayer; }
    bool IsInventoryOwnerAIControlled() const override { return m_bAI; }
    bool IsInventoryOwnerLocalPlayer() const override { return m_bLocal; }
    bool IsInventoryOwnerTurret() const override { return m_bTurret; }
    u32 GetInventoryTurretOccupierGuid() const override { return m_uOccupier; }
    bool PermitsItemUse() const override { return m_bItemUse; }

    u32 m_uGuid;
    Kelto_Entity_Client* m_pxClient;
    Kelto_Entity_Server* m_pxServer;
    bool m_bActor;
    bool m_bPlayer = false;
    bool m_bAI = true;
    bool m_bLocal = false;
    bool m_bTurret = false;
    u32 m_uOccupier = 999;
    bool m_bItemUse = true;
};

// A client- or server-side owner without an entity behind it: the inventory only asks
// which side it is on.
inline Kelto_Entity_Client* ClientSide() { return reinterpret_cast<Kelto_Entity_Client*>(0x10); }
// The address is a mere non-null marker with no object behind it. Code under test may compare it
// with null, but reading a member or making a call through it is undefined behaviour.
inline Kelto_Entity_Server* ServerSide() { return reinterpret_cast<Kelto_Entity_Server*>(0x20); }

// Moves one step through each transitional state once it has lasted a frame, and logs
// every state change the item applies.
class TestItem : public Talmor_Inventory_Item
{
public:
    TestItem(Talmor_Inventory_Group* pxGroup, u32 uHash, std::initializer_list<u32> xExtraStates = {},
             s32 iClass = CLASS_HEALTH)
        : Talmor_Inventory_Item(iClass, pxGroup, uHash)
    {
        // States beyond those the base class accepts have to be registered here, before a test
        // asks the item to enter them.
        for (u32 uState : xExtraStates)
            AddValidState(uState);
    }
    void OnStateChange(u32 uFrom, u32 uTo) override
    {
        // The change is logged before the base class reacts and before any redirect, so the log
        // keeps the order in which changes were applied even when one change sets off another.
        m_axChanges.push_back({uFrom, uTo});
        Talmor_Inventory_Item::OnStateChange(uFrom, uTo);
        if (uTo == m_uRedirectFrom)
            ChangeState(m_uRedirectTo);
    }
    void UpdateClientState() override { Step(); }
    void UpdateServerState() override { Step(); }
    void Step()
    {
        // Time in state is still 0 in the frame that entered the state, so each transitional state
        // is visible for at least one frame before Step leaves it.
        if (!m_bAutoProgress || GetTimeInState() <= 0.0f)
            return;
        switch (GetCurrentState())
        {
        case ACTIVATING:
        case BEGIN_IDLING:
            ProgressIdling();
            break;
        case END_IDLING:
            // Leaving idle has two ways on, and the destination picks one: towards USING the item
            // goes on to usage, and for other destinations it deactivates.
            GetDestinationState() == USING ? ProgressUsage() : ProgressDeactivation();
            break;
        case BEGIN_USING:
            ProgressUsage();
            break;
        case END_USING:
            GetDestinationState() == INACTIVE ? ProgressDeactivation() : ProgressIdling();
            break;
        case DEACTIVATING:
            ProgressDeactivation();
            break;
        default:
            break;
        }
    }

    std::vector<std::pair<u32, u32>> m_axChanges;
    // The default is meant to match no state, so redirects are off until a test sets both fields.
    // With them set, entering the first state at once requests the second from inside the change
    // callback.
    u32 m_uRedirectFrom = 0xFF;
    u32 m_uRedirectTo = 0;
    bool m_bAutoProgress = true;
};

// One parameter of a test blueprint. FLOAT reads f and the other kinds read u, so the field that
// the kind does not use is ignored.
struct BlueprintValue
{
    u32 uKey;
    enum Kind
    {
        FLOAT,
        HASH,
        INT,
        UINT
    } eKind;
    f32 f;
    u32 u;
};

// Adds (or replaces) the item-blueprint type with the given blueprints.
inline void AddItemBlueprints(const std::vector<std::pair<u32, std::vector<BlueprintValue>>>& axBlueprints)
{
    Kelto_Blueprint_Type* pxType =
        Kelto_Blueprint_System::CreateType(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, (u32)axBlueprints.size());
    // A fatal assertion leaves this helper, not the test that called it; the test runs on unless
    // it checks for failure itself.
    ASSERT_NE(pxType, nullptr);
    for (const auto& xEntry : axBlueprints)
    {
        Kelto_Blueprint* pxBlueprint = new Kelto_Blueprint;
        pxBlueprint->SetHashes(xEntry.first, 0);
        pxBlueprint->GetParameterTable().Preallocate((u32)xEntry.second.size());
        for (const BlueprintValue& x : xEntry.second)
        {
            Kelto_Blueprint_Parameter xRecord;
            xRecord.m_uHashID = x.uKey;
            switch (x.eKind)
            {
            case BlueprintValue::FLOAT:
                xRecord.m_xValue.SetFloat(x.f);
                break;
            case BlueprintValue::HASH:
                xRecord.m_xValue.SetHash(x.u);
                break;
            case BlueprintValue::INT:
            case BlueprintValue::UINT:
                // Signed and unsigned values share the integer slot with their bits kept, so a
                // UINT of 0xFFFFFFFF is stored as -1.
                xRecord.m_xValue.SetInt((s32)x.u);
                break;
            }
            pxBlueprint->GetParameterTable().Add(xRecord);
        }
        pxType->GetBlueprints().Insert(xEntry.first, pxBlueprint);
    }
}
} // namespace talmor_inventory_test

#endif
