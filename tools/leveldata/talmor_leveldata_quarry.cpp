// Quarry, the default level, and its large-squad variant: the squad, its trees, cover, grenades
// and objective. The parts it writes, and the levels that hold them: LargeSquad (TestLevel84);
// QuarryFight (Quarry, TestLevel84); GridBehindTheLine (Quarry).

#include "tools/leveldata/talmor_leveldata_levels.h"

namespace
{
// Places as the level exporter sets them up. The first start point, at -6, is meant for the
// second player slot and the other, at +6, for the first, so that a player placed by slot does
// not land where the list order alone would put it.
class Talmor_LevelData_StartPoint : public Kelto_ServerEntity_StartPoint
{
public:
    explicit Talmor_LevelData_StartPoint(u32 uGuid) : Kelto_ServerEntity_StartPoint(uGuid)
    {
        const bool bFirst = uGuid == TALMOR_LEVELDATA_START_POINT_GUIDS[0];
        m_xPosition = Kelto_Vector_3(bFirst ? -6.0f : 6.0f, 0.0f, 4.0f);
        SetBlueprintTypeHash(TALMOR_LEVELDATA_STARTPOINT_BLUEPRINT_TYPE);
        SetBlueprintHash(Kelto_GetHashID(TALMOR_LEVELDATA_STARTPOINT_BLUEPRINTS[bFirst ? 1 : 0]));
    }
};

class Talmor_LevelData_LiftSpline : public Kelto_ServerNode_LiftSpline
{
public:
    explicit Talmor_LevelData_LiftSpline(u32 uGuid) : Kelto_ServerNode_LiftSpline(uGuid)
    {
        m_uStartNodeGuid = TALMOR_LEVELDATA_LIFT_NODE_GUIDS[0];
        m_uEndNodeGuid = TALMOR_LEVELDATA_LIFT_NODE_GUIDS[1];
        m_uLiftSplineFlags = LIFT_SPLINE_FLAG_STRETCHED;
        m_fOverrideTime = 4.0f;
    }
};
} // namespace

void Talmor_LevelData_WritePlaces(Kelto_Chunk_Stream& rxStream)
{
    for (u32 uGuid : TALMOR_LEVELDATA_START_POINT_GUIDS)
        Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_StartPoint>(rxStream, uGuid);
    Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_TeleportDestination>(rxStream,
                                                                            TALMOR_LEVELDATA_TELEPORT_DESTINATION_GUID);
    for (u32 uGuid : TALMOR_LEVELDATA_LIFT_NODE_GUIDS)
        Talmor_LevelData_WriteEntityChunk<Kelto_ServerNode_LiftNode>(rxStream, uGuid);
    Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_LiftSpline>(rxStream, TALMOR_LEVELDATA_LIFT_SPLINE_GUID);
}

Vesk_MetaValue Talmor_LevelData_QuarryThreatPosition()
{
    Vesk_MetaValue xPosition(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    xPosition.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, TALMOR_LEVELDATA_FIRING_CURRENT_THREAT)));
    xPosition.SetPropertyHash(0, Vesk_BehaviourParams_BTC_RangeCheck::uPOSITION_PROPERTY);
    return xPosition;
}

Vesk_BehaviourParams* Talmor_LevelData_QuarryChooseCover()
{
    auto* pxChoose = static_cast<Vesk_BehaviourParams_BTA_ChooseNode*>(Talmor_LevelData_ChooseCover());
    for (Vesk_ChooseNode_ScoreItem* pxItem : pxChoose->m_xChoice.m_xScoreItems)
        if (pxItem->GetType() == VESK_CHOOSENODE_SCOREITEM_RANGE)
            static_cast<Vesk_ChooseNode_ScoreItem_Range*>(pxItem)->m_xMinRange.SetConstant(
                TALMOR_LEVELDATA_QUARRY_COVER_MIN_RANGE);
    auto* pxFrom = static_cast<Vesk_ChooseNode_ScoreItem_CoverFrom*>(
        Vesk_ChooseNode_ScoreItem::Create(VESK_CHOOSENODE_SCOREITEM_COVERFROM));
    pxFrom->m_xTargetPosition = Talmor_LevelData_QuarryThreatPosition();
    pxChoose->m_xChoice.m_xScoreItems.push_back(pxFrom);
    return pxChoose;
}

Vesk_BehaviourParams* Talmor_LevelData_QuarryCanChooseCover()
{
    const Vesk_ChooseNode_ScoreItem::ProjectFactory pfnWasScoreFactory = Vesk_ChooseNode_ScoreItem::GetProjectFactory();
    Talmor_ChooseNode_InstallHooks(true);
    auto* pxChoose = static_cast<Vesk_BehaviourParams_BTA_ChooseNode*>(Talmor_LevelData_QuarryChooseCover());
    Kelto_Chunk_Memory_Stream xFields(512, true);
    pxChoose->m_xChoice.WriteFields(xFields);
    delete pxChoose;
    auto* pxCan = static_cast<Vesk_BehaviourParams_BTC_CanChooseNode*>(
        Talmor_LevelData_TreeNode(TALMOR_LEVELDATA_QUARRY_CAN_CHOOSE_NODE_TYPE, {}));
    Kelto_Chunk_Memory_Stream xRead(xFields.GetPosition(), xFields.GetBuffer());
    pxCan->m_xChoice.ReadFields(xRead, Vesk_ChooseNode_Choice::uCHUNK_VERSION, "Vesk_BehaviourParams_BTC_CanChooseNode");
    if (!pfnWasScoreFactory)
        Talmor_ChooseNode_InstallHooks(false);
    return pxCan;
}

Vesk_MetaValue Talmor_LevelData_QuarryOwnerHealth()
{
    Vesk_MetaValue xHealth(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Type(Kelto_Any_Object()));
    xHealth.SetPropertyHash(0, TALMOR_LEVELDATA_QUARRY_CURRENT_HEALTH_PROPERTY);
    return xHealth;
}

Kelto_Vector_3 Talmor_LevelData_QuarrySoldierPosition(u32 uIndex)
{
    const u32 uColumn = uIndex % TALMOR_LEVELDATA_QUARRY_SOLDIERS;
    const u32 uLine = uIndex / TALMOR_LEVELDATA_QUARRY_SOLDIERS;
    const f32 fX = ((f32)uColumn - 0.5f * (f32)(TALMOR_LEVELDATA_QUARRY_SOLDIERS - 1)) * TALMOR_LEVELDATA_QUARRY_LINE_SPACING;
    return Kelto_Vector_3(fX, 0.0f, TALMOR_LEVELDATA_QUARRY_LINE_Z + 2.0f * (f32)uLine);
}

