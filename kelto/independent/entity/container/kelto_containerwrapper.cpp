/*
 * Hangs a client container on its parent's animation, at a marker or a bone, and passes input,
 * flags, visibility, animation and render calls on to the instance behind that attachment. The
 * instance is looked up again for each call through the shared systems pointer, so SetSystems must
 * run before anything is attached, and calls made without an instance have no effect. When a bone
 * attachment replaces the parent's skin, Update switches between the two. Independently of any
 * attachment, the wrapper can build a server instance tree, from which it takes a skin and
 * animation for the parent itself.
 */
#include "kelto/independent/entity/container/kelto_containerwrapper.h"

#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Stands for "no entity" both ways: passed as the owner when there is no parent, and compared with
// the parent's own parent in Update.
const u32 WRAPPER_NO_ENTITY = 999;
const f32 WRAPPER_SAME_SKIN_BLEND = 0.2f;

// One pointer shared by all wrappers. Being a function-local static, it is ready whenever it is
// first asked for, whatever the order of static initialisation. Nothing here deletes what it
// points to.
Kelto_ContainerWrapper_Systems*& WrapperSystems()
{
    static Kelto_ContainerWrapper_Systems* s_pxSystems = nullptr;
    return s_pxSystems;
}
} // namespace

// The parent is borrowed, never deleted here, so it must stay valid while the wrapper uses it. It
// may be null, in which case attaching is refused.
Kelto_ContainerWrapper::Kelto_ContainerWrapper(Kelto_ContainerWrapper_Parent* pxParent)
    : m_pxParent(pxParent),
      m_pxAttachment(nullptr),
      m_bLinkedToMarker(false),
      m_bReplaceSkin(false),
      m_bFollowVisibility(false),
      m_bVisible(false),
      m_pxServerTree(nullptr)
{
}

Kelto_ContainerWrapper::~Kelto_ContainerWrapper()
{
    Detach();
    DestroyServerTree();
}

void Kelto_ContainerWrapper::SetSystems(Kelto_ContainerWrapper_Systems* pxSystems) { WrapperSystems() = pxSystems; }

Kelto_ContainerWrapper_Systems* Kelto_ContainerWrapper::GetSystems() { return WrapperSystems(); }

Kelto_ContainerWrapper_Instance* Kelto_ContainerWrapper::GetInstance() const
{
    return m_pxAttachment && WrapperSystems() ? WrapperSystems()->GetInstance(*m_pxAttachment) : nullptr;
}

// Shared start of both attach methods. Null means stop: there is no parent or animation (both
// reported), or something is already attached (silent), so a second attach is ignored until
// Detach.
Kelto_Animation* Kelto_ContainerWrapper::BeginAttach()
{
    if (!m_pxParent)
    {
        KELTO_ASSERT(m_pxParent, "Null parent pointer");
        return nullptr;
    }
    if (m_pxAttachment)
        return nullptr;
    Kelto_Animation* pxAnimation = m_pxParent->GetAnimation();
    if (!pxAnimation)
    {
        KELTO_ASSERT(pxAnimation, "No animation to attach container to.");
        return nullptr;
    }
    // Reset only once the checks have passed, so a refused attach leaves the flags of an existing
    // attachment alone. The follow-visibility flag is not reset here; Detach clears it.
    m_bLinkedToMarker = false;
    m_bReplaceSkin = false;
    m_bVisible = false;
    return pxAnimation;
}

void Kelto_ContainerWrapper::AttachToMarker(u32 uDefinitionHash, const Kelto_PhysicalObject_InputState& xState,
                                            u32 uMarkerHash)
{
    Kelto_Animation* pxAnimation = BeginAttach();
    if (!pxAnimation)
        return;
    if (uMarkerHash == 0)
    {
        KELTO_ASSERT(false, "No marker point specified");
        return;
    }
    const u32 uOwner = m_pxParent ? m_pxParent->GetGuid() : WRAPPER_NO_ENTITY;
    // The marker is checked before anything is created. A missing marker, missing systems and a
    // failed link all end in the same report below, where the delete also copes with null.
    Kelto_AnimationAttachment* pxAttachment =
        pxAnimation->HasMarker(uMarkerHash) && WrapperSystems()
            ? WrapperSystems()->CreateMarkerAttachment(uDefinitionHash, xState, uOwner)
            : nullptr;
    if (pxAttachment && pxAttachment->LinkToAnimation(pxAnimation, uMarkerHash, false))
    {
        // Kept only after the link succeeded, so a failed attempt leaves the wrapper unattached
        // and free to try again.
        m_pxAttachment = pxAttachment;
        m_bLinkedToMarker = true;
        // A parent that is already hidden must pass that on now, or the new attachment would
        // appear without it.
        if (m_pxParent->IsHidden())
            m_pxAttachment->SetHidden(true);
        return;
    }
    delete pxAttachment;
    KELTO_ASSERTF(false, "Failed to link to marker point (with hash 0x%08x)", uMarkerHash);
}

