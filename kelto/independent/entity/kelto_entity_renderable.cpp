/*
 * Gives client entities a transform cached per frame, hide reasons that decide whether they are in
 * the render list, and one shared bounding volume tree built from that list. Incoming poses go to
 * the interpolator, and the first query of a frame brings the interpolated value into the cache.
 * Changes to the render list come first in a frame, then UpdateRenderableBVH(), then queries
 * through GetRenderableBVH(), then EndRenderableBVHUse(). A list change between update and end
 * asserts, and marks the tree as stale so that the next update clears it.
 */
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/core/kelto_hashid.h"

#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/entity/kelto_entity_renderview.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
// Raised by UpdateRenderableBVH() and lowered by EndRenderableBVHUse() or a reset; the render list
// must not change while it is up.
bool g_bRenderableBVHInUse = false;
bool s_bRenderListChanged = false;

const int CPU_PROFILE_UPDATE_RENDERABLE_BVH = 36;
const float DEBUG_FADE_DISTANCE = 25.0f;

Kelto_DynamicBVH& TheBVH()
{
    static Kelto_DynamicBVH s_xBVH;
    return s_xBVH;
}

// The renderables the BVH is updated from, gathered again every frame into the same storage.
std::vector<Kelto_Entity_Renderable*>& FrameObjects()
{
    static std::vector<Kelto_Entity_Renderable*> s_apxObjects;
    return s_apxObjects;
}

Kelto_Entity_RenderView*& InstalledView()
{
    static Kelto_Entity_RenderView* s_pxView = nullptr;
    return s_pxView;
}
} // namespace

// The view is not owned: a replaced one is not deleted here, and null uninstalls it.
void Kelto_Entity_RenderView::Install(Kelto_Entity_RenderView* pxView) { InstalledView() = pxView; }

Kelto_Entity_RenderView* Kelto_Entity_RenderView::Get() { return InstalledView(); }

bool Kelto_DynamicBVH_LOSQuery::IsIgnored(u32 uGuid, Kelto_Entity_Renderable* pxObject) const
{
    return pxObject->GetGuid() == uGuid;
}

bool Kelto_DynamicBVH_LOSQuery::TestLeaf(Kelto_Entity_Renderable* pxObject, const Kelto_LOS_InputData& xInput)
{
    return pxObject->TestLineOfSight(xInput, *m_pxResult);
}


// ---------------------------------------------------------------------------
// Construction

Kelto_Entity_Renderable* Kelto_Entity_Renderable::FindByGUID(u32 uGuid)
{
    return dynamic_cast<Kelto_Entity_Renderable*>(Kelto_Entity_System::FindClientEntity(uGuid, false));
}

// The most derived class builds the virtual Kelto_Entity base, so a class deriving from this one
// has to initialise it too, and the initialiser here is then ignored. The client base swaps the
// unregistered GUID for the pending one before the body hands GetGuid() to the interpolator. The
// frame stamps start at a value no early frame has, so the first query samples.
Kelto_Entity_Renderable::Kelto_Entity_Renderable(u16 usClassification)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED),
      Kelto_Entity_Client(usClassification, KELTO_GUID_UNREGISTERED, false),
      m_pxPosAndOriInterpolator(KELTO_NEW Kelto_PosAndOriInterpolator), m_uPositionFrame(0xFFFFFFFFu),
      m_uOrientationFrame(0xFFFFFFFFu), m_xPosition(0.0f, 0.0f, 0.0f), m_xOrientation(Kelto_Maths::IdentityMatrix3x3),
      m_xVelocity(0.0f, 0.0f, 0.0f), m_ucRenderFlags(RENDER_FLAG_MOVING), m_ucHideReasons(0)
{
    m_pxPosAndOriInterpolator->SetOwnerGuid(GetGuid());
    GetAllRenderablesList()->AddToList(this, false);
    AddToRenderList();
}

Kelto_Entity_Renderable::~Kelto_Entity_Renderable()
{
    delete m_pxPosAndOriInterpolator;
    m_pxPosAndOriInterpolator = nullptr;
    GetAllRenderablesList()->RemoveFromList(this);
    RemoveFromRenderList();
    ClearCustomRenderFlag();
}