std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_QuarryMessageBlocks()
{
    // The level's end carries the stored payload of version 0: completed, reason 0.
    return {{(u16)KELTO_MSG_OBJECTIVE_INCREMENT, TALMOR_LEVELDATA_QUARRY_OBJECTIVE_GUID, 0, {}},
            {(u16)TALMOR_MSGID_END_LEVEL, (u32)KELTO_GUID_SERVER, 16, {}}};
}

void Talmor_LevelData_WriteQuarryBlueprints(Kelto_Chunk_Stream& rxStream)
{
    const auto Float = Talmor_LevelData_FloatBits;
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    auto Int = [&rxStream](u32 uKey, s32 iValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << iValue;
    };
    auto Real = [&](u32 uKey, f32 fValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(fValue);
    };
    auto Record = [&rxStream](u32 uHash, s32 iParameters) {
        rxStream << uHash << (u32)10 << uHash << (u32)0 << (s32)iParameters;
    };
    const u32 uSkin = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)15;

    Talmor_LevelData_WriteActorBlueprintType(rxStream, 3);
    // The soldiers' kind, and the dozing soldier's: the same but for its passive vision (a vision
    // given for no other level is kept at every level).
    for (const bool bDozing : {false, true})
    {
        const u32 uAwakeKeys = bDozing ? (u32)std::size(TALMOR_LEVELDATA_QUARRY_AWAKE_VISION_KEYS) : 0u;
        Record(bDozing ? TALMOR_LEVELDATA_QUARRY_DOZING_BLUEPRINT : TALMOR_LEVELDATA_QUARRY_SOLDIER_BLUEPRINT,
               7 + (s32)uAwakeKeys + (s32)std::size(TALMOR_LEVELDATA_QUARRY_HEARING_KEYS));
        Hash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, uSkin);
        Hash(Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER, TALMOR_LEVELDATA_QUARRY_TREE);
        Hash(Talmor_ServerEntity_Actor::uBP_LOADOUT, TALMOR_LEVELDATA_QUARRY_LOADOUT_BLUEPRINT);
        Hash(TALMOR_LEVELDATA_VISION_KEY_PASSIVE,
             bDozing ? TALMOR_LEVELDATA_QUARRY_DOZING_VISION_BLUEPRINT : TALMOR_LEVELDATA_QUARRY_VISION_BLUEPRINT);
        for (u32 u = 0; u < uAwakeKeys; ++u)
            Hash(TALMOR_LEVELDATA_QUARRY_AWAKE_VISION_KEYS[u], TALMOR_LEVELDATA_QUARRY_VISION_BLUEPRINT);
        Real(Vesk_Project_Brain::uBP_BURST_MIN_PAUSE, 2.0f);
        Real(Vesk_Project_Brain::uBP_BURST_MAX_PAUSE, 4.0f);
        Real(Talmor_ServerEntity_Actor::uBP_INCAPACITATION_CHANCE, TALMOR_LEVELDATA_QUARRY_INCAPACITATION_CHANCE);
        for (const u32 uKey : TALMOR_LEVELDATA_QUARRY_HEARING_KEYS)
            Hash(uKey, TALMOR_LEVELDATA_QUARRY_HEARING_BLUEPRINT);
    }
    Record(TALMOR_LEVELDATA_QUARRY_PLAYER_BLUEPRINT, 1);
    Hash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, uSkin);
    rxStream << (u32)0;

    rxStream << TALMOR_LEVELDATA_AI_TUNING_BLUEPRINT_TYPE << (s32)4;
    Talmor_LevelData_WriteFriendlyFireTest(rxStream);
    Record(TALMOR_LEVELDATA_QUARRY_HEARING_BLUEPRINT, 2);
    Real(0xA476A3C5u, TALMOR_LEVELDATA_QUARRY_GUNFIRE_HEARING); // gunfire
    Real(0xF8B6A098u, TALMOR_LEVELDATA_QUARRY_GRENADE_HEARING); // thrown objects and grenades
    Talmor_LevelData_WriteSoldierVision(rxStream, TALMOR_LEVELDATA_QUARRY_VISION_BLUEPRINT);
    Talmor_LevelData_WriteSoldierVision(rxStream, TALMOR_LEVELDATA_QUARRY_DOZING_VISION_BLUEPRINT,
                                        TALMOR_LEVELDATA_QUARRY_DOZING_VISION_RANGE);
    rxStream << (u32)0;

    // The loadouts and weapons replace the types every level offers: the players' loadout and
    // rifle stay in them as they are there.
    rxStream << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT_TYPE << (s32)2;
    for (const auto& [uLoadout, uRifle, iRounds] :
         {std::tuple<u32, u32, s32>{TALMOR_LEVELDATA_LOADOUT_BLUEPRINT, TALMOR_LEVELDATA_RIFLE_BLUEPRINT, TALMOR_LEVELDATA_RIFLE_AMMO},
          {TALMOR_LEVELDATA_QUARRY_LOADOUT_BLUEPRINT, TALMOR_LEVELDATA_QUARRY_RIFLE_BLUEPRINT, 60}})
    {
        const bool bSoldiers = uLoadout == TALMOR_LEVELDATA_QUARRY_LOADOUT_BLUEPRINT;
        Record(uLoadout, bSoldiers ? 4 : 2);
        Hash(0x73A104C6u, uRifle); // rifle slot
        Int(0x7398D996u, iRounds); // its rounds
        if (bSoldiers)
        {
            // The soldiers' grenades: the item list's first entry and its count.
            Hash(Kelto_GetHashID_FromSeed(0x00317B13u, "01"), TALMOR_LEVELDATA_GRENADE_BLUEPRINT);
            Int(Kelto_GetHashID_FromSeed(0x8096C9DCu, "01"), TALMOR_LEVELDATA_QUARRY_SOLDIER_GRENADES);
        }
    }
    rxStream << (u32)0;
    rxStream << TALMOR_LEVELDATA_WEAPON_BLUEPRINT_TYPE << (s32)2;
    Record(TALMOR_LEVELDATA_RIFLE_BLUEPRINT, 6);
    Int(0x1DFDA195u, 30); // magazine size
    // A head shot kills at any range, and no body turns a round aside.
    Real(TALMOR_LEVELDATA_CRITICAL_RANGE_KEY, -1.0f); // critical range
    for (const u32 uKey : TALMOR_LEVELDATA_QUARRY_FIRE_SOUND_KEYS)
        Hash(uKey, Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_SHOT_SOUND));
    Hash(0xA2AC3708u, TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT);
    Real(0xB02E8B6Fu, TALMOR_LEVELDATA_QUARRY_PLAYER_RIFLE_DAMAGE); // damage
    Record(TALMOR_LEVELDATA_QUARRY_RIFLE_BLUEPRINT, 14);
    for (const u32 uKey : TALMOR_LEVELDATA_QUARRY_FIRE_SOUND_KEYS)
        Hash(uKey, Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_SHOT_SOUND));
    // The shot leaves from the skin's muzzle marker.
    Hash(0x3A2380F6u, Kelto_GetHashID(TALMOR_LEVELDATA_FIRING_MUZZLE_MARKER));
    Int(0x1DFDA195u, TALMOR_LEVELDATA_FIRING_MAGAZINE);                 // magazine
    Hash(0xA2AC3708u, TALMOR_LEVELDATA_QUARRY_ROUNDS_BLUEPRINT);          // rounds
    Int(0x38928185u, TALMOR_LEVELDATA_FIRING_BURST);                    // burst, fewest
    Int(0x0A876B17u, TALMOR_LEVELDATA_FIRING_BURST);                    // and most
    Real(0xAAB7656Du, 10.0f);                                            // rate of fire
    Int(0xBDF7C4B3u, 1);                                                 // pellets
    rxStream << 0x1C3963E8u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)2 << (u8)1; // automatic
    Real(0xB02E8B6Fu, TALMOR_LEVELDATA_QUARRY_SOLDIER_RIFLE_DAMAGE);      // damage
    Real(TALMOR_LEVELDATA_QUARRY_NEAR_MISS_SOLDIER_KEY, TALMOR_LEVELDATA_QUARRY_NEAR_MISS_SOLDIER);
    Real(TALMOR_LEVELDATA_QUARRY_NEAR_MISS_PLAYER_KEY, TALMOR_LEVELDATA_QUARRY_NEAR_MISS_PLAYER);
    Hash(TALMOR_LEVELDATA_QUARRY_WEAPON_REACTION_SET_KEY, TALMOR_LEVELDATA_QUARRY_WEAPON_REACTIONS); // hit reactions
    rxStream << (u32)0;

    // The soldiers' grenade, thrown at a speed that carries it from the cover line to the players
    // (10 to 16 m), not over them, and the rifles' rounds: the level's only projectiles. The traps
    // stay in the type for the levels played after this one.
    rxStream << TALMOR_LEVELDATA_PROJECTILE_BLUEPRINT_TYPE << (s32)5;
    Talmor_LevelData_WriteGrenadeBlueprint(
        rxStream, TALMOR_LEVELDATA_QUARRY_GRENADE_THROW_SPEED,
        {Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_GRENADE_SOUND), TALMOR_LEVELDATA_QUARRY_GRENADE_FUSE,
         TALMOR_LEVELDATA_QUARRY_GRENADE_ROLL_SPEED},
        {Kelto_GetHashID("Grenade"), TALMOR_LEVELDATA_QUARRY_GRENADE_DAMAGE, TALMOR_LEVELDATA_QUARRY_GRENADE_FULL_RADIUS,
         TALMOR_LEVELDATA_QUARRY_GRENADE_NONE_RADIUS});
    Talmor_LevelData_WriteTrapBlueprints(rxStream);
    Record(TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT, 2);
    Real(0x28B065EFu, TALMOR_LEVELDATA_RIFLE_ROUNDS_MAX); // rounds a store holds
    // Bullets: a shot that would kill a soldier may fell it instead (its squad may come for it).
    Hash(TALMOR_LEVELDATA_QUARRY_ROUNDS_DAMAGE_TYPE_KEY, Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_BULLET));
    Record(TALMOR_LEVELDATA_QUARRY_ROUNDS_BLUEPRINT, 3);
    Real(0x28B065EFu, TALMOR_LEVELDATA_RIFLE_ROUNDS_MAX);
    Hash(TALMOR_LEVELDATA_QUARRY_ROUNDS_DAMAGE_TYPE_KEY, Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_BULLET));
    Hash(TALMOR_LEVELDATA_QUARRY_ROUNDS_TRAIL_KEY, TALMOR_LEVELDATA_QUARRY_TRACER_EFFECT); // the tracer
    rxStream << (u32)0;

    // The difficulty the server chooses when none is chosen ("medium"), its weapon, tactical and AI
    // settings (the same name in each type), and the damage responses its weapon settings name for the
    // zones a player's bullet strikes. The tactical and AI settings hold nothing: every value they could
    // set keeps its default. Bullets blow with the wind as they do without weapon settings.
    const u32 uDifficulty = Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_DIFFICULTY);
    const u32 uHeadResponse = Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_HEAD_RESPONSE);
    const u32 uLimbResponse = Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_LIMB_RESPONSE);
    const u32 auDifficultyTypes[3] = {TALMOR_LEVELDATA_WEAPON_DIFFICULTY_TYPE, TALMOR_LEVELDATA_TACTICAL_DIFFICULTY_TYPE,
                                      TALMOR_LEVELDATA_AI_DIFFICULTY_TYPE};
    rxStream << TALMOR_LEVELDATA_DIFFICULTY_BLUEPRINT_TYPE << (s32)1;
    Record(uDifficulty, 3);
    for (const u32 uType : auDifficultyTypes)
        Hash(uType, uDifficulty);
    rxStream << (u32)0;
    const u32 auZoneResponses[5] = {uLimbResponse, uLimbResponse, uHeadResponse, uHeadResponse, 0};
    rxStream << TALMOR_LEVELDATA_WEAPON_DIFFICULTY_TYPE << (s32)1;
    Record(uDifficulty, 5);
    for (u32 u = 0; u < 5; ++u)
        if (auZoneResponses[u] != 0)
            Hash(TALMOR_LEVELDATA_ZONE_RESPONSE_KEYS[u], auZoneResponses[u]);
    rxStream << TALMOR_LEVELDATA_WEAPON_DIFFICULTY_WIND_KEY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)2 << (u8)1;
    rxStream << (u32)0;
    for (const u32 uType : {TALMOR_LEVELDATA_TACTICAL_DIFFICULTY_TYPE, TALMOR_LEVELDATA_AI_DIFFICULTY_TYPE})
    {
        rxStream << uType << (s32)1;
        Record(uDifficulty, 0);
        rxStream << (u32)0;
    }
    rxStream << TALMOR_LEVELDATA_DAMAGE_RESPONSE_BLUEPRINT_TYPE << (s32)2;
    for (const auto& [uResponse, fMultiplier] :
         {std::pair<u32, f32>{uHeadResponse, TALMOR_LEVELDATA_QUARRY_HEAD_DAMAGE_MULTIPLIER},
          {uLimbResponse, TALMOR_LEVELDATA_QUARRY_LIMB_DAMAGE_MULTIPLIER}})
    {
        // A response names the damage types it changes; the rifles' rounds are bullets.
        Record(uResponse, 1);
        Real(Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_BULLET), fMultiplier);
    }
    rxStream << (u32)0;

    rxStream << TALMOR_LEVELDATA_STARTPOINT_BLUEPRINT_TYPE << (s32)3;
    for (s32 iSlot = 0; iSlot < 2; ++iSlot)
    {
        Record(Kelto_GetHashID(TALMOR_LEVELDATA_STARTPOINT_BLUEPRINTS[iSlot]), 2);
        Int(TALMOR_LEVELDATA_STARTPOINT_PLAYER_PARAM, iSlot);
        Hash(Kelto_GetHashID("actor"), TALMOR_LEVELDATA_QUARRY_PLAYER_BLUEPRINT);
    }
    Record(Kelto_GetHashID("base"), 1);
    Hash(Kelto_GetHashID("actor"), TALMOR_LEVELDATA_QUARRY_PLAYER_BLUEPRINT);
    rxStream << (u32)0;

    // A hit actor bleeds with the level's blood splats.
    rxStream << TALMOR_LEVELDATA_QUARRY_BLOOD_BLUEPRINT << (s32)1;
    Record(TALMOR_LEVELDATA_QUARRY_BLOOD_BLUEPRINT, 1);
    Hash(95459245u, TALMOR_LEVELDATA_QUARRY_BLOOD_DECAL_SET); // decal set
    rxStream << (u32)0;
    // The armed states' hit reaction: every zone plays the torso's; the soldiers' rifle's reactions
    // name the set of flinches (with the animation sets below), one for each side a hit comes from
    // ("Torso.<side>.Anim1").
    rxStream << Talmor_Vertebrate_AnimationHandler::uHIT_REACTION_TYPE << (s32)1;
    Record(TALMOR_LEVELDATA_QUARRY_HIT_REACTION, (s32)std::size(TALMOR_LEVELDATA_QUARRY_HIT_ZONES));
    for (const char* szZone : TALMOR_LEVELDATA_QUARRY_HIT_ZONES)
        rxStream << Kelto_GetHashID_FromSeed(Kelto_GetHashID(szZone), ".PlayTorsoReaction") << (s32)0 << 0xA5A5A5A5u
                 << (s32)0 << (s32)2 << (u8)1;
    rxStream << (u32)0;
    rxStream << TALMOR_LEVELDATA_QUARRY_WEAPON_REACTION_TYPE << (s32)1;
    Record(TALMOR_LEVELDATA_QUARRY_WEAPON_REACTIONS, 1);
    Hash(TALMOR_LEVELDATA_QUARRY_WEAPON_REACTION_HIT_KEY, TALMOR_LEVELDATA_QUARRY_HIT_SET);
    rxStream << (u32)0;
    // The armed states' animation set (the resuscitation moves), the grenade reaction's animations (the dive
    // by the way away, the crouch "Anim.01") and the look round after it ("Anim.01").
    // The hit reactions' set is a blueprint of the same type: its flinches.
    static_assert(Talmor_ClientEntity_Actor::uHIT_REACTION_SET_TYPE == Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE,
                  "the hit reactions' sets are animation sets");
    rxStream << Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE << (s32)4;
    Record(TALMOR_LEVELDATA_QUARRY_HIT_SET, (s32)std::size(TALMOR_LEVELDATA_QUARRY_FLINCHES));
    for (const auto& aszFlinch : TALMOR_LEVELDATA_QUARRY_FLINCHES)
    {
        auto Dotted = [](u32 uHash, const char* sz) { return Kelto_GetHashID_FromSeed(Kelto_GetHashID_FromSeed(uHash, "."), sz); };
        // A name ending in the digit 1 hashes as the same name ending in 0, plus 1.
        const u32 uFirstVersion = Dotted(Dotted(Kelto_GetHashID("Torso"), aszFlinch[0]), "Anim0") + 1u;
        Hash(uFirstVersion, Kelto_GetHashID(aszFlinch[1]));
    }
    Record(TALMOR_LEVELDATA_QUARRY_ANIMATION_SET, (s32)std::size(TALMOR_LEVELDATA_QUARRY_RESUSCITATION_KEYS));
    for (const u32 uKey : TALMOR_LEVELDATA_QUARRY_RESUSCITATION_KEYS)
        Hash(uKey, Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_PLACEHOLDER));
    Record(Talmor_Move_GrenadeReaction::uBLUEPRINT, 5);
    Hash(Talmor_Move_GrenadeReaction::uKEY_FRONT_POSITIVE, Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_DIVES[0][0]));
    Hash(Talmor_Move_GrenadeReaction::uKEY_FRONT_NEGATIVE, Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_DIVES[0][1]));
    Hash(Talmor_Move_GrenadeReaction::uKEY_BEHIND_POSITIVE, Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_DIVES[1][0]));
    Hash(Talmor_Move_GrenadeReaction::uKEY_BEHIND_NEGATIVE, Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_DIVES[1][1]));
    Hash(Kelto_GetHashID("Anim.01"), Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_COWER));
    Record(Talmor_Move_LookAround::uBLUEPRINT, 1);
    Hash(Kelto_GetHashID("Anim.01"), Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_LOOK_AROUND));
    rxStream << (u32)0;
    rxStream.EndChunk();
}

