// The local player's tagging system and its tags against a world of fake actors and vehicles: the tag
// control's latch and its messages, partner messages, the kill-tally auto-tag, the info rows' reveal,
// the difficulty switch, environment markers, the tags' lives and deaths, the off-screen indicator and
// the rows a vehicle prints.

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particle_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/guimenu/kelto_guimenu_image.h"
#include "kelto/independent/guimenu/kelto_guimenu_text.h"
#include "project/talmor/game/independent/actor/talmor_actor_guimenuelement.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_world.h"
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
// Guids of the objects in the fake world. The player and the partner have no object there: their
// guids appear as owners of tags and messages, while the puppet is the actor the player controls.
const u32 uTGS_PLAYER = 9980;
const u32 uTGS_PUPPET = 9981;
const u32 uTGS_SOLDIER = 9982;
const u32 uTGS_SOLDIER2 = 9983;
const u32 uTGS_TRUCK = 9984;
const u32 uTGS_PARTNER = 9985;
const u32 uTGS_ACTOR_BP = 0x51A79EC0;
const u32 uTGS_TRUCK_BP = 0x51A79EC1;
const u32 uTGS_ALLEGIANCE = 0x51A79EC2;
const u32 uTGS_ALLEGIANCE_TEXT = 0x51A79EC3;
const u32 uTGS_SHOW_SOUND = 0x51A79EC4;
const u32 uTGS_HIDE_SOUND = 0x51A79EC5;
const u32 uTGS_OWN_EFFECT = 0x51A79EC6;
const u32 uTGS_PARTNER_EFFECT = 0x51A79EC7;
const u32 uTGS_ENTITY_TYPE = 0x51A79EC8;
const u32 uTGS_MENU_PAGE = 0x0033155F;
const f32 fTGS_PI = 3.14159265f;

// The test's texts are plain ASCII.
std::string TGSNarrow(const Kelto_UnicodeChar* wsz)
{
    // A null text gives an empty string, so a missing text shows up as a failed comparison and not
    // as a crash.
    std::string s;
    for (; wsz && *wsz; ++wsz)
        s.push_back(static_cast<char>(*wsz));
    return s;
}

// One blueprint parameter whose name is already hashed. Kind 'f' reads fValue and the other kinds
// read uValue, so the field that does not apply is filled with a zero.
struct TGSParam
{
    u32 uHash;
    char cKind; // 'f' float, 'i' int, 'h' hash, 'b' bool
    f32 fValue;
    u32 uValue;
};

// Creates a blueprint type with its blueprints. As with any ASSERT in a helper, a type that cannot
// be created ends this function but not the test that called it.
void TGSAddBlueprints(u32 uType, const std::vector<std::pair<u32, std::vector<TGSParam>>>& axBlueprints)
{
    Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(uType, 8);
    ASSERT_NE(pxType, nullptr);
    for (const auto& rxBlueprint : axBlueprints)
    {
        Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
        pxBlueprint->SetHashes(rxBlueprint.first, 0);
        // The extra slot keeps the request above zero for a blueprint with no parameters, such as
        // the soldiers' one.
        pxBlueprint->GetParameterTable().Preallocate(static_cast<u32>(rxBlueprint.second.size()) + 1);
        for (const TGSParam& p : rxBlueprint.second)
        {
            Kelto_Blueprint_Parameter xRecord;
            xRecord.m_uHashID = p.uHash;
            if (p.cKind == 'f')
                xRecord.m_xValue.SetFloat(p.fValue);
            else if (p.cKind == 'i')
                xRecord.m_xValue.SetInt(static_cast<s32>(p.uValue));
            else if (p.cKind == 'b')
                xRecord.m_xValue.SetBool(p.uValue != 0);
            else
                xRecord.m_xValue.SetHash(p.uValue);
            pxBlueprint->GetParameterTable().Add(xRecord);
        }
        pxType->GetBlueprints().Insert(rxBlueprint.first, pxBlueprint);
    }
}

// A HUD element that records what is done to it.
class TGSElement : public Talmor_Actor_GUIElement
{
public:
    explicit TGSElement(u32 uType = TYPEID_IMAGE) : m_uType(uType) {}
    u32 GetTypeID() const override { return m_uType; }
    // Takes over the template's rectangle and animators but not its recorded triggers and draws,
    // so a widget's records hold what was done to that widget alone. The cast relies on every
    // element the fake world hands out being a TGSElement.
    void CopyFrom(const Talmor_Actor_GUIElement& rxSource) override
    {
        const TGSElement& r = static_cast<const TGSElement&>(rxSource);
        m_uCopiedFrom = r.m_uIndex;
        m_xMin = r.m_xMin;
        m_xMax = r.m_xMax;
        m_afAnimators = r.m_afAnimators;
        m_bHasAnimators = r.m_bHasAnimators;
    }
    // Counts one more than the lengths listed, so an element can have animators and still lack the
    // length that is asked for.
    u32 GetNumAnimators() const override { return m_bHasAnimators ? 1u + static_cast<u32>(m_afAnimators.size()) : 0u; }
    // Leaves rfSeconds as it was when the hash has no animator; the return value has to be checked
    // first.
    bool GetAnimatorLength(u32 uHash, f32& rfSeconds) const override
    {
        auto it = m_afAnimators.find(uHash);
        if (it == m_afAnimators.end())
            return false;
        rfSeconds = it->second;
        return true;
    }
    void FireTrigger(u32 uTrigger) override { m_auTriggers.push_back(uTrigger); }
    void GetRect(Kelto_Vector_2& rxMin, Kelto_Vector_2& rxMax) const override
    {
        rxMin = m_xMin;
        rxMax = m_xMax;
    }
    void SetPosition(const Kelto_Vector_2& xPosition) override { m_xPosition = xPosition; }
    void SetRotation(f32 fRadians) override { m_fRotation = fRadians; }
    void Draw(u32 uDrawMode) override { m_auDraws.push_back(uDrawMode); }
    void Render() override { ++m_uRenders; }

    u32 m_uType;
    u32 m_uIndex = 0;
    u32 m_uCopiedFrom = 0;
    Kelto_Vector_2 m_xMin{0.0f, 0.0f};
    Kelto_Vector_2 m_xMax{20.0f, 20.0f};
    std::map<u32, f32> m_afAnimators;
    bool m_bHasAnimators = false;
    std::vector<u32> m_auTriggers;
    Kelto_Vector_2 m_xPosition{0.0f, 0.0f};
    f32 m_fRotation = 0.0f;
    std::vector<u32> m_auDraws;
    u32 m_uRenders = 0;
};

// An object of the fake world. The defaults describe a living, taggable enemy actor at the origin,
// so a test changes just the property it is about. bTagged is the one field written through the
// tagging system's calls.
struct TGSObject
{
    u16 usClass = TALMOR_ENTITYCLASS_ACTOR;
    bool bActor = true;
    bool bVehicle = false;
    bool bTagged = false;
    bool bTaggable = true;
    bool bBlocked = false;
    bool bDead = false;
    bool bIncapacitated = false;
    bool bValidTarget = true;
    bool bLocalPlayer = false;
    bool bBinocularsFlag = false;
    bool bDestroyed = false;
    u32 uAlert = 0;
    u32 uPassengers = 0;
    u32 uPlayerType = 0;
    Kelto_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
    u32 uBlueprint = uTGS_ACTOR_BP;
};

