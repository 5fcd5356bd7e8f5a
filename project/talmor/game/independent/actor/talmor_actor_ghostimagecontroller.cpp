/*
 * Shows a ghost image of one player at the place where the soldiers last believed him to be, for
 * as long as none of those consulted perceives him now. The constructor creates the ghost entity
 * and the destructor destroys it; in between, the controller keeps only its GUID and looks the
 * entity up on each use. Update asks every eligible soldier through a replaceable lookup, keeps
 * the most recent memory, and then hides, leaves or places the ghost.
 */
#include "project/talmor/game/independent/actor/talmor_actor_ghostimagecontroller.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/ghostimage/talmor_serverentity_ghostimage.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/knowledge/vesk_knowledge.h"

namespace
{
// The soldier's merged record of the player: its awareness state, where it believes the player is, and
// how long ago it last perceived him (the freshest memory wins).
bool GhostKnowledgeFromBrain(Talmor_ServerEntity_Actor& rxSoldier, Kelto_PhysicalObject_Brain&, u32 uEntityGuid,
                             Talmor_Actor_GhostKnowledge& rxOut)
{
    const Vesk_Project_Brain* pxBrain = rxSoldier.GetProjectBrain();
    const Vesk_Knowledge* pxRecord = pxBrain ? pxBrain->FindKnowledge(uEntityGuid) : nullptr;
    if (!pxRecord)
        return false;
    // Update skips records whose validity is not 0, so a record found here is always considered.
    rxOut.m_uValidity = 0;
    // The ranking is an age, so the lowest value wins in Update.
    rxOut.m_fRanking = pxRecord->m_fTimeSincePerceived;
    rxOut.m_xLastKnownPosition = pxRecord->m_xPosition;
    // The state is carried over as it is and compared with the AWARENESS constants in Update, so
    // the two sets of values must agree.
    rxOut.m_uAwarenessState = pxRecord->m_eState;
    return true;
}

Talmor_Actor_GhostImageController::KnowledgeLookup s_pfnGhostKnowledge = &GhostKnowledgeFromBrain;
} // namespace

// The lookup is shared by all controllers. Null restores the brain lookup, which is why Update
// calls the pointer without testing it.
void Talmor_Actor_GhostImageController::SetKnowledgeLookup(KnowledgeLookup pfnLookup)
{
    s_pfnGhostKnowledge = pfnLookup ? pfnLookup : &GhostKnowledgeFromBrain;
}

Talmor_Actor_GhostImageController::Talmor_Actor_GhostImageController(u32 uPlayerGuid)
    : m_uPlayerGuid(uPlayerGuid), m_uGhostGuid(Kelto_Entity_System::GenerateGameCreatedGuid())
{
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    // The origin is only a placeholder; Update sets the real position before it makes the ghost
    // visible.
    Talmor_ServerEntity_GhostImage::CreateWithTransform(m_uGhostGuid, Kelto_Vector_3(0.0f, 0.0f, 0.0f), xIdentity,
                                                        uPlayerGuid);
}

Talmor_Actor_GhostImageController::~Talmor_Actor_GhostImageController()
{
    if (Talmor_ServerEntity_GhostImage* pxGhost = GetGhost())
        pxGhost->Destroy();
}

Talmor_ServerEntity_GhostImage* Talmor_Actor_GhostImageController::GetGhost() const
{
    Talmor_ServerEntity_GhostImage* pxGhost = Talmor_ServerEntity_GhostImage::FindByGUID(m_uGhostGuid);
    // A ghost already marked for destruction counts as gone, so Update leaves it alone and the
    // destructor does not destroy it twice.
    return pxGhost && !pxGhost->IsMarkedForDestruction() ? pxGhost : nullptr;
}

void Talmor_Actor_GhostImageController::Update()
{
    Talmor_ServerEntity_GhostImage* pxGhost = GetGhost();
    if (!pxGhost)
        return;
    const Kelto_Blueprint* pxTactical = Talmor_Settings::GetTacticalDifficultyBlueprint();
    // Ghosts are on by default, both without a blueprint and when the blueprint has no such value.
    const bool bEnabled = !pxTactical || pxTactical->GetBlueprintValueBool(uKEY_GHOST_ENABLED, true);

    bool bFound = false;
    Kelto_Vector_3 xBestPosition(0.0f, 0.0f, 0.0f);
    // Starts far above any realistic age, so the first remembered sighting is taken.
    f32 fBestValue = 1e30f;
    if (bEnabled)
    {
        bool bPerceivedNow = false;
        for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> it(&Talmor_ServerEntity_Actor::GetList(), true);
             !it.IsFinished() && !bPerceivedNow; it.Next())
        {
            Talmor_ServerEntity_Actor* pxSoldier = it.GetCurrent();
            // Only living, active soldiers not controlled by a player have a say, so a memory
            // stops counting when its soldier dies.
            if (!pxSoldier || pxSoldier->IsPlayerControlled() || pxSoldier->IsDead() || !pxSoldier->IsActive())
                continue;
            Kelto_PhysicalObject_Brain* pxBrain = pxSoldier->GetBrain();
            Talmor_Actor_GhostKnowledge xKnowledge;
            if (!pxBrain || !s_pfnGhostKnowledge(*pxSoldier, *pxBrain, m_uPlayerGuid, xKnowledge) ||
                xKnowledge.m_uValidity != 0)
                continue;
            // With memories aged 4.0, 1.5 and 1.5, the second soldier's position is used. If a
            // fourth soldier perceives the player now, the loop ends and all three memories are
            // dropped.
            if (xKnowledge.m_uAwarenessState == Talmor_Actor_GhostKnowledge::AWARENESS_PERCEIVED_BEFORE)
            {
                // Ties keep the earlier soldier's memory.
                if (xKnowledge.m_fRanking < fBestValue)
                {
                    bFound = true;
                    fBestValue = xKnowledge.m_fRanking;
                    xBestPosition = xKnowledge.m_xLastKnownPosition;
                }
            }
            else if (xKnowledge.m_uAwarenessState == Talmor_Actor_GhostKnowledge::AWARENESS_PERCEIVED_NOW)
                bPerceivedNow = true;
        }
        if (bPerceivedNow)
        {
            pxGhost->SetVisible(false);
            return;
        }
    }
    // Also reached when ghosts are disabled, since the search is then skipped and nothing is
    // found. Switching them off thus hides a ghost already shown.
    if (!bFound)
    {
        pxGhost->SetVisible(false);
        return;
    }
    // A visible ghost stays where it was placed, even if a fresher memory names another position.
    // It has to be hidden first before it can be placed anew.
    if (pxGhost->IsVisible())
        return;
    pxGhost->SetPosition(xBestPosition);
    // The orientation is the one the player has at this moment, not a remembered one. If he is not
    // found, the ghost keeps its former orientation.
    if (Talmor_ServerEntity_Actor* pxPlayer = Talmor_ServerEntity_Actor::FindByGUID(m_uPlayerGuid))
    {
        Kelto_Quat xOrientation;
        xOrientation.FromMatrix(pxPlayer->GetOrientation());
        pxGhost->SetOrientation(xOrientation);
    }
    // Comes last so that the ghost is not shown at its old place.
    pxGhost->SetVisible(true);
}
