#ifndef TALMOR_ACTOR_TAGGINGSYSTEM_H
#define TALMOR_ACTOR_TAGGINGSYSTEM_H

// The local player's marks on enemies for the co-op team. Looking at an enemy soldier or
// vehicle through the binoculars and pressing fire tags it: the tag follows the target on
// the HUD, the server flags the object and relays the tag to the partner, whose game mirrors
// it. In a co-op game the player can also drop a marker on a world surface. While a tagged
// enemy is looked at, six rows about it are revealed one by one.
//
// One system exists, owned by the local player; a machine without one (the dedicated
// server) never makes it. The tags are records of their own, kept in four hashed lists.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Blueprint;

// One HUD element as the tags and the map use it. Null elements stand for missing ones.
class Talmor_Actor_GUIElement
{
public:
    static constexpr u32 TYPEID_IMAGE = 1001;
    static constexpr u32 TYPEID_CUSTOM = 1007;

    virtual ~Talmor_Actor_GUIElement() {}
    virtual u32 GetTypeID() const = 0;
    // Copies a source of the same type.
    virtual void CopyFrom(const Talmor_Actor_GUIElement& rxSource) = 0;
    virtual u32 GetNumAnimators() const { return 0; }
    // Length in seconds of the animator of that hash; false when the element has none of it.
    virtual bool GetAnimatorLength(u32 /*uHash*/, f32& /*rfSeconds*/) const { return false; }
    virtual void RestartAnimators() {}
    virtual void JumpAnimatorsToEnd() {}
    // Fired on the element and its children.
    virtual void FireTrigger(u32 /*uTrigger*/) {}
    virtual void GetRect(Kelto_Vector_2& rxMin, Kelto_Vector_2& rxMax) const = 0;
    virtual f32 GetRotation() const { return 0.0f; }
    virtual void SetPosition(const Kelto_Vector_2& xPosition) = 0;
    virtual void SetRotation(f32 fRadians) = 0;
    virtual void SetColour(s32 /*iColour*/) {}
    // The colour as its four components; alpha may lie outside 0 to 1 and is passed on as it is.
    virtual void SetColourRGBA(f32 /*fRed*/, f32 /*fGreen*/, f32 /*fBlue*/, f32 /*fAlpha*/) {}
    virtual void SetUV(const Kelto_Vector_2& /*xUV0*/, const Kelto_Vector_2& /*xUV1*/) {}
    virtual void SetTexture(u32 /*uTextureIndex*/) {}
    // A text element's text; other kinds have none.
    virtual void SetText(const Kelto_UnicodeChar* /*wszText*/) {}
    // The alpha of the element's own colour.
    virtual f32 GetColourAlpha() const { return 1.0f; }
    virtual void Draw(u32 uDrawMode) = 0;
    // The element's own render operation: nothing while hidden, its own draw flags added.
    virtual void Render() = 0;

    f32 GetWidth() const;
    f32 GetHeight() const;
};

// A line query of the tagging system: the nearest hit from a point along a direction.
struct Talmor_Tagging_LineHit
{
    bool bHit = false;
    bool bStaticWorld = false;
    u32 uEntityGuid = 0;
    f32 fDistance = 0.0f;
    Kelto_Vector_3 xNormal{0.0f, 0.0f, 0.0f};
};

// What the tagging system and its tags reach beyond themselves. Objects are named by GUID:
// game client physical objects not marked for destruction, the client actors and vehicles
// among them. The default answers come from the game's own systems; tests replace them.
class Talmor_Actor_Tagging_World
{
public:
    virtual ~Talmor_Actor_Tagging_World() {}