Vesk_BehaviourParams* Talmor_LevelData_QuarrySetVariable(u32 uVariable, const Vesk_MetaValue& xValue)
{
    auto* pxSet =
        static_cast<Vesk_BehaviourParams_BTA_SetVariable*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_SET_VARIABLE, {}));
    pxSet->m_xVariable = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    pxSet->m_xVariable.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, uVariable)));
    pxSet->m_xValue = xValue;
    return pxSet;
}

Vesk_BehaviourParams* Talmor_LevelData_QuarryCopyVariable(u32 uVariable, u32 uFrom)
{
    Vesk_MetaValue xFrom(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    xFrom.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, uFrom)));
    return Talmor_LevelData_QuarrySetVariable(uVariable, xFrom);
}

Vesk_BehaviourParams* Talmor_LevelData_QuarryRescueWalk(u32 uPlace)
{
    auto* pxWalk = static_cast<Vesk_BehaviourParams_BTA_MoveTo*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_MOVE_TO, {}));
    pxWalk->m_xPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    pxWalk->m_xPosition.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, uPlace)));
    return pxWalk;
}

Vesk_BehaviourParams* Talmor_LevelData_QuarryRangeToRescuePlace(u32 uPlace, s32 iComparison, f32 fRange)
{
    auto* pxRange =
        static_cast<Vesk_BehaviourParams_BTC_RangeCheck*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_RANGE_CHECK, {}));
    pxRange->m_xPositionA = Vesk_MetaValue(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Type(Kelto_Any_Object()));
    pxRange->m_xPositionA.SetPropertyHash(0, Vesk_BehaviourParams_BTC_RangeCheck::uPOSITION_PROPERTY);
    pxRange->m_xPositionB = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    pxRange->m_xPositionB.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, uPlace)));
    pxRange->m_iComparison = iComparison;
    pxRange->m_xRange.SetConstant(fRange);
    return pxRange;
}

