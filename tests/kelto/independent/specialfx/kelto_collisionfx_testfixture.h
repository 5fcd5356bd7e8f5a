/*
 * Builds the world a collision-effect test runs in and tears it down again. SetUp registers one
 * particle template, two sounds and one decal set under fixed hashes, but starts neither the
 * network nor the collision system; a test does that through StartSystem. Each Tick then feeds
 * impact reports to the system's update, which reaches CreateEffect in the project subclass. What
 * that makes is steered through TheRecipe, and the outcome is read back from its counter,
 * DecalsAskedFor and Entries. The free helpers at the end turn packed network data into comparable
 * bytes.
 */
#ifndef KELTO_COLLISIONFX_TESTFIXTURE_H
#define KELTO_COLLISIONFX_TESTFIXTURE_H

// The collision-effect system over the real particle and sound-event systems (on this
// server's platform) with a stepped clock, a project subclass whose CreateEffect makes the
// engine's richest kind from a configurable recipe, and a decal-set lookup that counts the
// decals asked for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/decals/kelto_decal_manager.h"
#include "kelto/independent/decals/kelto_decal_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto/independent/specialfx/kelto_cfx_effect.h"
#include "kelto/independent/specialfx/kelto_collisionfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"
#include "tests/kelto/independent/sound/kelto_soundevent_testfixture.h"

