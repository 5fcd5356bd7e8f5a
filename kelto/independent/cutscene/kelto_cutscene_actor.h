#ifndef KELTO_CUTSCENE_ACTOR_H
#define KELTO_CUTSCENE_ACTOR_H

// What a cutscene's play, update, render and stop passes ask of its actors. The actor kinds
// (camera, shape, hierarchy) build on it; until they exist a cutscene has no actor objects.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Bounding_Box;

class Kelto_Cutscene_Actor
{
public:
    virtual ~Kelto_Cutscene_Actor() {}
    virtual void Unload() {}
    virtual void Reset() = 0;
    virtual void Start() {}
    virtual void Stop() = 0;
    virtual void Update(f32 fFrameTime) = 0;
    virtual void UpdateAnimation() {}
    virtual void RequestTextures() {}
    virtual void Render() {}
    virtual bool IsCamera() const = 0;
    virtual bool GetBoundingBox(Kelto_Bounding_Box& rxBox) = 0;
    // The end time of the last track; 0 without tracks.
    virtual f32 GetEndTime() const = 0;
    virtual u32 GetActorID() const = 0;
    // The actor's name; never null.
    virtual const char* GetActorName() const = 0;
    // The flags of the animation the actor plays, which events with this trigger actor test.
    virtual u32 GetAnimationFlags() const { return 0; }
};

#endif
