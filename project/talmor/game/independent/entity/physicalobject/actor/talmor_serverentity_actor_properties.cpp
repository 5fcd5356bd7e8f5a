// The server actor's named properties, its target points, whether AI may target it, and its
// stance names.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/entity/kelto_entity.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
const u16 TALMOR_ENTITYCLASS_GS2NODE = KeltoEntityClass_GS2Node;

// Rows are matched by their stance value and not by their place in the table, so their order is
// free and a stance number need not be an index.
struct StanceName
{
    s32 iStance;
    const char* szName;
};
const StanceName s_axStanceNames[] = {
    {Talmor_ServerEntity_Actor::STANCE_CROUCHING, "Crouching"},
    {Talmor_ServerEntity_Actor::STANCE_PRONE, "Prone"},
    {Talmor_ServerEntity_Actor::STANCE_STANDING, "Standing"},
    {Talmor_ServerEntity_Actor::STANCE_INCAPACITATED, "Incapacitated"},
};

// The movement states in which a player's body is not behind its cover: none, the emerges,
// and the two that moves set.
bool IsCoverMovementState(s32 iState)
{
    // States 0, 4, 5, 6, 8 and 9 answer false; 1, 2, 3, 7, anything from 10 up and any negative
    // value reach the default and count as cover. A movement state added later therefore counts as
    // cover until it gets a case here.
    switch (iState)
    {
    case 0:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9: return false;
    default: return true;
    }
}
} // namespace

// Walks the table and returns a pointer to a string literal, so the caller frees nothing and the
// text stays valid. A value with no row gives "Unknown", not null.
const char* Talmor_ServerEntity_Actor::GetStanceName(s32 iStance)
{
    for (const StanceName& x : s_axStanceNames)
        if (x.iStance == iStance)
            return x.szName;
    return "Unknown";
}

// The twin's own point wins; the place and orientation of the server's body serve only when the
// world has none to give. With an identity orientation the second column is (0, 1, 0), so a body
// at (10, 5, 2) has its chest at (10, 4, 2): up is towards negative y. The offset turns with the
// orientation, so a tilted body has a tilted chest.
void Talmor_ServerEntity_Actor::GetTargetPoint(Kelto_Vector_3& rxPoint, bool bNode) const
{
    if (Talmor_ServerActor_World::Get().GetTwinTargetPoint(GetGuid(), false, bNode, rxPoint))
        return;
    // The actor's up is minus its orientation's second column; the chest sits a metre above the feet.
    rxPoint = GetPosition() + GetOrientation().GetColumn1() * -1.0f;
}

// Works as GetTargetPoint does, with true asking the world for the eyes instead of the chest.
void Talmor_ServerEntity_Actor::GetEyesPoint(Kelto_Vector_3& rxPoint, bool bNode) const
{
    if (Talmor_ServerActor_World::Get().GetTwinTargetPoint(GetGuid(), true, bNode, rxPoint))
        return;
    // This is 0.2 further along the same axis than the chest. The stance is not read, so a
    // crouching body gets the same offset as a standing one.
    rxPoint = GetPosition() + GetOrientation().GetColumn1() * -1.2f;
}

void Talmor_ServerEntity_Actor::GetTargetPoint(Kelto_Vector_3& rxPoint) const { GetTargetPoint(rxPoint, true); }

void Talmor_ServerEntity_Actor::GetSecondTargetPoint(Kelto_Vector_3& rxPoint) const { GetEyesPoint(rxPoint, true); }

bool Talmor_ServerEntity_Actor::CanBeTargeted()
{
    if (IsPlayer())
        return false;
    // An unarmed or inactive actor is ruled out before any allegiance is compared.
    if (!GetCurrentWeapon() || !IsActive())
        return false;
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    const Talmor_ServerEntity_Actor* pxPlayerActor = pxPlayer ? FindByGUID(pxPlayer->GetActorGuid()) : nullptr;
    // With no player, or a player whose actor is not found, there is no allegiance to compare and
    // the actor may be targeted. Otherwise only a differing allegiance allows it.
    return !pxPlayerActor || pxPlayerActor->GetAllegiance() != GetAllegiance();
}

bool Talmor_ServerEntity_Actor::IsInCover()
{
    // For a player this is the state that ApplyPlayerCommands stored from the last report it
    // accepted, so the answer is as old as that report.
    if (IsPlayer())
        return IsCoverMovementState(m_iMovementState);
    // An AI is in cover while its brain holds a cover point and its body plays a cover move there.
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    return rxWorld.HoldsAICoverPoint(*this) && rxWorld.IsTwinInAICover(GetGuid());
}