namespace kelto_cfx_test
{
const u32 uPFX_HIT = 0x51A7B1A0u;
const u32 uDECAL_SET = 0x51A7B1A1u;
const u32 uDECAL_MATERIAL = 0x51A7B1A2u;
// SetUp registers no template under this hash, so a recipe can name an effect that can't be found.
const u32 uPFX_MISSING = 0x51A7B1A3u;
const u32 uTRAIL = 0x51A7B1A5u;
// A power of two, so summed frame times stay exact: four frames are the one-shot's 0.25 s, eight
// the particle template's 0.5 s.
const float fFRAME = 1.0f / 16.0f;

// What the project's CreateEffect makes; null recipes make nothing.
struct Recipe
{
    bool bMake = true;
    u32 uTemplate = uPFX_HIT;
    u32 uEvent = 0;
    u32 uTypeFlags = 0;
    float fVolume = 1.0f;
    bool bDecal = false;
    // Counts the effects made, not the calls: a call that returns null leaves it alone.
    int iCreated = 0;
};

// Shared by the tests and the factory-made system, which has no other link to the fixture. It
// outlives a single test, so SetUp puts the defaults back.
inline Recipe& TheRecipe()
{
    static Recipe s_x;
    return s_x;
}

class TestCFXSystem : public Kelto_CollisionFX_System
{
public:
    static Kelto_CollisionFX_System* Create() { return new TestCFXSystem(); }
    Kelto_CFX_Effect* CreateEffect(const Kelto_Physics_CollisionFXReport&, s32) override
    {
        Recipe& r = TheRecipe();
        if (!r.bMake)
            return nullptr;
        ++r.iCreated;
        // A local, so the pointer passed below is good only until this call returns.
        Kelto_DecalParameters xDecal(uDECAL_SET, 0, 1.0f, 0.0f, 0);
        return new Kelto_CFX_Effect_PFX_SoundEvent_Decal(r.uTemplate, r.uEvent, r.bDecal ? &xDecal : nullptr,
                                                         r.uTypeFlags, r.fVolume);
    }
};

inline int& DecalsAskedFor()
{
    static int s_i = 0;
    return s_i;
}

// A template without material: counted, and nothing is placed.
inline const Kelto_Decal_Template* CountingLookup(u32)
{
    // Static because its address is handed out and must stay valid after the return.
    static const Kelto_Decal_Template s_xNothing = {};
    ++DecalsAskedFor();
    return &s_xNothing;
}

class CollisionFXTest : public kelto_soundevent_test::SoundEventTest
{
protected:
    void SetUp() override
    {
        Kelto_CommandConsole::Initialise();
        SoundEventTest::SetUp();
        Kelto_PFX_System::Initialise();
        Kelto_PFX_Effect_Template* pxTemplate = new Kelto_PFX_Effect_Template();
        // A trail entry whose template exists only by name: usable, with no source made.
        Kelto_PFX_TrailTemplateStorage::Get().Add(uTRAIL, new Kelto_PFX_Trail_Template(), "cfxtest_trail");
        pxTemplate->m_uNumSources = 1;
        pxTemplate->m_pxSources.reset(new Kelto_PFX_SourceEntry[1]);
        // The entry is marked as a trail, so its hash names the trail template added above.
        pxTemplate->m_pxSources[0].m_bIsTrail = true;
        pxTemplate->m_pxSources[0].m_uTemplateHash = uTRAIL;
        pxTemplate->m_fDuration = 0.5f;
        pxTemplate->m_uFlags = 0;
        pxTemplate->m_uSoundEventHash = 0;
        Kelto_PFX_EffectTemplateStorage::Get().Add(uPFX_HIT, pxTemplate, "cfxtest_hit");
        m_pxLoop = Simple("cfxtest_loop", true);
        // A one-shot that ends by itself after a quarter of a second.
        static_cast<Kelto_SoundSample*>(Simple("cfxtest_once")->m_apxPlayables[0])->m_fPlayLength = 0.25f;
        // Both are function statics that keep their values from the test before.
        TheRecipe() = Recipe();
        DecalsAskedFor() = 0;
        // The set names its material by ID, so both lists are handed over before the tables are
        // built.
        std::vector<Kelto_Decal_Material_Data> axData(1);
        axData[0].m_uMaterialID = uDECAL_MATERIAL;
        std::vector<Kelto_Decal_Set> axSets(1);
        axSets[0].m_uSetID = uDECAL_SET;
        axSets[0].m_uMaterialID = uDECAL_MATERIAL;
        axSets[0].m_axDecals.resize(1);
        Kelto_Decal_Manager::SetMaterialData(axData);
        Kelto_Decal_Manager::SetSets(axSets);
        Kelto_Decal_Manager::BuildTables(false);
        Kelto_Decal_System::SetProjectLookups(&CountingLookup, nullptr);
        // Tests may change these global tunings; TearDown writes the saved values back.
        m_fMinSpeed = Kelto_CollisionFX_Tuning::m_fMinSpeed;
        m_bSlides = Kelto_CollisionFX_Tuning::m_bSlidesEnabled;
        // Must be in place before StartSystem, where Initialise creates the instance.
        Kelto_CollisionFX_System::SetProjectFactory(&TestCFXSystem::Create);
        // Comes last, so that a test sees only the asserts it raised itself.
        m_xAsserts.Clear();
    }
    void TearDown() override
    {
        // The order is the reverse of the start: the collision system goes first, while the
        // network, decals, particles and sounds it uses are still up.
        Kelto_CollisionFX_System::Shutdown();
        Kelto_CollisionFX_System::SetProjectFactory(nullptr);
        Kelto_CollisionFX_Tuning::m_fMinSpeed = m_fMinSpeed;
        Kelto_CollisionFX_Tuning::m_bSlidesEnabled = m_bSlides;
        Kelto_Physics_CollisionFXReport::ClearAll();
        // Only tests that called StartNetwork or StartSystem have a network to stop.
        if (Kelto_Network::IsNetworkInitialised())
            Kelto_Network::Shutdown();
        Kelto_Decal_System::SetProjectLookups(nullptr, nullptr);
        Kelto_Decal_Manager::Shutdown();
        Kelto_PFX_System::ClearAll();
        Kelto_PFX_System::UnloadTemplates();
        Kelto_PFX_System::Shutdown();
        SoundEventTest::TearDown();
        Kelto_CommandConsole::Shutdown();
    }

    // The network without sockets: a server, or a client machine.
    static void StartNetwork(bool bServer)
    {
        Kelto_Platform_RecordMainThread();
        Kelto_Network_InitParams xParams;
        if (bServer)
            xParams.pfnProjectServerMessageHandler = [](Kelto_Message*) {};
        xParams.bExternalNetwork = false;
        xParams.bServer = bServer;
        xParams.uMaxNumberOfPlayers = 16;
        xParams.uMaxNumberOfMachines = 4;
        ASSERT_TRUE(Kelto_Network::Initialise(xParams));
    }
    void StartSystem(bool bServer)
    {
        // The network comes up first, so its role as server or client is settled when the system
        // initialises.
        StartNetwork(bServer);
        Kelto_CollisionFX_System::Initialise();
        ASSERT_NE(Kelto_CollisionFX_System::GetInstance(), nullptr);
    }

