/*
 * Stands in for the services an animation calls, so tests can see the calls without real effects,
 * sound or drawing. A double puts itself into Kelto_Animation_Services when constructed and clears
 * that slot when destroyed, without restoring an earlier occupant, so two of one kind must not
 * overlap. Calls are appended to public lists or counters that grow until a test clears them,
 * while public sets, which tests may fill directly, decide what exists or is playing. The skin
 * builder at the end supplies hierarchies small enough to predict by hand.
 */
#ifndef KELTO_ANIMATION_SERVICES_TEST_SUPPORT_H
#define KELTO_ANIMATION_SERVICES_TEST_SUPPORT_H

// Recording doubles of the effect, audio and rendering systems an animation reaches, each
// installed while it lives, and a skin of the skin set with markers hanging from the model.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_services.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"

class Kelto_TestPFXService : public Kelto_Animation_PFXService
{
public:
    Kelto_TestPFXService() { Kelto_Animation_Services::SetPFX(this); }
    ~Kelto_TestPFXService() override { Kelto_Animation_Services::SetPFX(nullptr); }
    struct Move
    {
        u32 uEffect;
        Kelto_Vector_3 xPosition;
        bool bRestart;
    };
    // Handles count up from 100 and the three creation lists grow together, so the third effect
    // made is 102 and its flags, template and creator are at index 2.
    u32 CreateEffect(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, u32 uTemplateHash, u32 uEffectFlags,
                     u32 uCreatorGuid) override
    {
        const u32 uEffect = m_uNext++;
        m_xAlive.insert(uEffect);
        m_auCreatedFlags.push_back(uEffectFlags);
        m_auCreatedTemplates.push_back(uTemplateHash);
        m_auCreators.push_back(uCreatorGuid);
        return uEffect;
    }
    bool DoesEffectExist(u32 uEffect) override { return m_xAlive.count(uEffect) != 0; }
    // Records the handle before it may be zeroed, so the list shows what the caller passed. An
    // effect no longer in m_xAlive costs the caller its handle.
    void MoveEffect(u32& ruEffect, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3&, bool bRestart) override
    {
        m_axMoves.push_back({ruEffect, xPosition, bRestart});
        m_asEvents.push_back("move");
        if (!DoesEffectExist(ruEffect))
            ruEffect = 0;
    }
    void RestartEffect(u32 uEffect) override
    {
        m_auRestarts.push_back(uEffect);
        m_asEvents.push_back("restart");
    }
    // Clears the caller's handle but leaves m_xAlive as it is, so DoesEffectExist still answers
    // true for a saved copy of the number.
    void ReleaseEffect(u32& ruEffect) override
    {
        m_auReleases.push_back(ruEffect);
        ruEffect = 0;
    }
    void SetEffectHidden(u32 uEffect, bool bHidden) override { m_axHidden.push_back({uEffect, bHidden}); }

    u32 m_uNext = 100;
    std::set<u32> m_xAlive;
    std::vector<u32> m_auCreatedFlags, m_auCreatedTemplates, m_auCreators, m_auRestarts, m_auReleases;
    std::vector<Move> m_axMoves;
    // Keeps moves and restarts in one sequence, since their separate lists cannot show which came
    // first.
    std::vector<std::string> m_asEvents;
    std::vector<std::pair<u32, bool>> m_axHidden;
};