// The game as the tagging system sees it. Questions about objects are answered from m_axObjects,
// and an unknown guid gives false, 0 or null, so erasing an entry is how a test deletes an object.
// Calls with an outward effect, such as sounds, prompts and messages, are recorded for the test to
// compare.
class TGSWorld : public Talmor_Actor_Tagging_World
{
public:
    TGSObject* Find(u32 uGuid)
    {
        auto it = m_axObjects.find(uGuid);
        return it == m_axObjects.end() ? nullptr : &it->second;
    }
    bool ObjectExists(u32 uGuid) override { return Find(uGuid) != nullptr; }
    u16 GetClassification(u32 uGuid) override { return Find(uGuid) ? Find(uGuid)->usClass : 0; }
    bool IsTagged(u32 uGuid) override { return Find(uGuid) && Find(uGuid)->bTagged; }
    // Clearing the mark of an object that is already erased does nothing, which is what happens
    // when a tag outlives its target.
    void SetTagged(u32 uGuid, bool bTagged) override
    {
        if (Find(uGuid))
            Find(uGuid)->bTagged = bTagged;
    }
    bool IsTaggable(u32 uGuid) override { return Find(uGuid) && Find(uGuid)->bTaggable; }
    bool IsTagBlocked(u32 uGuid) override { return Find(uGuid) && Find(uGuid)->bBlocked; }
    bool IsDead(u32 uGuid) override { return Find(uGuid) && Find(uGuid)->bDead; }
    bool IsValidTarget(u32 uGuid, bool) override { return Find(uGuid) && Find(uGuid)->bValidTarget; }
    // The box reaches from 2 above the position to the position itself. Up is negative y
    // throughout this world, so the smaller y is the top.
    bool GetWorldBox(u32 uGuid, Kelto_Vector_3& rxMin, Kelto_Vector_3& rxMax) override
    {
        if (!Find(uGuid))
            return false;
        rxMin = Find(uGuid)->xPosition - Kelto_Vector_3(1.0f, 2.0f, 1.0f);
        rxMax = Find(uGuid)->xPosition + Kelto_Vector_3(1.0f, 0.0f, 1.0f);
        return true;
    }
    bool GetPosition(u32 uGuid, Kelto_Vector_3& rxPosition) override
    {
        if (!Find(uGuid))
            return false;
        rxPosition = Find(uGuid)->xPosition;
        return true;
    }
    const Kelto_Blueprint* GetEntityBlueprint(u32 uGuid) override
    {
        return Find(uGuid) ? Kelto_Blueprint_System::GetBlueprint(uTGS_ENTITY_TYPE, Find(uGuid)->uBlueprint) : nullptr;
    }
    // Lists the actors in order of their guids, since the map is sorted, and stops at uMax. The
    // puppet is among them and the truck is not.
    void GetClientActors(u32* puGuids, u32& ruCount, u32 uMax) override
    {
        ruCount = 0;
        for (auto& x : m_axObjects)
            if (x.second.bActor && ruCount < uMax)
                puGuids[ruCount++] = x.first;
    }
    bool IsActor(u32 uGuid) override { return Find(uGuid) && Find(uGuid)->bActor; }
    bool IsIncapacitated(u32 uGuid) override { return Find(uGuid) && Find(uGuid)->bIncapacitated; }
    bool GetEyesPosition(u32 uGuid, Kelto_Vector_3& rxPosition) override
    {
        if (!Find(uGuid))
            return false;
        rxPosition = Find(uGuid)->xPosition - Kelto_Vector_3(0.0f, 1.7f, 0.0f);
        return true;
    }
    bool IsLocalPlayer(u32 uGuid) override { return Find(uGuid) && Find(uGuid)->bLocalPlayer; }
    bool HasBinocularsFlag(u32 uGuid) override { return Find(uGuid) && Find(uGuid)->bBinocularsFlag; }
    u32 GetAlertState(u32 uGuid) override { return Find(uGuid) ? Find(uGuid)->uAlert : 0; }
    const Kelto_UnicodeChar* GetWeaponName(u32) override { return u"Rifle"; }
    u32 GetPlayerType(u32 uGuid) override { return Find(uGuid) ? Find(uGuid)->uPlayerType : 0; }
    bool IsVehicle(u32 uGuid) override { return Find(uGuid) && Find(uGuid)->bVehicle; }
    bool IsVehicleDestroyed(u32 uGuid) override { return Find(uGuid) && Find(uGuid)->bDestroyed; }
    u32 GetPassengerCount(u32 uGuid) override { return Find(uGuid) ? Find(uGuid)->uPassengers : 0; }

    // The camera stands 1.7 above the origin, at the puppet's eye height, and looks along positive
    // z. The soldiers at z = 40 and the truck at z = 30 are therefore in front of it.
    bool GetCamera(u32 uActorGuid, Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxDirection) override
    {
        if (!m_bCamera || !IsActor(uActorGuid))
            return false;
        rxPosition = Kelto_Vector_3(0.0f, -1.7f, 0.0f);
        rxDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        return true;
    }
    // Input belongs to the puppet and not to the player's own guid, so the system has no input
    // before SetOwnerPuppet is called.
    bool HasInputHandler(u32 uActorGuid) override { return uActorGuid == uTGS_PUPPET; }
    bool IsInputUsingBinoculars(u32) override { return m_bInputBinoculars; }
    bool IsInputScoped(u32) override { return m_bInputScoped; }
    // A control that no test has touched reads 0, which counts as released.
    f32 GetControlValue(u32, u32 uControl) override
    {
        auto it = m_afControls.find(uControl);
        return it == m_afControls.end() ? 0.0f : it->second;
    }
    // Ignores the ray and returns a prepared hit: the tagging ray gets the entity hit and the
    // other ray the world hit, so the two can be set independently. The top bit of the recorded
    // flags marks a tagging ray.
    Talmor_Tagging_LineHit LineTest(const Kelto_Vector_3&, const Kelto_Vector_3&, u32, u32 uQueryFlags,
                                    bool bTaggingMode) override
    {
        m_auLineFlags.push_back(uQueryFlags | (bTaggingMode ? 0x80000000u : 0u));
        return bTaggingMode ? m_xEntityHit : m_xWorldHit;
    }
    bool IsTaggingAllowedByDifficulty() override { return m_bDifficultyTagging; }
    bool IsMultiplayer() override { return m_bMultiplayer; }
    u32 GetGameType() override { return m_uGameType; }
    s32 GetRemainingTargetCount() override { return m_iRemaining; }
    bool IsCoopGame() override { return m_bCoop; }
    void AddToStat(u32 uStat, s32 iAmount) override { m_aiStats[uStat] += iAmount; }
    f32 GetGameFrameTime() override { return m_fFrameTime; }
    s32 GetRandomInt(s32 iMin, s32 iMax) override { return Kelto_Random::GetInt(iMin, iMax); }
    // Decodes the payload with the message's own Read, so tests compare fields and not bytes. The
    // payload arrives without a length and is taken to be a whole message.
    void SendTagged(const u8* pucPayload, u32 uOwnerGuid) override
    {
        Talmor_Msg_Tagged x;
        x.Read(pucPayload, Talmor_Msg_Tagged::SIZE);
        m_axSent.push_back(x);
        m_auSenders.push_back(uOwnerGuid);
    }
    bool CanShowPrompt(u32) override { return true; }
    void ShowPrompt(u32 uPrompt, u32) override { m_auPrompts.push_back(uPrompt); }
    void RemovePrompt(u32 uPrompt) override { m_auRemovedPrompts.push_back(uPrompt); }
    bool IsInGamePageOpen(u32 uPage) override { return m_auOpenPages.count(uPage) != 0; }
    Talmor_Actor_GUIElement* GetHUDElement(u32 uIndex) override
    {
        auto it = m_axElements.find(uIndex);
        return it == m_axElements.end() ? nullptr : &it->second;
    }
    // Starts with an empty rectangle in place of the usual 20 by 20, so a size found on the
    // element later must have come from a template or a setter. The caller takes over the pointer.
    Talmor_Actor_GUIElement* NewImageElement() override
    {
        TGSElement* pxElement = new TGSElement();
        pxElement->m_xMax = Kelto_Vector_2(0.0f, 0.0f);
        return pxElement;
    }
    void GetScreenSize(f32& rfWidth, f32& rfHeight) override
    {
        rfWidth = 1280.0f;
        rfHeight = 720.0f;
    }
    // Passes x and y through as screen pixels and z as depth, with no perspective. A test places a
    // target on the screen simply by giving it those coordinates.
    void Project(const Kelto_Vector_3& xPoint, Kelto_Vector_2& rxScreen, f32& rfDepth) override
    {
        rxScreen = Kelto_Vector_2(xPoint.x, xPoint.y);
        rfDepth = xPoint.z;
    }
    bool IsBoxInViewFrustum(const Kelto_Vector_3&, const Kelto_Vector_3&) override { return m_bInFrustum; }
    void PlaySound(u32 uSoundHash) override { m_auSounds.push_back(uSoundHash); }
    // Handles count up from 1, so 0 is not given out and each effect can be told from the ones
    // before it.
    u32 CreateEffect(u32 uEffectHash, const Kelto_Vector_3&, const Kelto_Vector_3&) override
    {
        const u32 uHandle = ++m_uLastEffect;
        m_auEffectHashes[uHandle] = uEffectHash;
        m_auLiveEffects.insert(uHandle);
        return uHandle;
    }
    bool IsEffectAlive(u32 uHandle) override { return m_auLiveEffects.count(uHandle) != 0; }
    // Here a stopped effect is dead at once, which keeps the marker tests short. The real particle
    // effect first goes through a stopping state.
    void StopEffect(u32 uHandle) override
    {
        m_auLiveEffects.erase(uHandle);
        m_auStoppedEffects.push_back(uHandle);
    }
    void OutputLine(const Kelto_UnicodeChar* wszLine) override { m_asLines.push_back(TGSNarrow(wszLine)); }

    std::map<u32, TGSObject> m_axObjects;
    std::map<u32, f32> m_afControls;
    std::map<u32, TGSElement> m_axElements;
    std::set<u32> m_auOpenPages;
    bool m_bCamera = true;
    bool m_bInputBinoculars = true;
    bool m_bInputScoped = false;
    bool m_bDifficultyTagging = true;
    bool m_bMultiplayer = true;
    u32 m_uGameType = 0;
    s32 m_iRemaining = -1;
    bool m_bCoop = true;
    bool m_bInFrustum = true;
    // Ten frames make a second; tests about timing set their own value.
    f32 m_fFrameTime = 0.1f;
    // A default hit means that the ray met nothing.
    Talmor_Tagging_LineHit m_xEntityHit;
    Talmor_Tagging_LineHit m_xWorldHit;
    std::vector<u32> m_auLineFlags;
    std::map<u32, s32> m_aiStats;
    std::vector<Talmor_Msg_Tagged> m_axSent;
    std::vector<u32> m_auSenders;
    std::vector<u32> m_auPrompts;
    std::vector<u32> m_auRemovedPrompts;
    std::vector<u32> m_auSounds;
    u32 m_uLastEffect = 0;
    std::map<u32, u32> m_auEffectHashes;
    std::set<u32> m_auLiveEffects;
    std::vector<u32> m_auStoppedEffects;
    std::vector<std::string> m_asLines;
};

