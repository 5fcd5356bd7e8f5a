/*
 * Loads mesh, attachment and collection definitions into the container system, makes the tree
 * under one root hash and steps it frame by frame. A test adds its definitions first, then calls
 * Build, which creates the root instance, switches it on, initialises it against the fixture's
 * physics blocks and places it. Run moves the clock, timers and ticks on together. The
 * definitions, the clock and the physics environment are shared state, so teardown has a fixed
 * order: blocks, tree, interface, then the systems beneath them.
 */
#ifndef CONTAINER_MESH_TEST_SUPPORT_H
#define CONTAINER_MESH_TEST_SUPPORT_H

// Trees of real mesh and attachment instances: skins and animations of the animation system,
// real physics objects, the container system's timers and lists, and the machine as client or
// server.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_attachment.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_collection.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"
#include "kelto/independent/entity/container/kelto_containerphysicsblock.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/entity/container/container_test_support.h"

namespace mesh_test
{
using namespace container_test;

// The hash Build instantiates, so a test that calls Build has to add its collection under this
// one.
const u32 ROOT = 0x51A7B180u;
const u32 MESH_A = 0x51A7B181u;
const u32 MESH_B = 0x51A7B182u;
const u32 ATTACH = 0x51A7B183u;
const u32 PHYSICS = 0x51A7B184u;
const u32 INNER = 0x51A7B185u;
const u32 MESH_C = 0x51A7B186u;
const u32 MARKER = 0x51A7B18Au;
// None of the fixture's skins gets this marker, so an attachment that names it fails to bind.
const u32 MISSING_MARKER = 0x51A7B18Bu;
const u32 BLUEPRINT = 0x51A7B18Cu;
// Goes to the block register and the initialise context alike. Reports quote it as the entity
// number, as in "for entity 12250".
const u32 GUID = 12250;

// Skins whose collision box reaches 0.25 (radius below 1) and 1.0 from the origin; the big one
// has the marker, half a unit up.
const char* const SKIN_SMALL = "TestLevel64_skin_small";
const char* const SKIN_BIG = "TestLevel64_skin_big";
// Its box stands on the origin, so its body's centre is half a unit above it.
const char* const SKIN_RAISED = "TestLevel64_skin_raised";
// One second long; the second moves its root by one unit along z.
const char* const ANIM_A = "TestLevel64_anim_a";
const char* const ANIM_B = "TestLevel64_anim_b";

// A skin that already has a collision object is left as it is, so calling this again for the same
// skin neither appends a second set of section boxes nor changes the first box or marker.
inline void MakeSkin(const char* szName, const Kelto_Bounding_Box& xBox, bool bMarker, s32 iBones = 2,
                     u32 uMarker = MARKER)
{
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin(szName, iBones);
    if (!pxSkin || pxSkin->GetCollisionObject())
        return;
    // Each bone's section box, which line tests read.
    for (s32 i = 0; i < iBones; ++i)
    {
        Kelto_Hierarchy_SectionBoundingBox xSection;
        // Every bone gets the box of the whole skin, so with the default two bones the two section
        // boxes coincide.
        xSection.m_xBB = xBox;
        xSection.m_uFlags = Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID;
        pxSkin->m_axSectionBoundingBoxes.push_back(xSection);
    }
    pxSkin->m_bHasSectionBoundingBoxes = true;
    pxSkin->SetCollisionBox(xBox);
    pxSkin->SetupBB();
    if (bMarker)
        Kelto_TestAnimationSkinMarker(pxSkin, uMarker);
}

// Gives three tracks two key frames each, at 0 and 1 second. An animation that already has tracks
// is left alone, so the first call for a name decides its travel.
inline void MakeAnimation(const char* szName, f32 fRootTravel)
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    if (!Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim) || !pxAnim->BoneAnims.empty())
        return;
    pxAnim->Initialise(2, 1.0f, true);
    for (s32 t = 0; t < 3; ++t)
    {
        pxAnim->GetBoneAnim(t)->Initialise(2, false);
        pxAnim->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
        // Track 0 alone travels: with fRootTravel 1 it goes from z = 0 at the first key to z = 1
        // at the second, while tracks 1 and 2 stay at the origin.
        pxAnim->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, t == 0 ? fRootTravel : 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
    }
    pxAnim->MakeCompressedKeyFrames();
}