class Kelto_TestCoronaService : public Kelto_Animation_CoronaService
{
public:
    Kelto_TestCoronaService() { Kelto_Animation_Services::SetCorona(this); }
    ~Kelto_TestCoronaService() override { Kelto_Animation_Services::SetCorona(nullptr); }
    // Lets a test bring a corona into being, as the interface methods here create one only by
    // cloning. Numbers start at 7, clear of the -1 that means none.
    s32 Make()
    {
        m_xAlive.insert(m_iNext);
        return m_iNext++;
    }
    // The count includes failed attempts: cloning a corona that does not exist raises m_iClones
    // and returns -1.
    s32 CloneCorona(s32 iCorona) override
    {
        ++m_iClones;
        return HasCorona(iCorona) ? Make() : -1;
    }
    // The number is recorded and erased before the reference is overwritten with -1; in the other
    // order both steps would see -1.
    void DestroyCorona(s32& riCorona) override
    {
        m_aiDestroyed.push_back(riCorona);
        m_xAlive.erase(riCorona);
        riCorona = -1;
    }
    bool HasCorona(s32 iCorona) override { return m_xAlive.count(iCorona) != 0; }
    void SetCoronaPosition(s32 iCorona, const Kelto_Vector_3& xPosition) override { m_xPositions[iCorona] = xPosition; }
    void SetCoronaDirection(s32 iCorona, const Kelto_Vector_3& xDirection) override
    {
        m_xDirections[iCorona] = xDirection;
    }

    s32 m_iNext = 7;
    int m_iClones = 0;
    std::set<s32> m_xAlive;
    std::vector<s32> m_aiDestroyed;
    // Keeps the latest value per corona, whether or not that corona is alive.
    std::map<s32, Kelto_Vector_3> m_xPositions, m_xDirections;
};

class Kelto_TestPhotonService : public Kelto_Animation_PhotonService
{
public:
    Kelto_TestPhotonService() { Kelto_Animation_Services::SetPhoton(this); }
    ~Kelto_TestPhotonService() override { Kelto_Animation_Services::SetPhoton(nullptr); }
    bool HasPhoton(s32 iPhoton) override { return m_xAlive.count(iPhoton) != 0; }
    // Takes the number by value, so unlike DestroyCorona it leaves the caller's handle unchanged.
    void DestroyPhoton(s32 iPhoton) override
    {
        m_aiDestroyed.push_back(iPhoton);
        m_xAlive.erase(iPhoton);
    }
    void SetPhotonTransform(s32, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3&) override
    {
        ++m_iTransforms;
        m_xLastPosition = xPosition;
    }
    void UpdateProjection(s32) override { ++m_iProjections; }

    // No method here creates a photon, so a test inserts the number itself before HasPhoton can
    // answer true.
    std::set<s32> m_xAlive;
    std::vector<s32> m_aiDestroyed;
    int m_iTransforms = 0;
    int m_iProjections = 0;
    Kelto_Vector_3 m_xLastPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

class Kelto_TestAudioService : public Kelto_Animation_AudioService
{
public:
    Kelto_TestAudioService() { Kelto_Animation_Services::SetAudio(this); }
    ~Kelto_TestAudioService() override { Kelto_Animation_Services::SetAudio(nullptr); }
    struct Play
    {
        u32 uEvent;
        // True when the caller passed somewhere to store a handle; without one, iHandle is -1.
        bool bHolder;
        s32 iHandle;
        Kelto_Vector_3 xPosition;
        u32 uGuid;
    };
    bool FindEvent(u32 uEventHash) override { return m_xEvents.count(uEventHash) != 0; }
    bool IsEventLooping(u32 uEventHash) override { return m_xLooping.count(uEventHash) != 0; }
    const char* GetEventName(u32) override { return "test_event"; }
    // A play without a handle pointer is recorded but never counted as playing, as nothing could
    // stop it later. The event is not looked up in m_xEvents, so unknown hashes are recorded too.
    void PlayEvent(u32 uEventHash, s32* piHandle, const Kelto_Vector_3& xPosition, f32, u32 uSourceGuid, f32) override
    {
        s32 iHandle = -1;
        if (piHandle)
        {
            iHandle = m_iNext++;
            m_xPlaying[iHandle] = uEventHash;
            *piHandle = iHandle;
        }
        m_axPlays.push_back({uEventHash, piHandle != nullptr, iHandle, xPosition, uSourceGuid});
    }
    // Saves the handle in the list before resetting it to -1, so a test can compare it with the
    // one PlayEvent gave.
    void StopEvent(s32& riHandle, f32, bool) override
    {
        m_aiStopped.push_back(riHandle);
        m_xPlaying.erase(riHandle);
        riHandle = -1;
    }
    bool IsEventPlaying(s32 iHandle) override { return m_xPlaying.count(iHandle) != 0; }
    void SetEventPosition(s32 iHandle, const Kelto_Vector_3& xPosition) override
    {
        m_axPositions.push_back({iHandle, xPosition});
    }
    bool FindDialogueEvent(u32 uDialogueHash) override { return m_xDialogue.count(uDialogueHash) != 0; }
    void PlayDialogueEventAt(u32 uDialogueHash, const Kelto_Vector_3&, u32, s32& riHandle) override
    {
        m_auLines.push_back(uDialogueHash);
        // Lines draw on the same counter as events, so a number is never handed out for both:
        // after event 1, the first line gets 2.
        riHandle = m_iNext++;
        m_xLinesPlaying.insert(riHandle);
    }
    bool IsLinePlaying(s32 iHandle) override { return m_xLinesPlaying.count(iHandle) != 0; }
    void SetLinePosition(s32, const Kelto_Vector_3&) override { ++m_iLineMoves; }
    void StopLine(s32& riHandle) override
    {
        m_aiLinesStopped.push_back(riHandle);
        m_xLinesPlaying.erase(riHandle);
        riHandle = -1;
    }
    // Counts the request and then reports failure, so callers take their path for a voice that did
    // not start.
    bool CreateAndStartVoice(u32, const f32*, const Kelto_Vector_3&) override
    {
        ++m_iVoices;
        return false;
    }
    // The handles last given for the event.
    s32 HandleOf(u32 uEventHash) const
    {
        // Searches from the newest play. If that play had no handle pointer the result is -1, even
        // when an earlier play of the event got a handle, and the same as for an event never
        // played. The handle may have been stopped since.
        for (auto it = m_axPlays.rbegin(); it != m_axPlays.rend(); ++it)
            if (it->uEvent == uEventHash)
                return it->iHandle;
        return -1;
    }

