#ifndef KELTO_CUTSCENE_SYSTEM_H
#define KELTO_CUTSCENE_SYSTEM_H

// The owner of every loaded cutscene, keyed by the hash of its name, and of the set that is
// playing. Cutscenes may start and stop while the playing set is walked: those changes wait
// in two pending sets until the walk ends. Exactly one cutscene holds the soundtrack slot. The
// letterbox bars, captions and full-screen effect of playing cutscenes are drawn from here, and
// a player's skip request is answered and relayed from here.

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Cutscene;
class Kelto_Cutscene_Actor;
class Kelto_FSFX_Template;
class Kelto_Vector_3;

typedef Kelto_TemplateTree<u32, Kelto_Cutscene*> Kelto_Cutscene_Tree;

// The time-scale event's game object (installed by the game).
class Kelto_Cutscene_TimeScaleHook
{
public:
    virtual ~Kelto_Cutscene_TimeScaleHook() {}
    virtual void SetTimeScale(f32 fScale) = 0;
    // An empty object is not used: the engine's own game time scale is set instead.
    virtual bool IsEmpty() const { return false; }
};

class Kelto_Cutscene_System
{
public:
    static void Initialise();
    static void Update();
    static void Reset();
    static void Shutdown();
    static void StopAllCutscenes();

    // The loaded tree first, then the playing and the two pending ones.
    static Kelto_Cutscene_Tree* GetCutsceneList();
    static Kelto_Cutscene* FindCutscene(u32 uNameHash);
    static Kelto_Cutscene* FindCutscene(const char* szName);
    // Takes ownership when it returns true.
    static bool AddCutscene(Kelto_Cutscene* pxCutscene);
    static void DeleteCutscene(u32 uNameHash);
    static bool RenameCutscene(const char* szOldName, const char* szNewName);
    static void AddPlayingCutscene(Kelto_Cutscene* pxCutscene);
    static void RemovePlayingCutscene(Kelto_Cutscene* pxCutscene);
    static bool IsPlayingSetMember(const Kelto_Cutscene* pxCutscene);
    static s32 GetNumberOfPlayingCutscenes();

    static void SetSoundtrackCutscene(Kelto_Cutscene* pxCutscene, bool bOn);
    static Kelto_Cutscene* GetSoundtrackCutscene();
    static bool IsSoundtrackSilencingBackground();

    static void SetTargetFullscreenRatio(f32 fWidth, f32 fHeight);
    static void SetWidescreenRatio(f32 fWidth, f32 fHeight);
    static f32 GetTargetFullscreenRatio();
    static void ComputeBarScale(f32 a, f32 b, f32& rfWidth, f32& rfHeight);
    static void GetLetterboxScales(f32& rfWidth, f32& rfHeight);
    static f32 GetLetterboxBarHeight();
    static bool ShouldDrawLetterbox();
    static void DrawLetterbox();
    typedef void (*LetterboxDrawer)(s32 iArgument);
    static void SetLetterboxDrawer(LetterboxDrawer pfnDrawer);

    static void SetFullScreenEffect(Kelto_FSFX_Template* pxTemplate, f32 fStrength);
    static Kelto_FSFX_Template* GetFullScreenEffect(f32* pfStrength = nullptr);
    static void RenderFullScreenEffect();

    static bool CanSkipCameraCutscenes(f32 fMinPlayed);
    // A skip relayed from another machine passes over cutscenes that players may not skip: any
    // player could otherwise end them everywhere, the server's copy and its end messages
    // included.
    static void SkipCameraCutscenes(bool bOnlySkippable = false);
    static bool RequestSkipCutscenes(f32 fMinPlayed);

    static void ProfileCutscene(u32 uNameHash);

    typedef void (*CutsceneCallback)(u32 uKey, Kelto_Cutscene* pxCutscene);
    typedef bool (*CutsceneCallbackWithData)(u32 uKey, Kelto_Cutscene* pxCutscene, void* pData);
    static void ForEachCutscene(CutsceneCallback pfnCallback);
    static void ForEachCutscene(CutsceneCallbackWithData pfnCallback, void* pData);
    static void ForEachPlayingCutscene(CutsceneCallback pfnCallback);
    static void ForEachPlayingCutscene(CutsceneCallbackWithData pfnCallback, void* pData);

    static Kelto_Cutscene_Actor* FindActor(u32 uActorID);
    static bool GetCameraCutscene(Kelto_Vector_3* pxStartPosition, Kelto_Cutscene** ppxOut);
    static void ResetEventVariants();

    // Owned; null for none.
    static void SetTimeScaleHook(Kelto_Cutscene_TimeScaleHook* pxHook);
    static Kelto_Cutscene_TimeScaleHook* GetTimeScaleHook();
};

#endif