    // Objects.
    virtual bool ObjectExists(u32 uGuid);
    virtual u16 GetClassification(u32 uGuid);
    virtual bool IsTagged(u32 uGuid);
    virtual void SetTagged(u32 uGuid, bool bTagged);
    virtual bool IsTaggable(u32 uGuid);
    virtual bool IsTagBlocked(u32 uGuid);
    virtual bool IsDead(u32 uGuid);
    virtual bool IsValidTarget(u32 uGuid, bool bRequireAlive);
    // The world bounding box of the object's physics object; false without one.
    virtual bool GetWorldBox(u32 uGuid, Kelto_Vector_3& rxMin, Kelto_Vector_3& rxMax);
    virtual bool GetPosition(u32 uGuid, Kelto_Vector_3& rxPosition);
    virtual const Kelto_Blueprint* GetEntityBlueprint(u32 uGuid);
    // The client actors (not marked for destruction), in list order.
    virtual void GetClientActors(u32* puGuids, u32& ruCount, u32 uMax);
    virtual bool IsActor(u32 uGuid);
    virtual bool IsIncapacitated(u32 uGuid);
    virtual bool GetEyesPosition(u32 uGuid, Kelto_Vector_3& rxPosition);
    virtual bool IsLocalPlayer(u32 uGuid);
    // Actor flag bit 7.
    virtual bool HasBinocularsFlag(u32 uGuid);
    virtual u32 GetAlertState(u32 uGuid);
    // The display name of the actor's current weapon; null without one.
    virtual const Kelto_UnicodeChar* GetWeaponName(u32 uGuid);
    // The player type of the actor's player info; 0 without one.
    virtual u32 GetPlayerType(u32 uGuid);
    virtual void GetAimDirection(u32 uGuid, Kelto_Vector_3& rxDirection);
    virtual bool IsVehicle(u32 uGuid);
    virtual bool IsVehicleDestroyed(u32 uGuid);
    virtual u32 GetPassengerCount(u32 uGuid);

    // The puppet's camera and the player input handler that drives it.
    virtual bool GetCamera(u32 uActorGuid, Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxDirection);
    virtual bool HasInputHandler(u32 uActorGuid);
    virtual bool IsInputUsingBinoculars(u32 uActorGuid);
    virtual bool IsInputScoped(u32 uActorGuid);
    virtual f32 GetControlValue(u32 uActorGuid, u32 uControl);
    // With the tagging mode on, objects transparent to tagging let the line pass and actors
    // test their boxes only.
    virtual Talmor_Tagging_LineHit LineTest(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection,
                                            u32 uIgnoreGuid, u32 uQueryFlags, bool bTaggingMode);

    // Game state.
    virtual bool IsTaggingAllowedByDifficulty();
    virtual bool IsMultiplayer();
    virtual u32 GetGameType();
    virtual s32 GetRemainingTargetCount();
    virtual bool IsCoopGame();
    virtual void AddToStat(u32 uStat, s32 iAmount);
    virtual f32 GetGameFrameTime();
    // The engine's random integer in [iMin, iMax].
    virtual s32 GetRandomInt(s32 iMin, s32 iMax);
    // The 36-byte tag message, sent to the server under the owner's GUID.
    virtual void SendTagged(const u8* pucPayload, u32 uOwnerGuid);

    // HUD prompts.
    virtual bool CanShowPrompt(u32 uPrompt);
    virtual void ShowPrompt(u32 uPrompt, u32 uGuid);
    virtual void QueuePrompt(u32 uKind, u32 uPrompt, u32 uGuid);
    virtual void RemovePrompt(u32 uPrompt);

    // Drawing: the frontend's in-game pages and HUD elements, the screen and the camera.
    virtual bool IsInGamePageOpen(u32 uPage);
    // The element of the in-game element table on the tag HUD page; null when missing.
    virtual Talmor_Actor_GUIElement* GetHUDElement(u32 uIndex);
    // A fresh image element, owned by the caller; null when the GUI cannot make one.
    virtual Talmor_Actor_GUIElement* NewImageElement();
    virtual void GetScreenSize(f32& rfWidth, f32& rfHeight);
    // Points behind the camera are mirrored through its plane and answer a negative depth.
    virtual void Project(const Kelto_Vector_3& xPoint, Kelto_Vector_2& rxScreen, f32& rfDepth);
    virtual bool IsBoxInViewFrustum(const Kelto_Vector_3& xMin, const Kelto_Vector_3& xMax);
    virtual bool IsBulletCameraRunning();
    virtual bool IsCameraCutscenePlaying();
    virtual void DebugPrint(f32 fX, f32 fY, const char* szText);
    // A line of console output, which the HUD element that asked for an info row shows.
    virtual void OutputLine(const Kelto_UnicodeChar* wszLine);

    // Sound and effects.
    virtual void PlaySound(u32 uSoundHash);
    // A particle effect at the point, along the normal; 0 when none was made.
    virtual u32 CreateEffect(u32 uEffectHash, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal);
    virtual bool IsEffectAlive(u32 uHandle);
    virtual void StopEffect(u32 uHandle);
};

// The payload of TALMOR_MSGID_TAGGED.
struct Talmor_Msg_Tagged
{
    static constexpr u32 SIZE = 36;
    static constexpr u32 FLAG_TAGGED = 1u << 0;
    static constexpr u32 FLAG_BY_PLAYER = 1u << 1;
    static constexpr u32 FLAG_ENVIRONMENT = 1u << 2;

