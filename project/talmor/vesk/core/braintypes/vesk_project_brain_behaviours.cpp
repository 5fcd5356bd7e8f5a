// The actor brain's behaviour factory, which answers from the game node catalogue, and its
// save block after the framework brain's.

#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionreader.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_reference.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"

namespace
{
// Inactive Reference managers below a behaviour give their sub-trees back; an active one
// keeps its own and is looked through.
void ReleaseInactiveReferencesBelow(Vesk_Behaviour* pxBehaviour)
{
    // This walks the children depth first and stops descending wherever it releases a reference,
    // since what hangs below that manager goes back with it. A childless behaviour ends the
    // recursion.
    for (Vesk_Behaviour* pxChild = pxBehaviour->GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
    {
        // Both tests have to hold. An active reference falls to the else branch, so inactive
        // references nested inside its running sub-tree are still found and released.
        if (pxChild->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTM_REFERENCE) && !pxChild->IsActive())
            static_cast<Vesk_Behaviour_BTM_Reference*>(pxChild)->ReleaseReferencedTree();
        else
            ReleaseInactiveReferencesBelow(pxChild);
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Behaviour factory

u32 Vesk_Project_Brain::GetBehaviourSize(u32 uType)
{
    // A size of 0 from the catalogue means it does not know the type for an actor brain, and the
    // framework brain is asked instead.
    const u32 uSize = Talmor_BT_NodeTypes::GetBehaviourSize(uType, TALMOR_BT_BRAIN_ACTOR);
    return uSize ? uSize : Vesk_Brain::GetBehaviourSize(uType);
}

Kelto_String& Vesk_Project_Brain::GetBehaviourName(Kelto_String& rsName, u32 uType)
{
    // A null name is the catalogue's "not mine" answer. Either way the text ends up in the
    // caller's string, and the same reference is returned so that calls can be chained.
    if (const char* szName = Talmor_BT_NodeTypes::GetBehaviourName(uType, TALMOR_BT_BRAIN_ACTOR))
    {
        rsName = szName;
        return rsName;
    }
    return Vesk_Brain::GetBehaviourName(rsName, uType);
}

Vesk_Behaviour* Vesk_Project_Brain::CreateBehaviourHere(u32 uType, void* pMemory)
{
    if (!pMemory)
        return nullptr;
    // The catalogue's size decides who constructs, just as it decides the size handed out by
    // GetBehaviourSize. The two must keep using the same test, or a behaviour could be built in
    // memory measured for another class.
    if (Talmor_BT_NodeTypes::GetBehaviourSize(uType, TALMOR_BT_BRAIN_ACTOR))
        return Talmor_BT_NodeTypes::CreateBehaviourHere(uType, TALMOR_BT_BRAIN_ACTOR, pMemory, this);
    return Vesk_Brain::CreateBehaviourHere(uType, pMemory);
}

// ---------------------------------------------------------------------------
// Save block

void Vesk_Project_Brain::ReleaseInactiveReferences()
{
    // The brain keeps a stack of behaviours, so every entry is visited and not just the running
    // top. An entry that is itself an inactive reference is released directly, because the helper
    // looks only at children.
    for (Vesk_Behaviour* pxTop = GetTopBehaviour(); pxTop; pxTop = pxTop->GetNextInStack())
    {
        if (pxTop->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTM_REFERENCE) && !pxTop->IsActive())
            static_cast<Vesk_Behaviour_BTM_Reference*>(pxTop)->ReleaseReferencedTree();
        else
            ReleaseInactiveReferencesBelow(pxTop);
    }
}

// The order of these writes is the save format. ReadFromChunkStream takes the values back in the
// same order, so a field added, removed or moved here needs a new version and a matching step
// there.
void Vesk_Project_Brain::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const bool bGS2ActorRunning = (GetFlags() & uFLAG_GS2_ACTOR_RUNNING) != 0;
    // A game-scene actor's brain is restored into its scene again: trees it only references
    // are not kept.
    if (bGS2ActorRunning)
        ReleaseInactiveReferences();
    // The version goes ahead of the base block because the reader must accept it before it touches
    // anything else.
    xStream << uSAVE_VERSION;
    Vesk_Brain::WriteToChunkStream(xStream);
    const bool bHasBlackboard = m_pxBlackboard != nullptr;
    // The flag is written even when there is no blackboard, so the reader knows whether a
    // blackboard block follows.
    xStream << bHasBlackboard;
    if (bHasBlackboard)
        m_pxBlackboard->WriteToChunkStream(xStream);
    xStream << m_uTuningStage;
    xStream << m_bTuningFlag;
    xStream << m_uSniperPointInUse;
    xStream << m_xSniper.m_uInitialMisses;
    xStream << m_xSniper.m_uShotCount;
    xStream << m_iAppliedPhysicsType;
    xStream << m_xForcedTarget.m_uGuid;
    xStream << static_cast<s32>(m_xForcedTarget.m_uClassification);
    xStream << static_cast<u32>(m_iFidgetOverride);
    xStream << m_iAlertState;
    xStream << m_bInitiallyAlerted;
    xStream << m_bContentWithRole;
    xStream << m_xDesiredAssignment.m_uTargetGuid;
    xStream << m_xDesiredAssignment.m_iRole;
    // This is a constant, not state of this brain. The reader takes it into a local and drops it,
    // but it still occupies its place between the role and the target position.
    xStream << uTALMOR_SQUAD_ROLE;
    xStream << m_xDesiredAssignment.m_xTargetPosition;
    xStream << m_uRequestedTurretGuid;
    xStream << m_bForcedTurretUse;
    xStream << m_bUseTurretBehaviour;
    const Vesk_Behaviour* pxTop = GetTopBehaviour();
    // Key 0 stands for "no tree to resume". It is written when the stack is empty and also for a
    // game-scene actor, whose tree is therefore not pushed again on load.
    const u32 uRunningTree = bGS2ActorRunning || !pxTop ? 0 : pxTop->GetTreeKey();
    xStream << uRunningTree;
    const bool bHasKnowledge = m_pxKnowledge != nullptr;
    xStream << bHasKnowledge;
    if (bHasKnowledge)
        m_pxKnowledge->WriteToChunkStream(xStream);
}

void Vesk_Project_Brain::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionReader xReader(xStream);
    if (!xReader.ReadVersion(uSAVE_VERSION, 0xFFFFFFFFu))
    {
        KELTO_ASSERTF(false, "Vesk_Project_Brain::ReadFromChunkStream - unhandled chunk version (%u)", xReader.GetVersion());
        // Nothing of the block was read: the owner cannot find what follows it.
        SetSavedStateReadWhole(false);
        return;
    }
    Vesk_Brain::ReadFromChunkStream(xStream);
    // The base stopped inside its own block: nothing after it can be found.
    if (!WasSavedStateReadWhole())
        return;
    // Saves of versions 1 to 3 hold a tree key at this point. For other versions the call reports
    // that nothing was read and the brain's key stays as it is.
    u32 uTreeKey = 0;
    if (xReader.ReadU32IfVersionInRange(1, 3, uTreeKey))
        SetBehaviourTreeKey(uTreeKey);
    bool bHasBlackboard = false;
    xReader.ReadBoolIfVersion(2, bHasBlackboard);
    if (bHasBlackboard)
    {
        // The saved data is read into a fresh blackboard, so a failed read leaves the brain's
        // present one untouched. Only after success is the old one deleted and replaced; the brain
        // owns whichever it holds.
        Kelto_Blackboard* pxBlackboard = KELTO_NEW Kelto_Blackboard();
        if (!pxBlackboard->ReadFromChunkStream(xStream))
        {
            delete pxBlackboard;
            KELTO_ASSERT(false, "Vesk_Project_Brain::ReadFromChunkStream - the saved blackboard could not be read");
            SetSavedStateReadWhole(false);
            return;
        }
        delete m_pxBlackboard;
        m_pxBlackboard = pxBlackboard;
    }
    // Versions 4 to 7 stored a float here that is no longer used. It must still be stepped over,
    // or the tuning stage would be read from the wrong bytes.
    xReader.SkipIfVersionInRange(4, 7, sizeof(f32));
    // An older save resets the stage to 0, whereas the plain IfVersion reads below leave a member
    // at its present value when the save predates it.
    xReader.ReadU32IfVersionOrDefault(4, m_uTuningStage, 0);
    xReader.ReadBoolIfVersion(5, m_bTuningFlag);
    xReader.SkipIfVersionInRange(6, 7, 1);
    xReader.ReadU32IfVersion(8, m_uSniperPointInUse);
    // The guid is held in two places but saved once, so the copy is brought into line here.
    m_xCurrentSniperPoint.m_uGuid = m_uSniperPointInUse;
    xReader.ReadU32IfVersion(8, m_xSniper.m_uInitialMisses);
    xReader.ReadU32IfVersion(8, m_xSniper.m_uShotCount);
    xReader.ReadS32IfVersion(8, m_iAppliedPhysicsType);
    xReader.ReadU32IfVersion(9, m_xForcedTarget.m_uGuid);
    // The saved type is signed and the member is not, so the value passes through a local. The
    // member is written only if the save really held one; the fidget override below works the same
    // way.
    s32 iForcedClass = static_cast<s32>(m_xForcedTarget.m_uClassification);
    if (xReader.ReadS32IfVersion(9, iForcedClass))
        m_xForcedTarget.m_uClassification = static_cast<u32>(iForcedClass);
    u32 uFidget = static_cast<u32>(m_iFidgetOverride);
    if (xReader.ReadU32IfVersion(10, uFidget))
        m_iFidgetOverride = static_cast<s32>(uFidget);
    xReader.ReadS32IfVersion(11, m_iAlertState);
    xReader.ReadBoolIfVersion(11, m_bInitiallyAlerted);
    xReader.ReadBoolIfVersion(11, m_bContentWithRole);
    xReader.ReadU32IfVersion(11, m_xDesiredAssignment.m_uTargetGuid);
    xReader.ReadS32IfVersion(11, m_xDesiredAssignment.m_iRole);
    u32 uRoleType = 0;
    xReader.ReadU32IfVersion(11, uRoleType);
    xReader.ReadVector3IfVersion(11, m_xDesiredAssignment.m_xTargetPosition);
    xReader.ReadU32IfVersion(11, m_uRequestedTurretGuid);
    xReader.ReadBoolIfVersion(11, m_bForcedTurretUse);
    xReader.ReadBoolIfVersion(11, m_bUseTurretBehaviour);
    u32 uRunningTree = 0;
    xReader.ReadU32IfVersionOrDefault(11, uRunningTree, 0);
    // The tree is pushed only if it still exists in the tree system, so a save naming a removed
    // tree loads without it. The qualified call runs the framework brain's version even if this
    // class overrides it.
    if (uRunningTree != 0 && Vesk_BehaviourTree_System::FindTree(uRunningTree))
        Vesk_Brain::PushBehaviourTree(uRunningTree, true);
    bool bHasKnowledge = false;
    xReader.ReadBoolIfVersion(11, bHasKnowledge);
    if (!bHasKnowledge)
        return;
    auto GetActorKnowledgeSystem = [this] { return m_pxKnowledge; };
    // Unlike the blackboard, the knowledge system is not created here. It has to exist before the
    // load, whenever the save contains knowledge.
    if (!GetActorKnowledgeSystem())
    {
        KELTO_ASSERT(GetActorKnowledgeSystem(), "No knowledge system created at restore time; unable to restore data. This might leave the "
                                                "chunk stream in a dodgy state.");
        // The block carries no length: whatever follows it cannot be found.
        SetSavedStateReadWhole(false);
        return;
    }
    if (!m_pxKnowledge->ReadFromChunkStream(xStream))
        SetSavedStateReadWhole(false);
}