void Kelto_ContainerWrapper::AttachToBone(u32 uDefinitionHash, const Kelto_PhysicalObject_InputState& xState,
                                          s32 iBoneIndex, bool bReplaceSkin)
{
    Kelto_Animation* pxAnimation = BeginAttach();
    if (!pxAnimation)
        return;
    const Kelto_Hierarchy* pxSkin = pxAnimation->GetSkin(0);
    // Without a skin the animation counts as having one bone, so just -1 and 0 are accepted. With
    // 20 bones the range is -1 to 19, and an index of 20 is reported and replaced by bone 0.
    const s32 iBones = pxSkin ? pxSkin->GetNumberOfBones() : 1;
    if (iBoneIndex < -1 || iBoneIndex >= iBones)
    {
        KELTO_ASSERTF(false, "Bone index %d is out-of-range. Number of bones in skin is %d.", (int)iBoneIndex,
                      (int)iBones);
        iBoneIndex = 0;
    }
    const u32 uOwner = m_pxParent ? m_pxParent->GetGuid() : WRAPPER_NO_ENTITY;
    Kelto_AnimationAttachment_BoneRelative* pxAttachment =
        WrapperSystems() ? WrapperSystems()->CreateBoneAttachment(uDefinitionHash, xState, uOwner) : nullptr;
    // The zero offset and identity rotation place the attachment exactly on the bone.
    if (!pxAttachment ||
        !pxAttachment->LinkToBone(pxAnimation, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityQuat, iBoneIndex,
                                  false))
    {
        KELTO_ASSERTF(false, "Failed to link to bone %d.", (int)iBoneIndex);
        delete pxAttachment;
        return;
    }
    m_pxAttachment = pxAttachment;
    if (m_pxParent->IsHidden())
        m_pxAttachment->SetHidden(true);
    // Done last, so that a failed link never sets the give-way flag on the parent. The member flag
    // is what makes Update act.
    if (bReplaceSkin)
    {
        m_pxParent->SetSkinFlag(SKIN_FLAG_GIVE_WAY, true);
        m_bReplaceSkin = true;
    }
}

// An attachment still linked to an animation is released through its own Detach; one without a
// parent animation is deleted here. Either way the pointer is dropped, which allows a new attach.
// The server tree is not touched.
void Kelto_ContainerWrapper::Detach()
{
    if (m_pxAttachment)
    {
        if (m_pxAttachment->HasParentAnimation())
            m_pxAttachment->Detach(true);
        else
            delete m_pxAttachment;
    }
    m_pxAttachment = nullptr;
    m_bLinkedToMarker = false;
    m_bReplaceSkin = false;
    m_bFollowVisibility = false;
    m_bVisible = false;
}

// Clearing the pointer lets ReplaceSkinWithContainer build a tree again.
void Kelto_ContainerWrapper::DestroyServerTree()
{
    delete m_pxServerTree;
    m_pxServerTree = nullptr;
}

// The wrapper keeps no copy of the state: sent while there is no instance, it is lost and has to
// be sent again after attaching.
void Kelto_ContainerWrapper::SetInputState(const Kelto_PhysicalObject_InputState& xState)
{
    if (Kelto_ContainerWrapper_Instance* pxInstance = GetInstance())
        pxInstance->SetInputState(xState);
}

// Valid indices are 0 to 7. A result of 0 can also mean a bad index or no instance, so callers
// cannot tell these from an input that is really 0.
u32 Kelto_ContainerWrapper::GetInput(u32 uIndex) const
{
    if (uIndex > 7)
    {
        KELTO_ASSERT(uIndex <= 7, "Invalid container input state index");
        return 0;
    }
    const Kelto_ContainerWrapper_Instance* pxInstance = GetInstance();
    if (!pxInstance)
        return 0;
    Kelto_PhysicalObject_InputState xState;
    pxInstance->GetInputState(xState);
    return xState.GetInput(uIndex);
}

// Acts only for a skin replacement. While the parent has no parent entity of its own, its skin
// gives way and the container's meshes are flagged to show; once it has one, the meshes are
// flagged to hide and the parent's skin stops giving way.
void Kelto_ContainerWrapper::Update()
{
    if (!m_bReplaceSkin || !m_pxAttachment || !m_pxParent)
        return;
    bool bVisible = false;
    if (m_pxParent->GetParentGuid() == WRAPPER_NO_ENTITY)
    {
        m_pxParent->SetSkinFlag(SKIN_FLAG_GIVE_WAY, true);
        SetMeshFlags(false, true);
    }
    else
    {
        // A hidden parent keeps its give-way flag for now; the first Update after it is shown
        // again clears it.
        if (!m_pxParent->IsHidden())
            m_pxParent->SetSkinFlag(SKIN_FLAG_GIVE_WAY, false);
        SetMeshFlags(true, false);
        bVisible = true;
    }
    if (m_bFollowVisibility)
        SetVisible(bVisible);
}