Vesk_BehaviourParams* Talmor_LevelData_QuarryBesideMate()
{
    Vesk_BehaviourParams* pxAgainstBody = Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTC_AND,
        {Talmor_LevelData_QuarryRangeToRescuePlace(TALMOR_LEVELDATA_QUARRY_RESCUE_POSITION, VESK_RANGE_LOWER_THAN,
                                                    TALMOR_LEVELDATA_QUARRY_AGAINST_MATE_RANGE),
         Talmor_LevelData_QuarryRangeToRescuePlace(TALMOR_LEVELDATA_QUARRY_RESCUE_APPROACH_POSITION, VESK_RANGE_HIGHER_THAN,
                                                    TALMOR_LEVELDATA_QUARRY_MATE_TO_APPROACH)});
    return Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTC_OR, {Talmor_LevelData_QuarryRangeToRescuePlace(TALMOR_LEVELDATA_QUARRY_RESCUE_POSITION,
                                                                        VESK_RANGE_LOWER_THAN, TALMOR_LEVELDATA_QUARRY_AT_COVER_RANGE),
                              pxAgainstBody});
}

Vesk_BehaviourParams* Talmor_LevelData_QuarryReachMate(Vesk_BehaviourParams* pxToPlace, Vesk_BehaviourParams* pxBeside,
                                                      Vesk_BehaviourParams* pxToApproach,
                                                      Vesk_BehaviourParams* pxToPlaceAgain,
                                                      Vesk_BehaviourParams* pxBesideAgain)
{
    auto* pxFirst = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL, {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {pxToPlace}), pxBeside}));
    pxFirst->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    auto* pxAgain = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL, {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {pxToApproach}),
                                  Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {pxToPlaceAgain}),
                                  pxBesideAgain}));
    pxAgain->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    auto* pxReach =
        static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_SERIAL, {pxFirst, pxAgain}));
    pxReach->SetExecutionMode(EXECUTE_UNTIL_SUCCESS);
    return pxReach;
}

