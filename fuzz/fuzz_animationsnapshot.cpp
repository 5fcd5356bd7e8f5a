// Reads arbitrary bytes as a human actor's animation state snapshot, as the bullet camera takes
// it from another machine: the locomotion fields and the controller tree with its child counts,
// blend records and nesting. What was read must write again and read back to the same bytes,
// and applying it to a handler's animation (then stepping the animation) must hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationstate.h"

namespace
{
// The resources are made by name but looked up by hash, so set-up, seeds and inputs must all use
// these same strings.
const char* const szSNAPSHOT_FUZZ_SKIN = "snapshot_fuzz_skin";
const char* const szSNAPSHOT_FUZZ_ANIM = "snapshot_fuzz_anim";

// Makes the skin and animation that the handlers need. WriteSeeds calls it as well as
// LLVMFuzzerInitialize, so it may run twice in one process; each resource is filled only when its
// call succeeds and gives a pointer.
void SnapshotFuzzMakeData()
{
    Kelto_Hierarchy* pxSkin = nullptr;
    if (Kelto_Animation_System::GetOrCreateSkin(szSNAPSHOT_FUZZ_SKIN, pxSkin) && pxSkin)
    {
        pxSkin->Initialise(0, 3);
        Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
        for (s32 i = 0; i < 3; ++i)
        {
            // Makes a chain: bone 0 gets parent -1 and so is the root, bone 1 hangs from 0 and
            // bone 2 from 1.
            xSkeleton.m_aiParentBones[static_cast<std::size_t>(i)] = i - 1;
            xSkeleton.m_axRestPose[static_cast<std::size_t>(i)] = Kelto_Hierarchy_RestPose{{0.5f, 0.0f, 0.0f}, {0, 0, 0, 1}};
        }
    }
    Kelto_HierarchyAnim* pxAnim = nullptr;
    if (Kelto_Animation_System::GetOrCreateHierarchyAnim(szSNAPSHOT_FUZZ_ANIM, pxAnim) && pxAnim)
    {
        pxAnim->Initialise(3, 1.0f, true);
        for (s32 t = 0; t < 3; ++t)
        {
            // Each of the three tracks gets two equal keys, at times 0 and 1, that match the rest
            // pose, so playing the animation keeps the skeleton in one steady pose.
            pxAnim->GetBoneAnim(t)->Initialise(2, false);
            pxAnim->SetKeyFrame(Kelto_Vector_3(0.5f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
            pxAnim->SetKeyFrame(Kelto_Vector_3(0.5f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
        }
        // Has to follow the loop, once all the keys it compresses are set.
        pxAnim->MakeCompressedKeyFrames();
    }
}

// Returns a copy of the packed bytes because the packer that holds them dies with this call.
// Success comes back through rbWritten, apart from the bytes, so the caller has to check it.
std::vector<u8> SnapshotFuzzWrite(const Talmor_Vertebrate_AnimationState& xState, bool& rbWritten)
{
    Kelto_BitPacker xPacker(1u << 17);
    rbWritten = xState.Write(xPacker);
    u32 uLength = 0;
    const u8* puc = xPacker.GetPackedData(uLength);
    return std::vector<u8>(puc, puc + uLength);
}

void WriteSeeds()
{
    SnapshotFuzzMakeData();
    Talmor_Vertebrate_AnimationHandler xHandler(nullptr);
    xHandler.SetupSkinsFrom(Kelto_GetHashID(szSNAPSHOT_FUZZ_SKIN), 0);
    Kelto_Animation* pxAnimation = xHandler.GetAnimation();
    if (!pxAnimation)
        return;
    const u32 uAnim = Kelto_GetHashID(szSNAPSHOT_FUZZ_ANIM);
    // One group with two animation controllers below it gives the seed a nested tree with child
    // counts. The blends differ, 1.0 and 0.5.
    Kelto_AnimationController_Group* pxGroup =
        pxAnimation->CreateControllerGroup(0x1234, 0x30007, 0x6000, new Kelto_AnimationBlend(1.0f), nullptr);
    pxAnimation->CreateControllerAnimation(uAnim, 0x1000D, 0x3000, uAnim, new Kelto_AnimationBlend(1.0f), pxGroup);
    pxAnimation->CreateControllerAnimation(uAnim, 0x5, 0x2000, uAnim, new Kelto_AnimationBlend(0.5f), pxGroup);
    Talmor_Vertebrate_AnimationState xState;
    xHandler.CaptureState(xState);
    bool bWritten = false;
    kelto_fuzz::WriteSeed("tree", SnapshotFuzzWrite(xState, bWritten));
    // With the tree gone, the same state is written again, so the second seed differs by the
    // missing tree and keeps the other fields.
    xState.DeleteTree();
    kelto_fuzz::WriteSeed("notree", SnapshotFuzzWrite(xState, bWritten));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    // Needed even when no seeds are written, as each input sets up a handler from this skin.
    SnapshotFuzzMakeData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    // There is no mode byte here, so an empty input is allowed and goes through the whole test.
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Talmor_Vertebrate_AnimationState xState;
    {
        Kelto_BitUnpacker xReader(pucData, static_cast<u32>(uSize));
        xState.Read(xReader);
    }
    // Written again and read back, the snapshot writes the same bytes.
    bool bWritten = false;
    // The reference is the state's own first output, because arbitrary input may hold bits the
    // reader drops or changes. Whatever Read accepted, Write must be able to write.
    const std::vector<u8> aucFirst = SnapshotFuzzWrite(xState, bWritten);
    if (!bWritten)
        __builtin_trap();
    Talmor_Vertebrate_AnimationState xAgain;
    {
        Kelto_BitUnpacker xReader(aucFirst.data(), static_cast<u32>(aucFirst.size()));
        xAgain.Read(xReader);
    }
    if (SnapshotFuzzWrite(xAgain, bWritten) != aucFirst)
        __builtin_trap();

    // A new handler for each input keeps one snapshot's controllers from reaching the next.
    Talmor_Vertebrate_AnimationHandler xHandler(nullptr);
    xHandler.SetupSkinsFrom(Kelto_GetHashID(szSNAPSHOT_FUZZ_SKIN), 0);
    xHandler.ApplyState(xState);
    // Applying a snapshot must leave the animation frozen, whatever the snapshot held.
    if (!xHandler.IsAnimationFrozen())
        __builtin_trap();
    // Three steps of 1/60 second, 0.05 in all, make the controllers built from the snapshot do
    // real work.
    if (Kelto_Animation* pxAnimation = xHandler.GetAnimation())
        for (u32 u = 0; u < 3; ++u)
            pxAnimation->Update(1.0f / 60.0f, true);
    return 0;
}
