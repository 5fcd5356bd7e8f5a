#ifndef TALMOR_LEVELDATA_VERTEBRATES_H
#define TALMOR_LEVELDATA_VERTEBRATES_H

// The animated soldiers' level: a skin of a few bones, its standing and walking animations with
// root tracks and the state data that names them, and two german soldiers without brains.
// The first one's blueprint names the skin as its body, so its client twin's animation handler
// builds an animation on it. The second one's body is a skin set whose head set names a head
// skin the level does not carry: its twin reports the missing slot-1 skin and plays on its body.

#include "tools/leveldata/talmor_leveldata_animationchunks.h"
#include "tools/leveldata/talmor_leveldata_animstatechunks.h"

static const s32 TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES = 4;
static const u32 TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_GUID = 8550;
static const u32 TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_GUID = 8551;
static const u32 TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_BLUEPRINT = 0x51A79001u;
static const u32 TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_BLUEPRINT = 0x51A79002u;
static const u32 TALMOR_LEVELDATA_VERTEBRATE_BODY_SET = 0x51A79010u;
static const u32 TALMOR_LEVELDATA_VERTEBRATE_HEAD_SET = 0x51A79011u;
static const u32 TALMOR_LEVELDATA_VERTEBRATE_MISSING_HEAD_SKIN = 0x51A790FEu;
// The soldiers' animations: standing (2 s) and walking 1.5 m in its 1 s, and the weapon group's
// placeholder (a name of hash 0x2370C850).
static const char* const TALMOR_LEVELDATA_VERTEBRATE_IDLE = "VertebrateSoldier_Idle";
static const char* const TALMOR_LEVELDATA_VERTEBRATE_WALK = "VertebrateSoldier_Walk";
static const char* const TALMOR_LEVELDATA_VERTEBRATE_PLACEHOLDER = "placeholder_impusrd";
static const f32 TALMOR_LEVELDATA_VERTEBRATE_WALK_DISTANCE = 1.5f;
static const Kelto_Vector_3 TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_POSITION(4.0f, 0.0f, -8.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_POSITION(-4.0f, 0.0f, -8.0f);

// A "BLUE" chunk of the two soldiers' kinds (type "actor", each naming its body and, when one is
// given, its loadout) and of the skin sets (a body set of one variant with its head set, and that
// head set).
inline void Talmor_LevelData_WriteVertebrateBlueprints(Kelto_Chunk_Stream& rxStream, u32 uLoadout = 0)
{
    const u32 uBodyKey = Talmor_ServerEntity_Actor::uBP_SKILL_BODY;
    const u32 uSkin = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)2;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 2);
    const s32 iParameters = uLoadout != 0 ? 2 : 1;
    rxStream << TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_BLUEPRINT
             << (u32)0 << iParameters;
    Hash(uBodyKey, uSkin);
    if (uLoadout != 0)
        Hash(Talmor_ServerEntity_Actor::uBP_LOADOUT, uLoadout);
    rxStream << TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_BLUEPRINT
             << (u32)0 << iParameters;
    Hash(uBodyKey, TALMOR_LEVELDATA_VERTEBRATE_BODY_SET);
    if (uLoadout != 0)
        Hash(Talmor_ServerEntity_Actor::uBP_LOADOUT, uLoadout);
    rxStream << (u32)0;
    rxStream << Talmor_ServerEntity_Actor::uBLUEPRINT_TYPE_SKIN_SET << (s32)2;
    rxStream << TALMOR_LEVELDATA_VERTEBRATE_BODY_SET << (u32)10 << TALMOR_LEVELDATA_VERTEBRATE_BODY_SET << (u32)0 << (s32)2;
    Hash(Kelto_GetHashID("Skin0"), uSkin);
    Hash(Kelto_GetHashID("HeadSet0"), TALMOR_LEVELDATA_VERTEBRATE_HEAD_SET);
    rxStream << TALMOR_LEVELDATA_VERTEBRATE_HEAD_SET << (u32)10 << TALMOR_LEVELDATA_VERTEBRATE_HEAD_SET << (u32)0 << (s32)1;
    Hash(Kelto_GetHashID("Skin0"), TALMOR_LEVELDATA_VERTEBRATE_MISSING_HEAD_SKIN);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// One "pasd" chunk for the weapon given: every cell present, the still one at speed 0 and the moving
