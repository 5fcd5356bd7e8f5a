// A frame of external movement of 1,000 dynamic container meshes (250 containers of four) against
// the reference library's dynamic tree refit of the same leaf boxes. Each mesh's body is moved
// first, outside the timing, as the physics step moves it. Ours:
// Kelto_ClientContainerInstance_Mesh::OnExternalMovement takes the new transform, refreshes
// the mesh's box from its animation and its collection's box up to the root. The reference: one
// btDbvt per container, its four leaves updated to the same boxes (btDbvt::update), which refits
// their ancestors. Before timing, and after, every container's root box must be the same on both
// sides. "ours_to_reference" is our time / reference time (the target is at most 1.5).
#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_collection.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerinterface_clientinstance.h"
#include "kelto/independent/entity/container/kelto_containerphysicsblock.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"

namespace
{
const u32 NUM_CONTAINERS = 250;
const u32 MESHES_PER_CONTAINER = 4;
const u32 BANK = 0x51A7B24Fu;
const u32 ROOT = 0x51A7B240u;
// Mesh u takes the hash FIRST_MESH + u, so 0x51A7B241 to 0x51A7B244, clear of ROOT just below. The
// collection's child list is written with the same hashes.
const u32 FIRST_MESH = 0x51A7B241u;
const char* const SKIN = "TestLevel76_bench_crate";
const f32 HALF = 0.25f;

void MakeSkin()
{
    // A skin that already has a collision object is left as it is, so a second call does not push
    // its section boxes twice.
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin(SKIN, 2);
    if (!pxSkin || pxSkin->GetCollisionObject())
        return;
    const Kelto_Bounding_Box xBox(-HALF, HALF, -HALF, HALF, -HALF, HALF);
    for (int i = 0; i < 2; ++i)
    {
        Kelto_Hierarchy_SectionBoundingBox xSection;
        xSection.m_xBB = xBox;
        xSection.m_uFlags = Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID;
        pxSkin->m_axSectionBoundingBoxes.push_back(xSection);
    }
    pxSkin->m_bHasSectionBoundingBoxes = true;
    pxSkin->SetCollisionBox(xBox);
    pxSkin->SetupBB();
}

// Registers the four mesh definitions and the collection that lists them. A definition that
// AddContainer() turns down still belongs to this function, which deletes it.
void AddDefinitions()
{
    for (u32 u = 0; u < MESHES_PER_CONTAINER; ++u)
    {
        Kelto_Container_Mesh* px =
            static_cast<Kelto_Container_Mesh*>(Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_Mesh));
        px->SetHash(FIRST_MESH + u);
        px->SetDefinitionVersion(1);
        px->m_uSkinHash = Kelto_GetHashID(SKIN);
        // Dynamic, each in a block of its own.
        px->m_uMeshFlags = Kelto_ClientContainerInstance_Mesh::OPTION_DYNAMIC | Kelto_ClientContainerInstance_Mesh::OPTION_OWN_BLOCK;
        if (!Kelto_Container_System::AddContainer(px))
            delete px;
    }
    // A collection of one input without states or events: every child exists while it is on.
    Kelto_Chunk_Memory_Stream s(128, true);
    // ReadFromChunkStream() takes these values back in the order they are written, and each goes
    // out by its own type, so the casts and the u suffixes matter. MESHES_PER_CONTAINER here must
    // equal the number of hashes the loop writes.
    s << (s32)4 << 0u << 1u << MESHES_PER_CONTAINER;
    for (u32 u = 0; u < MESHES_PER_CONTAINER; ++u)
        s << FIRST_MESH + u;
    s << 1u << 0u << 1u << 0u << (s32)1 << 0u << 1u;
    s << (s32)1 << ROOT << 0u;
    Kelto_Chunk_Memory_Stream xRead(s.GetPosition(), static_cast<const void*>(s.GetBuffer()));
    Kelto_Container* pxRoot = Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_Collection);
    pxRoot->ReadFromChunkStream(xRead);
    pxRoot->SetDefinitionVersion(1);
    if (!Kelto_Container_System::AddContainer(pxRoot))
        delete pxRoot;
}