// Tests fill this by position, as in {SKIN_BIG, nullptr, 0}, and trailing members left out keep
// their defaults. Append new members at the end; inserting or reordering would silently shift
// values in the tests.
struct MeshSpec
{
    const char* szSkin = SKIN_SMALL;
    const char* szAnimation = nullptr;
    u32 uOptions = 0;
    u32 uRenderFlags = 0x60000000u;
    s32 iAnimationFlags = 0x0000000D;
    // Stored as the mesh's m_uAnimationSharingKey. The constraint tests also use it to name the
    // bodies a constraint binds.
    u32 uTimerKey = 0;
    bool bTween = false;
    f32 fAppearanceDelay = 0.0f;
    f32 fColourIntensity = 1.0f;
    f32 fColourSecond = 1.0f;
};

// The asserts return from this helper and not from the test, so after a failure the caller still
// runs on to its next line.
inline void AddMesh(u32 uHash, const MeshSpec& x)
{
    std::unique_ptr<Kelto_Container_Mesh> px(
        static_cast<Kelto_Container_Mesh*>(Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_Mesh)));
    ASSERT_TRUE(px);
    px->SetHash(uHash);
    px->SetDefinitionVersion(1);
    // A null name is stored as hash 0, here for the skin and below for the animation.
    px->m_uSkinHash = x.szSkin ? Kelto_GetHashID(x.szSkin) : 0;
    px->m_uAnimationHash = x.szAnimation ? Kelto_GetHashID(x.szAnimation) : 0;
    px->m_uMeshFlags = x.uOptions;
    px->m_uWordA = x.uRenderFlags;
    px->m_iAnimationFlags = x.iAnimationFlags;
    px->m_uAnimationSharingKey = x.uTimerKey;
    px->m_bTween = x.bTween;
    px->m_fFloatC = x.fAppearanceDelay;
    px->m_fFloatA = x.fColourIntensity;
    px->m_fFloatB = x.fColourSecond;
    // The system owns the definition once it accepts it. When it refuses, the assert returns
    // before the release and the unique_ptr frees the definition.
    ASSERT_TRUE(Kelto_Container_System::AddContainer(px.get()));
    px.release();
}

// Filled by position like MeshSpec. In the attachment tests xOffset and xOrientation take effect
// just when uFlags holds FLAG_HAS_OFFSET; with flags 0 they are stored but change nothing.
struct AttachmentSpec
{
    u32 uAttached = MESH_B;
    u32 uMarker = 0;
    u32 uFlags = 0;
    Kelto_Vector_3 xOffset = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Quat xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
};

inline void AddAttachment(u32 uHash, const AttachmentSpec& x)
{
    std::unique_ptr<Kelto_Container_Attachment> px(
        static_cast<Kelto_Container_Attachment*>(Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_Attachment)));
    ASSERT_TRUE(px);
    px->SetHash(uHash);
    px->SetDefinitionVersion(1);
    px->m_uAttachedPartHash = x.uAttached;
    px->m_uMarkerHash = x.uMarker;
    px->m_uAttachmentFlags = x.uFlags;
    px->m_xOffset = x.xOffset;
    px->m_xOrientation = x.xOrientation;
    ASSERT_TRUE(Kelto_Container_System::AddContainer(px.get()));
    px.release();
}

// Writes 1, the count and then the hashes: an empty list is 1, 0 and a list of three is 1, 3 and
// the three hashes. The cast gives the count a fixed width, which size_t doesn't have.
inline void WriteList(Kelto_Chunk_Stream& s, const std::vector<u32>& au)
{
    s << (u32)1 << (u32)au.size();
    for (u32 u : au)
        s << u;
}

// A collection of one input without states or events: every child exists while the input is on.
// It listens for the ends of the animations of the meshes named last.
inline void AddCollection(u32 uHash, const std::vector<u32>& auChildren, const std::vector<u32>& auListenedMeshes = {})
{
    // The values stand in the order the collection's own reader takes them, with the base fields
    // last. Leaving one out or swapping two would shift everything read after it.
    std::vector<u8> auc = container_test::Bytes([&](Kelto_Chunk_Stream& s) {
        s << (s32)4 << (u32)0;
        WriteList(s, auChildren);
        s << (u32)1 << (u32)0;
        WriteList(s, auListenedMeshes);
        s << (s32)1 << (u32)0 << (u32)1;
        WriteBase(s, uHash);
    });
    std::unique_ptr<Kelto_Container_Collection> px = ReadPart<Kelto_Container_Collection>(KeltoContainerClass_Collection, auc);
    ASSERT_TRUE(px);
    px->SetDefinitionVersion(1);
    ASSERT_TRUE(Kelto_Container_System::AddContainer(px.get()));
    px.release();
}