Vesk_BehaviourParams* Talmor_LevelData_QuarryRescue()
{
    auto* pxSent =
        static_cast<Vesk_BehaviourParams_BTC_Condition*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_CONDITION, {}));
    pxSent->m_xLeftValue = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    pxSent->m_xLeftValue.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, TALMOR_LEVELDATA_QUARRY_USE_RESCUE)));
    pxSent->m_iOperator = VESK_CONDITION_OP_IS_TRUE;
    Vesk_BehaviourParams* pxReach = Talmor_LevelData_QuarryReachMate(
        Talmor_LevelData_QuarryRescueWalk(TALMOR_LEVELDATA_QUARRY_RESCUE_POSITION), Talmor_LevelData_QuarryBesideMate(),
        Talmor_LevelData_QuarryRescueWalk(TALMOR_LEVELDATA_QUARRY_RESCUE_APPROACH_POSITION),
        Talmor_LevelData_QuarryRescueWalk(TALMOR_LEVELDATA_QUARRY_RESCUE_POSITION), Talmor_LevelData_QuarryBesideMate());
    auto* pxRevive = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL, {pxReach, Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_RESUSCITATE_INCAPACITATED_AI, {})}));
    pxRevive->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    auto* pxRescue = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL, {pxSent, Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTD_LOCK_RESCUE, {pxRevive})}));
    pxRescue->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    return pxRescue;
}

Vesk_BehaviourParams* Talmor_LevelData_QuarryGrenadeWatch(Vesk_BehaviourParams* pxRest)
{
    return Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_PARALLEL, {Talmor_LevelData_TreeNode(Talmor_BehaviourParams_BTA_ReactToGrenade::uTYPE, {}), pxRest});
}

Vesk_BehaviourParams* Talmor_LevelData_QuarryWhileGettingAway()
{
    auto* pxReacting =
        static_cast<Vesk_BehaviourParams_BTC_Condition*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_CONDITION, {}));
    pxReacting->m_xLeftValue = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    pxReacting->m_xLeftValue.SetValueAny(
        Kelto_Any_Type(Kelto_Any_BlackboardVar(0, TALMOR_LEVELDATA_QUARRY_REACTING_TO_GRENADE)));
    pxReacting->m_iOperator = VESK_CONDITION_OP_IS_TRUE;
    pxReacting->SetKeepRunning(true);
    return pxReacting;
}