// The six sides must be within 1e-4, and a NaN fails. The reference's boxes are rebuilt by adding
// a position to a stored box, so rounding can differ: near x = 247, the far end of the grid,
// neighbouring floats are about 0.000015 apart.
bool SameBox(const Kelto_Bounding_Box& a, const Kelto_Bounding_Box& b)
{
    const f32 e = 1e-4f;
    return std::fabs(a.MinX - b.MinX) < e && std::fabs(a.MaxX - b.MaxX) < e && std::fabs(a.MinY - b.MinY) < e &&
           std::fabs(a.MaxY - b.MaxY) < e && std::fabs(a.MinZ - b.MinZ) < e && std::fabs(a.MaxZ - b.MaxZ) < e;
}

// One container on both sides. The Scene's destructor frees pxInterface and pxRoot; apxMeshes come
// from pxRoot's children and apxLeaves belong to xTree, so neither is freed on its own.
struct Container
{
    Kelto_ContainerPhysicsBlockRegister xBlocks;
    Kelto_ContainerInterface_ClientInstance* pxInterface = nullptr;
    Kelto_ClientContainerInstance_Collection* pxRoot = nullptr;
    Kelto_ClientContainerInstance_Mesh* apxMeshes[MESHES_PER_CONTAINER] = {};
    // Each mesh's box about its position, as our side computed it at the start.
    Kelto_Bounding_Box axLocal[MESHES_PER_CONTAINER];
    btDbvt xTree;
    btDbvtNode* apxLeaves[MESHES_PER_CONTAINER] = {};
};

struct Scene
{
    std::vector<std::unique_ptr<Container>> apxContainers;
    u32 uFrame = 0;
    bool bAgreed = false;

    // A step that fails returns early and leaves bAgreed false, which the benchmark checks before
    // it times anything. The definitions are added before the loop because the instances are
    // created from the ROOT hash.
    Scene()
    {
        if (!Kelto_ClassifiedList_System::IsInitialised())
            Kelto_ClassifiedList_System::Initialise();
        Kelto_Timers::Initialise();
        Kelto_Resource_System::CreateResourceBank(BANK, "Container mesh bench", 3);
        Kelto_Resource_System::SetCurrentResourceBank(BANK);
        MakeSkin();
        AddDefinitions();
        Kelto_Container_InputState xOn;
        const u32 uOn = Kelto_ContainerState::uON_STATE_HASH;
        xOn.SetCount(1);
        xOn.SetFromArray(&uOn, 1);
        for (u32 c = 0; c < NUM_CONTAINERS; ++c)
        {
            std::unique_ptr<Container> px = std::make_unique<Container>();
            // Spreads the containers over 50 owners, 12850 to 12899, with five containers to each;
            // container 137 gets 12850 + 37 = 12887.
            px->xBlocks.SetOwnerGUID(12850 + c % 50);
            px->pxInterface = new Kelto_ContainerInterface_ClientInstance();
            px->xBlocks.SetInterfaceHandle(px->pxInterface->GetHandle());
            px->pxRoot = Kelto_ClientContainerInstance_Collection::Cast(
                Kelto_Container_System::CreateClientInstance(ROOT, px->pxInterface, nullptr));
            if (!px->pxRoot)
                return;
            // The input goes on before the loop below asks for the children, which exist while it
            // is on.
            px->pxRoot->UpdateState(xOn);
            Kelto_ContainerInitialiseContext xContext;
            xContext.m_uOwnerGuid = 12850;
            xContext.m_pxBlocks = &px->xBlocks;
            px->pxRoot->Initialise(nullptr, xContext);
            px->pxInterface->SetInstance(px->pxRoot);
            px->pxRoot->UpdateTransform(Base(c, 0), Kelto_Maths::IdentityMatrix3x3);
            for (u32 m = 0; m < MESHES_PER_CONTAINER; ++m)
            {
                Kelto_ClientContainerInstance* pxChild = px->pxRoot->GetChild(m);
                px->apxMeshes[m] = Kelto_ClientContainerInstance_Mesh::Cast(pxChild ? pxChild->GetLeafInstance() : nullptr);
                // Prepare() and MoveOurs() use the physics object without a test, so a mesh
                // without one ends the setup here.
                if (!px->apxMeshes[m] || !px->apxMeshes[m]->GetPhysicsObject())
                    return;
                // Away from one another, so that each move changes the root box.
                MoveOurs(*px, m, Target(c, m, 0));
                Kelto_Bounding_Box xBox;
                if (!px->apxMeshes[m]->GetBoundingBox(xBox))
                    return;
                const Kelto_Vector_3 xAt = Target(c, m, 0);
                // Taking the position off leaves a box that can be put down at any target: sides
                // at 1.75 and 2.25 about x = 2 become -0.25 and 0.25. This holds as long as the
                // meshes are moved without being turned.
                px->axLocal[m] = Kelto_Bounding_Box(xBox.MinX - xAt.x, xBox.MaxX - xAt.x, xBox.MinY - xAt.y,
                                                    xBox.MaxY - xAt.y, xBox.MinZ - xAt.z, xBox.MaxZ - xAt.z);
                // The node is kept because update() is told which leaf to change; it puts the same
                // node back into the tree, so the pointer stays valid.
                px->apxLeaves[m] = px->xTree.insert(Volume(*px, m, xAt), nullptr);
            }
            // Added once all four meshes and leaves are in place, so the loops over apxContainers
            // need no null tests for them.
            apxContainers.push_back(std::move(px));
        }
        bAgreed = Agree();
    }
    ~Scene()
    {
        // The blocks are released first, then the interface lets go of its instance before that is
        // destroyed, and the interface itself goes last. The system is reset and the bank
        // destroyed once the containers are gone.
        for (std::unique_ptr<Container>& px : apxContainers)
        {
            px->xBlocks.ReleaseAll();
            px->pxInterface->SetInstance(nullptr);
            Kelto_Container_System::DestroyClientInstance(px->pxRoot);
            delete px->pxInterface;
        }
        apxContainers.clear();
        Kelto_Container_System::Reset();
        Kelto_Resource_System::DestroyResourceBank(BANK);
    }

