#ifndef KELTO_CUTSCENECONTROLLER_CUTSCENES_H
#define KELTO_CUTSCENECONTROLLER_CUTSCENES_H

// What the cutscene controllers need of the loaded cutscenes, installed by the
// cutscene system. Until one is installed every lookup fails.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Bounding_Box;

class Kelto_CutsceneController_Cutscene
{
public:
    virtual ~Kelto_CutsceneController_Cutscene() {}
    virtual const char* GetName() const = 0;
    // Whether the server plays it itself rather than its clients.
    virtual bool RunsOnServer() const = 0;
    virtual bool StartsAutomatically() const = 0;
    virtual bool Loops() const = 0;
    // Seconds; 0 for none.
    virtual f32 GetDuration() const = 0;
    virtual f32 GetCurrentTime() const = 0;
    virtual u32 GetEventMask() const = 0;
    virtual void SetEventMask(u32 uMask) = 0;
    virtual bool IsPlaying() const = 0;
    // With bUpdateNow and no start offset, runs a first update at once.
    virtual void Play(bool bUpdateNow) = 0;
    virtual void Stop() = 0;
    // A negative time means this frame's time.
    virtual void Update(f32 fFrameTime) = 0;
    virtual void AdvanceToTime(f32 fTime) = 0;
    virtual void SetCamera(u32 uCameraHash) = 0;
    virtual void Render() = 0;
    virtual void RenderActors() = 0;
    virtual void SetProfiling(bool bProfiling) = 0;
    virtual void RefreshEvents() = 0;
    virtual void GetBoundingBox(Kelto_Bounding_Box& rxBox) const = 0;
    virtual bool GetCameraFlag() const = 0;
    virtual void SetCameraFlag(bool bCamera) = 0;
    virtual void SetResuming(bool bResuming) = 0;
};

class Kelto_CutsceneController_Cutscenes
{
public:
    virtual ~Kelto_CutsceneController_Cutscenes() {}
    // The loaded cutscene whose name has that hash, or null.
    virtual Kelto_CutsceneController_Cutscene* FindCutscene(u32 uNameHash) = 0;
    virtual bool IsCameraSuppressed() = 0;
    virtual void SetCameraSuppressed(bool bSuppressed) = 0;

    static void Install(Kelto_CutsceneController_Cutscenes* pxCutscenes);
    // Null until the cutscene system installs itself.
    static Kelto_CutsceneController_Cutscenes* Get();
    // The lookup both controllers make.
    static Kelto_CutsceneController_Cutscene* Find(u32 uNameHash);
};

#endif