// Runs one tagging system for the local player against the fake world. The system and its settings
// are static, so SetUp and TearDown both clear them to keep the tests independent of their order.
class TaggingSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the world and the tagging blueprint have to be in place before
        // Create, which reads its settings from them and reports when the blueprint is absent.
        Kelto_Blueprint_System::Initialise();
        // A fixed seed gives the same random numbers in every run, as the world's GetRandomInt
        // draws from this generator.
        Kelto_Random::Seed(207);
        Talmor_Actor_Tagging_System::SetWorld(&m_xWorld);
        Talmor_Actor_Tagging_System::ResetStatics();
        // The tests count on these numbers: rows are revealed within 1.2 s, a tag lives 30 s, the
        // auto-tag starts at 3 remaining targets and a tag counts as recent for 4 s.
        TGSAddBlueprints(Talmor_Actor_Tagging_System::BLUEPRINT_TYPE,
                         {{Talmor_Actor_Tagging_System::BLUEPRINT_NAME,
                           {{Talmor_Actor_Tagging_System::PARAM_ROW_REVEAL_TIME, 'f', 1.2f, 0},
                            {Talmor_Actor_Tagging_System::PARAM_TAG_LIFETIME, 'f', 30.0f, 0},
                            {Talmor_Actor_Tagging_System::PARAM_MARKER_RAISE, 'f', 0.1f, 0},
                            {Talmor_Actor_Tagging_System::PARAM_AUTO_TAG_THRESHOLD, 'i', 0.0f, 3},
                            {Talmor_Actor_Tagging_System::PARAM_ASSIST_WINDOW, 'f', 4.0f, 0},
                            {Talmor_Actor_Tagging_System::PARAM_SHOW_SOUND, 'h', 0.0f, uTGS_SHOW_SOUND},
                            {Talmor_Actor_Tagging_System::PARAM_HIDE_SOUND, 'h', 0.0f, uTGS_HIDE_SOUND},
                            {Talmor_Actor_Tagging_System::PARAM_OWN_MARKER_EFFECT, 'h', 0.0f, uTGS_OWN_EFFECT},
                            {Talmor_Actor_Tagging_System::PARAM_PARTNER_MARKER_EFFECT, 'h', 0.0f, uTGS_PARTNER_EFFECT}}}});
        // The soldiers' blueprint is empty; the truck's names an allegiance, which no blueprint
        // describes until a test adds one.
        TGSAddBlueprints(uTGS_ENTITY_TYPE, {{uTGS_ACTOR_BP, {}}, {uTGS_TRUCK_BP, {{0x843F8D15, 'h', 0.0f, uTGS_ALLEGIANCE}}}});

        TGSObject xPuppet;
        xPuppet.bLocalPlayer = true;
        // The puppet is an actor like the soldiers, so without this it could be picked up by the
        // automatic tagging of all actors.
        xPuppet.bTaggable = false;
        xPuppet.bBinocularsFlag = true;
        m_xWorld.m_axObjects[uTGS_PUPPET] = xPuppet;
        TGSObject xSoldier;
        xSoldier.xPosition = Kelto_Vector_3(3.0f, 0.0f, 40.0f);
        m_xWorld.m_axObjects[uTGS_SOLDIER] = xSoldier;
        // Both soldiers stand at the same place. Which of them is aimed at is decided by the
        // prepared hit and not by position.
        m_xWorld.m_axObjects[uTGS_SOLDIER2] = xSoldier;
        TGSObject xTruck;
        xTruck.usClass = TALMOR_ENTITYCLASS_TRUCK;
        xTruck.bActor = false;
        xTruck.bVehicle = true;
        xTruck.uPassengers = 4;
        xTruck.uBlueprint = uTGS_TRUCK_BP;
        xTruck.xPosition = Kelto_Vector_3(0.0f, 0.0f, 30.0f);
        m_xWorld.m_axObjects[uTGS_TRUCK] = xTruck;
        // Creates the HUD elements that the system may ask for. Any other index gives null, and
        // the stored index lets a copy tell which template it came from.
        for (u32 uIndex : {11u, 12u, 13u, 52u, 53u, 54u, 64u, 66u, 70u, 71u, 72u})
        {
            m_xWorld.m_axElements[uIndex].m_uIndex = uIndex;
        }
        // Element 54 is the frame that holds the off-screen indicators, from (40, 20) to (1240,
        // 700) on a 1280 x 720 screen. Element 72 is the truck's indicator, 30 wide and 40 high.
        m_xWorld.m_axElements[54].m_xMin = Kelto_Vector_2(40.0f, 20.0f);
        m_xWorld.m_axElements[54].m_xMax = Kelto_Vector_2(1240.0f, 700.0f);
        m_xWorld.m_axElements[72].m_xMax = Kelto_Vector_2(30.0f, 40.0f);

        m_pxSystem = Talmor_Actor_Tagging_System::Create(uTGS_PLAYER);
        ASSERT_NE(m_pxSystem, nullptr);
        m_pxSystem->SetOwnerPuppet(uTGS_PUPPET);
    }
    void TearDown() override
    {
        // The system goes before its world, because its destructor clears the tagged marks through
        // it. A test that has already deleted the system sets the pointer to null, and this delete
        // then does nothing.
        delete m_pxSystem;
        Talmor_Actor_Tagging_System::SetWorld(nullptr);
        Talmor_Actor_Tagging_System::ResetStatics();
        Kelto_Blueprint_System::Shutdown();
    }

    // Prepares what the tagging ray will hit; a guid of 0 means nothing. Starting from a fresh hit
    // also drops flags such as bStaticWorld left by an earlier step.
    void AimAt(u32 uGuid)
    {
        m_xWorld.m_xEntityHit = Talmor_Tagging_LineHit();
        if (uGuid == 0)
            return;
        m_xWorld.m_xEntityHit.bHit = true;
        m_xWorld.m_xEntityHit.uEntityGuid = uGuid;
        m_xWorld.m_xEntityHit.fDistance = 40.0f;
    }
    // Sets the state the control has from now on. Nothing sees the change until a frame runs, so a
    // release needs a frame of its own before the next press.
    void Press(bool bDown) { m_xWorld.m_afControls[Talmor_Actor_Tagging_System::CONTROL_TAG] = bDown ? 1.0f : 0.0f; }
    void Frames(u32 uCount)
    {
        for (u32 u = 0; u < uCount; ++u)
            m_pxSystem->Update();
    }
    // Builds the bytes of a message as another machine would send it, with a normal that points
    // up.
    static std::vector<u8> Payload(u32 uTag, u32 uOwner, u32 uFlags, const Kelto_Vector_3& xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f))
    {
        Talmor_Msg_Tagged x;
        x.uTagGuid = uTag;
        x.uOwnerGuid = uOwner;
        x.uFlags = uFlags;
        x.xPosition = xPosition;
        x.xNormal = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
        std::vector<u8> auc(Talmor_Msg_Tagged::SIZE);
        x.Write(auc.data());
        return auc;
    }

    TGSWorld m_xWorld;
    Talmor_Actor_Tagging_System* m_pxSystem = nullptr;
};

TEST_F(TaggingSystemTest, TheMessageIsThirtySixBytesInItsFieldOrder)
{
    Talmor_Msg_Tagged x;
    x.uTagGuid = 0x11223344;
    x.uOwnerGuid = 1001;
    x.xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    x.xNormal = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    x.uFlags = 7;
    // The offsets follow from the field sizes: tag guid at 0, owner at 4, position at 8 to 19,
    // normal at 20 to 31 and flags at 32. So the position's z is at 16 and the normal's y at 24,
    // and the whole is 36 bytes.
    u8 auc[Talmor_Msg_Tagged::SIZE];
    x.Write(auc);
    u32 u = 0;
    f32 f = 0.0f;
    std::memcpy(&u, auc, 4);
    EXPECT_EQ(0x11223344u, u);
    std::memcpy(&u, auc + 4, 4);
    EXPECT_EQ(1001u, u);
    std::memcpy(&f, auc + 16, 4);
    EXPECT_EQ(3.0f, f);
    std::memcpy(&f, auc + 24, 4);
    EXPECT_EQ(-1.0f, f);
    std::memcpy(&u, auc + 32, 4);
    EXPECT_EQ(7u, u);
    Talmor_Msg_Tagged y;
    // One byte too few and the message is refused, so a cut message is not read past its end.
    EXPECT_FALSE(y.Read(auc, Talmor_Msg_Tagged::SIZE - 1));
    ASSERT_TRUE(y.Read(auc, Talmor_Msg_Tagged::SIZE));
    EXPECT_EQ(7u, y.uFlags);
    // A fresh payload names nobody.
    Talmor_Msg_Tagged z;
    EXPECT_EQ(999u, z.uTagGuid);
    EXPECT_EQ(999u, z.uOwnerGuid);
    EXPECT_EQ(0u, z.uFlags);
}