    static Kelto_Vector_3 Base(u32 c, u32 uFrame)
    {
        // A grid 25 wide with 10 between neighbours: container 137 is in column 12 and row 5, at x
        // = 120 and z = 50.
        return Kelto_Vector_3((f32)(c % 25) * 10.0f, 0.01f * (f32)(uFrame % 7), (f32)(c / 25) * 10.0f);
    }
    // Where mesh m of container c is in the frame: a few metres apart, drifting.
    static Kelto_Vector_3 Target(u32 c, u32 m, u32 uFrame)
    {
        // Wraps every 64 frames, so t stays between 0 and 3.15. Positions stay bounded however
        // many iterations run, and so does the rounding that SameBox() has to allow for.
        const f32 t = (f32)(uFrame % 64) * 0.05f;
        return Base(c, 0) + Kelto_Vector_3((f32)m * 2.0f + std::sin(t + (f32)m), 0.5f * std::cos(t * 1.3f + (f32)c),
                                           (f32)(m % 2) * 1.5f + 0.1f * t);
    }
    static void MoveOurs(Container& rx, u32 m, const Kelto_Vector_3& xAt)
    {
        // The body goes first, since OnExternalMovement() takes the new transform from it. The
        // timed frames split the pair: Prepare() moves the body and Ours() makes the call.
        rx.apxMeshes[m]->GetPhysicsObject()->SetPosition(xAt);
        rx.apxMeshes[m]->OnExternalMovement();
    }
    static btDbvtVolume Volume(const Container& rx, u32 m, const Kelto_Vector_3& xAt)
    {
        const Kelto_Bounding_Box& b = rx.axLocal[m];
        return btDbvtVolume::FromMM(btVector3(b.MinX + xAt.x, b.MinY + xAt.y, b.MinZ + xAt.z),
                                    btVector3(b.MaxX + xAt.x, b.MaxY + xAt.y, b.MaxZ + xAt.z));
    }

