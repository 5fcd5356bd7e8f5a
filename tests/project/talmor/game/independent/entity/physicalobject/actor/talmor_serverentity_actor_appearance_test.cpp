/*
 * Checks how a server actor picks its skins, face, head attachment and element set from
 * blueprints. A test ties a body set, or a skin named directly, to an actor blueprint, makes an
 * actor, calls ChooseSkins and reads the hashes back. The choice is a remainder: the squad number,
 * or a player's own GUID, over the number of body variants, and the actor's GUID over the number
 * of heads and hats. The expected hashes carry the variant number in their last digit, so a result
 * shows which variant was taken.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;

namespace
{
typedef Talmor_ServerEntity_Actor A;
const u32 ACTOR_BLUEPRINT = 0x6303A000;
const u32 BODY_SET = 0x6303B000;
const u32 HEAD_SET = 0x6303C000;
const u32 HAT_SET = 0x6303D000;
const u32 FACE = 0x6303E000;

std::string Name(const char* szFormat, u32 u) { return szFormat + std::to_string(u); }
// Values of variant k: body skin 0x10k, head set, hat set and elements 0x40k.
std::vector<Param> BodySet(u32 uVariants, bool bElements, u32 uExtra, u32 uHeadSet = HEAD_SET, u32 uHatSet = HAT_SET)
{
    std::vector<Param> ax;
    for (u32 k = 0; k < uVariants; ++k)
    {
        ax.push_back(Param::Hash(Name("Skin", k).c_str(), 0x100 + k));
        ax.push_back(Param::Hash(Name("HeadSet", k).c_str(), uHeadSet));
        ax.push_back(Param::Hash(Name("HatSet", k).c_str(), uHatSet));
        if (bElements)
            ax.push_back(Param::Hash(Name("Elements", k).c_str(), 0x400 + k));
    }
    // These raise the parameter count without adding a variant: two variants of three parameters
    // plus one extra make 7, and 7 / 3 still gives 2.
    for (u32 u = 0; u < uExtra; ++u)
        ax.push_back(Param::Hash(Name("Unused", u).c_str(), 1));
    return ax;
}

class TalmorActorAppearanceTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false));
        Kelto_Blueprint_System::Reset();
        std::vector<Param> axHeads, axHats;
        // Head and hat sets hold three entries each. A skin and its face share a number, so an
        // actor given head 0x201 must also get face 0x501.
        for (u32 g = 0; g < 3; ++g)
        {
            axHeads.push_back(Param::Hash(Name("Skin", g).c_str(), 0x200 + g));
            axHeads.push_back(Param::Hash(Name("Face", g).c_str(), 0x500 + g));
            axHats.push_back(Param::Hash(Name("HeadAttachment", g).c_str(), 0x300 + g));
        }
        AddBlueprint(A::uBLUEPRINT_TYPE_SKIN_SET, HEAD_SET, axHeads);
        AddBlueprint(A::uBLUEPRINT_TYPE_SKIN_SET, HAT_SET, axHats);
    }
    void TearDown() override
    {
        // The base fixture ends first, so the blueprints are still there while its entities are
        // destroyed.
        NetworkFixture::TearDown();
        Kelto_Blueprint_System::Reset();
    }
    // Create's result is not used; the new actor is looked up by its GUID. The squad has to be set
    // before ChooseSkins runs, because the body variant is taken from it.
    A* Make(u32 uGuid, u32 uSquad)
    {
        A::Create(uGuid);
        A* pxActor = A::FindByGUID(uGuid);
        pxActor->SetSquad(uSquad);
        return pxActor;
    }
    // uBody may name a skin set or a skin. A hash for which no set was added is taken as the skin
    // itself.
    const Kelto_Blueprint* Actor(u32 uHash, u32 uBody)
    {
        return AddBlueprint(A::uBLUEPRINT_TYPE_ACTOR, uHash,
                            {Param::HashKey(A::uBP_SKILL_BODY, uBody), Param::HashKey(A::uBP_SKILL_INTERNALS, 0x6303F001),
                             Param::HashKey(A::uBP_FACE, FACE)});
    }
};
} // namespace

// The number of variants comes from the set's parameter count: three per variant, four with
// an element set of its own, and never fewer than one.
TEST_F(TalmorActorAppearanceTest, VariantCountsAndChoices)
{
    struct Case
    {
        const char* szName;
        u32 uVariants;
        bool bElements;
        u32 uExtra;
        u32 uSquad;
        u32 uBody;
        u32 uElements;
    };
    // 30404 is even and 30405 odd, so two variants give 0x100 and 0x101. In the fourth case 12 / 4
    // = 3 variants and 30404 % 3 = 2, hence 0x102; counting three parameters per variant would
    // give four and pick 0x100. In the last case 2 / 3 is raised to one variant, but the set has
    // no Skin0, so the body stays 0.
    const Case axCases[] = {
        {"7 parameters: 2 variants", 2, false, 1, 30404, 0x100, 0},
        {"7 parameters: an odd squad", 2, false, 1, 30405, 0x101, 0},
        {"8 with Elements0: 2 variants", 2, true, 0, 30405, 0x101, 0x401},
        {"12 with Elements0: 3 variants", 3, true, 0, 30404, 0x102, 0x402},
        {"2 parameters: one variant", 0, false, 2, 30405, 0, 0},
    };
    u32 uHash = ACTOR_BLUEPRINT;
    u32 uGuid = 30401;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // Each case gets a body set hash of its own, in step with its actor blueprint's hash,
        // since the blueprints of earlier cases stay registered.
        const u32 uSet = BODY_SET + uHash - ACTOR_BLUEPRINT;
        AddBlueprint(A::uBLUEPRINT_TYPE_SKIN_SET, uSet, BodySet(c.uVariants, c.bElements, c.uExtra));
        const Kelto_Blueprint* pxBlueprint = Actor(uHash++, uSet);
        A* pxActor = Make(uGuid++, c.uSquad);
        Kelto_TestAssertCapture xCapture;
        pxActor->ChooseSkins(pxBlueprint);
        EXPECT_EQ(pxActor->GetSkinHashIDByIndex(A::TALMOR_SKIN_SLOT_BODY), c.uBody);
        EXPECT_EQ(pxActor->GetSkinHashIDByIndex(A::TALMOR_SKIN_SLOT_INTERNALS), 0x6303F001u);
        EXPECT_EQ(pxActor->GetElementsHash(), c.uElements);
        // The report must appear for the set without skins and for none of the others.
        EXPECT_EQ(xCapture.Has("There is no body skin set"), c.uBody == 0);
    }
}

TEST_F(TalmorActorAppearanceTest, ADirectSkinHasNoHeadHatOrElements)
{
    A* pxActor = Make(30410, 30411);
    pxActor->ChooseSkins(Actor(ACTOR_BLUEPRINT, 0x6303F0AA));
    EXPECT_EQ(pxActor->GetSkinHashIDByIndex(A::TALMOR_SKIN_SLOT_BODY), 0x6303F0AAu);
    EXPECT_EQ(pxActor->GetSkinHashIDByIndex(A::TALMOR_SKIN_SLOT_HEAD), 0u);
    EXPECT_EQ(pxActor->GetHeadAttachmentHash(), 0u);
    EXPECT_EQ(pxActor->GetElementsHash(), 0u);
    EXPECT_EQ(pxActor->GetSkinHashIDByIndex(A::TALMOR_SKIN_SLOT_FACE), FACE) << "the face of the actor's blueprint";
}

// Squad mates share the body variant, head set and hat set; their heads, faces and hats differ by GUID.
TEST_F(TalmorActorAppearanceTest, SquadMatesShareTheirSetsButNotTheirHeads)
{
    AddBlueprint(A::uBLUEPRINT_TYPE_SKIN_SET, BODY_SET, BodySet(4, false, 0));
    const Kelto_Blueprint* pxBlueprint = Actor(ACTOR_BLUEPRINT, BODY_SET);
    std::vector<u32> auHeads, auFaces, auHats;
    for (u32 uGuid = 30420; uGuid < 30423; ++uGuid)
    {
        A* pxActor = Make(uGuid, 30002);
        pxActor->ChooseSkins(pxBlueprint);
        // 30002 % 4 = 2, so each of the three gets body 0x102, whatever its own GUID is.
        EXPECT_EQ(pxActor->GetSkinHashIDByIndex(A::TALMOR_SKIN_SLOT_BODY), 0x100u + 30002 % 4);
        auHeads.push_back(pxActor->GetSkinHashIDByIndex(A::TALMOR_SKIN_SLOT_HEAD));
        // The actor blueprint carries FACE as well, but the face that belongs to the chosen head
        // takes its place.
        auFaces.push_back(pxActor->GetSkinHashIDByIndex(A::TALMOR_SKIN_SLOT_FACE));
        auHats.push_back(pxActor->GetHeadAttachmentHash());
    }
    // 30420 divides by 3, so the three consecutive GUIDs give remainders 0, 1 and 2 and run
    // through each head once.
    EXPECT_EQ(auHeads, (std::vector<u32>{0x200 + 30420 % 3, 0x200 + 30421 % 3, 0x200 + 30422 % 3}));
    EXPECT_EQ(auFaces, (std::vector<u32>{0x500 + 30420 % 3, 0x500 + 30421 % 3, 0x500 + 30422 % 3}));
    EXPECT_EQ(auHats, (std::vector<u32>{0x300 + 30420 % 3, 0x300 + 30421 % 3, 0x300 + 30422 % 3}));

    // A player's body follows its own GUID instead of its squad's.
    A* pxPlayer = Make(30425, 30002);
    // This must come before ChooseSkins. 30425 % 4 = 1 gives 0x101, while the squad would have
    // given 0x102, so the two rules cannot be confused.
    pxPlayer->BecomePlayer(1001);
    pxPlayer->ChooseSkins(pxBlueprint);
    EXPECT_EQ(pxPlayer->GetSkinHashIDByIndex(A::TALMOR_SKIN_SLOT_BODY), 0x100u + 30425 % 4);
}