    u32 uTagGuid = 999;
    u32 uOwnerGuid = 999;
    Kelto_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 xNormal{0.0f, 0.0f, 0.0f};
    u32 uFlags = 0;

    void Write(u8* pucOut) const;
    // False when fewer than SIZE bytes are given.
    bool Read(const u8* pucData, u32 uSize);
};

enum Talmor_TagState : s32
{
    TALMOR_TAGSTATE_APPEARING = 0,
    TALMOR_TAGSTATE_SHOWN = 1,
    TALMOR_TAGSTATE_VANISHING = 2,
    TALMOR_TAGSTATE_DEAD = 3,
};

// One marked target: it follows the target, plays its show and vanish animations and sounds,
// draws its marker or an indicator at the screen border, prints the info rows and keeps the
// target's tagged flag set while it lives.
class Talmor_Tag
{
public:
    static constexpr u32 KIND_OWN_ENVIRONMENT = 501;
    static constexpr u32 KIND_PARTNER_ENVIRONMENT = 502;
    static constexpr u32 ALLEGIANCE_GERMAN = 0xB587E586;
    static constexpr u32 ALLEGIANCE_ALLIED = 0xABAAAD87;
    static constexpr u32 ALLEGIANCE_NEUTRAL = 0x6DEE1DC7;
    static constexpr u32 ANIMATOR_SHOW = 0x50B0BC5F;
    static constexpr u32 ANIMATOR_VANISH = 0xBF32F148;
    static constexpr u32 TRIGGER_SHOW = 22;
    static constexpr u32 TRIGGER_VANISH = 21;

    Talmor_Tag(u32 uTargetGuid, f32 fLifetime);
    virtual ~Talmor_Tag();
    Talmor_Tag(const Talmor_Tag&) = delete;
    Talmor_Tag& operator=(const Talmor_Tag&) = delete;

    virtual void PrintInfoRow(u32 uRow) = 0;
    virtual bool IsTargetGone() = 0;
    virtual u32 GetWidgetIndex() { return 11; }
    virtual u32 GetInfoElementIndex() { return 13; }
    virtual u32 GetIndicatorElementIndex() { return 52; }
    virtual void OnEnterAppearing();
    virtual void OnEnterShown() {}
    virtual void OnEnterVanishing();
    virtual void OnExitAppearing();
    virtual void OnExitShown() {}
    virtual void OnExitVanishing() {}
    virtual void RenderAppearing();
    virtual void RenderShown() { DrawMarker(); }
    virtual void RenderVanishing() { DrawMarker(); }
    virtual void UpdateAppearing();
    virtual void UpdateShown() { UpdateCommon(); }
    virtual void UpdateVanishing() { UpdateCommon(); }
    virtual void DrawMarker();
    virtual void UpdateCommon();

    void Update();
    void Render();
    void RequestState(Talmor_TagState eState);
    void ApplyStateChange();
    bool IsFriendly() const;
    bool IsTagRecent() const;

    u32 GetTargetGuid() const { return m_uTargetGuid; }
    u32 GetGuid() const { return m_uTargetGuid; }
    bool IsMarkedForDestruction() const { return false; }
    Talmor_TagState GetState() const { return m_eState; }
    Talmor_TagState GetRequestedState() const { return m_eRequestedState; }
    bool IsTaggedByOther() const { return m_bTaggedByOther; }
    void SetTaggedByOther(bool bOther) { m_bTaggedByOther = bOther; }
    f32 GetTimeLeft() const { return m_fTimeLeft; }
    f32 GetAppearTimeLeft() const { return m_fAppearTimeLeft; }
    f32 GetDistance() const { return m_fDistance; }
    bool IsOnScreen() const { return m_bOnScreen; }
    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    u32 GetAllegiance() const { return m_uAllegiance; }
    Talmor_Actor_GUIElement* GetWidget() const { return m_pxWidget; }

    // The point where an indicator of an off-screen marker at screen point P sits, with its
    // rotation, inside the frame rectangle [xFrameMin, xFrameMax] on a W x H screen.
    static void PlaceIndicator(const Kelto_Vector_2& xP, f32 fW, f32 fH, const Kelto_Vector_2& xFrameMin,
                               const Kelto_Vector_2& xFrameMax, f32 fHalfIndicatorHeight, Kelto_Vector_2& rxOffset,
                               f32& rfRotation);
    // The angle from u to v in [0, 2 pi): 0 when either is zero.
    static f32 AngleBetween(const Kelto_Vector_2& xU, const Kelto_Vector_2& xV);

protected:
    // Copies the HUD template of that index into the widget when it is an image element.
    void CopyTemplate(u32 uIndex);
    void PlaySoundEvent(u32 uHash);
    // The marker's raised screen point.
    Kelto_Vector_2 GetScreenPoint(bool bRaised) const;
    // Draws the indicator element I for screen point P with that draw mode.
    void DrawIndicator(Talmor_Actor_GUIElement* pxIndicator, const Kelto_Vector_2& xP, u32 uDrawMode);
    void PrintAllegianceRow();
    void PrintDistanceRow();
    void PrintAlertRow(u32 uAlertState);