// Takes ownership and deletes the previous interpolator, hence the test for the same pointer. Null
// is accepted and leaves the entity at its held transform. The frame stamps stay, so a value
// already queried this frame comes from the new interpolator only in the next one.
void Kelto_Entity_Renderable::SetInterpolator(Kelto_PosAndOriInterpolator* pxInterpolator)
{
    if (pxInterpolator == m_pxPosAndOriInterpolator)
        return;
    delete m_pxPosAndOriInterpolator;
    m_pxPosAndOriInterpolator = pxInterpolator;
}

// ---------------------------------------------------------------------------
// Movement

bool Kelto_Entity_Renderable::GetPosition(Kelto_Vector_3& rxPosition)
{
    rxPosition = GetPosition();
    return true;
}

// The first query of a frame samples position and velocity together and later ones return the held
// value, so a pose added after it shows only in the next frame.
const Kelto_Vector_3& Kelto_Entity_Renderable::GetPosition()
{
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (m_pxPosAndOriInterpolator && m_uPositionFrame != uFrame)
    {
        m_uPositionFrame = uFrame;
        m_pxPosAndOriInterpolator->GetPosition(m_xPosition, m_xVelocity);
    }
    return m_xPosition;
}

const Kelto_Matrix_3x3& Kelto_Entity_Renderable::GetOrientation()
{
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (m_pxPosAndOriInterpolator && m_uOrientationFrame != uFrame)
    {
        m_uOrientationFrame = uFrame;
        m_pxPosAndOriInterpolator->GetOrientation(m_xOrientation);
    }
    return m_xOrientation;
}

// Samples again even if the orientation was already read this frame, and stamps it so that
// GetOrientation() keeps this result.
void Kelto_Entity_Renderable::TakeInterpolatorOrientation()
{
    if (!m_pxPosAndOriInterpolator)
        return;
    m_uOrientationFrame = Kelto_Timers::GetFrameNumber();
    m_pxPosAndOriInterpolator->GetOrientation(m_xOrientation);
}

void Kelto_Entity_Renderable::GetVelocity(Kelto_Vector_3& rxVelocity)
{
    if (!m_pxPosAndOriInterpolator)
    {
        rxVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return;
    }
    // Called for its side effect: the position sample also fills in m_xVelocity.
    GetPosition();
    rxVelocity = m_xVelocity;
}

void Kelto_Entity_Renderable::SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    if (m_pxPosAndOriInterpolator)
        m_pxPosAndOriInterpolator->ResetTo(xPosition, xOrientation);
    // With both stamps at this frame, queries return the given transform and do not sample over it
    // until the next frame.
    m_uPositionFrame = m_uOrientationFrame = Kelto_Timers::GetFrameNumber();
    m_xPosition = xPosition;
    m_xOrientation = xOrientation;
    m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

// With an interpolator the pose becomes a timed sample and the held transform waits for the next
// query that samples. Without one the pose applies at once, fTime plays no part, and the entity
// counts as moving only if it is flagged as always moving.
void Kelto_Entity_Renderable::SetPositionAndOrientation(const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation,
                                                        float fTime)
{
    const bool bAlwaysMoving = (m_ucRenderFlags & RENDER_FLAG_ALWAYS_MOVING) != 0;
    if (m_pxPosAndOriInterpolator)
    {
        m_pxPosAndOriInterpolator->AddSample(xPosition, xOrientation, fTime);
        const bool bMoving = bAlwaysMoving || m_pxPosAndOriInterpolator->IsMoving();
        if (bMoving != ((m_ucRenderFlags & RENDER_FLAG_MOVING) != 0))
            SetMoving(bMoving);
        return;
    }
    m_xPosition = xPosition;
    xOrientation.ToMatrix(m_xOrientation);
    if (bAlwaysMoving)
        m_ucRenderFlags |= RENDER_FLAG_MOVING;
    else
        m_ucRenderFlags &= static_cast<u8>(~RENDER_FLAG_MOVING);
}

void Kelto_Entity_Renderable::InitialiseMovingObject(const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation,
                                                     const Kelto_Vector_3& xVelocity, float fTime)
{
    KELTO_ASSERT(m_pxPosAndOriInterpolator, "no interpolator - object can't move");
    if (m_pxPosAndOriInterpolator)
        m_pxPosAndOriInterpolator->InitialiseMovingObject(xPosition, xOrientation, xVelocity, fTime);
}