    // Outside the timing: the frame's targets, and the bodies moved there as the physics step
    // moves them.
    void Prepare(u32 uFrame)
    {
        axTargets.resize(NUM_CONTAINERS * MESHES_PER_CONTAINER);
        for (u32 c = 0; c < apxContainers.size(); ++c)
            for (u32 m = 0; m < MESHES_PER_CONTAINER; ++m)
            {
                // Stored so that Reference() does not spend its measured time on the sines and
                // cosines of Target().
                axTargets[c * MESHES_PER_CONTAINER + m] = Target(c, m, uFrame);
                apxContainers[c]->apxMeshes[m]->GetPhysicsObject()->SetPosition(axTargets[c * MESHES_PER_CONTAINER + m]);
            }
    }
    // Needs Prepare() for the same frame first. The meshes report their moves one by one, just as
    // the reference's tree takes a separate update for each leaf.
    void Ours()
    {
        for (std::unique_ptr<Container>& px : apxContainers)
            for (u32 m = 0; m < MESHES_PER_CONTAINER; ++m)
                px->apxMeshes[m]->OnExternalMovement();
    }
    void Reference()
    {
        for (u32 c = 0; c < apxContainers.size(); ++c)
        {
            Container& rx = *apxContainers[c];
            for (u32 m = 0; m < MESHES_PER_CONTAINER; ++m)
            {
                // Held in a variable because update() takes the volume by non-const reference, to
                // which a temporary cannot bind.
                btDbvtVolume xVolume = Volume(rx, m, axTargets[c * MESHES_PER_CONTAINER + m]);
                rx.xTree.update(rx.apxLeaves[m], xVolume);
            }
        }
    }
    std::vector<Kelto_Vector_3> axTargets;
    // Every container's root box is the same on both sides.
    bool Agree() const
    {
        if (apxContainers.size() != NUM_CONTAINERS)
        {
            std::printf("only %zu containers were built\n", apxContainers.size());
            return false;
        }
        for (const std::unique_ptr<Container>& px : apxContainers)
        {
            Kelto_Bounding_Box xOurs;
            if (!px->pxRoot->GetBoundingBox(xOurs) || !px->xTree.m_root)
                return false;
            const btVector3 xMin = px->xTree.m_root->volume.Mins();
            const btVector3 xMax = px->xTree.m_root->volume.Maxs();
            const Kelto_Bounding_Box xReference(xMin.x(), xMax.x(), xMin.y(), xMax.y(), xMin.z(), xMax.z());
            if (!SameBox(xOurs, xReference))
            {
                std::printf("root boxes differ: ours (%f %f %f)-(%f %f %f), reference (%f %f %f)-(%f %f %f)\n", xOurs.MinX,
                            xOurs.MinY, xOurs.MinZ, xOurs.MaxX, xOurs.MaxY, xOurs.MaxZ, xReference.MinX, xReference.MinY,
                            xReference.MinZ, xReference.MaxX, xReference.MaxY, xReference.MaxZ);
                return false;
            }
        }
        return true;
    }
};

Scene& GetScene()
{
    static std::unique_ptr<Scene> s_pxScene;
    if (!s_pxScene)
    {
        s_pxScene = std::make_unique<Scene>();
        Kelto_BenchTeardowns().push_back([] { s_pxScene.reset(); });
    }
    return *s_pxScene;
}

double Seconds(const std::function<void()>& fn)
{
    const auto xStart = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
}

void BM_ExternalMovement_RatioToReference(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (Kelto_BenchSidesDiffer(!xScene.bAgreed))
    {
        Kelto_BenchCheckFailed(xState, "the two sides' root boxes disagree before timing");
        return;
    }
    double dOurs = 0.0;
    double dReference = 0.0;
    for (auto _ : xState)
    {
        // Keeps Prepare() out of the benchmark's own time, from which the number of iterations is
        // chosen; dOurs and dReference leave it out in any case.
        xState.PauseTiming();
        // Counted up before use, so the first frame is 1 and not frame 0, where the constructor
        // put the meshes. The count lives in the scene and carries on when the benchmark function
        // is called again.
        xScene.Prepare(++xScene.uFrame);
        xState.ResumeTiming();
        dOurs += Seconds([&] { xScene.Ours(); });
        dReference += Seconds([&] { xScene.Reference(); });
    }
    // Compares the state after the last frame. It relies on both sides having run since the last
    // Prepare(); otherwise their boxes would be a frame apart.
    if (Kelto_BenchSidesDiffer(!xScene.Agree()))
    {
        Kelto_BenchCheckFailed(xState, "the two sides' root boxes disagree after the frames");
        return;
    }
    // The moves made by one side, 1,000 an iteration: 0.002 s over 10 iterations is 10,000 moves,
    // or 200 ns each.
    const double dMoves = static_cast<double>(xState.iterations()) * NUM_CONTAINERS * MESHES_PER_CONTAINER;
    xState.counters["ours_ns_per_move"] = dOurs * 1e9 / dMoves;
    xState.counters["reference_ns_per_move"] = dReference * 1e9 / dMoves;
    xState.counters["ours_to_reference"] = dReference > 0.0 ? dOurs / dReference : 0.0;
}
} // namespace

BENCHMARK(BM_ExternalMovement_RatioToReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);

KELTO_BENCH_MAIN()
