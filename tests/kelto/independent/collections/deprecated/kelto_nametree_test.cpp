/*
 * Tests a tree that gives each name a number and ignores case. Find is both lookup and insertion:
 * its second argument allows adding, its result says whether the name was already there, and the
 * number comes back through the pointer. Numbers count up from 0 in order of insertion unless a
 * handle list supplies them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kelto/independent/collections/deprecated/kelto_nametree.h"
#include "kelto/independent/core/core_assertwatch.h"
#include "kelto/independent/core/kelto_handle.h"

TEST(NameTree, NumbersNamesIgnoringExtensions)
{
    Kelto_NameTree xTree;
    s32 iValue = 99;
    EXPECT_FALSE(xTree.Find("walk.anm", false, &iValue));
    EXPECT_EQ(iValue, 99); // untouched without bAdd
    EXPECT_FALSE(xTree.Find("walk.anm", true, &iValue));
    EXPECT_EQ(iValue, 0);
    EXPECT_FALSE(xTree.Find("run.anm", true, &iValue));
    EXPECT_EQ(iValue, 1);
    EXPECT_TRUE(xTree.Find("Walk.xyz", true, &iValue)); // equal up to and including the dot
    EXPECT_EQ(iValue, 0);
    // Sharing the letters "walk" is not enough, since the dot takes part in the comparison.
    EXPECT_FALSE(xTree.Find("walkers.anm", false, &iValue));
    EXPECT_FALSE(xTree.Find("zebra", true, &iValue));
    EXPECT_EQ(iValue, 2);
    EXPECT_TRUE(xTree.Find("ZEBRA", false, &iValue));
    EXPECT_TRUE(xTree.Find("RUN.ANM", false, &iValue));
    EXPECT_EQ(iValue, 1);
}

TEST(NameTree, FullNamesWhenExtensionsCountAndLongChains)
{
    Kelto_NameTree xTree;
    xTree.SetIgnoreExtension(false);
    s32 iValue = -5;
    xTree.Find("walk.anm", true, &iValue);
    EXPECT_FALSE(xTree.Find("walk.xyz", true, &iValue));
    EXPECT_EQ(iValue, 1);
    EXPECT_TRUE(xTree.Find("WALK.ANM", false, &iValue));
    EXPECT_EQ(iValue, 0);

    // Sorted names make a chain as long as the tree; lookups and the
    // destructor must cope.
    Kelto_NameTree xChain;
    char acName[32];
    for (int i = 0; i < 20000; ++i)
    {
        // The zero padding makes alphabetical order follow i, so each name sorts after all earlier
        // ones. The last one gets 19999 because numbering starts at 0.
        std::snprintf(acName, sizeof(acName), "name%06d", i);
        xChain.Find(acName, true, &iValue);
    }
    EXPECT_TRUE(xChain.Find("name019999", false, &iValue));
    EXPECT_EQ(iValue, 19999);
}

TEST(NameTree, ValuesFromAHandleList)
{
    Kelto_NameTree xTree;
    xTree.SetHandleList(KELTO_NEW Kelto_HandleList(2));
    s32 aiValues[3];
    xTree.Find("a", true, &aiValues[0]);
    xTree.Find("b", true, &aiValues[1]);
    {
        Core_AssertWatch xWatch;
        // The list has only two handles. The third name is still stored, with -1 as its value, as
        // the lookup below shows.
        xTree.Find("c", true, &aiValues[2]);
        EXPECT_TRUE(xWatch.Saw("No more space!"));
    }
    EXPECT_NE(aiValues[0], aiValues[1]);
    EXPECT_GE(aiValues[0], 0);
    EXPECT_GE(aiValues[1], 0);
    EXPECT_EQ(aiValues[2], -1);
    s32 iFound = 0;
    EXPECT_TRUE(xTree.Find("c", false, &iFound));
    EXPECT_EQ(iFound, -1);
}