void Talmor_LevelData_WriteQuarryTrees(Kelto_Chunk_Stream& rxStream)
{
    auto* pxFire = static_cast<Talmor_BehaviourParams_BTA_FireWeapon*>(
        Talmor_LevelData_TreeNode(Talmor_BehaviourParams_BTA_FireWeapon::uTYPE, {}));
    pxFire->m_xTarget.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, TALMOR_LEVELDATA_FIRING_CURRENT_THREAT)));
    // The firing ends when the magazine is empty, and a reload of its own follows, so that the
    // throw and the wounded soldier's look at its cover come between magazines (a firing that
    // reloads itself runs on).
    pxFire->m_bFinishInsteadOfReloading = true;
    Vesk_BehaviourParams* pxReload = Talmor_LevelData_TreeNode(Talmor_BehaviourParams_BTA_ReloadWeapon::uTYPE, {});
    // A perceived threat alerts the soldier; it takes on the role its squad gives it and makes the
    // threat it fires at its current target (the squad names a target only once the members'
    // sightings reached it), each time round, so a new threat or role is taken at the next burst.
    Vesk_MetaValue xThreatGuid(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    xThreatGuid.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, TALMOR_LEVELDATA_FIRING_CURRENT_THREAT)));
    xThreatGuid.SetPropertyHash(0, Kelto_Entity::PROPERTY_GUID);
    // Flanked: when the point it holds no longer covers it from its threat and a free one within
    // reach does, the soldier leaves off firing, and the fight chooses again and moves it there.
    // A soldier in the open with nowhere better fights on where it stands. The condition keeps
    // watch during the firing, not only before it: a magazine lasts some 40 s of bursts, and a
    // player who runs round the line (or a soldier that turns to the other player) must not wait
    // for the magazine's end. It is looked at twice a second, and the burst under way is finished.
    auto* pxCovered = static_cast<Vesk_BehaviourParams_BTC_ProvidesCoverFrom*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_PROVIDES_COVER_FROM, {}));
    pxCovered->m_xCoverpoint = Talmor_LevelData_ChooseVariable();
    pxCovered->m_xThreatPosition = Talmor_LevelData_QuarryThreatPosition();
    // It must also stand at that point: one whose walk there failed (another soldier reached it
    // first) holds a point that covers it nowhere.
    auto* pxAtPoint =
        static_cast<Vesk_BehaviourParams_BTC_RangeCheck*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_RANGE_CHECK, {}));
    pxAtPoint->m_xPositionA = Vesk_MetaValue(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Type(Kelto_Any_Object()));
    pxAtPoint->m_xPositionA.SetPropertyHash(0, Vesk_BehaviourParams_BTC_RangeCheck::uPOSITION_PROPERTY);
    pxAtPoint->m_xPositionB = Talmor_LevelData_ChooseVariable();
    pxAtPoint->m_xPositionB.SetPropertyHash(0, Vesk_BehaviourParams_BTC_RangeCheck::uPOSITION_PROPERTY);
    pxAtPoint->m_iComparison = VESK_RANGE_LOWER_THAN;
    pxAtPoint->m_xRange.SetConstant(TALMOR_LEVELDATA_QUARRY_AT_COVER_RANGE);
    // And it must not have been hit there: a wounded soldier leaves, after the burst it is firing,
    // the point where the players found it (its health no lower than when it took the point).
    auto* pxUnhurtHere =
        static_cast<Vesk_BehaviourParams_BTC_Condition*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_CONDITION, {}));
    pxUnhurtHere->m_xLeftValue = Talmor_LevelData_QuarryOwnerHealth();
    pxUnhurtHere->m_iOperator = VESK_CONDITION_OP_GREATER_EQUAL;
    pxUnhurtHere->m_xRightValue = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    pxUnhurtHere->m_xRightValue.SetValueAny(Kelto_Any_Type(TALMOR_LEVELDATA_QUARRY_HEALTH_AT_COVER));
    auto* pxStayPut = static_cast<Vesk_BehaviourParams_BTC_Base*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTC_OR,
        {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_AND, {pxCovered, pxAtPoint, pxUnhurtHere}),
         Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_NOT, {Talmor_LevelData_QuarryCanChooseCover()})}));
    pxStayPut->SetKeepRunning(true);
    pxStayPut->SetTestInterval(
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(TALMOR_LEVELDATA_QUARRY_COVER_WATCH_SECONDS)));
    // The first to finish ends both: the magazine's end, or the cover's failing.
    auto* pxFireCovered = Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_PARALLEL, {pxStayPut, pxFire});
    // Under fire: a soldier that has been hit (below full health) leaves the point it fired its
    // magazine from for another free one that covers it, one of the line behind or a fallen
    // comrade's, so that a wounded soldier does not stay where the players found it.
    auto* pxHit = static_cast<Vesk_BehaviourParams_BTC_HealthCheck*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_HEALTH_CHECK, {}));
    pxHit->m_iComparison = VESK_RANGE_LOWER_THAN;
    pxHit->m_fPercent = 100.0f;
    auto* pxUnhurt = Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTC_OR, {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_NOT, {pxHit}),
                              Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_NOT, {Talmor_LevelData_QuarryCanChooseCover()})});
    // After the reload a grenade, thrown the way the soldier aims: it first turns to its threat
    // (its facing is its aim), so that the grenade flies at that player, also from cover.
    auto* pxFaceThreat =
        static_cast<Vesk_BehaviourParams_BTA_LookAt*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_LOOK_AT, {}));
    pxFaceThreat->m_xTarget = Talmor_LevelData_QuarryThreatPosition();
    pxFaceThreat->m_xAngleTolerance.SetConstant(TALMOR_LEVELDATA_QUARRY_THROW_AIM_DEGREES);
    pxFaceThreat->m_bWaitUntilFacing = true;
    auto* pxThrow = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL,
        {pxFaceThreat, Talmor_LevelData_TreeNode(Talmor_BehaviourParams_BTA_ThrowGrenade::uTYPE, {})}));
    pxThrow->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    auto* pxBursts = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL,
        {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_HAS_THREAT, {}),
         Talmor_LevelData_QuarryCopyVariable(TALMOR_LEVELDATA_QUARRY_CURRENT_ROLE, TALMOR_LEVELDATA_QUARRY_DESIRED_ROLE),
         Talmor_LevelData_QuarrySetVariable(TALMOR_LEVELDATA_QUARRY_CURRENT_TARGET, xThreatGuid), pxFireCovered, pxReload,
         Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {pxThrow}), pxUnhurt}));
    pxBursts->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    // Burst after burst from cover for as long as there is a threat, holding the point (no other
    // soldier chooses it meanwhile).
    auto* pxFromCover =
        static_cast<Vesk_BehaviourParams_BTD_Loop*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_LOOP, {pxBursts}));
    pxFromCover->m_iExitCondition = 0; // on failure
    // The nearest free cover point within 10 m, and a walk to it; a soldier that finds none keeps
    // the point it chose last. The point is held from the choice on, through the walk there and
    // the fight from it, so that no other soldier chooses it meanwhile (held only once reached, two
    // could choose one point while both walked there, and the later one had to choose again).
    auto* pxMoveToCover =
        static_cast<Vesk_BehaviourParams_BTA_MoveTo*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_MOVE_TO, {}));
    pxMoveToCover->m_xPosition = Talmor_LevelData_ChooseVariable();
    pxMoveToCover->m_xPosition.SetPropertyHash(0, Vesk_BehaviourParams_BTC_RangeCheck::uPOSITION_PROPERTY);
    // Its health as it takes the point, which the watch over its cover compares with.
    auto* pxHealthAtCover =
        static_cast<Vesk_BehaviourParams_BTA_SetVariable*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_SET_VARIABLE, {}));
    pxHealthAtCover->m_xVariable = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    pxHealthAtCover->m_xVariable.SetValueAny(Kelto_Any_Type(TALMOR_LEVELDATA_QUARRY_HEALTH_AT_COVER));
    pxHealthAtCover->m_xValue = Talmor_LevelData_QuarryOwnerHealth();
    auto* pxAtCover = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL,
        {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {pxMoveToCover}), pxHealthAtCover, pxFromCover}));
    pxAtCover->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    auto* pxHold = static_cast<Vesk_BehaviourParams_BTD_LockNode*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_LOCK_NODE, {pxAtCover}));
    pxHold->m_xNode = Talmor_LevelData_ChooseVariable();
    auto* pxGuarded = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL,
        {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_HAS_THREAT, {}),
         Talmor_LevelData_QuarrySetVariable(
             TALMOR_LEVELDATA_QUARRY_ALERT_STATE,
             Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT,
                            Kelto_Any_Type(Kelto_Any_Enumeration(TALMOR_LEVELDATA_QUARRY_ALERTED, TALMOR_ALERT_STATE_ENUMERATION)))),
         Talmor_LevelData_QuarrySetVariable(TALMOR_LEVELDATA_QUARRY_CURRENT_TARGET, xThreatGuid),
         Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {Talmor_LevelData_QuarryChooseCover()}), pxHold}));
    pxGuarded->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    // Until then it patrols round its post, waiting a little at each place it walks to.
    auto* pxPatrol = static_cast<Vesk_BehaviourParams_BTA_Wander*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_WANDER, {}));
    pxPatrol->m_fRadius = TALMOR_LEVELDATA_QUARRY_PATROL_RADIUS;
    pxPatrol->m_fMinWait = 1.0f;
    pxPatrol->m_fMaxWait = 3.0f;
    // The fight's board keeps the chosen point and the soldier's health as it took it.
    Vesk_BehaviourParams* pxFight = Talmor_LevelData_ChooseBoard(
        pxGuarded, {{TALMOR_LEVELDATA_QUARRY_HEALTH_AT_COVER.m_uVariableHashID, "Health At Cover"}});
    // A priority selector looked at again at every update: the fight takes over from the patrol
    // once Has Threat passes, and a rescue the squad asks for from both; getting away from a grenade comes first.
    auto* pxRoot = static_cast<Vesk_BehaviourParams_BTM_Continuous*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_CONTINUOUS,
        {Talmor_LevelData_QuarryWhileGettingAway(), Talmor_LevelData_QuarryRescue(), pxFight, pxPatrol}));
    pxRoot->SetExecutionMode(EXECUTE_CONTINUOUSLY);
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_QUARRY_TREE, Talmor_LevelData_QuarryGrenadeWatch(pxRoot),
                                      [] {});
}

