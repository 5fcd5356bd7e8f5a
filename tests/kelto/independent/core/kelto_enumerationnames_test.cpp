/*
 * Pins the text that enumeration values print as and the lists handed to callbacks. A name is
 * looked up by value and type ID together, while the type and value lists arrive through small
 * receivers that record the calls in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kelto/independent/core/kelto_enumerationnames.h"
#include "kelto/independent/core/kelto_string.h"

TEST(EnumerationNames, ValuesPrintByName)
{
    struct Case
    {
        u32 uValue;
        u32 uTypeID;
        const char* szName;
    } axCases[] = {
        {0, 0x3A133CB4, "Vision"},
        {1, 0x3A133CB4, "Hearing"},
        {2, 0x3A133CB4, "Touch"},
        {0xFFFFFFFFu, 0x3A133CB4, "Invalid"},
        {7, 0x3A133CB4, "unhandled value"},
        {1, 0x12345678, "NOT FOUND"},
    };
    for (const Case& xCase : axCases)
    {
        // Starts with other text, so a lookup that fails to write its result is caught, also for
        // the unknown value 7 and the unknown type.
        Kelto_String xName("stale");
        Kelto_EnumerationNames::GetValueName({xCase.uValue, xCase.uTypeID}, xName);
        EXPECT_STREQ(xName.GetString(), xCase.szName) << xCase.uValue;
    }
}

TEST(EnumerationNames, RegistersAndListsTheSenseType)
{
    struct Registry : Kelto_EnumerationTypeRegistry
    {
        void AddType(u32 uTypeID, const char* szName) override { m_xTypes.emplace_back(uTypeID, szName); }
        std::vector<std::pair<u32, std::string>> m_xTypes;
    } xRegistry;
    Kelto_EnumerationNames::RegisterTypes(xRegistry);
    // The game's types come first, the engine's own last.
    ASSERT_GT(xRegistry.m_xTypes.size(), 1u);
    EXPECT_EQ(xRegistry.m_xTypes.back().first, 0x3A133CB4u);
    EXPECT_EQ(xRegistry.m_xTypes.back().second, "Vesk Sense Type");

    struct Receiver : Kelto_EnumerationValueReceiver
    {
        void AddValue(s32 iValue, const char* szName) override { m_xValues.emplace_back(iValue, szName); }
        std::vector<std::pair<s32, std::string>> m_xValues;
    } xSense, xOther;
    Kelto_EnumerationNames::EnumerateValues(0x3A133CB4, xSense);
    // The order is part of the check. The -1 here is the 0xFFFFFFFF of the lookup test, seen as a
    // signed value.
    EXPECT_EQ(xSense.m_xValues, (std::vector<std::pair<s32, std::string>>{
                                    {-1, "Invalid"}, {0, "Vision"}, {1, "Hearing"}, {2, "Touch"}}));
    // An unknown type makes no callback at all, where the name lookup answers with a text.
    Kelto_EnumerationNames::EnumerateValues(0x1, xOther);
    EXPECT_TRUE(xOther.m_xValues.empty());
}