// The debug display's text, kept.
class TextSink : public Kelto_ContainerDebugText
{
public:
    void ScreenText(f32, f32, u32, const std::string& sText) override { m_asLines.push_back(sText); }
    void WorldText(const Kelto_Vector_3&, u32, const std::string& sText) override { m_asLines.push_back(sText); }
    // Looks inside one line at a time, so text that arrived in two calls is not found as a whole.
    bool Has(const std::string& sPart) const
    {
        for (const std::string& s : m_asLines)
            if (s.find(sPart) != std::string::npos)
                return true;
        return false;
    }
    std::string All() const
    {
        std::string sAll;
        for (const std::string& s : m_asLines)
            sAll += s + "\n";
        return sAll;
    }
    // Screen and world text share this list in order of arrival. Nothing here empties it, so a
    // test that looks for the output of one call clears it first.
    std::vector<std::string> m_asLines;
};

// Holds one tree at a time. Build overwrites m_pxRoot, so a test that builds again calls
// DestroyRoot first, and clears the definition set if it wants to reuse the same hashes.
class MeshFixture : public ContainerFixture
{
protected:
    void SetUp() override
    {
        ContainerFixture::SetUp();
        // Has to follow the base SetUp, which creates the bank that becomes current here.
        Kelto_Resource_System::SetCurrentResourceBank(uBANK);
        MakeSkin(SKIN_SMALL, Kelto_Bounding_Box(-0.25f, 0.25f, -0.25f, 0.25f, -0.25f, 0.25f), false);
        MakeSkin(SKIN_BIG, Kelto_Bounding_Box(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f), true);
        MakeSkin(SKIN_RAISED, Kelto_Bounding_Box(-0.6f, 0.6f, 0.0f, 1.0f, -0.6f, 0.6f), false);
        MakeAnimation(ANIM_A, 0.0f);
        MakeAnimation(ANIM_B, 1.0f);
        m_xClock.StepFrames(1);
        m_xBlocks.SetOwnerGUID(GUID);
    }
    void TearDown() override
    {
        // The tree goes before the interface it was created with, and the physics environment
        // stays up until the blocks have released their bodies.
        DestroyRoot();
        m_xBlocks.ReleaseAll();
        delete m_pxInterface;
        m_pxInterface = nullptr;
        Kelto_Container_System::Reset();
        if (m_bServer)
            Kelto_Network::Shutdown();
        Kelto_Physics_Environment::Shutdown();
        ContainerFixture::TearDown();
    }

    // The machine becomes the server until the test ends.
    void BecomeServer()
    {
        Kelto_Platform_RecordMainThread();
        Kelto_Network_InitParams xParams;
        xParams.bExternalNetwork = false;
        xParams.bServer = true;
        xParams.uMaxNumberOfPlayers = 4;
        xParams.uMaxNumberOfMachines = 2;
        ASSERT_TRUE(Kelto_Network::Initialise(xParams));
        // Reached only when Initialise succeeded, since the assert returns otherwise, so TearDown
        // shuts down a network only if one was started.
        m_bServer = true;
    }

    // One value, to match the single input that AddCollection writes.
    static Kelto_Container_InputState On()
    {
        Kelto_Container_InputState x;
        const u32 uOn = Kelto_ContainerState::uON_STATE_HASH;
        x.SetCount(1);
        x.SetFromArray(&uOn, 1);
        return x;
    }
    static Kelto_Container_InputState Off()
    {
        Kelto_Container_InputState x;
        const u32 uOff = Kelto_ContainerState::uOFF_STATE_HASH;
        x.SetCount(1);
        x.SetFromArray(&uOff, 1);
        return x;
    }

