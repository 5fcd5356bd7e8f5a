/*
 * A description struct with usable defaults goes into a writer, which emits its fields in the
 * order the reader takes them; the fixture then feeds the bytes to an entity through Read, Deliver
 * or CreateClient. What comes back is gathered in function-local statics, which are shared by all
 * tests of the program and cleared in SetUp. A test that cares about the state at an event must
 * point Watched at its objective before the event is sent, since the recorder reads the state on
 * arrival.
 */
#ifndef KELTO_OBJECTIVE_TEST_SUPPORT_H
#define KELTO_OBJECTIVE_TEST_SUPPORT_H

// Chunk and create-message writers for objectives and their markers, a client
// entity that records what the server half sends its client entities, and a
// fixture whose level events 13 and 14 reach a recorder that notes the
// objective's state at the moment each event arrives.

#include <string>
#include <vector>

#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/objective/kelto_cliententity_objective.h"
#include "kelto/independent/entity/objective/kelto_cliententity_objectivemarker.h"
#include "kelto/independent/entity/objective/kelto_serverentity_objective.h"
#include "kelto/independent/entity/objective/kelto_serverentity_objectivemarker.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

namespace kelto_objective_test
{
using namespace kelto_triggers_test;

// The defaults describe an active, ready and shown objective without markers, so a test sets only
// what it is about. Values a chosen chunk version does not store are silently left out.
struct ObjectiveDesc
{
    u32 uState = KELTO_OBJECTIVE_READY;
    u32 uText = 0;
    u32 uPage = uKELTO_OBJECTIVE_TEXT_PAGE;
    u32 uNumber = 0;
    u32 uCurrent = 0;
    u32 uTarget = 0;
    f32 fTime = 0.0f;
    bool bCountsUp = false;
    bool bCompleteOnExpiry = false;
    std::vector<u32> auMarkers;
    bool bKeep = false;
    bool bShow = true;
    f32 fSpeed = 1.0f;
    std::vector<Kelto_Objective_TimedMessage> axTimed;
    bool bActive = true;
};

// Event 13 sends block 0 and event 14 block 1 to the recorder.
inline void ObjectiveServerPart(Kelto_Chunk_Stream& x, bool bActive)
{
    // Each value is written at the width of its type, so the casts are part of the layout:
    // dropping one would shift all that follows.
    x << (s32)6 << 0u << 0u << (u8)(bActive ? 1 : 0) << (u8)1 << true << (s32)2 << (u16)13 << (u16)0 << (u16)14
      << (u16)1;
}

// Sets no upper limit, so that tests can write more markers than an objective holds.
inline void MarkerCollection(Kelto_Chunk_Stream& x, const std::vector<u32>& auGuids)
{
    x << 1u << (u32)auGuids.size();
    for (u32 u : auGuids)
        x << u;
}

// The chunk as a writer of the given version would have stored it.
inline std::vector<u8> ObjectiveChunk(const ObjectiveDesc& d, u32 uVersion = 7)
{
    // Later versions put fields in the middle, not just at the end, so the order of these steps
    // matters. A version 3 chunk, for example, runs state, text, page, number, current, target,
    // markers, and stops there.
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << uVersion;
        ObjectiveServerPart(x, d.bActive);
        x << d.uState << d.uText;
        if (uVersion >= 2)
            x << d.uPage;
        x << d.uNumber;
        if (uVersion >= 3)
            x << d.uCurrent << d.uTarget;
        if (uVersion >= 4)
            x << d.fTime << d.bCountsUp;
        // Version 6 adds two fields in separate places: this one before the markers and the speed
        // behind the show flag.
        if (uVersion >= 6)
            x << d.bCompleteOnExpiry;
        if (uVersion >= 1)
            MarkerCollection(x, d.auMarkers);
        if (uVersion >= 5)
            x << d.bKeep << d.bShow;
        if (uVersion >= 6)
            x << d.fSpeed;
        if (uVersion >= 7)
        {
            x << (u32)d.axTimed.size();
            // Written field by field, so that padding inside the struct never gets into the chunk.
            for (const Kelto_Objective_TimedMessage& t : d.axTimed)
                x << t.m_uIdentifier << t.m_fTime << t.m_xMessages.m_usIndex << t.m_usFlags;
            // Belongs to version 7 and is written even when there are no timed messages.
            x << false;
        }
    });
}