Kelto_Vector_3 Kelto_Entity_Renderable::GetLastReportedPosition() const
{
    return m_pxPosAndOriInterpolator ? m_pxPosAndOriInterpolator->GetLastReportedPosition() : m_xPosition;
}

void Kelto_Entity_Renderable::GetLastReportedOrientationMatrix(Kelto_Matrix_3x3& rxOrientation) const
{
    if (m_pxPosAndOriInterpolator)
        m_pxPosAndOriInterpolator->GetLastReportedOrientation().ToMatrix(rxOrientation);
    else
        rxOrientation = m_xOrientation;
}

// Without an interpolator only a matrix is held, so unlike the matrix version this has no
// fallback: it asserts and returns the identity rotation.
Kelto_Quat Kelto_Entity_Renderable::GetLastReportedOrientationQuat() const
{
    if (m_pxPosAndOriInterpolator)
        return m_pxPosAndOriInterpolator->GetLastReportedOrientation();
    KELTO_ASSERT(false, "can't return last reported orient quat for non-moving objects. Use "
                        "GetLastReportedOrientationMatrix()");
    return Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
}

void Kelto_Entity_Renderable::GetAngularVelocity(Kelto_Vector_3& rxAngularVelocity) const
{
    if (m_pxPosAndOriInterpolator)
        m_pxPosAndOriInterpolator->GetAngularVelocity(rxAngularVelocity);
    else
        rxAngularVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

void Kelto_Entity_Renderable::SetTimeLagType(u32 uType)
{
    KELTO_ASSERT(m_pxPosAndOriInterpolator, "no interpolator - object can't move");
    if (m_pxPosAndOriInterpolator)
        m_pxPosAndOriInterpolator->SetTimeLagType(uType);
}

// ---------------------------------------------------------------------------
// Queries a derived class answers

void Kelto_Entity_Renderable::GetLineOfSightAABB(Kelto_Bounding_Box&)
{
    // The box stays as the caller built it. RenderDebugInfo() and GetDebugColour() both use it, so
    // a class drawn through them has to override this.
    KELTO_ASSERT(false, "Code bug: the derived class does not implement GetLineOfSightAABB()");
}

// No hit by default, so a line of sight query passes through objects whose class does not override
// this.
bool Kelto_Entity_Renderable::TestLineOfSight(const Kelto_LOS_InputData&, Kelto_LOS_Result&) { return false; }

// ---------------------------------------------------------------------------
// Hiding and the render list

void Kelto_Entity_Renderable::SetHideReason(u8 ucReason, bool bSet)
{
    // Each reason has its own bits, so independent causes can hide an entity without undoing each
    // other. The render list is touched only when IsHidden() changes its answer. OnHiddenChanged()
    // runs last and so sees the list already updated.
    const bool bWasHidden = IsHidden();
    if (bSet)
        m_ucHideReasons |= ucReason;
    else
        m_ucHideReasons &= static_cast<u8>(~ucReason);
    if (bWasHidden == IsHidden())
        return;
    if (bSet)
        RemoveFromRenderList();
    else
        AddToRenderList();
    OnHiddenChanged();
}

// Does nothing for an entity already in the list. The constructor comes through here, so creating
// a renderable while the tree is in use asserts as well.
void Kelto_Entity_Renderable::AddToRenderList()
{
    if (IsInRenderList())
        return;
    KELTO_ASSERT(!g_bRenderableBVHInUse, "Code bug: changing entity render list during rendering - this can cause crashes");
    GetRenderList()->AddToList(this, false);
    m_ucRenderFlags |= RENDER_FLAG_IN_RENDER_LIST;
    s_bRenderListChanged = true;
}

void Kelto_Entity_Renderable::RemoveFromRenderList()
{
    if (!IsInRenderList())
        return;
    KELTO_ASSERT(!g_bRenderableBVHInUse, "Code bug: changing entity render list during rendering - this can cause crashes");
    GetRenderList()->RemoveFromList(this);
    // Taken out at once and not left to the next clearing: the destructor comes this way, and no
    // leaf may point to a deleted object.
    TheBVH().RemoveObject(this);
    m_ucRenderFlags &= static_cast<u8>(~RENDER_FLAG_IN_RENDER_LIST);
    s_bRenderListChanged = true;
}

// Deactivation is a hide reason of its own, so activating does not reveal an entity that is also
// hidden for another reason.
void Kelto_Entity_Renderable::Activate()
{
    Kelto_Entity_Client::Activate();
    SetHiddenWhileDeactivated(false);
}

void Kelto_Entity_Renderable::Deactivate()
{
    Kelto_Entity_Client::Deactivate();
    SetHiddenWhileDeactivated(true);
    ClearCustomRenderFlag();
}

// ---------------------------------------------------------------------------
// Debug drawing

u32 Kelto_Entity_Renderable::GetDebugColour(const Kelto_Vector_3& xCamera)
{
    // Fades over 25 units beyond the box's radius: with radius 5 and the camera 17.5 from the
    // centre, 12.5 / 25 leaves a fade of 0.5 and an alpha of 127, or 0x7F in the top byte. From 25
    // units on the result is 0, which RenderDebugInfo() takes as nothing to draw.
    Kelto_Bounding_Box xBox;
    GetLineOfSightAABB(xBox);
    const Kelto_Vector_3 xCentre = xBox.GetCentre();
    const float fRadius = xBox.GetRadius();
    float fFade = ((xCamera - xCentre).Magnitude() - fRadius) / DEBUG_FADE_DISTANCE;
    fFade = 1.0f - (fFade < 0.0f ? 0.0f : (fFade > 1.0f ? 1.0f : fFade));
    if (fFade <= 0.0f)
        return 0;
    const u32 uAlpha = static_cast<u32>(fFade * 255.0f) << 24;
    // A fade below 1/255 truncates to alpha 0; with the colour bits added the result would no
    // longer read as nothing to draw.
    if (!uAlpha)
        return 0;
    const u32 uColour = (IsStampedThisFrame() && fRadius > 0.001f) ? 0xFFFFFFu : 0xFF0000u;
    return uAlpha | uColour;
}

void Kelto_Entity_Renderable::RenderDebugInfo()
{
    Kelto_Entity_Client::RenderDebugInfo();
    Kelto_Entity_RenderView* pxView = Kelto_Entity_RenderView::Get();
    Kelto_Vector_3 xCamera;
    // The installed view answers for the current camera; without one there is nothing to fade against.
    if (!pxView || !pxView->GetCameraPosition(xCamera))
        return;
    const u32 uColour = GetDebugColour(xCamera);
    if (!uColour)
        return;
    static const u32 s_uEntitiesCategory = Kelto_GetHashID("Entities");
    Kelto_Bounding_Box xBox;
    GetLineOfSightAABB(xBox);
    Kelto_Primitive_Render::SetDrawParameters(0.0f, s_uEntitiesCategory, true);
    Kelto_Primitive_Render::AddBoundingBoxIfEnabled(xBox, Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                                                    Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), uColour);
    Kelto_Primitive_Render::AddCrossIfEnabled(xBox.GetCentre(), uColour, 1.0f);
    Kelto_Primitive_Render::FontPrintf(xBox.GetCentre(), uColour, "%d", static_cast<int>(GetGuid()));
}