    s32 m_iNext = 1;
    // All three start empty, so each event is unknown and not looping, and each dialogue line
    // missing, until a test adds its hash.
    std::set<u32> m_xEvents, m_xLooping, m_xDialogue;
    // Maps a handle to its event. Nothing ends by itself: an entry stays until StopEvent or the
    // test removes it.
    std::map<s32, u32> m_xPlaying;
    std::set<s32> m_xLinesPlaying;
    std::vector<Play> m_axPlays;
    std::vector<s32> m_aiStopped, m_aiLinesStopped;
    std::vector<std::pair<s32, Kelto_Vector_3>> m_axPositions;
    std::vector<u32> m_auLines;
    int m_iLineMoves = 0;
    int m_iVoices = 0;
};

class Kelto_TestRenderService : public Kelto_Animation_RenderService
{
public:
    Kelto_TestRenderService() { Kelto_Animation_Services::SetRender(this); }
    ~Kelto_TestRenderService() override { Kelto_Animation_Services::SetRender(nullptr); }
    void RenderHierarchy(Kelto_Animation& rxAnimation, u32 uRenderFlags, s32) override
    {
        // Stores the address, not a copy, in call order. It serves to identify the animation and
        // must not be followed once that animation is destroyed.
        m_axRendered.push_back({&rxAnimation, uRenderFlags});
    }
    bool IsPrimitiveRenderActive() override { return m_bActive; }
    bool IsCategoryEnabled(u32) override { return true; }
    void SetDrawParameters(f32, u32 uCategoryHash, bool) override { m_auCategories.push_back(uCategoryHash); }
    void AddBoundingBox(const Kelto_Bounding_Box&, const Kelto_Vector_3&, const Kelto_Quat&, u32) override { ++m_iBoxes; }
    void AddSphere(const Kelto_Vector_3&, f32, u32, u32, u32) override { ++m_iSpheres; }
    void AddAxes(const Kelto_Vector_3&, const Kelto_Quat&, f32, f32, bool) override { ++m_iAxes; }
    void DebugText(f32, f32 fY, u32, const char* szText) override
    {
        // The text is copied into a std::string, so the caller may reuse its buffer. The height
        // goes to the same index of m_afTextY; clear both lists together if a test pairs them.
        m_asTexts.push_back(szText);
        m_afTextY.push_back(fY);
    }
    void ResetLighting() override { ++m_iLightingResets; }
    bool IsTransparentPass() override { return false; }
    void EvaluateLightingSample(Kelto_Animation& rxAnimation, const Kelto_Vector_3& xPosition, bool) override
    {
        m_axLit.push_back({&rxAnimation, xPosition});
    }
    void ReleaseLightingSample(Kelto_Animation&) override { ++m_iSamplesReleased; }
    void RenderShadow(Kelto_Animation&, u32) override { ++m_iShadows; }