// A group of one sphere.
inline void SphereGroup(Kelto_VolumeGroup& rxGroup, const Kelto_Vector_3& xCentre, f32 fRadius)
{
    // The group takes the sphere over with AddVolume; nothing here keeps a pointer or frees it.
    Kelto_Volume_Sphere* pxSphere = new Kelto_Volume_Sphere;
    pxSphere->SetPosition(xCentre);
    pxSphere->SetRadius(fRadius);
    rxGroup.AddVolume(pxSphere);
}

inline std::vector<u8> GroupBytes(const Kelto_VolumeGroup& xGroup)
{
    return Bytes([&](Kelto_Chunk_Stream& x) { xGroup.Write(x, false); });
}

inline std::vector<u8> MarkerChunk(u32 uVersion, const Kelto_Vector_3& xPosition, u32 uAttached, f32 fValue,
                                   bool bHasVolumes, const std::vector<u8>& aucGroup)
{
    // The flag and the group are written independently, so a test can make them disagree. Version
    // 1 has a group but no flag, and version 0 ends after the value.
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << uVersion;
        ServerEntityPart(x, true, false);
        x << xPosition << uAttached << fValue;
        if (uVersion >= 2)
            x << bHasVolumes;
        if (uVersion >= 1)
            x.Write((u32)aucGroup.size(), aucGroup.data());
    });
}

inline std::vector<u8> MarkerCreateBody(const Kelto_Vector_3& xPosition, u32 uAttached, f32 fValue,
                                        const std::vector<u8>& aucGroup)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        // The flag comes from whether any bytes were passed, not from what they hold, so a marker
        // without volumes needs an empty vector here.
        x << xPosition << uAttached << fValue << !aucGroup.empty();
        if (!aucGroup.empty())
            x.Write((u32)aucGroup.size(), aucGroup.data());
    });
}

// Has no version, as create bodies are not stored. The state takes one byte here but four in the
// chunk.
struct ClientDesc
{
    u8 ucState = KELTO_OBJECTIVE_READY;
    u32 uText = 0;
    u32 uPage = uKELTO_OBJECTIVE_TEXT_PAGE;
    u32 uNumber = 0;
    u32 uCurrent = 0;
    u32 uTarget = 0;
    f32 fTime = 0.0f;
    bool bCountsUp = false;
    std::vector<u32> auMarkers;
    bool bKeep = false;
    bool bShow = true;
    bool bFollow = false;
};

inline std::vector<u8> ObjectiveCreateBody(const ClientDesc& d)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << d.ucState << d.uText << d.uPage << d.uNumber << d.uCurrent << d.uTarget << d.fTime << d.bCountsUp;
        // With no markers, the count is followed by just three one-byte flags. A test finds it by
        // its distance from the end, so adding fields behind it would break that test.
        MarkerCollection(x, d.auMarkers);
        x << d.bKeep << d.bShow << d.bFollow;
    });
}

// What reached a client entity.
struct Received
{
    u32 uGuid;
    u16 usID;
    bool bGuaranteed;
    std::vector<u8> aucData;
};

// An inline function's static is one object for the whole program, so all test files that include
// this header share the list.
inline std::vector<Received>& ReceivedMessages()
{
    static std::vector<Received> s_ax;
    return s_ax;
}

// Returns the messages with this ID in order of arrival but empties the whole list, so those with
// other IDs are lost to a later call.
inline std::vector<Received> TakeReceived(u16 usID)
{
    std::vector<Received> ax;
    for (const Received& x : ReceivedMessages())
        if (x.usID == usID)
            ax.push_back(x);
    ReceivedMessages().clear();
    return ax;
}

// Stands where the client half of a server entity would be.
class RecordingClient : public Kelto_Entity_Client
{
public:
    // The virtual base Kelto_Entity is initialised by the most derived class, so the class and
    // GUID have to be given here as well.
    RecordingClient(u16 usClassification, u32 uGuid)
        : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Client(usClassification, uGuid, false)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
        // The data is copied because the message is freed after handling. A message without data
        // has a null pointer, for which the length is forced to 0 and the copy stays empty.
        ReceivedMessages().push_back({GetGuid(), pxMessage->GetID(), pxMessage->IsUsingGuaranteedDelivery(),
                                      std::vector<u8>(puc, puc + (puc ? pxMessage->GetDataSize() : 0))});
        return true;
    }
};

// The state is 99 when no objective was being watched, which keeps that case apart from a real
// state.
struct EventSeen
{
    u16 usEvent;
    u32 uStateThen;
};

inline std::vector<EventSeen>& EventsSeen()
{
    static std::vector<EventSeen> s_ax;
    return s_ax;
}

