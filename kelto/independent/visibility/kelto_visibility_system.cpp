/*
 * Runs the level's occlusion pass as a frame cycle: Update starts a task, DrawOccluders clears the
 * map and draws the mesh into it on a worker, FinishUpdate waits, and IsVisible then tests boxes
 * against the result. The calls share the one state object s, kept consistent by call order and
 * not by a lock, with bDrawing marking when other calls must stay away. The mesh arrives from the
 * chunk loader through a small installed target, and the map is made by the first draw that finds
 * a mesh.
 */
#include "kelto/independent/visibility/kelto_visibility_system.h"

#include <atomic>

#include "kelto/independent/chunksystem/kelto_chunk_occlusionmesh.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/visibility/kelto_occlusionmap.h"
#include "kelto/independent/visibility/kelto_occlusionmesh.h"

namespace
{
const int PROFILE_VISIBILITY_UPDATE = 68;

struct VisibilityState
{
    Kelto_OcclusionMesh* pxMesh = nullptr;
    Kelto_OcclusionMap* pxMap = nullptr;
    u32 uMapWidth = Kelto_Visibility_System::DEFAULT_MAP_WIDTH;
    u32 uMapHeight = Kelto_Visibility_System::DEFAULT_MAP_HEIGHT;
    Kelto_Task_Function* pxTask = nullptr;
    bool bRenderEverything = false;
    unsigned uDebugRenderOpacity = 0;
    bool bXRayMode = false;
    // Set from the start of the occlusion task to its awaited end: the worker's window.
    std::atomic<bool> bDrawing{false};
};

VisibilityState s;

// The chunk loader's way in for "OCMH".
class OcclusionTarget : public Kelto_Chunk_OcclusionTarget
{
public:
    bool ReadOcclusionMesh(Kelto_Chunk_Stream& rxStream, u32 uVersion) override
    {
        return Kelto_Visibility_System::ReadOcclusionMesh(rxStream, uVersion);
    }
};
OcclusionTarget s_xOcclusionTarget;

void DeleteMeshAndMap()
{
    delete s.pxMesh;
    s.pxMesh = nullptr;
    delete s.pxMap;
    s.pxMap = nullptr;
}
} // namespace

void Kelto_Visibility_System::Initialise()
{
    s.bRenderEverything = false;
    s.bXRayMode = false;
    s.uDebugRenderOpacity = 0;
    // The console is given pointers to fields of s, which lives as long as the program. The test
    // keeps a second Initialise from adding the same name twice.
    if (!Kelto_CommandConsole::VarExists(u"Visibility.RenderEverything"))
        Kelto_CommandConsole::AddVar_Bool(u"Visibility.RenderEverything", &s.bRenderEverything);
    if (!Kelto_CommandConsole::VarExists(u"Visibility.DebugRenderOpacity"))
        Kelto_CommandConsole::AddVar_UInt(u"Visibility.DebugRenderOpacity", &s.uDebugRenderOpacity, 0, 10);
    if (!Kelto_CommandConsole::VarExists(u"Visibility.XRayMode"))
        Kelto_CommandConsole::AddVar_Bool(u"Visibility.XRayMode", &s.bXRayMode);
    s.pxMesh = nullptr;
    s.pxMap = nullptr;
    if (!s.pxTask)
        s.pxTask = new Kelto_Task_Function(&Kelto_Visibility_System::DrawOccluders);
    Kelto_Chunk_OcclusionTarget::Install(&s_xOcclusionTarget);
}

void Kelto_Visibility_System::ResetForLevel()
{
    KELTO_ASSERT(!s.bDrawing.load(), "the level is reset while the occlusion task runs");
    DeleteMeshAndMap();
}

void Kelto_Visibility_System::Shutdown()
{
    // The worker uses the mesh and the map, so it must end before either is deleted.
    if (s.pxTask)
        s.pxTask->WaitForCompletion();
    s.bDrawing.store(false);
    delete s.pxTask;
    s.pxTask = nullptr;
    DeleteMeshAndMap();
    // A target that other code has installed since is left in place.
    if (Kelto_Chunk_OcclusionTarget::GetInstance() == &s_xOcclusionTarget)
        Kelto_Chunk_OcclusionTarget::Install(nullptr);
}

