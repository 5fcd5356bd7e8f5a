/*
 * Registers one box blueprint for each of five actor poses and empties the descriptor table, so
 * that descriptors requested afterwards are built from these boxes.
 */
#ifndef TALMOR_TEST_COLLISIONBLUEPRINTS_H
#define TALMOR_TEST_COLLISIONBLUEPRINTS_H

// The actors' collision-proxy blueprints, as a level's data gives them, and a fresh descriptor
// table made from them: tests that count reports see none for a missing proxy.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"

// Call it before creating actors. Being inline, it can be included by several test files without
// clashing definitions.
inline void Talmor_TestAddActorCollisionBlueprints()
{
    typedef kelto_attachment_test::Param P;
    typedef Talmor_ServerEntity_Actor A;
    struct Proxy
    {
        u32 uHash;
        // Written to the box's minimum Y, with the maximum at 0: a standing actor spans -1.8 to 0,
        // a crouching one -1.2 to 0.
        f32 fTop;
    };
    const Proxy axProxies[] = {{A::uCOLLISION_DESCRIPTOR_PLAYER, -1.8f},          {A::uCOLLISION_DESCRIPTOR_AI, -1.8f},
                               {A::uCOLLISION_DESCRIPTOR_PLAYER_CROUCHING, -1.2f}, {A::uCOLLISION_DESCRIPTOR_AI_CROUCHING, -1.2f},
                               {A::uCOLLISION_DESCRIPTOR_LYING, -0.5f}};
    // A descriptor made earlier would otherwise be returned as it is, ignoring the blueprints
    // added below.
    Talmor_CollisionDescriptor::Clear();
    for (const Proxy& x : axProxies)
        kelto_attachment_test::AddBlueprint(Talmor_CollisionDescriptor::uBLUEPRINT_TYPE, x.uHash,
                                            {P::Float("CollisionBoxXMin", -0.3f), P::Float("CollisionBoxXMax", 0.3f),
                                             P::Float("CollisionBoxYMin", x.fTop), P::Float("CollisionBoxYMax", 0.0f),
                                             P::Float("CollisionBoxZMin", -0.3f), P::Float("CollisionBoxZMax", 0.3f)});
}

#endif