// Refused during skin replacement because Update rewrites the same two flags and would override
// the request.
void Kelto_ContainerWrapper::HideMeshes()
{
    if (m_bReplaceSkin)
    {
        KELTO_ASSERT(!m_bReplaceSkin, "Can't hide meshes when doing skin replacement.");
        return;
    }
    SetMeshFlags(true, false);
}

// Both arguments refer to the hide flag: true, false sets hide; false, true sets show; false,
// false leaves neither.
void Kelto_ContainerWrapper::SetMeshFlags(bool bApply, bool bRemove)
{
    if (bApply && bRemove)
    {
        KELTO_ASSERT(!(bApply && bRemove), "Parameters are mutually exclusive");
        return;
    }
    Kelto_ContainerWrapper_Instance* pxInstance = GetInstance();
    if (!pxInstance)
        return;
    // Both bits are cleared first so that hide and show are never set together; the instance's
    // other flags are kept.
    u32 uFlags = pxInstance->GetFlags() & ~(INSTANCE_FLAG_HIDE_MESHES | INSTANCE_FLAG_SHOW_MESHES);
    if (bApply)
        uFlags |= INSTANCE_FLAG_HIDE_MESHES;
    if (bRemove)
        uFlags |= INSTANCE_FLAG_SHOW_MESHES;
    pxInstance->SetFlags(uFlags);
}

void Kelto_ContainerWrapper::SetVisible(bool bVisible)
{
    if (bVisible == m_bVisible)
        return;
    Kelto_ContainerWrapper_Instance* pxInstance = GetInstance();
    if (!pxInstance)
        return;
    pxInstance->SetVisible(bVisible);
    // Remembered only after the instance has received it, so a change requested without an
    // instance is not mistaken for one already made.
    m_bVisible = bVisible;
}

// Affects just the meshes whose skin in slot 0 has the old hash. Equal hashes change the animation
// alone; different ones swap the skin first. A return inside the lambda skips that one mesh.
void Kelto_ContainerWrapper::SetAnimation(u32 uOldSkinHash, u32 uNewSkinHash, u32 uAnimHash)
{
    Kelto_ContainerWrapper_Instance* pxInstance = GetInstance();
    if (!pxInstance)
        return;
    pxInstance->ForEachMesh([=](Kelto_ContainerWrapper_Mesh& rxMesh) {
        Kelto_Animation* pxAnimation = rxMesh.GetAnimation();
        if (!pxAnimation || pxAnimation->GetSkinHashID(0) != uOldSkinHash)
            return;
        f32 fBlend = 0.0f;
        if (uOldSkinHash == uNewSkinHash)
        {
            // The controller may be of another kind, and the cast then gives null, which counts as
            // not playing. Without this test, repeating a call would restart the running
            // animation.
            const auto* pxPlaying = dynamic_cast<const Kelto_AnimationController_Animation*>(rxMesh.GetController());
            if (pxPlaying && pxPlaying->GetAnimHashID() == uAnimHash && pxPlaying->IsPlaying())
                return;
            fBlend = WRAPPER_SAME_SKIN_BLEND;
        }
        else
        {
            pxAnimation->SetSkin(uNewSkinHash, 0);
            // Reading the hash back is how a failed skin change is noticed; the new animation is
            // then not started on this mesh.
            if (pxAnimation->GetSkinHashID(0) != uNewSkinHash)
            {
                KELTO_ASSERT(false, "Failed to create skin");
                return;
            }
        }
        // The blend is 0.2 when the skin stays and 0 after a swap. A mesh that uses neither kind
        // of tween gets a zero-length one even when its skin stays.
        Kelto_AnimationBlend* pxBlend = nullptr;
        if (rxMesh.UsesAnimatedTween())
            pxBlend = KELTO_NEW Kelto_AnimationBlend_AnimatedTween(fBlend, false);
        else if (rxMesh.UsesTween())
            pxBlend = KELTO_NEW Kelto_AnimationBlend_Tween(fBlend, false);
        else
            pxBlend = KELTO_NEW Kelto_AnimationBlend_Tween(0.0f, false);
        rxMesh.PlayAnimation(uAnimHash, pxBlend);
    });
}