void Talmor_LevelData_WriteQuarryObjective(Kelto_Chunk_Stream& rxStream, u32 uSoldiers)
{
    Kelto_Chunk_Memory_Stream xBody(96, true);
    xBody << Kelto_ServerEntity_Objective::CURRENT_CHUNK_VERSION << (s32)Kelto_Entity_Server::CHUNK_VERSION << 0u << 0u
          << (u8)KELTO_ENTITY_STATE_ACTIVE << (u8)KELTO_ENTITY_STATE_ACTIVE << true << (s32)1
          << (u16)Kelto_ServerEntity_Objective::EVENT_COMPLETE << TALMOR_LEVELDATA_QUARRY_END_LEVEL_BLOCK;
    // Ready, no text, the objectives' page, number 1, counter 0, the target, no timer, no marker.
    xBody << (u32)KELTO_OBJECTIVE_READY << 0u << uKELTO_OBJECTIVE_TEXT_PAGE << 1u << 0u << uSoldiers << 0.0f
          << false << false;
    xBody << 1u << 0u;
    // Shown on the HUD, timer speed 1, no timed messages, the end marker.
    xBody << false << true << 1.0f << 0u << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_QUARRY_OBJECTIVE_GUID, KeltoEntityClass_Objective,
                                     Talmor_LevelData_Bytes(xBody));
}

void Talmor_LevelData_WriteQuarrySoundsAndDives(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSampleChunk(rxStream, 5, "QuarryFuseSample");
    Talmor_LevelData_WriteSampleChunk(rxStream, 5, "QuarryShotSample", false);
    Talmor_LevelData_Event xFuse =
        Talmor_LevelData_LoopingEvent(TALMOR_LEVELDATA_QUARRY_GRENADE_SOUND, 0, TALMOR_LEVELDATA_QUARRY_GRENADE_HEARING);
    xFuse.axPlayables = {{Kelto_GetHashID("QuarryFuseSample"), 0}};
    xFuse.uReportValue = TALMOR_LEVELDATA_QUARRY_GRENADE_TYPE;
    Talmor_LevelData_WriteEventChunk(rxStream, 22, xFuse);
    Talmor_LevelData_Event xShot = Talmor_LevelData_OneShotEvent(TALMOR_LEVELDATA_QUARRY_SHOT_SOUND, 0, "QuarryShotSample",
                                                                 TALMOR_LEVELDATA_QUARRY_GUNFIRE_HEARING);
    xShot.uReportValue = TALMOR_LEVELDATA_QUARRY_GUNFIRE_TYPE;
    Talmor_LevelData_WriteEventChunk(rxStream, 22, xShot);
    const s32 iBones = TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES;
    const f32 fAlong = TALMOR_LEVELDATA_QUARRY_DIVE_ROOT_DISTANCE * 0.70710678f;
    for (u32 uBack = 0; uBack < 2; ++uBack)
        for (u32 uNegative = 0; uNegative < 2; ++uNegative)
            Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_QUARRY_DIVES[uBack][uNegative], iBones,
                                                      TALMOR_LEVELDATA_QUARRY_DIVE_LENGTH, true,
                                                      uBack ? -fAlong : fAlong, 0, 0.0f, uNegative ? -fAlong : fAlong);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_QUARRY_COWER, iBones, 1.0f, true, 0.0f);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_QUARRY_LOOK_AROUND, iBones,
                                              TALMOR_LEVELDATA_QUARRY_LOOK_AROUND_LENGTH, true, 0.0f);
    for (const auto& aszFlinch : TALMOR_LEVELDATA_QUARRY_FLINCHES)
        Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, aszFlinch[1], iBones, TALMOR_LEVELDATA_QUARRY_FLINCH_LENGTH,
                                                  false, 0.0f);
}

