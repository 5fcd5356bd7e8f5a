#ifndef TALMOR_WHEELEDVEHICLE_TEST_SUPPORT_H
#define TALMOR_WHEELEDVEHICLE_TEST_SUPPORT_H

// A presentation for the client vehicles that shows and plays nothing and records what the
// truck, the armoured car and the passenger car ask of it, and an animation handler that keeps
// the messages it is handed.

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"

namespace talmor_wheeledvehicle_test
{
class RecordingAnimationHandler : public Talmor_Vehicle_AnimationHandler
{
public:
    struct Seen
    {
        u16 usID;
        std::vector<u8> aucData;
    };
    std::function<void(Kelto_Message*)> m_fnOnMessage;
    std::vector<Seen> m_axSeen;
    u32 m_uInitialised = 0;
    u32 m_uAttachmentsInitialised = 0;
    f32 m_fTurretValue = 0.0f;

    void Initialise() override { ++m_uInitialised; }
    void PostAttach() override { ++m_uAttachmentsInitialised; }
    void HandleMessage(Kelto_Message* pxMessage) override
    {
        const u8* puc = static_cast<const u8*>(pxMessage->GetData());
        m_axSeen.push_back({pxMessage->GetID(), std::vector<u8>(puc, puc + pxMessage->GetDataSize())});
        if (m_fnOnMessage)
            m_fnOnMessage(pxMessage);
    }
    f32 GetTurretValue() override { return m_fTurretValue; }
};

class VehiclePresentationDouble : public Talmor_ClientVehicle_Presentation
{
public:
    struct Play
    {
        u32 uEvent;
        s32 iHandle;
        Kelto_Vector_3 xAt;
        u32 uSource;
    };

    VehiclePresentationDouble() { Talmor_ClientEntity_Vehicle::SetPresentation(this); }
    ~VehiclePresentationDouble() override { Talmor_ClientEntity_Vehicle::SetPresentation(nullptr); }

    // Events exist for these hashes (the event is its hash); each plays at the given pitch.
    void AddEvent(u32 uHash, f32 fPitch = 1.0f) { m_afEventPitch[uHash] = fPitch; }
    bool IsPlayingEvent(u32 uHash) const
    {
        for (s32 i : m_aiPlaying)
            if (m_auHandleEvent.at(i) == uHash)
                return true;
        return false;
    }

    // Made for the vehicles as they ask; the last one made of each vehicle is kept here (owned by it).
    std::map<u32, RecordingAnimationHandler*> m_axHandlers;
    std::function<void(RecordingAnimationHandler&, u16 usClassification, u32 uGuid)> m_fnOnHandlerMade;

    Talmor_Vehicle_AnimationHandler* CreateAnimationHandler(u16 usClassification, u32 uGuid) override
    {
        RecordingAnimationHandler* pxHandler = new RecordingAnimationHandler;
        m_axHandlers[uGuid] = pxHandler;
        if (m_fnOnHandlerMade)
            m_fnOnHandlerMade(*pxHandler, usClassification, uGuid);
        return pxHandler;
    }
    s32 StartShake(u32, u32) override { return -1; }
    void StopShake(s32) override {}
    u32 FindSoundEvent(u32 uHash) override { return m_afEventPitch.count(uHash) ? uHash : 0; }
    s32 PlaySound(u32 uEvent, const Kelto_Vector_3& xAt, u32 uSource) override
    {
        const s32 iHandle = m_iNextHandle++;
        m_aiPlaying.insert(iHandle);
        m_auHandleEvent[iHandle] = uEvent;
        m_afPitch[iHandle] = m_afEventPitch[uEvent];
        m_axPlays.push_back({uEvent, iHandle, xAt, uSource});
        return iHandle;
    }
    bool IsSoundPlaying(s32 iHandle) override { return m_aiPlaying.count(iHandle) != 0; }
    void MoveSound(s32 iHandle, const Kelto_Vector_3& xAt) override { m_axPositions[iHandle] = xAt; }
    f32 GetSoundPitch(s32 iHandle) override
    {
        auto it = m_afPitch.find(iHandle);
        return it == m_afPitch.end() ? 1.0f : it->second;
    }
    void SetSoundPitch(s32 iHandle, f32 fPitch) override { m_afPitch[iHandle] = fPitch; }
    void StopSound(s32 iHandle) override
    {
        m_aiStopped.push_back(iHandle);
        m_aiPlaying.erase(iHandle);
    }

    std::map<u32, f32> m_afEventPitch;
    std::map<s32, u32> m_auHandleEvent;
    std::map<s32, f32> m_afPitch;
    std::map<s32, Kelto_Vector_3> m_axPositions;
    std::set<s32> m_aiPlaying;
    std::vector<Play> m_axPlays;
    std::vector<s32> m_aiStopped;
    s32 m_iNextHandle = 1;
};
} // namespace talmor_wheeledvehicle_test

#endif