// Follows the control's latch through a full cycle. A frame with the control released arms it, the
// first press frame spends it, and the frames after that change nothing while the control is held.
// Were it not spent, five held frames would switch the tag on and off again.
TEST_F(TaggingSystemTest, HoldingTheControlTagsOnceAndAReleaseAndPressUntags)
{
    AimAt(uTGS_SOLDIER);
    Frames(1); // the latch is armed by a frame with the control released
    Press(true);
    Frames(5);
    ASSERT_NE(FindTag(uTGS_SOLDIER), nullptr);
    EXPECT_TRUE(m_xWorld.m_axObjects[uTGS_SOLDIER].bTagged);
    // Five held frames send one message, which carries flags of 3 for a new tag. The removal
    // further down sends flags of 0.
    ASSERT_EQ(1u, m_xWorld.m_axSent.size());
    EXPECT_EQ(uTGS_SOLDIER, m_xWorld.m_axSent[0].uTagGuid);
    EXPECT_EQ(uTGS_PLAYER, m_xWorld.m_axSent[0].uOwnerGuid);
    EXPECT_EQ(uTGS_PLAYER, m_xWorld.m_auSenders[0]);
    EXPECT_EQ(3u, m_xWorld.m_axSent[0].uFlags);
    EXPECT_EQ(1, m_xWorld.m_aiStats[Talmor_Actor_Tagging_System::STAT_TAGS]);
    // The puppet's player type is 0 here, so the separate count for type 1 stays untouched.
    EXPECT_EQ(0, m_xWorld.m_aiStats[Talmor_Actor_Tagging_System::STAT_TAGS_AS_PLAYER_TYPE_1]);
    EXPECT_EQ(std::vector<u32>{3}, m_xWorld.m_auRemovedPrompts);
    // The tagging ray passes what tagging lets through and hits boxes of entities.
    EXPECT_EQ(0x80000000u | 0x8000u | 8u, m_xWorld.m_auLineFlags.front());

    Press(false);
    // This single released frame arms the latch again; without it the next press would be ignored.
    Frames(1);
    Press(true);
    Frames(3);
    EXPECT_EQ(nullptr, FindTag(uTGS_SOLDIER));
    EXPECT_FALSE(m_xWorld.m_axObjects[uTGS_SOLDIER].bTagged);
    ASSERT_EQ(2u, m_xWorld.m_axSent.size());
    EXPECT_EQ(0u, m_xWorld.m_axSent[1].uFlags);
    // Removing a tag leaves the statistic at 1: it counts tags made and is neither raised nor
    // lowered here.
    EXPECT_EQ(1, m_xWorld.m_aiStats[Talmor_Actor_Tagging_System::STAT_TAGS]);
}

TEST_F(TaggingSystemTest, APressAtNothingTagsNothingUntilReleasedEvenOnceAimedAtAnEnemy)
{
    // From the first frame the control is held, aimed at nothing: the latch was never armed.
    AimAt(0);
    Press(true);
    Frames(2);
    AimAt(uTGS_SOLDIER);
    Frames(3);
    EXPECT_EQ(nullptr, FindTag(uTGS_SOLDIER));
    EXPECT_TRUE(m_xWorld.m_axSent.empty());
    // The release arms the latch, and the very next pressed frame tags the soldier who has been
    // aimed at all along.
    Press(false);
    Frames(1);
    Press(true);
    Frames(1);
    EXPECT_NE(nullptr, FindTag(uTGS_SOLDIER));

    // A spent latch: held on from one tag, through nothing, onto a second enemy.
    AimAt(0);
    Frames(2);
    AimAt(uTGS_SOLDIER2);
    Frames(3);
    EXPECT_EQ(nullptr, FindTag(uTGS_SOLDIER2));
    EXPECT_EQ(1u, m_xWorld.m_axSent.size());
}

// Spoils one property of the target at a time and expects no potential target, which is reported
// as guid 999. The same aim at an unspoilt soldier then succeeds, so the refusals come from the
// spoilt property and not from the setup.
TEST_F(TaggingSystemTest, TargetsTheRayCannotTagAreNoPotentialTargets)
{
    struct Case
    {
        const char* szName;
        void (*pfnSpoil)(TGSObject&);
    };
    const Case axCases[] = {
        {"not taggable", [](TGSObject& r) { r.bTaggable = false; }},
        {"dead", [](TGSObject& r) { r.bDead = true; }},
        {"blocked", [](TGSObject& r) { r.bBlocked = true; }},
        {"incapacitated", [](TGSObject& r) { r.bIncapacitated = true; }},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // The whole object is copied and put back after the case, so each case starts with one
        // spoilt property and not with those of the cases before.
        TGSObject xSaved = m_xWorld.m_axObjects[uTGS_SOLDIER];
        c.pfnSpoil(m_xWorld.m_axObjects[uTGS_SOLDIER]);
        AimAt(uTGS_SOLDIER);
        Frames(1);
        EXPECT_EQ(999u, m_pxSystem->GetPotentialGuid());
        m_xWorld.m_axObjects[uTGS_SOLDIER] = xSaved;
    }
    // The hit still names the soldier, yet a hit on the static world counts as no target.
    m_xWorld.m_xEntityHit.bStaticWorld = true;
    Frames(1);
    EXPECT_EQ(999u, m_pxSystem->GetPotentialGuid());
    AimAt(uTGS_SOLDIER);
    Frames(1);
    EXPECT_EQ(uTGS_SOLDIER, m_pxSystem->GetPotentialGuid());
    // The can-tag marker sits at the soldier's eyes.
    EXPECT_FLOAT_EQ(-1.7f, m_pxSystem->GetTargetPoint().y);
    // The puppet's own binoculars flag stays set; it is the input that no longer uses them. As the
    // input is not scoped either, the target is dropped on the next frame.
    m_xWorld.m_bInputBinoculars = false;
    Frames(1);
    EXPECT_EQ(999u, m_pxSystem->GetPotentialGuid());
}

// The system applies its own tags when the control is pressed, so a message with its own guid as
// owner is refused, whether it adds or removes. Messages from other owners are applied to the
// local lists.
TEST_F(TaggingSystemTest, MessagesFromThePartnerMirrorTagsButTheOwnOnesChangeNothing)
{
    std::vector<u8> auc = Payload(uTGS_SOLDIER, uTGS_PLAYER, 3);
    EXPECT_FALSE(m_pxSystem->HandleTaggedMessage(auc.data(), static_cast<u32>(auc.size())));
    EXPECT_EQ(nullptr, FindTag(uTGS_SOLDIER));

    auc = Payload(uTGS_SOLDIER, uTGS_PARTNER, 3);
    // The handler checks the size too: a payload one byte short is refused before anything is
    // tagged.
    EXPECT_FALSE(m_pxSystem->HandleTaggedMessage(auc.data(), Talmor_Msg_Tagged::SIZE - 1));
    EXPECT_TRUE(m_pxSystem->HandleTaggedMessage(auc.data(), static_cast<u32>(auc.size())));
    ASSERT_NE(nullptr, FindTag(uTGS_SOLDIER));
    EXPECT_TRUE(FindTag(uTGS_SOLDIER)->IsTaggedByOther());

    auc = Payload(uTGS_SOLDIER, uTGS_PLAYER, 0);
    m_pxSystem->HandleTaggedMessage(auc.data(), static_cast<u32>(auc.size()));
    EXPECT_NE(nullptr, FindTag(uTGS_SOLDIER));
    // Owner 0 is not the local player, so this removal is accepted, even though the tag was made
    // in the partner's name.
    auc = Payload(uTGS_SOLDIER, 0, 0);
    m_pxSystem->HandleTaggedMessage(auc.data(), static_cast<u32>(auc.size()));
    EXPECT_EQ(nullptr, FindTag(uTGS_SOLDIER));
    // Tags taken from messages are not sent on; otherwise two machines could pass the same tag
    // back and forth.
    EXPECT_TRUE(m_xWorld.m_axSent.empty());
}

TEST_F(TaggingSystemTest, TheKillTallyAutoTagRunsOnceAtTheThresholdAndAgainAfterAReset)
{
    // Of the three actors one may be tagged: the second soldier is no valid target, and the puppet
    // is the local player and not taggable.
    m_xWorld.m_axObjects[uTGS_SOLDIER2].bValidTarget = false;
    m_xWorld.m_uGameType = 1;
    // One above the threshold of 3, so the automatic tagging stays pending.
    m_xWorld.m_iRemaining = 4;
    Frames(1);
    EXPECT_EQ(nullptr, FindTag(uTGS_SOLDIER));
    EXPECT_TRUE(Talmor_Actor_Tagging_System::IsAutoTagPending());
    m_xWorld.m_iRemaining = 3;
    Frames(1);
    EXPECT_NE(nullptr, FindTag(uTGS_SOLDIER));
    EXPECT_EQ(nullptr, FindTag(uTGS_SOLDIER2));
    EXPECT_EQ(nullptr, FindTag(uTGS_PUPPET));
    EXPECT_FALSE(Talmor_Actor_Tagging_System::IsAutoTagPending());
    // Tags made this way send no message and count for no statistic, unlike those made with the
    // control.
    EXPECT_TRUE(m_xWorld.m_axSent.empty());
    EXPECT_TRUE(m_xWorld.m_aiStats.empty());

    // The tagging has already run, so a tag that is removed afterwards does not come back,
    // although the remaining count is still at the threshold. Reset makes it pending again.
    m_pxSystem->RemoveTag(uTGS_SOLDIER);
    Frames(1);
    EXPECT_EQ(nullptr, FindTag(uTGS_SOLDIER));
    m_pxSystem->Reset();
    Frames(1);
    EXPECT_NE(nullptr, FindTag(uTGS_SOLDIER));
    // None remaining: nothing to reveal.
    m_pxSystem->Reset();
    m_xWorld.m_iRemaining = 0;
    Frames(1);
    EXPECT_EQ(nullptr, FindTag(uTGS_SOLDIER));
}