    Talmor_TagState m_eState;
    Talmor_TagState m_eRequestedState;
    u32 m_uTargetGuid;
    f32 m_fTimeLeft;
    f32 m_fAppearTimeLeft;
    f32 m_fDistance;
    bool m_bTaggedByOther;
    bool m_bOnScreen;
    Kelto_Vector_3 m_xPosition;
    u32 m_uShowSound;
    u32 m_uHideSound;
    u32 m_uAllegiance;
    Talmor_Actor_GUIElement* m_pxWidget;
};

class Talmor_Tag_Actor : public Talmor_Tag
{
public:
    Talmor_Tag_Actor(u32 uTargetGuid, f32 fLifetime);
    ~Talmor_Tag_Actor() override;

    void PrintInfoRow(u32 uRow) override;
    bool IsTargetGone() override;
    u32 GetWidgetIndex() override { return 12; }
    u32 GetIndicatorElementIndex() override { return IsFriendly() ? 53 : 52; }
    void UpdateCommon() override;
};

class Talmor_Tag_Vehicle : public Talmor_Tag
{
public:
    static constexpr u32 MAX_ROWS = 6;

    Talmor_Tag_Vehicle(u32 uTargetGuid, f32 fLifetime);
    ~Talmor_Tag_Vehicle() override;

    void PrintInfoRow(u32 uRow) override;
    bool IsTargetGone() override;
    u32 GetWidgetIndex() override { return 70; }
    u32 GetInfoElementIndex() override { return 71; }
    u32 GetIndicatorElementIndex() override { return 72; }

    u32 GetNumRows() const { return m_uNumRowKinds; }
    u32 GetRowKind(u32 uRow) const { return uRow < m_uNumRowKinds ? m_auRowKinds[uRow] : 0; }

private:
    // The row kinds in row order; the classification fixes them.
    u32 m_auRowKinds[MAX_ROWS];
    u32 m_uNumRowKinds;
};

class Talmor_Tag_Environment : public Talmor_Tag
{
public:
    Talmor_Tag_Environment(u32 uKind, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal);
    ~Talmor_Tag_Environment() override;

    void PrintInfoRow(u32) override {}
    bool IsTargetGone() override { return false; }
    u32 GetIndicatorElementIndex() override { return 64; }
    void OnEnterAppearing() override {}
    void OnEnterVanishing() override {}
    void OnExitAppearing() override {}
    void RenderAppearing() override { DrawMarker(); }
    void UpdateAppearing() override { UpdateCommon(); }
    void DrawMarker() override;
    void UpdateCommon() override;

    u32 GetEffect() const { return m_hEffect; }

private:
    u32 m_hEffect;
};

class Talmor_Actor_Tagging_System
{
public:
    static constexpr u32 NO_GUID = 999;
    static constexpr u32 BLUEPRINT_TYPE = 0xA3B4CCB5;  // "Tagging"
    static constexpr u32 BLUEPRINT_NAME = 0x002E06D1;  // "base"
    static constexpr u32 PARAM_ROW_REVEAL_TIME = 0x22F07CF8;
    static constexpr u32 PARAM_TAG_LIFETIME = 0x6F59274B;
    static constexpr u32 PARAM_MARKER_RAISE = 0x597BD07B;
    static constexpr u32 PARAM_AUTO_TAG_THRESHOLD = 0x2170E140;
    static constexpr u32 PARAM_ASSIST_WINDOW = 0xC9F67C21;
    static constexpr u32 PARAM_SHOW_SOUND = 0x8A2725CE;
    static constexpr u32 PARAM_HIDE_SOUND = 0xA8823F62;
    static constexpr u32 PARAM_OWN_MARKER_EFFECT = 0x801009E9;
    static constexpr u32 PARAM_PARTNER_MARKER_EFFECT = 0xCD56552E;
    static constexpr u32 PARAM_DIFFICULTY_TAGGING = 0x40E965F9;
    static constexpr u32 EYES_NODE = 0x002FBC62;
    static constexpr u32 NUM_ROWS = 6;
    static constexpr u32 PROMPT_TAG = 3;
    static constexpr u32 CONTROL_TAG = 33;
    static constexpr u32 CONTROL_MARKER = 58;
    static constexpr u32 STAT_TAGS = 1;
    static constexpr u32 STAT_TAGS_AS_PLAYER_TYPE_1 = 26;
    static constexpr u32 PAGE_SCOPE = 2;
    // The in-game page of the tags' elements.
    static constexpr u32 HUD_PAGE = 7;
    static constexpr u32 PAGE_BINOCULARS = 6;
    static constexpr u32 ELEMENT_CAN_TAG = 66;