void Talmor_LevelData_WriteQuarryTracer(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteEffectTextureNamesChunk(rxStream);
    Talmor_LevelData_WriteTrailTemplateChunk(rxStream, 8, TALMOR_LEVELDATA_QUARRY_TRACER_TRAIL,
                                             TALMOR_LEVELDATA_CURVE_SAMPLES);
    Talmor_LevelData_WriteTrailEffectTemplateChunk(rxStream, TALMOR_LEVELDATA_QUARRY_TRACER_EFFECT,
                                                   TALMOR_LEVELDATA_QUARRY_TRACER_TRAIL);
}

void Talmor_LevelData_WriteQuarry(Kelto_Chunk_Stream& rxStream, u32 uSoldiers)
{
    Talmor_LevelData_WriteFiringSkin(rxStream);
    Talmor_LevelData_WriteQuarrySoundsAndDives(rxStream);
    Talmor_LevelData_WriteQuarryTracer(rxStream);
    // The soldiers' grenades are held and fly on it.
    Talmor_LevelData_WriteGrenadeSkin(rxStream);
    // The state animations of both rifles.
    Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT, TALMOR_LEVELDATA_QUARRY_HIT_REACTION,
                                           TALMOR_LEVELDATA_QUARRY_ANIMATION_SET);
    Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_QUARRY_RIFLE_BLUEPRINT,
                                           TALMOR_LEVELDATA_QUARRY_HIT_REACTION, TALMOR_LEVELDATA_QUARRY_ANIMATION_SET);
    Talmor_LevelData_WriteDecalsChunk(rxStream, 5);
    Talmor_LevelData_WriteQuarryBlueprints(rxStream);
    Talmor_LevelData_WriteQuarryTrees(rxStream);
    Talmor_LevelData_WriteQuarryObjective(rxStream, uSoldiers);
    const Talmor_LevelData_EntityLists xLists;
    // The cover points first: they are in the node index before any brain chooses. A point's
    // orientation is stored packed, and the packed word a new node starts with is no rotation:
    // each is given its own. Unturned, a point faces +z; a quarter turn round the up axis, +x.
    const Kelto_Quat xFacingPlayers(0.0f, 0.0f, 0.0f, 1.0f);
    const Kelto_Quat xFacingRight(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    const Kelto_Quat xFacingLeft(0.0f, -0.70710678f, 0.0f, 0.70710678f);
    for (u32 u = 0; u < TALMOR_LEVELDATA_QUARRY_SOLDIERS; ++u)
    {
        Kelto_Vector_3 xAt = Talmor_LevelData_QuarrySoldierPosition(u);
        xAt.z += TALMOR_LEVELDATA_QUARRY_COVER_AHEAD;
        Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_QuarryCoverpoint>(
            rxStream, TALMOR_LEVELDATA_QUARRY_FIRST_COVER_GUID + u,
            [&xAt, &xFacingPlayers](Talmor_LevelData_QuarryCoverpoint& rxPoint) {
                rxPoint.SetPosition(xAt);
                rxPoint.Face(xFacingPlayers, TALMOR_LEVELDATA_QUARRY_FRONT_COVER_ANGLE);
                Talmor_LevelData_PlaceActive(rxPoint);
            });
    }
    for (const auto& [uFirstGuid, fSide, pxFacing] :
         {std::tuple<u32, f32, const Kelto_Quat*>{TALMOR_LEVELDATA_QUARRY_FIRST_FLANK_COVER_GUID, 1.0f, &xFacingRight},
          {TALMOR_LEVELDATA_QUARRY_FIRST_LEFT_FLANK_COVER_GUID, -1.0f, &xFacingLeft}})
        for (u32 u = 0; u < TALMOR_LEVELDATA_QUARRY_SOLDIERS; ++u)
        {
            Kelto_Vector_3 xAt = Talmor_LevelData_QuarrySoldierPosition(u);
            xAt.x += fSide * TALMOR_LEVELDATA_QUARRY_FLANK_COVER_RIGHT;
            xAt.z -= TALMOR_LEVELDATA_QUARRY_FLANK_COVER_BEHIND;
            const Kelto_Quat& rxFacing = *pxFacing;
            Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_QuarryCoverpoint>(
                rxStream, uFirstGuid + u, [&xAt, &rxFacing](Talmor_LevelData_QuarryCoverpoint& rxPoint) {
                    rxPoint.SetPosition(xAt);
                    rxPoint.Face(rxFacing, 90.0f);
                    Talmor_LevelData_PlaceActive(rxPoint);
                });
        }
    for (u32 u = 0; u < TALMOR_LEVELDATA_QUARRY_SOLDIERS; ++u)
    {
        Kelto_Vector_3 xAt = Talmor_LevelData_QuarrySoldierPosition(u);
        xAt.z -= TALMOR_LEVELDATA_QUARRY_FALLBACK_BEHIND;
        Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_QuarryCoverpoint>(
            rxStream, TALMOR_LEVELDATA_QUARRY_FIRST_FALLBACK_COVER_GUID + u,
            [&xAt, &xFacingPlayers](Talmor_LevelData_QuarryCoverpoint& rxPoint) {
                rxPoint.SetPosition(xAt);
                rxPoint.Face(xFacingPlayers, TALMOR_LEVELDATA_QUARRY_FRONT_COVER_ANGLE);
                Talmor_LevelData_PlaceActive(rxPoint);
            });
    }
    Talmor_LevelData_WriteSquad(rxStream, TALMOR_LEVELDATA_QUARRY_SQUAD_GUID, true);
    for (u32 u = 0; u < uSoldiers; ++u)
    {
        Talmor_LevelData_QuarrySoldier* pxSoldier = new Talmor_LevelData_QuarrySoldier(
            TALMOR_LEVELDATA_QUARRY_FIRST_SOLDIER_GUID + u, Talmor_LevelData_QuarrySoldierPosition(u),
            u == TALMOR_LEVELDATA_QUARRY_DOZING_SOLDIER ? TALMOR_LEVELDATA_QUARRY_DOZING_BLUEPRINT
                                                        : TALMOR_LEVELDATA_QUARRY_SOLDIER_BLUEPRINT);
        pxSoldier->SetSquad(TALMOR_LEVELDATA_QUARRY_SQUAD_GUID);
        pxSoldier->CreateAndInitialiseBrain();
        Kelto_Chunk_Entity::WriteToChunkStream(pxSoldier, rxStream);
        pxSoldier->PreDestructionShutdown();
        delete pxSoldier;
    }
}