void Kelto_Entity_Renderable::DoRenderDebugInfo()
{
    Kelto_Classified_List_It<Kelto_Entity_Renderable> xIt(GetRenderList(), true);
    for (; !xIt.Done(); xIt.Next())
        xIt.GetCurrent()->RenderDebugInfo();
}

// ---------------------------------------------------------------------------
// Class-wide state

Kelto_Classified_List<Kelto_Entity_Renderable>* Kelto_Entity_Renderable::GetRenderList()
{
    static Kelto_Classified_List<Kelto_Entity_Renderable> s_xList(8);
    return &s_xList;
}

Kelto_Classified_List<Kelto_Entity_Renderable>* Kelto_Entity_Renderable::GetAllRenderablesList()
{
    // Joined in the constructor and left in the destructor, hidden or not, so FindByGuid() also
    // finds entities that are off the render list.
    static Kelto_Classified_List<Kelto_Entity_Renderable> s_xList(8);
    return &s_xList;
}

Kelto_Entity_Renderable* Kelto_Entity_Renderable::FindByGuid(u32 uGuid)
{
    return GetAllRenderablesList()->FindEntity(uGuid, true);
}

bool Kelto_Entity_Renderable::HasRenderListChanged() { return s_bRenderListChanged; }

bool Kelto_Entity_Renderable::IsValidAndSensiblySized(const Kelto_Bounding_Box& xBox)
{
    // Negated so that a NaN fails the test, as comparisons with it are false. A flat box, with min
    // equal to max, passes.
    if (!(xBox.MaxX >= xBox.MinX && xBox.MaxY >= xBox.MinY && xBox.MaxZ >= xBox.MinZ))
        return false;
    const float fLimit = SENSIBLE_COORDINATE_LIMIT;
    return xBox.MinX > -fLimit && xBox.MinY > -fLimit && xBox.MinZ > -fLimit && xBox.MaxX < fLimit &&
           xBox.MaxY < fLimit && xBox.MaxZ < fLimit;
}