// Returns a reference to the pointer, so a test can assign to it. SetUp resets it, as the
// objective of an earlier test may be gone.
inline Kelto_ServerEntity_Objective*& Watched()
{
    static Kelto_ServerEntity_Objective* s_px = nullptr;
    return s_px;
}

class ObjectiveFixture : public TriggerFixture
{
protected:
    void SetUp() override
    {
        // The base sets up the recorder that is looked up below. The classes are registered before
        // any test sends a create message, which names its entity by class.
        TriggerFixture::SetUp();
        Kelto_EntityClass_Registry::RegisterAll();
        ReceivedMessages().clear();
        EventsSeen().clear();
        Watched() = nullptr;
        TestServerEntity* pxRecorder = static_cast<TestServerEntity*>(Kelto_Entity_System::FindServerEntity(RECORDER, true));
        ASSERT_NE(pxRecorder, nullptr);
        // Captures nothing and works through the statics instead. IDs below the first event
        // message are ignored; that ID stands for event 13 and the next for event 14. Higher ones
        // are noted as arrived but leave no state behind.
        pxRecorder->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
            if (pxMessage->GetID() < FIRST_EVENT_MESSAGE)
                return;
            Arrived().push_back(pxMessage->GetID());
            if (pxMessage->GetID() <= FIRST_EVENT_MESSAGE + 1)
                EventsSeen().push_back({(u16)(pxMessage->GetID() == FIRST_EVENT_MESSAGE ? 13 : 14),
                                        Watched() ? Watched()->GetObjectiveState() : 99u});
        };
    }
    void TearDown() override
    {
        // The callbacks are static and would outlast the test. They are cleared before the base
        // tears down, so that entities going away cannot call into it.
        Kelto_ClientEntity_Objective::SetGetPositionCallback(nullptr);
        Kelto_ClientEntity_Objective::SetStateChangedCallback(nullptr);
        Kelto_ClientEntity_Objective::SetTimerChangedCallback(nullptr);
        TriggerFixture::TearDown();
        Kelto_EntityClass_Registry::Shutdown();
        // The time scale is global, so one changed by a test would otherwise distort the timers of
        // the next.
        Kelto_Timers::SetGameTimeScale(1.0f);
    }

    Kelto_ServerEntity_Objective* MakeObjective(u32 uGuid, const ObjectiveDesc& d, u32 uVersion = 7)
    {
        Kelto_ServerEntity_Objective* px =
            static_cast<Kelto_ServerEntity_Objective*>(Kelto_ServerEntity_Objective::Create(uGuid));
        // PostLoadInitialise comes after the read because it works on loaded values; the objective
        // is not ready for use before it.
        Read(*px, ObjectiveChunk(d, uVersion));
        px->PostLoadInitialise();
        return px;
    }

    // A message with the given data, handled by the entity directly.
    static bool Deliver(Kelto_Entity* pxEntity, u16 usID, const std::vector<u8>& aucData = {}, u32 uFrom = 0)
    {
        // The handler runs inside this call, with no routing or queue, so its effects can be
        // checked at once. A sender of 0 means the entity itself.
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), pxEntity->GetClassification(),
                                           aucData.empty() ? nullptr : aucData.data());
        pxMessage->SetToGuid(pxEntity->GetGuid());
        pxMessage->SetFromGuid(uFrom ? uFrom : pxEntity->GetGuid());
        const bool bHandled = pxEntity->HandleMessage(pxMessage);
        // Freed as soon as the handler returns, so a handler must copy whatever it wants to keep.
        Kelto_Network::FreeMessage(pxMessage);
        return bHandled;
    }
    static std::vector<u8> Float(f32 f)
    {
        return Bytes([&](Kelto_Chunk_Stream& x) { x << f; });
    }
    static std::vector<u8> Word(u32 u)
    {
        return Bytes([&](Kelto_Chunk_Stream& x) { x << u; });
    }

    // The client entity a create message from uFrom makes on this machine.
    template <class T> T* CreateClient(u32 uFrom, u16 usClassification, const std::vector<u8>& aucBody)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)aucBody.size(),
                                                                  usClassification, aucBody.data());
        // Addressed to this machine's client entities as a whole, since the entity does not exist
        // yet. It takes the sender's GUID, which is how it is found afterwards.
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        pxMessage->SetFromGuid(uFrom);
        Kelto_Entity_System::DeliverToClientEntities(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        // Null if nothing was created or if the entity is of another type, so callers can assert
        // on the result.
        return dynamic_cast<T*>(Kelto_Entity_System::FindClientEntity(uFrom, true));
    }
};
} // namespace kelto_objective_test

#endif