// Rows appear in a fixed order and by elapsed time. The first shows at once, at index 4, and each
// further one after another sixth of the reveal time.
TEST_F(TaggingSystemTest, LookingAtATagRevealsRowFiveFirstAndAllSixByFiveSixthsOfTheTime)
{
    m_pxSystem->CreateTag(uTGS_SOLDIER, false);
    AimAt(uTGS_SOLDIER);
    m_xWorld.m_fFrameTime = 0.05f; // the reveal time is 1.2 s: a row each 0.2 s
    Frames(1);
    ASSERT_TRUE(Talmor_Actor_Tagging_System::IsLookingAtTag());
    EXPECT_EQ(uTGS_SOLDIER, m_pxSystem->GetCurrentGuid());
    EXPECT_EQ(1u, Talmor_Actor_Tagging_System::GetRowsShown());
    EXPECT_TRUE(Talmor_Actor_Tagging_System::IsRowShown(4));
    // By 1.0 s (five sixths) every row shows.
    Frames(19);
    EXPECT_EQ(6u, Talmor_Actor_Tagging_System::GetRowsShown());
    for (u32 u = 0; u < 6; ++u)
        EXPECT_TRUE(Talmor_Actor_Tagging_System::IsRowShown(u)) << u;
    // Another half second takes the time past 1.2 s, and the count must stay at six because there
    // are no further rows.
    Frames(10);
    EXPECT_EQ(6u, Talmor_Actor_Tagging_System::GetRowsShown());

    // A single frame of looking away hides all the rows, and the next look starts from the first
    // one.
    AimAt(0);
    Frames(1);
    EXPECT_FALSE(Talmor_Actor_Tagging_System::IsLookingAtTag());
    EXPECT_EQ(0u, Talmor_Actor_Tagging_System::GetRowsShown());
    for (u32 u = 0; u < 6; ++u)
        EXPECT_FALSE(Talmor_Actor_Tagging_System::IsRowShown(u)) << u;
}

TEST_F(TaggingSystemTest, RowsRevealAtTheirStepsNotBefore)
{
    m_pxSystem->CreateTag(uTGS_SOLDIER, false);
    AimAt(uTGS_SOLDIER);
    m_xWorld.m_fFrameTime = 0.05f;
    Frames(4); // 0.20 s: the second row's step is 0.2 s
    EXPECT_EQ(2u, Talmor_Actor_Tagging_System::GetRowsShown());
    // Seven frames make 0.35 s, short of the third row's step at 0.4 s.
    Frames(3); // 0.35 s
    EXPECT_EQ(2u, Talmor_Actor_Tagging_System::GetRowsShown());
}

TEST_F(TaggingSystemTest, TheDifficultySwitchStopsOwnTaggingButNotThePartnersTags)
{
    // The switch acts on the player's own search for targets: there is no potential target, so
    // there is no prompt and no tag. Messages do not pass through that search.
    m_xWorld.m_bDifficultyTagging = false;
    AimAt(uTGS_SOLDIER);
    Frames(1);
    Press(true);
    Frames(2);
    EXPECT_EQ(999u, m_pxSystem->GetPotentialGuid());
    EXPECT_TRUE(m_xWorld.m_auPrompts.empty());
    EXPECT_EQ(nullptr, FindTag(uTGS_SOLDIER));
    const std::vector<u8> auc = Payload(uTGS_SOLDIER, uTGS_PARTNER, 3);
    m_pxSystem->HandleTaggedMessage(auc.data(), static_cast<u32>(auc.size()));
    Frames(1);
    ASSERT_NE(nullptr, FindTag(uTGS_SOLDIER));
    // A new tag starts in the dead state, so one frame is run first. Having left that state shows
    // that the tag really lives and is not about to be deleted.
    EXPECT_NE(TALMOR_TAGSTATE_DEAD, FindTag(uTGS_SOLDIER)->GetState());
}

TEST_F(TaggingSystemTest, ASecondOwnMarkerReplacesTheFirstAndThePartnersStays)
{
    // This control has no latch. It stays held through the whole test, and each frame that meets
    // the conditions drops a marker.
    m_xWorld.m_afControls[Talmor_Actor_Tagging_System::CONTROL_MARKER] = 1.0f;
    m_xWorld.m_auOpenPages.insert(Talmor_Actor_Tagging_System::PAGE_BINOCULARS);
    m_xWorld.m_xWorldHit.bHit = true;
    m_xWorld.m_xWorldHit.bStaticWorld = true;
    m_xWorld.m_xWorldHit.fDistance = 25.0f;
    // The normal has a length of 2 on purpose; the message must carry it with length 1.
    m_xWorld.m_xWorldHit.xNormal = Kelto_Vector_3(0.0f, -2.0f, 0.0f);
    Frames(1);
    ASSERT_EQ(1u, m_xWorld.m_axSent.size());
    // This refers to an element of the vector of sent messages. The next marker adds to that
    // vector and may move its elements, so x is read before then and not after.
    const Talmor_Msg_Tagged& x = m_xWorld.m_axSent[0];
    EXPECT_EQ(999u, x.uTagGuid);
    EXPECT_EQ(7u, x.uFlags);
    // The position comes from the camera's ray: 25 along positive z from a camera at z = 0.
    EXPECT_FLOAT_EQ(25.0f, x.xPosition.z);
    EXPECT_FLOAT_EQ(-1.0f, x.xNormal.y);
    Talmor_Tag* pxFirst = GetEnvironmentTagList().FindEntity(Talmor_Tag::KIND_OWN_ENVIRONMENT, false);
    ASSERT_NE(nullptr, pxFirst);
    // The handle is kept because the tag behind pxFirst is gone once the second marker replaces
    // it.
    const u32 uFirstEffect = static_cast<Talmor_Tag_Environment*>(pxFirst)->GetEffect();
    EXPECT_EQ(uTGS_OWN_EFFECT, m_xWorld.m_auEffectHashes[uFirstEffect]);

    // Flags of 7 with no target guid describe a marker on the ground. It is filed under the
    // partner's kind, so it stands beside the player's own one.
    const std::vector<u8> auc = Payload(999, uTGS_PARTNER, 7, Kelto_Vector_3(5.0f, 0.0f, 5.0f));
    m_pxSystem->HandleTaggedMessage(auc.data(), static_cast<u32>(auc.size()));
    Talmor_Tag* pxPartner = GetEnvironmentTagList().FindEntity(Talmor_Tag::KIND_PARTNER_ENVIRONMENT, false);
    ASSERT_NE(nullptr, pxPartner);
    EXPECT_EQ(uTGS_PARTNER_EFFECT,
              m_xWorld.m_auEffectHashes[static_cast<Talmor_Tag_Environment*>(pxPartner)->GetEffect()]);

    m_xWorld.m_xWorldHit.fDistance = 50.0f;
    Frames(1);
    // The new own marker and the partner's one. The first own marker has left the list, and its
    // effect is the one that was stopped.
    EXPECT_EQ(2u, GetEnvironmentTagList().GetNumEntries());
    EXPECT_EQ(std::vector<u32>{uFirstEffect}, m_xWorld.m_auStoppedEffects);
    Talmor_Tag* pxSecond = GetEnvironmentTagList().FindEntity(Talmor_Tag::KIND_OWN_ENVIRONMENT, false);
    ASSERT_NE(nullptr, pxSecond);
    EXPECT_FLOAT_EQ(50.0f, pxSecond->GetPosition().z);
    EXPECT_EQ(pxPartner, GetEnvironmentTagList().FindEntity(Talmor_Tag::KIND_PARTNER_ENVIRONMENT, false));

    // Outside a co-op game, or without the page open, no marker is dropped.
    m_xWorld.m_axSent.clear();
    // Each condition is taken away by itself and the other restored, so either one alone is shown
    // to hold the marker back.
    m_xWorld.m_bCoop = false;
    Frames(1);
    m_xWorld.m_bCoop = true;
    m_xWorld.m_auOpenPages.clear();
    Frames(1);
    EXPECT_TRUE(m_xWorld.m_axSent.empty());
    // A marker whose effect has ended goes.
    m_xWorld.m_auLiveEffects.clear();
    Frames(2);
    EXPECT_EQ(0u, GetEnvironmentTagList().GetNumEntries());
}

TEST_F(TaggingSystemTest, ASecondCreateReportsAndReturnsNull)
{
    // The capture starts before the second Create so that its report is collected and can be
    // checked.
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(nullptr, Talmor_Actor_Tagging_System::Create(uTGS_PARTNER));
    EXPECT_TRUE(xAsserts.Has("Already instantiated an instance of the tagging system"));
    EXPECT_EQ(m_pxSystem, Talmor_Actor_Tagging_System::Get());
    EXPECT_EQ(uTGS_PLAYER, Talmor_Actor_Tagging_System::GetOwner());
    EXPECT_FLOAT_EQ(30.0f, Talmor_Actor_Tagging_System::GetTagLifetime());
    EXPECT_EQ(3, Talmor_Actor_Tagging_System::GetAutoTagThreshold());
}

TEST_F(TaggingSystemTest, WithoutItsBlueprintTheSystemReportsAndATagExpiresAtOnce)
{
    // The fixture's system has to go first, since Create returns null while one exists.
    delete m_pxSystem;
    Talmor_Actor_Tagging_System::ResetStatics();
    // Creates the type anew and inserts nothing, so Create finds the type but not the blueprint.
    // The lifetime and the threshold then stay at zero.
    Kelto_Blueprint_System::CreateType(Talmor_Actor_Tagging_System::BLUEPRINT_TYPE, 8);
    Kelto_TestAssertCapture xAsserts;
    m_pxSystem = Talmor_Actor_Tagging_System::Create(uTGS_PLAYER);
    ASSERT_NE(nullptr, m_pxSystem);
    EXPECT_TRUE(xAsserts.Has("Should have the tagging BP by now."));
    EXPECT_EQ(0.0f, Talmor_Actor_Tagging_System::GetTagLifetime());
    EXPECT_EQ(0, Talmor_Actor_Tagging_System::GetAutoTagThreshold());
    // The new system does not know the puppet that the fixture gave to the old one.
    m_pxSystem->SetOwnerPuppet(uTGS_PUPPET);
    m_pxSystem->CreateTag(uTGS_SOLDIER, false);
    // The first update's end of the (missing) show animation asks for the steady state over the dead
    // one; the next update's lifetime check asks for the dead state again, and the third deletes it.
    Frames(2);
    ASSERT_NE(nullptr, FindTag(uTGS_SOLDIER));
    EXPECT_EQ(TALMOR_TAGSTATE_DEAD, FindTag(uTGS_SOLDIER)->GetRequestedState());
    Frames(1);
    EXPECT_EQ(nullptr, FindTag(uTGS_SOLDIER));
}