    // A test sets this to false to act as if primitive drawing were unavailable.
    bool m_bActive = true;
    std::vector<std::pair<Kelto_Animation*, u32>> m_axRendered;
    std::vector<u32> m_auCategories;
    std::vector<std::string> m_asTexts;
    std::vector<f32> m_afTextY;
    std::vector<std::pair<Kelto_Animation*, Kelto_Vector_3>> m_axLit;
    int m_iBoxes = 0, m_iSpheres = 0, m_iAxes = 0, m_iLightingResets = 0, m_iSamplesReleased = 0, m_iShadows = 0;
};

// A skin of the skin set: a chain of bones each half a unit along x, a section box per bone, and markers at
// the given model-space positions hanging from the model (no bone).
inline Kelto_Hierarchy* Kelto_TestMarkerSkin(const char* szName, s32 iBones,
                                             const std::vector<std::pair<u32, Kelto_Vector_3>>& axMarkers)
{
    Kelto_Hierarchy* pxSkin = nullptr;
    // On false the skin is returned as it stands, and iBones and axMarkers are ignored. Use one
    // name for one shape, or a later caller may get a skin with other bones or markers than it
    // asked for.
    if (!Kelto_Animation_System::GetOrCreateSkin(szName, pxSkin))
        return pxSkin;
    // Must come before the loop, which writes to the parent and rest pose arrays by index without
    // sizing them. iBones must not be negative, as it is cast to an unsigned size below.
    pxSkin->Initialise(0, iBones);
    Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
    pxSkin->m_axSectionBoundingBoxes.resize(static_cast<std::size_t>(iBones));
    for (s32 i = 0; i < iBones; ++i)
    {
        const std::size_t u = static_cast<std::size_t>(i);
        // Each bone hangs from the one before it: three bones get the parents -1, 0 and 1, where
        // -1 marks the root.
        xSkeleton.m_aiParentBones[u] = i - 1;
        xSkeleton.m_axRestPose[u] = Kelto_Hierarchy_RestPose{{0.5f, 0.0f, 0.0f}, {0, 0, 0, 1}};
        pxSkin->m_axSectionBoundingBoxes[u].m_xBB = Kelto_Bounding_Box(-0.25f, 0.25f, -0.25f, 0.25f, -0.25f, 0.25f);
        pxSkin->m_axSectionBoundingBoxes[u].m_uFlags = Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID;
    }
    pxSkin->m_bHasSectionBoundingBoxes = true;
    for (const auto& m : axMarkers)
    {
        Kelto_Hierarchy_MarkerPoint xMarker;
        xMarker.m_afPosition[0] = m.second.x;
        xMarker.m_afPosition[1] = m.second.y;
        xMarker.m_afPosition[2] = m.second.z;
        const f32 afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int k = 0; k < 9; ++k)
            xMarker.m_afOrientation[k] = afIdentity[k];
        xMarker.m_iBoneIndex = -1;
        xMarker.m_uNameHash = m.first;
        // Appending keeps the order of axMarkers, so the first marker passed has index 0.
        xSkeleton.m_axMarkerPoints.push_back(xMarker);
    }
    // Without markers the flag is left as Initialise set it.
    if (!axMarkers.empty())
        xSkeleton.m_bHasMarkerPoints = true;
    return pxSkin;
}

#endif