    static Talmor_Actor_Tagging_System* Create(u32 uOwnerGuid);
    static Talmor_Actor_Tagging_System* Get();
    ~Talmor_Actor_Tagging_System();
    Talmor_Actor_Tagging_System(const Talmor_Actor_Tagging_System&) = delete;
    Talmor_Actor_Tagging_System& operator=(const Talmor_Actor_Tagging_System&) = delete;

    // Null: the game's own systems.
    static void SetWorld(Talmor_Actor_Tagging_World* pxWorld);
    static Talmor_Actor_Tagging_World& World();
    static void RegisterConsoleVariables();
    // Puts every static back as the program starts (tests).
    static void ResetStatics();

    void SetOwnerPuppet(u32 uActorGuid);
    static u32 GetOwnerPuppet();
    static u32 GetOwner();
    void Update();
    void Reset();
    void RemoveAllTags();
    void CreateTag(u32 uObjectGuid, bool bTaggedByOther);
    void CreateTagForGuid(u32 uGuid, bool bTaggedByOther);
    void RemoveTag(u32 uGuid);
    void PlaceOwnEnvironmentMarker(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal);
    void PlacePartnerEnvironmentMarker(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal);
    // What the local player does with a TALMOR_MSGID_TAGGED payload from the server; false when
    // the message is its own (or too short) and changes nothing.
    bool HandleTaggedMessage(const u8* pucData, u32 uSize);

    static void Render();
    static void DoRenderDebug();
    static f32 GetTagLifetime();
    static f32 GetAssistWindow();
    static f32 GetMarkerRaise();
    static s32 GetAutoTagThreshold();
    static f32 GetRowRevealTime();
    static bool IsAutoTagPending();
    static bool IsLookingAtTag();
    static bool IsRowShown(u32 uRow);
    static u32 GetRowsShown();
    // "TLM.HUD.Tagging.PopulateTagInfo".
    static bool PopulateTagInfo(int iRow, bool bNoParameter, bool bHelp);

    u32 GetPotentialGuid() const { return m_uPotentialGuid; }
    u32 GetCurrentGuid() const { return m_uCurrentGuid; }
    void SetCurrentGuid(u32 uGuid) { m_uCurrentGuid = uGuid; }
    bool CanTag() const { return m_bCanTag; }
    // The HUD asks for it when a new wave is described.
    void RequestRefresh() { m_bRefreshRequested = true; }
    bool IsRefreshRequested() const { return m_bRefreshRequested; }
    const Kelto_Vector_3& GetTargetPoint() const { return m_xTargetPoint; }
    const Kelto_Blueprint* GetBlueprint() const { return m_pxTaggingBlueprint; }

private:
    Talmor_Actor_Tagging_System();
    void ApplyBlueprint();
    void FindPotentialTarget();
    bool TaggingLineTest(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, u32& ruGuid);
    void HandleTagInput();
    void HandleEnvironmentMarker();
    void UpdateTags();
    void RevealRows();
    void RevealRow();
    void AutoTag();
    void SendTagged(const Talmor_Msg_Tagged& xMessage);
    void PlaceEnvironmentMarker(u32 uKind, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal);

    Kelto_Vector_3 m_xTargetPoint;
    u32 m_uPotentialGuid;
    u32 m_uCurrentGuid;
    const Kelto_Blueprint* m_pxTaggingBlueprint;
    f32 m_fTagLifetime;
    f32 m_fMarkerRaise;
    bool m_bCanTag;
    bool m_bRefreshRequested;
};

// The name other systems know the tagging system by.
using Talmor_Actor_TaggingSystem = Talmor_Actor_Tagging_System;

// The tag of a target; null when none.
Talmor_Tag* FindTag(u32 uGuid);
Kelto_HashedList<Talmor_Tag>& GetTagList();
Kelto_HashedList<Talmor_Tag>& GetActorTagList();
Kelto_HashedList<Talmor_Tag>& GetVehicleTagList();
Kelto_HashedList<Talmor_Tag>& GetEnvironmentTagList();

#endif
