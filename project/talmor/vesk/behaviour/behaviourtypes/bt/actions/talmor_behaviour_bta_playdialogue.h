#ifndef TALMOR_BEHAVIOUR_BTA_PLAYDIALOGUE_H
#define TALMOR_BEHAVIOUR_BTA_PLAYDIALOGUE_H

// Two one-shot actions of a soldier's tree. Play Dialogue turns a dialogue event and
// the soldier's situation (alert state, what it heard, its threat) into one of the
// actor's dialogue types and finishes at once. Player Post GS2 marks on the actor that
// its game-scene sequence is over and then waits to be stopped.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Knowledge;
class Vesk_Project_Brain;

class Talmor_Behaviour_BTA_PlayDialogue : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;
    static const s32 iNO_DIALOGUE = -1;
    static const s32 iNO_EVENT = -1;

    // The dialogue events of the editor's "AI Dialogue Type".
    enum Event : s32
    {
        EVENT_HEARD_FOOTSTEP = 0,
        EVENT_HEARD_ROCK = 1,
        EVENT_HEARD_WEAPONS_FIRE = 2,
        EVENT_SPOTTED_ENEMY = 3,
        EVENT_GRENADE = 4,
        EVENT_START_RESCUE_ALLY = 9,
        EVENT_START_SEARCH_FOR_PLAYER = 10,
        EVENT_BECOME_INCAPACITATED = 11,
        EVENT_DEATH = 16,
        EVENT_AGGRESSIVE_CHATTER = 17,
        EVENT_START_FIRING = 18,
        EVENT_BECOME_ALERT = 19,
        EVENT_ALERT_CHATTER = 20,
        EVENT_FIND_PLAYER = 21,
    };

    // What the choice reads of the soldier.
    struct Situation
    {
        s32 m_iAlertState = 0;
        bool m_bInitiallyAlerted = false;
        // The best heard entry of the last threat choice, and the current threat; either may be null.
        const Vesk_Knowledge* m_pxHeard = nullptr;
        const Vesk_Knowledge* m_pxThreat = nullptr;
        Kelto_Vector_3 m_xOwnerPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    };

    explicit Talmor_Behaviour_BTA_PlayDialogue(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_PlayDialogue() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;

    // The actor's dialogue type for the event, iNO_DIALOGUE when the situation calls for none.
    static s32 ChooseDialogueType(s32 iEvent, const Situation& xSituation);
    s32 GetDialogueEvent() const { return m_iDialogueEvent; }

private:
    Situation ReadSituation() const;

    Vesk_Project_Brain* m_pxProjectBrain;
    s32 m_iDialogueEvent;
};

class Talmor_Behaviour_BTA_PlayerPostGS2 : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    explicit Talmor_Behaviour_BTA_PlayerPostGS2(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_PlayerPostGS2() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool GetDebugText(Kelto_String& rsText) override;

private:
    Vesk_Project_Brain* m_pxProjectBrain;
};

#endif