// one at every other speed, in every aiming and movement state.
inline void Talmor_LevelData_WriteStillAndMovingStates(Kelto_Chunk_Stream& rxStream, u32 uWeaponHash,
                                                       const Talmor_Actor_AnimStateData_Single& rxStill,
                                                       const Talmor_Actor_AnimStateData_Single& rxMoving)
{
    const Kelto_ClassFactory<Talmor_Actor_AnimStateData>& rxFactory = Talmor_Actor_AnimStateData::GetClassFactory();
    rxStream.BeginChunk(TALMOR_CHUNK_PASD, 2, 0);
    rxStream << true << uWeaponHash << (u32)TALMOR_AIMINGSTATE_END << (u32)TALMOR_MOVESTATE_END
             << (u32)TALMOR_MOVESPEED_END;
    for (u32 uCell = 0; uCell < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++uCell)
    {
        rxStream << true;
        const bool bStill = uCell % (u32)TALMOR_MOVESPEED_END == 0;
        rxFactory.WriteObject(rxStream, static_cast<const Talmor_Actor_AnimStateData*>(bStill ? &rxStill : &rxMoving));
    }
    rxStream.EndChunk();
}

// The state animations of a soldier without a weapon (the states of no weapon, hash 0), or of the
// weapon given: standing at speed 0, walking at every other speed, in every aiming and movement state,
// each naming the hit-reaction blueprint and the animation set (the moves' animations) given (none
// by default).
inline void Talmor_LevelData_WriteVertebrateStates(Kelto_Chunk_Stream& rxStream, u32 uWeaponHash = KELTO_HASH_ID_UNSET,
                                                   u32 uFlinchBlueprint = 0, u32 uAnimationSet = 0)
{
    Talmor_Actor_AnimStateData_Single xIdle;
    xIdle.m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_IDLE);
    xIdle.m_uFlinchBlueprintHash = uFlinchBlueprint;
    xIdle.m_uFirstValue = uAnimationSet;
    Talmor_Actor_AnimStateData_Single xWalk;
    xWalk.m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_WALK);
    xWalk.m_uFlinchBlueprintHash = uFlinchBlueprint;
    xWalk.m_uFirstValue = uAnimationSet;
    Talmor_LevelData_WriteStillAndMovingStates(rxStream, uWeaponHash, xIdle, xWalk);
}

// The soldiers' hit boxes ("HSBB"), one a bone in the bone's own space: each reaches from its bone
// up to the next one (the model's -y is up), the first down to the feet and the last a head's
// height over it, so that a ray anywhere along the body meets one.
inline void Talmor_LevelData_WriteVertebrateSectionBoxes(Kelto_Chunk_Stream& rxStream,
                                                       const char* szSkin = TALMOR_LEVELDATA_VERTEBRATE_SKIN)
{
    const s32 iBones = TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES;
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'S', 'B', 'B'), 1, 0);
    Talmor_LevelData_WriteString(rxStream, szSkin);
    rxStream << (u32)iBones;
    for (s32 i = 0; i < iBones; ++i)
    {
        const f32 fUp = i + 1 < iBones ? (f32)(i + 1) * 0.5f : 0.5f;
        const f32 fDown = i == 0 ? 0.5f : 0.1f;
        rxStream << -0.35f << 0.35f << -fUp - 0.1f << fDown << -0.35f << 0.35f << 1u;
    }
    rxStream.EndChunk();
}

// The soldiers' animations alone, which any skin of as many bones plays.
inline void Talmor_LevelData_WriteVertebrateClips(Kelto_Chunk_Stream& rxStream)
{
    const s32 iBones = TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES;
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_IDLE, iBones, 2.0f, true, 0.0f);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_WALK, iBones, 1.0f, true,
                                              TALMOR_LEVELDATA_VERTEBRATE_WALK_DISTANCE);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_PLACEHOLDER, iBones, 1.0f, false, 0.0f);
}

// The skin with its hit boxes, its animations and the state data that names them, without the soldiers.
inline void Talmor_LevelData_WriteVertebrateAnimations(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_SKIN, 14, TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES);
    Talmor_LevelData_WriteVertebrateSectionBoxes(rxStream);
    Talmor_LevelData_WriteVertebrateClips(rxStream);
    Talmor_LevelData_WriteVertebrateStates(rxStream);
}

// The soldiers carry the loadout given, whose weapon's states the level carries as well: the
// animation handler looks a soldier's states up by the weapon it holds.
inline void Talmor_LevelData_WriteVertebrates(Kelto_Chunk_Stream& rxStream, u32 uLoadout, u32 uWeapon)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    Talmor_LevelData_WriteVertebrateStates(rxStream, uWeapon);
    Talmor_LevelData_WriteVertebrateBlueprints(rxStream, uLoadout);
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    const u32 uGerman = Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN;
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_GUID, TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_POSITION,
                                uGerman, false, TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_BLUEPRINT);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_GUID,
                                TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_POSITION, uGerman, false,
                                TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_BLUEPRINT);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
}

#endif
