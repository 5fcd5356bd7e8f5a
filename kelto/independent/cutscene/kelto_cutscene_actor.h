#ifndef KELTO_CUTSCENE_ACTOR_H
#define KELTO_CUTSCENE_ACTOR_H

// One moving thing of a cutscene: a camera, a plain track follower (a shape) or an animated
// model (a hierarchy actor). An actor follows its tracks on the cutscene's timeline, stands in
// for a level entity that stays hidden while the cutscene plays, and may push physical objects
// through a collision object of its own. The cutscene's play pass resets and starts every actor,
// its update pass updates them in order, and its stop pass stops them.

#include <vector>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Bounding_Box;
class Kelto_Cutscene;
class Kelto_Cutscene_Track;
class Kelto_Physics_Object;
struct Kelto_CutsceneActor_Record;

class Kelto_Cutscene_Actor
{
public:
    enum : s32
    {
        TYPE_CAMERA = 0,
        TYPE_SHAPE = 1,
        TYPE_HIERARCHY = 2,
    };
    enum : u32
    {
        FLAG_TIME_FROZEN = 0x1,
        FLAG_COLLISIONS = 0x2,
    };
    static constexpr u32 NO_ID = 999;
    // Marks a position that no update has set yet.
    static constexpr f32 UNSET_COORDINATE = -1.0e30f;

    explicit Kelto_Cutscene_Actor(s32 iType = TYPE_SHAPE, Kelto_Cutscene* pxCutscene = nullptr);
    virtual ~Kelto_Cutscene_Actor();
    Kelto_Cutscene_Actor(const Kelto_Cutscene_Actor&) = delete;
    Kelto_Cutscene_Actor& operator=(const Kelto_Cutscene_Actor&) = delete;

    // The game's hook first, then the engine's kinds; null (reported) for a type nobody makes.
    static Kelto_Cutscene_Actor* Create(s32 iType, bool bServer, Kelto_Cutscene* pxCutscene);

    virtual void Unload() {}
    virtual bool IsCollisionsSupported() const { return Type == TYPE_HIERARCHY; }
    virtual void SetAlpha(f32) {}
    virtual f32 GetAlpha() { return 1.0f; }
    virtual void Reset();
    virtual void Start() {}
    virtual void Stop();
    virtual void Update(f32 fFrameTime);
    virtual void UpdateAnimation() {}
    virtual void RequestTextures() {}
    virtual void Render() {}
    virtual void LoadSkins() {}
    virtual bool IsHierarchyActor() const { return false; }
    virtual bool IsCamera() const { return Type == TYPE_CAMERA; }
    virtual bool IsShape() const { return Type == TYPE_SHAPE; }
    // Flags that tracks older than their chunk's version 6 take from their actor.
    virtual u32 GetLegacyTrackFlags() const { return 0; }
    // The flags of the animation the actor plays, which events with this trigger actor test.
    virtual u32 GetAnimationFlags() const { return 0; }
    virtual void GetPosition(Kelto_Vector_3& rxOut);
    virtual void UpdateOrientationFromTrack();
    // The animation of that name, loaded from the file name when it is not loaded yet.
    virtual bool LoadAnimation(const char* szName, Kelto_String& rxFileName);
    // The settings the actor chunk's reader gathered; the record's tracks become the actor's.
    virtual void SetFromRecord(Kelto_CutsceneActor_Record& rxRecord);
    virtual void Reserved(u32) {}
    virtual bool GetBoundingBox(Kelto_Bounding_Box& rxBox);
    virtual void HideEntityForCutscene(bool bHide);
    virtual void GetMouthPosition(Kelto_Vector_3& rxOut);
    virtual void GetViewPosition(Kelto_Vector_3& rxOut);
    virtual void GetOrientation(Kelto_Matrix_3x3& rxOut);
    virtual bool SetUpCollisionProxy();

    // The end time of the last track; 0 without tracks.
    virtual f32 GetEndTime() const;
    virtual u32 GetActorID() const { return ActorID; }
    // Never null.
    virtual const char* GetActorName() const;

    void SetTime(f32 fTime);
    f32 GetTime() const { return Time; }
    bool IsCollisionsEnabled() const { return (Flags & FLAG_COLLISIONS) != 0; }
    void SetTrackTimeFrozen(bool bSet);
    void SetCollisionsEnabled(bool bSet);
    void SetDrivenByAttachment(bool bDriven) { DrivenByAttachment = bDriven; }
    bool IsDrivenByAttachment() const { return DrivenByAttachment; }
    s32 GetType() const { return Type; }
    Kelto_Cutscene* GetCutscene() const { return Cutscene; }
    bool IsHidePending() const { return HidePending; }
    Kelto_Physics_Object* GetDynamicObject() const { return m_pxDynamicObject; }

    s32 GetNumberOfTracks() const { return (s32)Tracks.size(); }
    // Null for a slot whose track chunk was refused.
    Kelto_Cutscene_Track* GetTrack(s32 i) const;
    // Takes ownership; sizes the slots when they are too few.
    void SetTrack(s32 i, Kelto_Cutscene_Track* pxTrack);
    void SetNumberOfTracks(s32 iNumber);
    // The filled track that holds the actor time and the filled one after it (null for none).
    Kelto_Cutscene_Track* GetCurrentTrack() const;
    Kelto_Cutscene_Track* GetNextTrack() const;
    s32 GetCurrentTrackIndex() const { return CurrentTrack; }

    // Where the tracks (or a carrying attachment) placed the actor.
    const Kelto_Vector_3& GetTrackPosition() const { return Position; }
    const Kelto_Matrix_3x3& GetTrackOrientation() const { return Orientation; }
    void SetPositionAndOrientation(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
    {
        Position = xPosition;
        Orientation = xOrientation;
    }

    s32 Type;
    Kelto_String Name;
    u32 Flags = 0;
    u32 ActorID = NO_ID;
    u32 EntityGuid = NO_ID;

protected:
    // The filled slot at or after i, -1 for none.
    s32 NextFilledTrack(s32 i) const;

    std::vector<Kelto_Cutscene_Track*> Tracks;
    Kelto_Cutscene* Cutscene;
    s32 CurrentTrack = 0;
    f32 Time = 0.0f;
    bool HidePending = false;
    Kelto_Vector_3 Position = Kelto_Vector_3(UNSET_COORDINATE, UNSET_COORDINATE, UNSET_COORDINATE);
    Kelto_Matrix_3x3 Orientation = Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    bool DrivenByAttachment = false;
    Kelto_Physics_Object* m_pxDynamicObject = nullptr;
    // A failed collision set-up is reported once per actor, not in every frame.
    bool m_bCollisionFailureReported = false;
};

class Kelto_Cutscene_Actor_Shape : public Kelto_Cutscene_Actor
{
public:
    explicit Kelto_Cutscene_Actor_Shape(Kelto_Cutscene* pxCutscene) : Kelto_Cutscene_Actor(TYPE_SHAPE, pxCutscene) {}
    ~Kelto_Cutscene_Actor_Shape() override {}
};

#endif
