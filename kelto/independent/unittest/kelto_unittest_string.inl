// The string-utility checks. Included at namespace scope after
// kelto_unittest.h, kelto_stringutil.h and kelto_printf.h, by the program and
// by GoogleTests that run the same checks against a broken variant.

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_StringUtil_GeneralTests, "Kelto_StringUtil: GeneralTests");

inline void Kelto_UnitTest_StringUtil_GeneralTests::Run()
{
    // Matches never overlap and letters keep their case.
    int iTest = Kelto_StringUtil::CountInstancesOfString("*****test**hello***f", "***");
    KELTO_CHECK(( iTest == 2 ));
    iTest = Kelto_StringUtil::CountInstancesOfString("test-|-moretest-|-|-|-", "-|-");
    KELTO_CHECK(( iTest == 3 ));
    iTest = Kelto_StringUtil::CountInstancesOfString("testBbtestbBBbbbB", "b");
    KELTO_CHECK(( iTest == 5 ));

    bool bFound = false;
    u32 uTestStart = 0;
    u32 uTestLen = 0;
    bFound = Kelto_StringUtil::FindStringPartByIndex("test*test2*test3", "*", 1, 0, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 0 && uTestLen == 4 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex("test*test2*test3", "*", 1, 1, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 5 && uTestLen == 5 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex("test*test2*test3", "*", 1, 2, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 11 && uTestLen == 5 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex("test*test2*test3", "*", 1, 3, &uTestStart, &uTestLen);
    KELTO_CHECK(( !bFound ));
    bFound = Kelto_StringUtil::FindStringPartByIndex("test", "*", 1, 0, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 0 && uTestLen == 4 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex("test", "*", 1, 1, &uTestStart, &uTestLen);
    KELTO_CHECK(( !bFound ));
    // A text shorter than its separator is one part.
    bFound = Kelto_StringUtil::FindStringPartByIndex("test", "12345", 5, 0, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 0 && uTestLen == 4 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex("test", "12345", 5, 1, &uTestStart, &uTestLen);
    KELTO_CHECK(( !bFound ));

    bFound = Kelto_StringUtil::FindStringPartByIndex("test*test2*test3", '*', 0, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 0 && uTestLen == 4 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex("test*test2*test3", '*', 1, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 5 && uTestLen == 5 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex("test*test2*test3", '*', 2, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 11 && uTestLen == 5 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex("test*test2*test3", '*', 3, &uTestStart, &uTestLen);
    KELTO_CHECK(( !bFound ));
    bFound = Kelto_StringUtil::FindStringPartByIndex("test", '*', 0, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 0 && uTestLen == 4 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex("test", '*', 1, &uTestStart, &uTestLen);
    KELTO_CHECK(( !bFound ));

    bFound = Kelto_StringUtil::FindStringPartByIndex(u"test*test2*test3", u'*', 0, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 0 && uTestLen == 4 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex(u"test*test2*test3", u'*', 1, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 5 && uTestLen == 5 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex(u"test*test2*test3", u'*', 2, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 11 && uTestLen == 5 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex(u"test*test2*test3", u'*', 3, &uTestStart, &uTestLen);
    KELTO_CHECK(( !bFound ));
    bFound = Kelto_StringUtil::FindStringPartByIndex(u"test", u'*', 0, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 0 && uTestLen == 4 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex(u"test", u'*', 1, &uTestStart, &uTestLen);
    KELTO_CHECK(( !bFound ));

    // The lower-case "is" inside "This" is no separator.
    bFound = Kelto_StringUtil::FindStringPartByIndex("ThisIsATestAndItIsAwesome", "Is", 2, 0, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 0 && uTestLen == 4 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex("ThisIsATestAndItIsAwesome", "Is", 2, 1, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 6 && uTestLen == 10 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex("ThisIsATestAndItIsAwesome", "Is", 2, 2, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 18 && uTestLen == 7 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex("ThisIsATestAndItIsAwesome", "Is", 2, 3, &uTestStart, &uTestLen);
    KELTO_CHECK(( !bFound ));
    // A separator at the very end leaves one more, empty part.
    bFound = Kelto_StringUtil::FindStringPartByIndex("Test", "Test", 4, 0, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 0 && uTestLen == 0 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex("Test", "Test", 4, 1, &uTestStart, &uTestLen);
    KELTO_CHECK(( bFound && uTestStart == 4 && uTestLen == 0 ));
    bFound = Kelto_StringUtil::FindStringPartByIndex("Test", "Test", 4, 2, &uTestStart, &uTestLen);
    KELTO_CHECK(( !bFound ));

    const char* szHello = "hello";
    const char* szHelloCaps = "Hello";
    const char* szGoodbye = "goodbye";
    const char* szYay = "Yay!";
    char acBuffer[6];
    u32 uCharsWritten = Kelto_StringUtil::Copy(acBuffer, szHello, 6);
    KELTO_CHECK(!Kelto_StringUtil::Compare(szHello, acBuffer, false));
    KELTO_CHECK(uCharsWritten == 5);
    uCharsWritten = Kelto_StringUtil::Copy(acBuffer, szGoodbye, 6);
    KELTO_CHECK(!Kelto_StringUtil::Compare("goodb", acBuffer, false));
    KELTO_CHECK(uCharsWritten == 5);
    uCharsWritten = Kelto_StringUtil::Copy(acBuffer, szYay, 6);
    KELTO_CHECK(!Kelto_StringUtil::Compare(szYay, acBuffer, false));
    KELTO_CHECK(uCharsWritten == 4);

    KELTO_CHECK(Kelto_StringUtil::Compare(szHello, szHelloCaps, true) == 0);
    KELTO_CHECK(Kelto_StringUtil::Compare(szGoodbye, szHello, false) < 0);
    KELTO_CHECK(Kelto_StringUtil::Compare(szHello, szGoodbye, false) > 0);
    KELTO_CHECK(Kelto_StringUtil::Compare(szHelloCaps, szHello, false) < 0);
    KELTO_CHECK(Kelto_StringUtil::Compare(szHello, szHelloCaps, false) > 0);
    KELTO_CHECK(Kelto_StringUtil::Compare(szGoodbye, szHelloCaps, false) > 0);
    KELTO_CHECK(Kelto_StringUtil::Compare(szGoodbye, szHelloCaps, true) < 0);

    const Kelto_UnicodeChar* wszHello = u"hello";
    const Kelto_UnicodeChar* wszHelloCaps = u"Hello";
    const Kelto_UnicodeChar* wszGoodbye = u"goodbye";
    const Kelto_UnicodeChar* wszYay = u"Yay!";
    Kelto_UnicodeChar awcBuffer[6];
    uCharsWritten = Kelto_StringUtil::Copy_Wide(awcBuffer, wszHello, 6);
    KELTO_CHECK(!Kelto_StringUtil::Compare(wszHello, awcBuffer, false));
    KELTO_CHECK(uCharsWritten == 5);
    uCharsWritten = Kelto_StringUtil::Copy_Wide(awcBuffer, wszGoodbye, 6);
    KELTO_CHECK(!Kelto_StringUtil::Compare(u"goodb", awcBuffer, false));
    KELTO_CHECK(uCharsWritten == 5);
    uCharsWritten = Kelto_StringUtil::Copy_Wide(awcBuffer, wszYay, 6);
    KELTO_CHECK(!Kelto_StringUtil::Compare(wszYay, awcBuffer, false));
    KELTO_CHECK(uCharsWritten == 4);

    KELTO_CHECK(Kelto_StringUtil::Compare(wszHello, wszHelloCaps, true) == 0);
    KELTO_CHECK(Kelto_StringUtil::Compare(wszGoodbye, wszHello, false) < 0);
    KELTO_CHECK(Kelto_StringUtil::Compare(wszHello, wszGoodbye, false) > 0);
    KELTO_CHECK(Kelto_StringUtil::Compare(wszHelloCaps, wszHello, false) < 0);
    KELTO_CHECK(Kelto_StringUtil::Compare(wszHello, wszHelloCaps, false) > 0);
    KELTO_CHECK(Kelto_StringUtil::Compare(wszGoodbye, wszHelloCaps, false) > 0);
    KELTO_CHECK(Kelto_StringUtil::Compare(wszGoodbye, wszHelloCaps, true) < 0);

    // Appending to a full buffer changes nothing and gives its length.
    Kelto_StringUtil::Copy(acBuffer, "hi", 6);
    u32 uNewLength = Kelto_StringUtil::Concatenate(acBuffer, "hi", 6);
    KELTO_CHECK(!Kelto_StringUtil::Compare("hihi", acBuffer, false));
    KELTO_CHECK(uNewLength == 4);
    Kelto_StringUtil::Copy(acBuffer, "hi", 6);
    uNewLength = Kelto_StringUtil::Concatenate(acBuffer, "bye", 6);
    KELTO_CHECK(!Kelto_StringUtil::Compare("hibye", acBuffer, false));
    KELTO_CHECK(uNewLength == 5);
    uNewLength = Kelto_StringUtil::Concatenate(acBuffer, "bye", 6);
    KELTO_CHECK(!Kelto_StringUtil::Compare("hibye", acBuffer, false));
    KELTO_CHECK(uNewLength == 5);
    Kelto_StringUtil::Copy(acBuffer, "bye", 6);
    uNewLength = Kelto_StringUtil::Concatenate(acBuffer, "bye", 6);
    KELTO_CHECK(!Kelto_StringUtil::Compare("byeby", acBuffer, false));
    KELTO_CHECK(uNewLength == 5);

    Kelto_StringUtil::Copy_Wide(awcBuffer, u"hi", 6);
    uNewLength = Kelto_StringUtil::Concatenate_Wide(awcBuffer, u"hi", 6);
    KELTO_CHECK(!Kelto_StringUtil::Compare(u"hihi", awcBuffer, false));
    KELTO_CHECK(uNewLength == 4);
    Kelto_StringUtil::Copy_Wide(awcBuffer, u"hi", 6);
    uNewLength = Kelto_StringUtil::Concatenate_Wide(awcBuffer, u"bye", 6);
    KELTO_CHECK(!Kelto_StringUtil::Compare(u"hibye", awcBuffer, false));
    KELTO_CHECK(uNewLength == 5);
    uNewLength = Kelto_StringUtil::Concatenate_Wide(awcBuffer, u"bye", 6);
    KELTO_CHECK(!Kelto_StringUtil::Compare(u"hibye", awcBuffer, false));
    KELTO_CHECK(uNewLength == 5);
    Kelto_StringUtil::Copy_Wide(awcBuffer, u"bye", 6);
    uNewLength = Kelto_StringUtil::Concatenate_Wide(awcBuffer, u"bye", 6);
    KELTO_CHECK(!Kelto_StringUtil::Compare(u"byeby", awcBuffer, false));
    KELTO_CHECK(uNewLength == 5);

    // 8-bit conversions at the edges of their ranges; the ones that must fail
    // run with their reports silenced.
    char acTestBuffer[11];
    char acTestBufferHex[11];
    signed char cTest = 0;
    signed char cTestHex = 0;
    unsigned char ucTest = 0;
    unsigned char ucTestHex = 0;

    Kelto_StringUtil::bSuppressAsserts = true;
    cTestHex = 0;
    KELTO_CHECK(Kelto_StringUtil::GetIntegralValue< signed char >( "-0x0", &cTestHex, false ) == false);
    KELTO_CHECK_EQUAL(0, cTestHex);

    cTest = 0;
    Kelto_PrintfToBfr(acTestBuffer, "%d", sizeof(acTestBuffer), true, -129);
    KELTO_CHECK(Kelto_StringUtil::GetIntegralValue< signed char >( acTestBuffer, &cTest, false ) == false);
    KELTO_CHECK_EQUAL(0, cTest);

    cTest = 0;
    Kelto_PrintfToBfr(acTestBuffer, "%d", sizeof(acTestBuffer), true, 128);
    KELTO_CHECK(Kelto_StringUtil::GetIntegralValue< signed char >( acTestBuffer, &cTest, false ) == false);
    KELTO_CHECK_EQUAL(0, cTest);

    Kelto_StringUtil::bSuppressAsserts = false;
    cTest = 0;
    cTestHex = 0;
    Kelto_PrintfToBfr(acTestBuffer, "%d", sizeof(acTestBuffer), true, -128);
    Kelto_PrintfToBfr(acTestBufferHex, "0x%08x", sizeof(acTestBufferHex), true, -128);
    KELTO_CHECK(Kelto_StringUtil::GetIntegralValue< signed char >( acTestBuffer, &cTest, false ) == true);
    KELTO_CHECK(Kelto_StringUtil::GetIntegralValue< signed char >( acTestBufferHex, &cTestHex, false ) == true);
    KELTO_CHECK_EQUAL(-128, cTest);
    KELTO_CHECK_EQUAL(-128, cTestHex);

    cTest = 0;
    cTestHex = 0;
    Kelto_PrintfToBfr(acTestBuffer, "%d", sizeof(acTestBuffer), true, 127);
    Kelto_PrintfToBfr(acTestBufferHex, "0x%08x", sizeof(acTestBufferHex), true, 127);
    KELTO_CHECK(Kelto_StringUtil::GetIntegralValue< signed char >( acTestBuffer, &cTest, false ) == true);
    KELTO_CHECK(Kelto_StringUtil::GetIntegralValue< signed char >( acTestBufferHex, &cTestHex, false ) == true);
    KELTO_CHECK_EQUAL(127, cTest);
    KELTO_CHECK_EQUAL(127, cTestHex);

    Kelto_StringUtil::bSuppressAsserts = true;
    ucTestHex = 0;
    KELTO_CHECK(Kelto_StringUtil::GetIntegralValue< unsigned char >( "-1", &ucTestHex, false ) == false);
    KELTO_CHECK_EQUAL(1, ucTestHex);

    ucTest = 0;
    Kelto_PrintfToBfr(acTestBuffer, "%d", sizeof(acTestBuffer), true, -256);
    KELTO_CHECK(Kelto_StringUtil::GetIntegralValue< unsigned char >( acTestBuffer, &ucTest, false ) == false);
    KELTO_CHECK_EQUAL(0, ucTest);

    ucTest = 0;
    ucTestHex = 0;
    Kelto_PrintfToBfr(acTestBuffer, "%d", sizeof(acTestBuffer), true, 256);
    Kelto_PrintfToBfr(acTestBufferHex, "0x%08x", sizeof(acTestBufferHex), true, 256);
    KELTO_CHECK(Kelto_StringUtil::GetIntegralValue< unsigned char >( acTestBuffer, &ucTest, false ) == false);
    KELTO_CHECK(Kelto_StringUtil::GetIntegralValue< unsigned char >( acTestBufferHex, &ucTestHex, false ) == false);
    KELTO_CHECK_EQUAL(0, ucTest);
    KELTO_CHECK_EQUAL(0, ucTestHex);

    Kelto_StringUtil::bSuppressAsserts = false;
    ucTest = 0;
    ucTestHex = 0;
    Kelto_PrintfToBfr(acTestBuffer, "%d", sizeof(acTestBuffer), true, 255);
    Kelto_PrintfToBfr(acTestBufferHex, "0x%08x", sizeof(acTestBufferHex), true, 255);
    KELTO_CHECK(Kelto_StringUtil::GetIntegralValue< unsigned char >( acTestBuffer, &ucTest, false ) == true);
    KELTO_CHECK(Kelto_StringUtil::GetIntegralValue< unsigned char >( acTestBufferHex, &ucTestHex, false ) == true);
    KELTO_CHECK_EQUAL(255, ucTest);
    KELTO_CHECK_EQUAL(255, ucTestHex);
}