// Asks in three stages: the actor's own properties, then the base class, then the squad. False
// means that none of them answered.
bool Talmor_ServerEntity_Actor::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument)
{
    switch (uPropertyID)
    {
    case uPROPERTY_CHEST_POSITION:
    {
        Kelto_Vector_3 xPoint;
        GetTargetPoint(xPoint, true);
        rxOut = xPoint;
        return true;
    }
    case uPROPERTY_EYES_POSITION:
    {
        Kelto_Vector_3 xPoint;
        GetEyesPoint(xPoint, true);
        rxOut = xPoint;
        return true;
    }
    case uPROPERTY_MUZZLE_POSITION:
    {
        Kelto_Vector_3 xPoint(0.0f, 0.0f, 0.0f);
        // A failed lookup may have left something in the point, so it is set back to zero. The
        // property still counts as answered: the caller gets true and (0, 0, 0).
        if (!GetMarkerTransform(uNODE_MUZZLE, &xPoint, nullptr, true, -1, false))
            xPoint = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        rxOut = xPoint;
        return true;
    }
    case uPROPERTY_ACTOR_STANCE: rxOut = Kelto_Any_Enumeration(m_iStance, uSTANCE_ENUMERATION_TYPE); return true;
    case uPROPERTY_IS_AIMING: rxOut = (m_uFlagsB & FLAGB_AIMING) != 0; return true;
    case uPROPERTY_IS_IN_ANCHOR: rxOut = (m_uFlagsB & FLAGB_INSIDE_ANCHOR) != 0; return true;
    case uPROPERTY_IS_PLAYER: rxOut = IsPlayer(); return true;
    case uPROPERTY_IS_IN_COVER: rxOut = IsInCover(); return true;
    case uPROPERTY_PLAYER_GS2_NODE:
        rxOut = Kelto_Any_Object(m_uPlayerGameSceneNodeGuid, TALMOR_ENTITYCLASS_GS2NODE);
        return true;
    case uPROPERTY_MOUNTED_TURRET: rxOut = Kelto_Any_Object(m_uMountedTurretGuid, TALMOR_ENTITYCLASS_TURRET); return true;
    // Gives the stored squad alone, even when it is unregistered; the default squad looked up
    // further down serves only for passing questions on.
    case uPROPERTY_SQUAD: rxOut = Kelto_Any_Object(m_uSquadGuid, TALMOR_ENTITYCLASS_SQUAD_INFANTRY); return true;
    case uPROPERTY_ANCHOR_POINT: rxOut = Kelto_Any_Object(m_uAnchorGuid, TALMOR_ENTITYCLASS_ANCHORPOINT); return true;
    default: break;
    }
    if (Talmor_ServerEntity_PhysicalObject::GetProperty(uPropertyID, rxOut, xArgument))
        return true;
    // What the actor does not know, its squad may: asked about this actor.
    Kelto_Entity_Server* pxSquad = m_uSquadGuid == KELTO_GUID_UNREGISTERED
                                       ? Talmor_ServerEntity_Squad_Infantry::FindDefaultSquadOf(GetGuid(), GetAllegiance())
                                       : Kelto_Entity_System::FindServerEntity(m_uSquadGuid, true);
    // If the squad lookup led back to this actor, passing the question on would call this method
    // again with the same property, without end.
    if (!pxSquad || pxSquad == this)
        return false;
    // The caller's argument went to the base class only; the squad gets this actor in its place,
    // to know which member is meant.
    return pxSquad->GetProperty(uPropertyID, rxOut, Kelto_Any_Type(Kelto_Any_Object(GetGuid(), GetClassification())));
}

// Only aiming and stance are set here, and every other property goes to the base class. A value
// that cannot be read as the expected type gives false and changes nothing.
bool Talmor_ServerEntity_Actor::SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue)
{
    switch (uPropertyID)
    {
    case uPROPERTY_IS_AIMING:
    {
        bool bAiming = false;
        if (!xValue.GetValue(bAiming))
            return false;
        // For a player this lasts only until the next accepted report stamped after the last
        // forced state, when ApplyPlayerCommands writes the same bit from the client's scoped
        // flag.
        m_uFlagsB = bAiming ? (m_uFlagsB | FLAGB_AIMING) : (m_uFlagsB & ~static_cast<u32>(FLAGB_AIMING));
        return true;
    }
    // True does not prove that the stance changed: an incapacitated actor answers true before the
    // value is even read.
    case uPROPERTY_ACTOR_STANCE:
    {
        // An incapacitated body gets up only by being revived.
        if (IsIncapacitated())
            return true;
        Kelto_Any_Enumeration xStance;
        if (!xValue.GetValue(xStance))
            return false;
        ChangeStance(xStance.m_iValue, nullptr, false);
        return true;
    }
    default: return Talmor_ServerEntity_PhysicalObject::SetProperty(uPropertyID, xValue);
    }
}

