#ifndef VESK_BT_ACTOR_DOUBLES_H
#define VESK_BT_ACTOR_DOUBLES_H

// A brain standing in for an actor's: it places the owner's root and eyes, keeps
// a look direction and an orientation the test sets, and records the look and
// orientation requests, teleports and the messages posted to it. Its owner
// records dialogue and sound requests and answers whether they still play.

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"

namespace vesk_bt_test
{
struct PostedMessage
{
    u16 usID;
    std::vector<u8> aucData;
};

struct FacingRecord
{
    Kelto_Vector_3 xDirection;
    Kelto_Matrix_3x3 xOrientation;
    Vesk_Brain_FacingRequest xRequest;
};

class ActorDoubleOwner : public vesk_test::DoubleOwner
{
public:
    void PlayDialogueEvent(u32 uHash) override { m_auDialogue.push_back(uHash); }
    bool IsDialoguePlaying(u32 uHash) override { return uHash != 0 && uHash == m_uPlayingDialogue; }
    void PlaySoundEvent(u32 uHash) override { m_auSounds.push_back(uHash); }
    bool IsSoundEventPlaying(u32 uHash) override { return uHash != 0 && uHash == m_uPlayingSound; }
    std::vector<u32> m_auDialogue;
    std::vector<u32> m_auSounds;
    u32 m_uPlayingDialogue = 0;
    u32 m_uPlayingSound = 0;
};

class ActorDoubleBrain : public BTTestBrain
{
public:
    explicit ActorDoubleBrain(Vesk_BrainOwner* pxOwner) : BTTestBrain(pxOwner) { m_xOrientation.SetIdentity(); }
    void GetPosition(Kelto_Vector_3& rxPosition, u32 uMarkerHash) override
    {
        rxPosition = uMarkerHash == Kelto_GetHashID("eyes") ? m_xEyes : m_xRoot;
        if (uMarkerHash != 0)
            m_auMarkersAsked.push_back(uMarkerHash);
    }
    void GetLookDirection(Kelto_Vector_3& rxDirection) const override
    {
        if (m_bHasLookDirection)
            rxDirection = m_xLook;
    }
    void SetLookDirection(const Kelto_Vector_3& xDirection, const Vesk_Brain_FacingRequest& xRequest) override
    {
        m_axLooks.push_back({xDirection, Kelto_Maths::IdentityMatrix3x3, xRequest});
    }
    void GetOrientation(Kelto_Matrix_3x3& rxOrientation) override { rxOrientation = m_xOrientation; }
    void SetOrientation(const Kelto_Matrix_3x3& xOrientation, const Vesk_Brain_FacingRequest& xRequest) override
    {
        m_axTurns.push_back({Kelto_Vector_3(0.0f, 0.0f, 0.0f), xOrientation, xRequest});
    }
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bNotify) override
    {
        m_axTeleports.push_back({xPosition, xOrientation, Vesk_Brain_FacingRequest(bNotify ? 1 : 0, 0)});
    }
    bool IsUsingGS2Node(u32 uNodeGuid) override { return uNodeGuid == m_uNodeInUse; }
    bool HandleMessage(const Kelto_Message* pxMessage) override
    {
        const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
        m_axPosted.push_back({pxMessage->GetID(), std::vector<u8>(pucData, pucData + pxMessage->GetDataSize())});
        return true;
    }

    Kelto_Vector_3 m_xRoot = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xEyes = Kelto_Vector_3(0.0f, 1.7f, 0.0f);
    Kelto_Vector_3 m_xLook = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    bool m_bHasLookDirection = true;
    Kelto_Matrix_3x3 m_xOrientation;
    u32 m_uNodeInUse = 0;
    std::vector<u32> m_auMarkersAsked;
    std::vector<FacingRecord> m_axLooks;
    std::vector<FacingRecord> m_axTurns;
    std::vector<FacingRecord> m_axTeleports;
    std::vector<PostedMessage> m_axPosted;
};

// The node tests' fixture: the actor double in place of the plain test brain.
class ActorNodeFixture : public BTFixture
{
protected:
    void SetUp() override
    {
        BTFixture::SetUp();
        delete m_pxBrain;
        m_pxActor = new ActorDoubleBrain(&m_xActorOwner);
        m_pxBrain = m_pxActor;
    }
    // A constant meta value.
    static Vesk_MetaValue Constant(const Kelto_Any_Type& xValue)
    {
        return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xValue);
    }
    // A blackboard variable of blackboard 0x51; unset until the test sets it.
    static Vesk_MetaValue Variable(u32 uVariable)
    {
        Vesk_MetaValue xValue;
        xValue.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0x51, uVariable)));
        return xValue;
    }
    void SetVariable(u32 uVariable, const Kelto_Any_Type& xValue) { m_pxActor->m_xVariables[{0x51, uVariable}] = xValue; }
    void ClearVariable(u32 uVariable) { m_pxActor->m_xVariables.erase({0x51, uVariable}); }
    ActorDoubleOwner m_xActorOwner;
    ActorDoubleBrain* m_pxActor = nullptr;
};
} // namespace vesk_bt_test

#endif
