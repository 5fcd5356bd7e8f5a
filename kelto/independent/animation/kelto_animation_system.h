#ifndef KELTO_ANIMATION_SYSTEM_H
#define KELTO_ANIMATION_SYSTEM_H

// What every animation instance shares: the loaded skins and skeletal animations (found by
// the hash ID of their names), the bone maps between skeletons, the pool of playing
// sound-marker records, the meta-tag library of the animations and the debug variables.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_library.h"

class Kelto_Hierarchy;
class Kelto_HierarchyAnim;
class Kelto_MetaTag_Query;
class Kelto_MetaTaggedResource_QueryCache;

// A sound or dialogue line started by a sound marker that its animation keeps following.
struct Kelto_Animation_SoundMarkerInstance
{
    // Bits of m_uMarkerFlags.
    static constexpr u32 LOOPING = 0x1;
    static constexpr u32 FOLLOWS_POSITION = 0x2;
    static constexpr u32 STOPS_WITH_ANIMATION = 0x4;

    s32 m_iSoundHandle;
    // The marker's hash ID, -1 for none.
    s32 m_iSoundMarkerID;
    const void* m_pxSound;
    // The hierarchy animation that reported the marker.
    u32 m_uAnimationHash;
    u32 m_uNodeHash;
    // The sound event, or the dialogue event of a dialogue record; 0 for none.
    u32 m_uEventHash;
    u32 m_bPlayingThisFrame : 1;
    u32 m_bDialogueLine : 1;
    u32 m_uMarkerFlags : 3;
    Kelto_Animation_SoundMarkerInstance* m_pxNext;
};

// The animation debug console variables, shared by every animation.
struct Kelto_Animation_DebugVariables
{
    static constexpr unsigned NO_ENTITY = 999;
    bool bRenderAllMarkerPoints = false;
    Kelto_UnicodeChar awcRenderMarkerPoint[257] = {};
    unsigned uDebugInfoGuid = NO_ENTITY;
    int iDebugInfoMarkerIndex = -1;
    bool bRenderBoundingSpheres = false;
    bool bRenderAllBoundingSpheres = false;
    bool bRenderFullDebugInfo = true;
    bool bRenderAnimControllerDebugInfo = true;
    float fDebugInfoScreenOffset = 0.0f;
    float fSmoothedScreenOffset = 0.0f;
};

class Kelto_Animation_System
{
public:
    typedef Kelto_Collection_Vector<s32> BoneMap;

    static void Initialise();
    static void Shutdown();
    static void Reset();

    static Kelto_Hierarchy* FindSkin(u32 uHashID);
    static Kelto_HierarchyAnim* FindHierarchyAnim(u32 uHashID);
    // True when a new one was made; false with the existing one, or with null when it could
    // not be made.
    static bool GetOrCreateSkin(const char* szName, Kelto_Hierarchy*& rpxSkin);
    static bool GetOrCreateHierarchyAnim(const char* szName, Kelto_HierarchyAnim*& rpxAnim);
    // Null when the animation's tracks already follow the skin's bone order.
    static const BoneMap* GetBoneMap(const Kelto_Hierarchy* pxSkin, const Kelto_HierarchyAnim* pxAnim);
    static const BoneMap* GetBoneRemap(const Kelto_Hierarchy* pxSkin, const Kelto_HierarchyAnim* pxAnim)
    {
        return GetBoneMap(pxSkin, pxAnim);
    }
    static u32 GetNumBoneMaps();

    static Kelto_MetaTaggedResource_Library<Kelto_HierarchyAnim>& GetHierarchyAnimLibrary();
    // Removes the animation's own registration (not another copy's under its hash ID) and the
    // cached answers that may hold it; the animation's destructor calls it.
    static void UnregisterHierarchyAnim(const Kelto_HierarchyAnim& xAnim);
    // The cached answer to a tag query on the animations (null only when it cannot be stored).
    static const Kelto_Collection_Vector<void*>* FindAnimationByQuery(const Kelto_MetaTag_Query& xQuery);

    static Kelto_Animation_SoundMarkerInstance* AllocateSoundMarkerInstance();
    static void FreeSoundMarkerInstance(Kelto_Animation_SoundMarkerInstance* pxInstance);
    static void StopSoundMarkerInstance(Kelto_Animation_SoundMarkerInstance* pxInstance);
    static u32 GetNumSoundMarkerInstances();
    static Kelto_Animation_DebugVariables& GetDebugVariables();
    // Records beyond this many are refused as an exhausted pool would.
    static constexpr u32 NO_SOUND_MARKER_LIMIT = 0xFFFFFFFFu;
    static void SetMaxSoundMarkerInstances(u32 uMax);

    static void SetDebugInfoGuid(u32 uGuid);
    static u32 GetDebugInfoGuid();
    // Kept within 0 to 10.
    static void SetDebugInfoScreenOffset(f32 fOffset);
    static f32 GetDebugInfoScreenOffset();
    static f32 GetSmoothedScreenOffset();
    static void SetFullDebugInfo(bool bFull);
    static bool GetFullDebugInfo();
    static s32 GetDebugInfoMarkerIndex();
};

#endif