// Describes the properties to the sink, the base class's first. The three points and the GS2 node
// carry current values; the stance, the flags and the other objects carry placeholders, and their
// real values come from GetProperty.
void Talmor_ServerEntity_Actor::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Talmor_ServerEntity_PhysicalObject::EnumerateProperties(rxSink);
    const u32 uKIND = 3;
    const u32 uREAD = 1;
    // Given to stance and aiming alone, the two properties that SetProperty handles itself; keep
    // the two methods in step when one becomes writable.
    const u32 uREAD_WRITE = 3;
    Kelto_Vector_3 xPoint;
    GetTargetPoint(xPoint, true);
    rxSink.AddProperty(uPROPERTY_CHEST_POSITION, Kelto_Any_Type(xPoint), uKIND, uREAD, "Chest Position",
                       "The chest position of the owner actor.");
    GetEyesPoint(xPoint, true);
    rxSink.AddProperty(uPROPERTY_EYES_POSITION, Kelto_Any_Type(xPoint), uKIND, uREAD, "Eyes Position",
                       "The eyes position of the owner actor.");
    // The variable still holds the eyes point from above, so it is cleared before the muzzle
    // lookup, and again if that lookup fails.
    xPoint = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (!GetMarkerTransform(uNODE_MUZZLE, &xPoint, nullptr, false, -1, false))
        xPoint = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    rxSink.AddProperty(uPROPERTY_MUZZLE_POSITION, Kelto_Any_Type(xPoint), uKIND, uREAD, "Muzzle Position",
                       "The owner's weapon's muzzle position.");
    rxSink.AddProperty(uPROPERTY_ACTOR_STANCE, Kelto_Any_Type(Kelto_Any_Enumeration(0, uSTANCE_ENUMERATION_TYPE)), uKIND,
                       uREAD_WRITE, "Actor Stance", "The Actors current stance.");
    rxSink.AddProperty(uPROPERTY_IS_AIMING, Kelto_Any_Type(false), uKIND, uREAD_WRITE, "Is Aiming",
                       "Whether the actor is aiming-down-sights or firing-from-hip.");
    rxSink.AddProperty(uPROPERTY_IS_IN_COVER, Kelto_Any_Type(false), uKIND, uREAD, "Is In Cover",
                       "Whether the actor is currently in cover.");
    rxSink.AddProperty(uPROPERTY_PLAYER_GS2_NODE,
                       Kelto_Any_Type(Kelto_Any_Object(m_uPlayerGameSceneNodeGuid, TALMOR_ENTITYCLASS_GS2NODE)), uKIND,
                       uREAD, "Player GS2 Node", "Initial GS2 node to use when a player is temporarily converted to an AI.");
    rxSink.AddProperty(uPROPERTY_MOUNTED_TURRET,
                       Kelto_Any_Type(Kelto_Any_Object(KELTO_GUID_UNREGISTERED, TALMOR_ENTITYCLASS_TURRET)), uKIND, uREAD,
                       "Mounted Turret", "The turret this actor is mounted on.\n");
    rxSink.AddProperty(uPROPERTY_SQUAD,
                       Kelto_Any_Type(Kelto_Any_Object(KELTO_GUID_UNREGISTERED, TALMOR_ENTITYCLASS_SQUAD_INFANTRY)), uKIND,
                       uREAD, "Squad", "The squad this actor is a member of.\n");
    rxSink.AddProperty(uPROPERTY_ANCHOR_POINT,
                       Kelto_Any_Type(Kelto_Any_Object(KELTO_GUID_UNREGISTERED, TALMOR_ENTITYCLASS_ANCHORPOINT)), uKIND,
                       uREAD, "Anchor Point", "The anchor point this actor is currently assigned to.\n");
    rxSink.AddProperty(uPROPERTY_IS_IN_ANCHOR, Kelto_Any_Type(false), uKIND, uREAD, "Is In Anchor",
                       "Whether the actor is currently inside his assigned anchor point.\n");
}