void Kelto_Visibility_System::Update()
{
    // A level without occluders has nothing to draw: no worker is woken for it.
    if (s.bRenderEverything || !s.pxTask || !s.pxMesh)
        return;
    Kelto_CPUProfile_Scope xProfile(PROFILE_VISIBILITY_UPDATE, "Visibility Update");
    // Raised before Start, since the worker may run at once and its window would otherwise begin
    // unmarked.
    s.bDrawing.store(true);
    s.pxTask->Start();
}

void Kelto_Visibility_System::FinishUpdate()
{
    Kelto_CPUProfile_Scope xProfile(PROFILE_VISIBILITY_UPDATE, "Visibility Update");
    if (s.pxTask)
        s.pxTask->WaitForCompletion();
    // Lowered here and not by the worker, so IsVisible asserts until this call even when the
    // drawing ended early.
    s.bDrawing.store(false);
}

void Kelto_Visibility_System::DrawOccluders()
{
    // Made on the worker once there is a mesh, then kept for later frames; a size set afterwards
    // does not change it.
    if (s.pxMesh && !s.pxMap)
        s.pxMap = new Kelto_OcclusionMap(static_cast<s32>(s.uMapWidth), static_cast<s32>(s.uMapHeight));
    if (!s.pxMap || s.bRenderEverything)
        return;
    // Without a current camera the map stays empty and every box visible.
    if (!s.pxMap->Begin())
        return;
    if (s.pxMesh)
        s.pxMesh->Render(*s.pxMap);
}

void Kelto_Visibility_System::DebugRender()
{
    if (s.pxMap && s.uDebugRenderOpacity)
        s.pxMap->DebugRender(s.uDebugRenderOpacity);
}

bool Kelto_Visibility_System::IsVisible(const Kelto_Bounding_Box& xBox, bool bFrustumCheck, bool bFineTest)
{
    KELTO_ASSERT(!s.bDrawing.load(), "IsVisible called while the occlusion task draws the map");
    // This comes before the RenderEverything switch, so the switch turns off occlusion only: a box
    // outside the view still gives false when bFrustumCheck is set.
    if (bFrustumCheck && !Kelto_IsBoxInViewFrustum(xBox))
        return false;
    if (s.bRenderEverything)
        return true;
    if (s.pxMap)
        return s.pxMap->IsBoxVisible(xBox, bFineTest);
    return true;
}

bool Kelto_Visibility_System::ReadOcclusionMesh(Kelto_Chunk_Stream& rxStream, u32 uVersion)
{
    KELTO_ASSERT(!s.bDrawing.load(), "an occlusion mesh is read while the occlusion task draws the map");
    if (s.pxMesh)
        s.pxMesh->Clear();
    else
        s.pxMesh = new Kelto_OcclusionMesh();
    if (s.pxMesh->ReadFromChunkStream(rxStream, uVersion))
        return true;
    // A refused mesh is deleted, not kept empty, so the null test in Update finds nothing to draw
    // and starts no task.
    delete s.pxMesh;
    s.pxMesh = nullptr;
    return false;
}

void Kelto_Visibility_System::SetOcclusionMapSize(u32 uWidth, u32 uHeight)
{
    // 0 % 256 is 0, so a zero width needs its own test. 512 passes; 640 leaves 128 and is refused.
    if (uWidth == 0 || (uWidth % 256) != 0 || uHeight == 0)
    {
        KELTO_ASSERTF(false, "occlusion map size %u x %u refused: the width must be a multiple of 256", uWidth,
                      uHeight);
        return;
    }
    const Kelto_OcclusionMap* s_pxOcclusionMap = s.pxMap;
    KELTO_ASSERT(!s_pxOcclusionMap, "setting occlusion map size after it's been created");
    // An existing map keeps its size until ResetForLevel or Shutdown deletes it, so the size
    // getters report the size for the next map, not always that of the current one.
    s.uMapWidth = uWidth;
    s.uMapHeight = uHeight;
}

bool Kelto_Visibility_System::IsXRayMode() { return s.bXRayMode; }
u32 Kelto_Visibility_System::GetOcclusionMapWidth() { return s.uMapWidth; }
u32 Kelto_Visibility_System::GetOcclusionMapHeight() { return s.uMapHeight; }
const Kelto_OcclusionMap* Kelto_Visibility_System::GetOcclusionMap() { return s.pxMap; }
const Kelto_OcclusionMesh* Kelto_Visibility_System::GetOcclusionMesh() { return s.pxMesh; }