// ---------------------------------------------------------------------------
// Tags

TEST_F(TaggingSystemTest, ADyingTargetVanishesWithSoundAndAnimationWhileAnExpiringOneJustGoes)
{
    // The template has to be given its animators before the tag is made, because the tag's widget
    // is a copy of it.
    TGSElement& rxTemplate = m_xWorld.m_axElements[11];
    rxTemplate.m_bHasAnimators = true;
    rxTemplate.m_afAnimators[Talmor_Tag::ANIMATOR_SHOW] = 0.25f;
    rxTemplate.m_afAnimators[Talmor_Tag::ANIMATOR_VANISH] = 0.45f;
    m_pxSystem->CreateTag(uTGS_SOLDIER, false);
    Talmor_Tag* pxTag = FindTag(uTGS_SOLDIER);
    ASSERT_NE(nullptr, pxTag);
    // A tag is created in the dead state, and its first update moves it on to appearing and plays
    // the sound.
    EXPECT_EQ(TALMOR_TAGSTATE_DEAD, pxTag->GetState());
    Frames(1);
    EXPECT_EQ(TALMOR_TAGSTATE_APPEARING, pxTag->GetState());
    EXPECT_EQ(std::vector<u32>{uTGS_SHOW_SOUND}, m_xWorld.m_auSounds);
    Frames(3); // 0.25 s of show animation at 0.1 s a frame
    // The tag is looked up again after each run of frames, as an update may have deleted it and
    // left an older pointer dangling.
    EXPECT_EQ(TALMOR_TAGSTATE_SHOWN, FindTag(uTGS_SOLDIER)->GetState());

    m_xWorld.m_axObjects[uTGS_SOLDIER].bDead = true;
    // Two frames are needed: the first notices the death and asks for the vanishing state, the
    // second enters it and plays the sound.
    Frames(2);
    ASSERT_NE(nullptr, FindTag(uTGS_SOLDIER));
    EXPECT_EQ(TALMOR_TAGSTATE_VANISHING, FindTag(uTGS_SOLDIER)->GetState());
    EXPECT_EQ((std::vector<u32>{uTGS_SHOW_SOUND, uTGS_HIDE_SOUND}), m_xWorld.m_auSounds);
    const TGSElement* pxWidget = static_cast<const TGSElement*>(FindTag(uTGS_SOLDIER)->GetWidget());
    // Both triggers are found on the tag's own widget, which shows that the animations run on the
    // copy and not on the shared template.
    EXPECT_EQ((std::vector<u32>{Talmor_Tag::TRIGGER_SHOW, Talmor_Tag::TRIGGER_VANISH}), pxWidget->m_auTriggers);
    // 0.45 s of vanishing, 0.1 s of it gone in the frame that entered it: the dead state is asked for
    // four frames on and the tag deleted at the frame after.
    Frames(3);
    ASSERT_NE(nullptr, FindTag(uTGS_SOLDIER));
    EXPECT_EQ(TALMOR_TAGSTATE_VANISHING, FindTag(uTGS_SOLDIER)->GetRequestedState());
    Frames(1);
    ASSERT_NE(nullptr, FindTag(uTGS_SOLDIER));
    EXPECT_EQ(TALMOR_TAGSTATE_DEAD, FindTag(uTGS_SOLDIER)->GetRequestedState());
    Frames(1);
    EXPECT_EQ(nullptr, FindTag(uTGS_SOLDIER));
    EXPECT_FALSE(m_xWorld.m_axObjects[uTGS_SOLDIER].bTagged);

    // Expiry: a lifetime of 30 s.
    m_xWorld.m_auSounds.clear();
    m_pxSystem->CreateTag(uTGS_SOLDIER2, false);
    // Frames of 10 s: after three the 30 s are used up but the tag is still listed, and the fourth
    // deletes it. Only the show sound was played, so running out of time skips the vanishing
    // state.
    m_xWorld.m_fFrameTime = 10.0f;
    Frames(3);
    ASSERT_NE(nullptr, FindTag(uTGS_SOLDIER2));
    Frames(1);
    EXPECT_EQ(nullptr, FindTag(uTGS_SOLDIER2));
    EXPECT_EQ(std::vector<u32>{uTGS_SHOW_SOUND}, m_xWorld.m_auSounds);
}

TEST_F(TaggingSystemTest, ADeletedActorsTagGoesAtOnceButADeletedVehicleVanishes)
{
    m_pxSystem->CreateTag(uTGS_SOLDIER, false);
    // The soldier and the truck lose their targets in the same frame, which sets the two
    // behaviours side by side.
    m_pxSystem->CreateTag(uTGS_TRUCK, false);
    Frames(2);
    m_xWorld.m_auSounds.clear();
    m_xWorld.m_axObjects.erase(uTGS_SOLDIER);
    // The truck's object stays in the world but is no vehicle any more, which is how the fake
    // world presents a vehicle that is gone.
    m_xWorld.m_axObjects[uTGS_TRUCK].bVehicle = false;
    Frames(1);
    ASSERT_NE(nullptr, FindTag(uTGS_TRUCK));
    // The first frame only asks for the vanishing state; the frame after that enters it.
    EXPECT_EQ(TALMOR_TAGSTATE_VANISHING, FindTag(uTGS_TRUCK)->GetRequestedState());
    Frames(1);
    EXPECT_EQ(nullptr, FindTag(uTGS_SOLDIER));
    ASSERT_NE(nullptr, FindTag(uTGS_TRUCK));
    EXPECT_EQ(TALMOR_TAGSTATE_VANISHING, FindTag(uTGS_TRUCK)->GetState());
    // One hide sound for two lost targets: the truck's. The soldier's tag went without one.
    EXPECT_EQ(std::vector<u32>{uTGS_HIDE_SOUND}, m_xWorld.m_auSounds);
}

TEST_F(TaggingSystemTest, AnOffScreenTargetOnTheRightPutsItsIndicatorOnTheRightBorder)
{
    // A point right of the centre on a 1280 x 720 screen.
    const Kelto_Vector_2 xP(2000.0f, 360.0f);
    // The angle is measured one way round from the first vector to the second. From up to right it
    // comes out as three quarters of a turn, about 4.712, and not as one quarter.
    EXPECT_NEAR(3.0f * fTGS_PI / 2.0f, Talmor_Tag::AngleBetween(Kelto_Vector_2(0.0f, -1.0f), Kelto_Vector_2(1.0f, 0.0f)), 1e-5f);
    Kelto_Vector_2 xD;
    f32 fRotation = 0.0f;
    // The result is an offset from the centre of the screen. The frame's right side at 1240 lies
    // 600 from the centre at 640, and half the indicator's height of 40 is taken off, which leaves
    // 580.
    Talmor_Tag::PlaceIndicator(xP, 1280.0f, 720.0f, Kelto_Vector_2(40.0f, 20.0f), Kelto_Vector_2(1240.0f, 700.0f), 20.0f,
                               xD, fRotation);
    // Pushed to the screen's right edge (640), then clamped inside the frame by half the height.
    EXPECT_FLOAT_EQ(600.0f - 20.0f, xD.x);
    EXPECT_FLOAT_EQ(0.0f, xD.y);
    EXPECT_TRUE(std::isfinite(fRotation));

    // Through the tag: the truck's indicator (element 72, 40 high) is drawn at that place.
    m_xWorld.m_bInFrustum = false;
    m_xWorld.m_axObjects[uTGS_TRUCK].xPosition = Kelto_Vector_3(2000.0f, 432.0f, 30.0f);
    m_pxSystem->CreateTag(uTGS_TRUCK, false);
    Frames(1);
    Talmor_Actor_Tagging_System::Render();
    const TGSElement& rxIndicator = m_xWorld.m_axElements[72];
    ASSERT_EQ(std::vector<u32>{2}, rxIndicator.m_auDraws);
    // The position set on an element is its upper left corner, so half the width of 30 is taken
    // off the centre: 640 + 580 - 15 = 1205.
    EXPECT_FLOAT_EQ(640.0f + 580.0f - 15.0f, rxIndicator.m_xPosition.x);
}