    // The defaults are a head-on hit: velocity (0, -4, 0) against normal (0, 1, 0) gives -4 along
    // the normal and nothing along the surface. For Graze the same sum gives -0.1, with 3 along
    // the surface.
    static void Impact(u32 uGuid1, u32 uGuid2, const Kelto_Vector_3& xVelocity = Kelto_Vector_3(0.0f, -4.0f, 0.0f),
                       const Kelto_Vector_3& xNormal = Kelto_Vector_3(0.0f, 1.0f, 0.0f),
                       const Kelto_Vector_3& xPosition = Kelto_Vector_3(1.5f, 2.0f, -3.0f))
    {
        // A second GUID of zero means that the first body hit the environment.
        if (uGuid2 == 0)
            Kelto_Physics_CollisionFXReport::AddEnvironmentReport(xPosition, xVelocity, xNormal, uGuid1, 1, 0);
        else
            Kelto_Physics_CollisionFXReport::AddTwoBodyReport(xPosition, xVelocity, uGuid1, 1, uGuid2, 2, xNormal);
    }
    // Along the surface: a slide while slides are on.
    static void Graze(u32 uGuid1, u32 uGuid2) { Impact(uGuid1, uGuid2, Kelto_Vector_3(3.0f, -0.1f, 0.0f)); }

    // One frame: the clock, the sounds, the reports added by fnReports, the system's update.
    template <class Fn> void Tick(Fn&& fnReports, float fSeconds = fFRAME)
    {
        // The clock moves before the reports are added, so they belong to the frame that Update
        // handles. Clearing them afterwards keeps an impact from being seen again in the next
        // Tick.
        Frame(fSeconds);
        fnReports();
        Kelto_CollisionFX_System::Update();
        Kelto_Physics_CollisionFXReport::ClearAll();
    }
    // Pass a float, as in 0.5f: an int or double matches the template above better and won't
    // compile there.
    void Tick(float fSeconds = fFRAME)
    {
        Tick([] {}, fSeconds);
    }

    static std::vector<Kelto_CollisionFX_Entry*> Entries()
    {
        std::vector<Kelto_CollisionFX_Entry*> apx;
        Kelto_CollisionFX_System::GetEntries(apx);
        return apx;
    }

    Kelto_SoundEvent* m_pxLoop = nullptr;
    float m_fMinSpeed = 0.0f;
    bool m_bSlides = false;
};

// Bits written as text, most significant first ("0" and "1"; anything else separates
// fields), zero-padded to whole bytes.
inline std::vector<u8> Bits(const std::string& sBits)
{
    // For "101 1" the bits set 0x80, 0x20 and 0x10, giving the single byte 0xB0. The space doesn't
    // advance the count, so fields are packed without alignment. Text without bits gives an empty
    // vector.
    std::vector<u8> auc;
    u32 uCount = 0;
    for (char c : sBits)
    {
        if (c != '0' && c != '1')
            continue;
        // Opens a byte before its first bit is written, so back() always has an element.
        if (uCount % 8 == 0)
            auc.push_back(0);
        if (c == '1')
            auc.back() |= static_cast<u8>(0x80u >> (uCount % 8));
        ++uCount;
    }
    return auc;
}

// The limit is on the squared distance: points less than 1e-5 apart count as equal.
inline bool Near(const Kelto_Vector_3& xA, const Kelto_Vector_3& xB) { return (xA - xB).MagnitudeSquared() < 1e-10f; }

// Copies the bytes out, so the result doesn't depend on the packer's lifetime and compares
// directly with Bits.
inline std::vector<u8> Packed(const Kelto_BitPacker& xPacker)
{
    u32 uSize = 0;
    const u8* puc = xPacker.GetPackedData(uSize);
    return std::vector<u8>(puc, puc + uSize);
}
} // namespace kelto_cfx_test

#endif