// Handed to the tree as its source of bounds. A bad box is only reported by the assert and is
// still passed on as it is.
void Kelto_Entity_Renderable::GetValidatedBounds(Kelto_Entity_Renderable* pxObject, Kelto_Bounding_Box& rxBox)
{
    pxObject->GetRenderBoundingBox(rxBox);
    const Kelto_Bounding_Box& xAABB = rxBox;
    KELTO_ASSERTF(Kelto_Entity_Renderable::IsValidAndSensiblySized(xAABB),
                  "Entity reported invalid or oversized BB (GUID %u, classification %u)", pxObject->GetGuid(),
                  static_cast<u32>(pxObject->GetClassification()));
}

void Kelto_Entity_Renderable::UpdateRenderableBVH()
{
    KELTO_ASSERT(!g_bRenderableBVHInUse, "Code bug: UpdateRenderableBVH() called multiple times a frame");
    g_bRenderableBVHInUse = true;
    Kelto_CPUProfile_Scope xProfile(CPU_PROFILE_UPDATE_RENDERABLE_BVH, "Update RenderableBVH");
    // A refit would keep the leaves of the old list, so a changed list starts from an empty tree.
    // This has to precede WillBuild(), which then judges the cleared tree.
    if (s_bRenderListChanged)
    {
        TheBVH().Clear();
        s_bRenderListChanged = false;
    }
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    std::vector<Kelto_Entity_Renderable*>& apxObjects = FrameObjects();
    apxObjects.clear();
    // A refit reads only the tree's own leaves: the render list is walked only for a build.
    if (TheBVH().WillBuild(uFrame))
    {
        apxObjects.reserve(GetRenderList()->GetNumEntries());
        Kelto_Classified_List_It<Kelto_Entity_Renderable> xIt(GetRenderList(), true);
        for (; !xIt.Done(); xIt.Next())
            apxObjects.push_back(xIt.GetCurrent());
    }
    // On a refit the array is empty. WillBuild() and Update() get the same uFrame so that both
    // decide on the same frame.
    TheBVH().Update(apxObjects.data(), static_cast<u32>(apxObjects.size()), &GetValidatedBounds, uFrame);
}

Kelto_DynamicBVH& Kelto_Entity_Renderable::GetRenderableBVH()
{
    KELTO_ASSERT(g_bRenderableBVHInUse, "Code bug: GetRenderableBVH() called before BVH has been updated");
    if (s_bRenderListChanged)
    {
        KELTO_ASSERT(false, "Code bug: Renderable list has changed since BVH updated");
        // Lowered first because UpdateRenderableBVH() asserts that it is down. The tree is updated
        // in place, so references taken earlier see the new contents.
        g_bRenderableBVHInUse = false;
        UpdateRenderableBVH();
    }
    return TheBVH();
}

// Checks nothing, so the tree may be empty or behind the render list.
Kelto_DynamicBVH& Kelto_Entity_Renderable::GetRawRenderableBVH() { return TheBVH(); }

bool Kelto_Entity_Renderable::IsRenderableBVHInUse() { return g_bRenderableBVHInUse; }

void Kelto_Entity_Renderable::EndRenderableBVHUse() { g_bRenderableBVHInUse = false; }

void Kelto_Entity_Renderable::ResetRenderableBVH()
{
    TheBVH().Clear();
    // Swapping with an empty vector gives up the storage, which clear() would keep. The render
    // list itself is left as it is.
    std::vector<Kelto_Entity_Renderable*>().swap(FrameObjects());
    g_bRenderableBVHInUse = false;
}