TEST_F(TaggingSystemTest, ATruckPrintsAllegiancePassengersAndDistanceOnly)
{
    Kelto_HashedLocalisedText_Page* pxPage = Kelto_HashedLocalisedText::AddPage(uTGS_MENU_PAGE, 4, 256);
    ASSERT_NE(nullptr, pxPage);
    Kelto_UnicodeChar* pwc = reinterpret_cast<Kelto_UnicodeChar*>(pxPage->GetStringBuffer());
    // Writes a text into the page's own buffer and registers its address, then moves pwc past the
    // ending zero so that the next text does not overwrite it. A character has two bytes, hence
    // the factor of 2.
    auto Add = [&](u32 uHash, const std::u16string& s) {
        std::memcpy(pwc, s.c_str(), (s.size() + 1) * 2);
        pxPage->AddString(uHash, pwc);
        pwc += s.size() + 1;
    };
    Add(0xF2EA3019, u"%u aboard");
    Add(0x0ACF89D2, u"%.0f m");
    Add(uTGS_ALLEGIANCE_TEXT, u"Axis");
    m_pxSystem->CreateTag(uTGS_TRUCK, false);
    Talmor_Tag_Vehicle* pxTag = static_cast<Talmor_Tag_Vehicle*>(FindTag(uTGS_TRUCK));
    ASSERT_NE(nullptr, pxTag);
    EXPECT_EQ(3u, pxTag->GetNumRows());
    Frames(1);
    // Asks for six rows although a truck has three; the other three must print nothing. The
    // distance comes from 30 to the power of 1.05, about 35.6, which "%.0f" rounds to 36.
    for (u32 uRow = 0; uRow < 6; ++uRow)
        pxTag->PrintInfoRow(uRow);
    // No allegiance blueprint names the truck's allegiance: a single space. The distance of 30 is shown
    // raised to the weapons' display exponent of 1.05.
    EXPECT_EQ((std::vector<std::string>{" ", "4 aboard", "36 m"}), m_xWorld.m_asLines);

    m_xWorld.m_asLines.clear();
    // Completes the chain: the truck's blueprint names the allegiance, the allegiance's blueprint
    // names a text hash, and the page holds "Axis" under that hash.
    TGSAddBlueprints(0x03B215FE, {{uTGS_ALLEGIANCE, {{0xFE55DE7B, 'h', 0.0f, uTGS_ALLEGIANCE_TEXT}}}});
    pxTag->PrintInfoRow(0);
    EXPECT_EQ(std::vector<std::string>{"Axis"}, m_xWorld.m_asLines);
    // The pages are global, and another test adds one with the same hash, so they are released
    // before this test ends.
    Kelto_HashedLocalisedText::ReleaseAll();
}

TEST_F(TaggingSystemTest, AFormatTextThatAsksForMoreThanItsNumberIsPrintedAsText)
{
    Kelto_HashedLocalisedText_Page* pxPage = Kelto_HashedLocalisedText::AddPage(uTGS_MENU_PAGE, 2, 128);
    ASSERT_NE(nullptr, pxPage);
    Kelto_UnicodeChar* pwc = reinterpret_cast<Kelto_UnicodeChar*>(pxPage->GetStringBuffer());
    // In a printf format "%s" would read the passenger count as a pointer and "%n" would write
    // through one. The row may therefore only be printed as it stands, with the marks still in it.
    const std::u16string s = u"%s %n aboard";
    std::memcpy(pwc, s.c_str(), (s.size() + 1) * 2);
    pxPage->AddString(0xF2EA3019, pwc);
    m_pxSystem->CreateTag(uTGS_TRUCK, false);
    Frames(1);
    FindTag(uTGS_TRUCK)->PrintInfoRow(1);
    EXPECT_EQ(std::vector<std::string>{"%s %n aboard"}, m_xWorld.m_asLines);
    Kelto_HashedLocalisedText::ReleaseAll();
}

TEST_F(TaggingSystemTest, OneTargetHasOneTagAndARecentTagIsOneWithinTheAssistWindow)
{
    m_pxSystem->CreateTag(uTGS_SOLDIER, false);
    // A second request for the same target is ignored, even though it comes from the other player:
    // the first tag stays and keeps its owner.
    m_pxSystem->CreateTag(uTGS_SOLDIER, true);
    EXPECT_EQ(1u, GetTagList().GetNumEntries());
    EXPECT_FALSE(FindTag(uTGS_SOLDIER)->IsTaggedByOther());
    {
        // A second tag of a target that bypasses the system stays out of the lists.
        Kelto_TestAssertCapture xAsserts;
        // A tag enters the lists in its constructor, so making one directly goes round the check
        // in CreateTag. The list reports the duplicate and keeps the first.
        Talmor_Tag_Actor* pxSecond = new Talmor_Tag_Actor(uTGS_SOLDIER, 5.0f);
        EXPECT_TRUE(xAsserts.Has("already exists in hashed list"));
        EXPECT_NE(pxSecond, FindTag(uTGS_SOLDIER));
        EXPECT_EQ(1u, GetActorTagList().GetNumEntries());
        // Destroying the duplicate must not take the first tag out of the lists, although both
        // have the same guid.
        delete pxSecond;
        EXPECT_NE(nullptr, FindTag(uTGS_SOLDIER));
        EXPECT_EQ(1u, GetActorTagList().GetNumEntries());
    }
    // Lifetime 30 s, window 4 s.
    Frames(1);
    // With the frame before it this makes about 4.0 s, still within the window. Another 0.2 s
    // takes the tag past it, long before its lifetime ends.
    m_xWorld.m_fFrameTime = 3.9f;
    Frames(1);
    EXPECT_TRUE(FindTag(uTGS_SOLDIER)->IsTagRecent());
    m_xWorld.m_fFrameTime = 0.2f;
    Frames(1);
    EXPECT_FALSE(FindTag(uTGS_SOLDIER)->IsTagRecent());
}

TEST_F(TaggingSystemTest, PopulateTagInfoPrintsTheCurrentTagsRowOrFails)
{
    // With no current tag the call succeeds when the second argument is set and fails when neither
    // flag is.
    EXPECT_TRUE(Talmor_Actor_Tagging_System::PopulateTagInfo(0, true, false));
    EXPECT_FALSE(Talmor_Actor_Tagging_System::PopulateTagInfo(0, false, false));
    m_pxSystem->CreateTag(uTGS_SOLDIER, false);
    AimAt(uTGS_SOLDIER);
    Frames(1);
    // One frame has revealed a single row, the one at index 4, yet row 1 is printed: filling a row
    // does not wait for its reveal. For an actor that row is the weapon's name.
    EXPECT_TRUE(Talmor_Actor_Tagging_System::PopulateTagInfo(1, false, false));
    EXPECT_EQ(std::vector<std::string>{"Rifle"}, m_xWorld.m_asLines);
}

TEST_F(TaggingSystemTest, ResetAndDestructionClearEveryTagAndTheTargetsFlags)
{
    // One tag of each sort, so each of the three separate lists has an entry to lose, as does the
    // list of all tags.
    m_pxSystem->CreateTag(uTGS_SOLDIER, false);
    m_pxSystem->CreateTag(uTGS_TRUCK, true);
    m_pxSystem->PlaceOwnEnvironmentMarker(Kelto_Vector_3(1.0f, 0.0f, 1.0f), Kelto_Vector_3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(3u, GetTagList().GetNumEntries());
    m_pxSystem->RemoveAllTags();
    EXPECT_EQ(0u, GetTagList().GetNumEntries());
    // The counts are unsigned and small, so a sum of zero means that all three lists are empty.
    EXPECT_EQ(0u, GetActorTagList().GetNumEntries() + GetVehicleTagList().GetNumEntries() +
                      GetEnvironmentTagList().GetNumEntries());
    EXPECT_FALSE(m_xWorld.m_axObjects[uTGS_TRUCK].bTagged);
    // Tagged once more, so that the destructor too has something to clear.
    m_pxSystem->CreateTag(uTGS_SOLDIER, false);
    delete m_pxSystem;
    m_pxSystem = nullptr;
    EXPECT_EQ(nullptr, Talmor_Actor_Tagging_System::Get());
    EXPECT_EQ(0u, GetTagList().GetNumEntries());
    EXPECT_FALSE(m_xWorld.m_axObjects[uTGS_SOLDIER].bTagged);
}

// The round statistics clear the local player's tags and a new wave's description asks its
// system for a refresh, both through the HUD's own view of the game.
TEST_F(TaggingSystemTest, TheHUDsRoundStatisticsClearTheTagsAndAWaveAsksForARefresh)
{
    // This is the HUD's own world object and not the fake one. It has to find the current tagging
    // system by itself, through the static instance.
    Talmor_Actor_HUD_World& w = Talmor_Actor_HUD_World::Get();
    m_pxSystem->CreateTag(uTGS_SOLDIER, false);
    m_pxSystem->CreateTag(uTGS_TRUCK, true);
    ASSERT_EQ(2u, GetTagList().GetNumEntries());
    EXPECT_FALSE(m_pxSystem->IsRefreshRequested());
    w.RequestTagRefresh();
    EXPECT_TRUE(m_pxSystem->IsRefreshRequested());
    EXPECT_EQ(2u, GetTagList().GetNumEntries()) << "a refresh request keeps the tags";
    w.RemoveAllTags();
    EXPECT_EQ(0u, GetTagList().GetNumEntries());
    EXPECT_FALSE(m_xWorld.m_axObjects[uTGS_TRUCK].bTagged);
    // With the system gone both calls must do nothing; in particular they must not create a new
    // one.
    delete m_pxSystem;
    m_pxSystem = nullptr;
    w.RequestTagRefresh();
    w.RemoveAllTags();
    EXPECT_EQ(nullptr, Talmor_Actor_Tagging_System::Get()) << "without a system nothing is made";
}
} // namespace

