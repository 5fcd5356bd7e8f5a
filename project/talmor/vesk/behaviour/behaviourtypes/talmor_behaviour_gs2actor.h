#ifndef TALMOR_BEHAVIOUR_GS2ACTOR_H
#define TALMOR_BEHAVIOUR_GS2ACTOR_H

// A soldier's part in a game scene: the framework's game-scene actor, which also hears
// the game's request to leave the scene when the soldier is damaged. A template that
// can be left (it has an exit entry, or nothing to play) ends the scene at once; one
// that cannot only makes the soldier's next damage a forced reaction.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2actor.h"

class Vesk_Project_Brain;

class Talmor_Behaviour_GS2Actor : public Vesk_Behaviour_GS2Actor
{
public:
    explicit Talmor_Behaviour_GS2Actor(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_GS2Actor() override {}

    bool HandleMessage(const Kelto_Message* pxMessage) override;

private:
    void ExitOnDamage();

    Vesk_Project_Brain* m_pxProjectBrain;
};

#endif