    // The root made, switched on, initialised and placed at the position.
    Kelto_ClientContainerInstance_Collection* Build(const Kelto_Vector_3& xAt = Kelto_Vector_3(0.0f, 2.0f, 0.0f))
    {
        // DestroyRoot leaves the interface alive, so a second Build in the same test reuses it and
        // its handle.
        if (!m_pxInterface)
        {
            m_pxInterface = new Kelto_ContainerInterface_ClientInstance();
            m_xBlocks.SetInterfaceHandle(m_pxInterface->GetHandle());
        }
        m_pxRoot = Kelto_ClientContainerInstance_Collection::Cast(
            Kelto_Container_System::CreateClientInstance(ROOT, m_pxInterface, nullptr));
        if (!m_pxRoot)
            return nullptr;
        // Switching on makes the children, so it comes before Initialise, which would otherwise
        // find none to initialise. The placement comes last and reaches children that are ready
        // for it.
        m_pxRoot->UpdateState(On());
        Initialise();
        m_pxInterface->SetInstance(m_pxRoot);
        m_pxRoot->UpdateTransform(xAt, Kelto_Maths::IdentityMatrix3x3);
        return m_pxRoot;
    }
    // Can run again on a living tree, as Rebuild does. It empties the register first, so bodies
    // from the earlier round are not held beside the new ones. Needs a root.
    void Initialise()
    {
        m_xBlocks.ReleaseAll();
        Kelto_ContainerInitialiseContext xContext;
        xContext.m_uOwnerGuid = GUID;
        xContext.m_pxBlocks = &m_xBlocks;
        m_pxRoot->Initialise(nullptr, xContext);
        m_xContext = xContext;
    }
    // A state change that destroys and makes the children again, as the owner's rebuild does:
    // the blocks let go of the bodies first.
    void Rebuild(const Kelto_Container_InputState& xState)
    {
        m_xBlocks.ReleaseAll();
        // The flag is static and so shared by all instances; it is cleared right after the update
        // to cover this one change.
        Kelto_ClientContainerInstance::SetStateTransition(true);
        m_pxRoot->UpdateState(xState);
        Kelto_ClientContainerInstance::SetStateTransition(false);
        Initialise();
        // The children just made have not been placed yet, so the root's own transform is handed
        // down once more.
        m_pxRoot->UpdateTransform(m_pxRoot->GetPosition(), m_pxRoot->GetOrientation());
    }
    // Leaves the interface and the definitions in place. The interface lets go of the root before
    // the root is destroyed, and the null afterwards keeps TearDown's own call from destroying it
    // twice.
    void DestroyRoot()
    {
        m_xBlocks.ReleaseAll();
        if (m_pxInterface)
            m_pxInterface->SetInstance(nullptr);
        Kelto_Container_System::DestroyClientInstance(m_pxRoot);
        m_pxRoot = nullptr;
    }
    // uChild counts from 0 in the order of the collection's list. The leaf instance is used, so
    // that an attachment is looked through to the part it holds.
    Kelto_ClientContainerInstance_Mesh* Mesh(u32 uChild) const
    {
        Kelto_ClientContainerInstance* px = m_pxRoot ? m_pxRoot->GetChild(uChild) : nullptr;
        return Kelto_ClientContainerInstance_Mesh::Cast(px ? px->GetLeafInstance() : nullptr);
    }
    // Steps the clock and runs the container system's timers and ticks.
    void Run(f32 fSeconds)
    {
        // The small tolerance absorbs rounding in the summed steps: 0.1 gives five frames and not
        // a sixth. Other lengths round up, so 0.03 gives two frames, and 0 gives none.
        for (f32 f = 0.0f; f < fSeconds - 1e-4f; f += 0.02f)
        {
            // The clock moves first, so timers and ticks already see the new time.
            m_xClock.StepFrames(1, 0.02f);
            Kelto_Container_System::UpdateTimers();
            Kelto_Container_System::UpdateTick();
        }
    }

    Kelto_TestClock m_xClock;
    TextSink m_xText;
    Kelto_ContainerPhysicsBlockRegister m_xBlocks;
    // Owned by the fixture. A test that deletes it early has to set it to null, or TearDown
    // deletes it again.
    Kelto_ContainerInterface_ClientInstance* m_pxInterface = nullptr;
    Kelto_ClientContainerInstance_Collection* m_pxRoot = nullptr;
    Kelto_ContainerInitialiseContext m_xContext;
    bool m_bServer = false;
};
} // namespace mesh_test

#endif