// Uses the game's own world and the real particle system, to show that a marker's handle is that
// of a particle effect. The subsystems are started by hand, as the tagging fixture does not take
// part.
TEST(TaggingWorldTest, TagMarkersAreParticleEffectsAtTheTagThatRunOutWhenStopped)
{
    const u32 uMARKER_EFFECT = 0x51A7C003u;
    const u32 uBANK = 0x51A7C004u;
    Kelto_CommandConsole::Initialise();
    Kelto_Resource_System::CreateResourceBank(uBANK, "TaggingMarkers", 0);
    // The bank is made current before the particle system and its templates are set up.
    Kelto_Resource_System::SetCurrentResourceBank(uBANK);
    Kelto_PFX_System::Initialise();
    const u32 uMARKER_SOURCE = 0x51A7C005u;
    const u32 uMARKER_PARTICLE = 0x51A7C006u;
    // The templates are linked by hash: the effect names its source, and the source names its
    // particle. All three have to be stored before the effect is created.
    Kelto_PFX_ParticleTemplateStorage::Get().Add(uMARKER_PARTICLE, new Kelto_PFX_Particle_Template(), "tagging_marker_particle");
    Kelto_PFX_Source_Template* pxSource = new Kelto_PFX_Source_Template();
    pxSource->m_uParticleTemplateHash = uMARKER_PARTICLE;
    Kelto_PFX_SourceTemplateStorage::Get().Add(uMARKER_SOURCE, pxSource, "tagging_marker_source");
    Kelto_PFX_Effect_Template* pxTemplate = new Kelto_PFX_Effect_Template();
    pxTemplate->m_uNumSources = 1;
    // The array's length has to agree with m_uNumSources, which was set to 1 just before.
    pxTemplate->m_pxSources.reset(new Kelto_PFX_SourceEntry[1]);
    pxTemplate->m_pxSources[0].m_uTemplateHash = uMARKER_SOURCE;
    pxTemplate->m_fDuration = 1.0f;
    Kelto_PFX_EffectTemplateStorage::Get().Add(uMARKER_EFFECT, pxTemplate, "tagging_marker");
    // The base class itself, without overrides, so CreateEffect reaches the particle system.
    Talmor_Actor_Tagging_World xWorld;
    const u32 uHandle = xWorld.CreateEffect(uMARKER_EFFECT, Kelto_Vector_3(4.0f, 1.0f, -3.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    ASSERT_NE(uHandle, 0u);
    const Kelto_PFX_Effect* pxEffect = Kelto_PFX_System::GetEffect(uHandle);
    ASSERT_NE(pxEffect, nullptr);
    EXPECT_EQ(pxEffect->GetPosition().x, 4.0f);
    EXPECT_EQ(pxEffect->GetPosition().z, -3.0f);
    EXPECT_TRUE(xWorld.IsEffectAlive(uHandle));

    xWorld.StopEffect(uHandle);
    // Runs an update after the stop request; the effect must then be in its stopping state and not
    // already gone.
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_EQ(Kelto_PFX_System::GetEffectState(uHandle), KELTO_PFX_EFFECT_STOPPING) << "not at once";
    EXPECT_FALSE(xWorld.IsEffectAlive(0x7FFFFFF0u));
    // Taken down in the reverse order of the start: effects, templates, the particle system, then
    // the bank and the console.
    Kelto_PFX_System::ClearAll();
    Kelto_PFX_System::UnloadTemplates();
    Kelto_PFX_System::Shutdown();
    Kelto_Resource_System::DestroyResourceBank(uBANK);
    Kelto_CommandConsole::Shutdown();
}

// ---------------------------------------------------------------------------
// The HUD elements the tags, the map and the screen markers draw with, over GUI menu elements

namespace
{
// Checks the wrapper that lets HUD code draw with GUI menu elements.
class ActorGUIMenuElementTest : public ::testing::Test
{
protected:
    // Wrap keeps its wrappers beyond the call, while the wrapped elements are local to each test.
    // Without the release a wrapper would still refer to an element that no longer exists.
    void TearDown() override { Talmor_Actor_GUIMenuElement::ReleaseWrappers(); }
};
} // namespace

// A menu image is wrapped once, and what the HUD sets on the wrapper is the image's own.
TEST_F(ActorGUIMenuElementTest, AWrappedImageTakesWhatTheHUDSetsOnIt)
{
    // Null in, null out, so a missing menu element can be passed straight through.
    EXPECT_EQ(Talmor_Actor_GUIMenuElement::Wrap(nullptr), nullptr);
    Kelto_GUIMenu_Element_Image xImage;
    xImage.SetRect(Kelto_Rect(10.0f, 20.0f, 50.0f, 40.0f));
    // Resizing to a parent of 1280 x 720 works out the screen rectangle, and it is this one that
    // the wrapper reports and moves.
    xImage.Resize(Kelto_Rect(0.0f, 0.0f, 1280.0f, 720.0f));
    Talmor_Actor_GUIElement* pxElement = Talmor_Actor_GUIMenuElement::Wrap(&xImage);
    ASSERT_NE(pxElement, nullptr);
    EXPECT_EQ(Talmor_Actor_GUIMenuElement::Wrap(&xImage), pxElement) << "one wrapper per element";
    EXPECT_EQ(pxElement->GetTypeID(), Talmor_Actor_GUIElement::TYPEID_IMAGE);

    Kelto_Vector_2 xMin, xMax;
    pxElement->GetRect(xMin, xMax);
    const Kelto_Rect& xScreen = xImage.GetScreenRect();
    EXPECT_EQ(xMin, Kelto_Vector_2(xScreen.x0, xScreen.y0));
    EXPECT_EQ(xMax, Kelto_Vector_2(xScreen.x1, xScreen.y1));
    // Moves the image by its upper left corner; the width is checked afterwards and must not have
    // changed.
    pxElement->SetPosition(Kelto_Vector_2(100.0f, 200.0f));
    EXPECT_EQ(xImage.GetScreenRect().x0, 100.0f);
    EXPECT_EQ(xImage.GetScreenRect().y0, 200.0f);
    EXPECT_EQ(pxElement->GetWidth(), xScreen.x1 - xScreen.x0);

    pxElement->SetRotation(0.5f);
    EXPECT_EQ(xImage.GetRotation(), 0.5f);
    EXPECT_EQ(pxElement->GetRotation(), 0.5f);
    pxElement->SetColourRGBA(1.0f, 0.5f, 0.25f, 0.75f);
    EXPECT_EQ(xImage.GetColour().g, 0.5f);
    EXPECT_EQ(pxElement->GetColourAlpha(), 0.75f);
    pxElement->SetUV(Kelto_Vector_2(0.25f, 0.5f), Kelto_Vector_2(0.75f, 1.0f));
    EXPECT_EQ(xImage.GetUV(0), Kelto_Vector_2(0.25f, 0.5f));
    EXPECT_EQ(xImage.GetUV(1), Kelto_Vector_2(0.75f, 1.0f));
    pxElement->SetTexture(7);
    EXPECT_EQ(xImage.GetTextureIndex(), 7);
    // An image takes no text, so this has to pass without effect. The draw calls after it have no
    // expectation either and only need to run through.
    pxElement->SetText(u"ignored");
    pxElement->Draw(2);
    pxElement->Render();
}

// Only a text element takes a text; an image's copy takes the template image's values.
TEST_F(ActorGUIMenuElementTest, TextsGoToTextElementsAndCopiesTakeTheTemplate)
{
    Kelto_GUIMenu_Element_Text xText;
    Talmor_Actor_GUIElement* pxText = Talmor_Actor_GUIMenuElement::Wrap(&xText);
    ASSERT_NE(pxText, nullptr);
    EXPECT_EQ(pxText->GetTypeID(), 1002u);
    pxText->SetText(u"120m");
    ASSERT_NE(xText.GetText(), nullptr);
    EXPECT_EQ(std::u16string(xText.GetText()), std::u16string(u"120m"));
    // The rotation is ignored for a text and reads back as 0, unlike the image's, which keeps what
    // was set.
    pxText->SetRotation(1.0f);
    EXPECT_EQ(pxText->GetRotation(), 0.0f) << "a text does not turn";

    Kelto_GUIMenu_Element_Image xTemplate;
    xTemplate.SetTiledTextureHash(0x51A7C0DE);
    xTemplate.SetUV(1, Kelto_Vector_2(0.5f, 0.5f));
    // CreateImage hands over an element that the caller owns, whereas Wrap returns a pointer that
    // the wrapper class keeps until ReleaseWrappers.
    std::unique_ptr<Talmor_Actor_GUIElement> pxOwn = Talmor_Actor_GUIMenuElement::CreateImage();
    ASSERT_NE(pxOwn, nullptr);
    EXPECT_EQ(pxOwn->GetTypeID(), Talmor_Actor_GUIElement::TYPEID_IMAGE);
    // The source is wrapped first, because CopyFrom works between HUD elements; the values have to
    // arrive in the menu image beneath.
    pxOwn->CopyFrom(*Talmor_Actor_GUIMenuElement::Wrap(&xTemplate));
    const Kelto_GUIMenu_Element_Image* pxImage =
        static_cast<const Kelto_GUIMenu_Element_Image*>(static_cast<Talmor_Actor_GUIMenuElement*>(pxOwn.get())->GetMenuElement());
    EXPECT_EQ(pxImage->GetTiledTextureHash(), 0x51A7C0DEu);
    EXPECT_EQ(pxImage->GetUV(1), Kelto_Vector_2(0.5f, 0.5f));
}

// The tags make their own images through the game's world: real menu images that the tag then owns.
TEST_F(ActorGUIMenuElementTest, TheTagsMakeTheirImagesAsMenuImages)
{
    // With no world set by a test, World() falls back to the game's own, whose NewImageElement is
    // the one under test here.
    Talmor_Actor_Tagging_System::SetWorld(nullptr);
    // The raw pointer belongs to the caller, so it goes straight into a unique_ptr.
    std::unique_ptr<Talmor_Actor_GUIElement> pxImage(Talmor_Actor_Tagging_System::World().NewImageElement());
    ASSERT_NE(pxImage, nullptr);
    EXPECT_EQ(pxImage->GetTypeID(), Talmor_Actor_GUIElement::TYPEID_IMAGE);
}