// Works on the parent's own skin and needs no attachment. An existing tree makes the call do
// nothing, so the replacement happens once until DestroyServerTree.
void Kelto_ContainerWrapper::ReplaceSkinWithContainer(u32 uDefinitionHash,
                                                      const Kelto_PhysicalObject_InputState& xState, bool bCreate)
{
    if (!m_pxParent || m_pxServerTree || !bCreate || !WrapperSystems())
        return;
    m_pxServerTree = WrapperSystems()->CreateServerInstance(uDefinitionHash, xState);
    if (!m_pxServerTree)
        return;
    u32 uSkin = 0;
    u32 uAnim = 0;
    if (!m_pxServerTree->FindFirstMeshWithSkin(uSkin, uAnim))
    {
        KELTO_ASSERT(false, "Failed to replace skin with container mesh.");
        return;
    }
    m_pxParent->SetSkinAndAnimation(uSkin, uAnim);
}

void Kelto_ContainerWrapper::Render(u32 uRenderFlags, u32 uFilter)
{
    if (Kelto_ContainerWrapper_Instance* pxInstance = GetInstance())
        pxInstance->Render(uRenderFlags, uFilter);
}

// ---------------------------------------------------------------------------
// The server instance tree of a replaced skin

Kelto_ContainerWrapper_ServerInstanceTree::Kelto_ContainerWrapper_ServerInstanceTree()
    : m_pxContext(new Kelto_ServerContainerInstanceContext(nullptr)), m_pxRoot(nullptr)
{
}

Kelto_ContainerWrapper_ServerInstanceTree::~Kelto_ContainerWrapper_ServerInstanceTree()
{
    // The root goes first because it was created with a pointer to the context.
    Kelto_Container_System::DestroyServerInstance(m_pxRoot);
    delete m_pxContext;
}

// Returns a tree the caller owns, or null when no root could be created. The root gets its ID and
// is initialised before it receives its inputs.
Kelto_ContainerWrapper_ServerInstanceTree* Kelto_ContainerWrapper_ServerInstanceTree::Create(
    u32 uDefinitionHash, const Kelto_PhysicalObject_InputState& xState)
{
    Kelto_ContainerWrapper_ServerInstanceTree* pxTree = new Kelto_ContainerWrapper_ServerInstanceTree;
    pxTree->m_pxRoot = Kelto_Container_System::CreateServerInstance(uDefinitionHash, pxTree->m_pxContext, nullptr);
    if (!pxTree->m_pxRoot)
    {
        delete pxTree;
        return nullptr;
    }
    pxTree->m_pxRoot->SetUniqueID(uKELTO_CONTAINER_UNIQUE_ID_ROOT);
    Kelto_ServerContainerInstance_InitContext xInit;
    pxTree->m_pxRoot->Initialise(nullptr, xInit);
    Kelto_Container_InputState xInputs;
    // The root is given at least one input. A state with 3 inputs sets the count to 3 and copies 0
    // to 2; a state with none sets it to 1 and copies nothing.
    xInputs.SetCount(xState.GetNumInputs() == 0 ? 1 : xState.GetNumInputs());
    for (u32 u = 0; u < xState.GetNumInputs() && u < uKELTO_MAX_NUM_CONTAINER_INPUTS; ++u)
        xInputs.SetInput(u, xState.GetInput(u));
    pxTree->m_pxRoot->SetInputState(xInputs, nullptr);
    return pxTree;
}

// On false both outputs are left as they were. "First" means first in the order VisitTree walks
// the tree.
bool Kelto_ContainerWrapper_ServerInstanceTree::FindFirstMeshWithSkin(u32& ruSkinHash, u32& ruAnimHash)
{
    class MeshFinder : public Kelto_ContainerInstanceVisitor
    {
    public:
        void Visit(Kelto_ServerContainerInstance& rxInstance) override
        {
            // The visitor has no way to end the walk, so later visits return at once to keep the
            // first match.
            if (m_pxFound || rxInstance.GetClassification() != KeltoContainerClass_Mesh)
                return;
            const Kelto_Container_Mesh* pxMesh = dynamic_cast<const Kelto_Container_Mesh*>(rxInstance.GetDefinition());
            // A skin hash of 0 counts as no skin, and the search goes on to the next mesh.
            if (pxMesh && pxMesh->m_uSkinHash != 0)
                m_pxFound = pxMesh;
        }
        const Kelto_Container_Mesh* m_pxFound = nullptr;
    };
    MeshFinder xFinder;
    Kelto_ServerContainerInstance::VisitTree(m_pxRoot, xFinder);
    if (!xFinder.m_pxFound)
        return false;
    ruSkinHash = xFinder.m_pxFound->m_uSkinHash;
    ruAnimHash = xFinder.m_pxFound->m_uAnimationHash;
    return true;
}
