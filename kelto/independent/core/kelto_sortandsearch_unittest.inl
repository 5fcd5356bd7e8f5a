// The sort's built-in self-tests. Included at namespace scope after
// kelto_unittest.h and kelto_sortandsearch.h, by the program and by
// GoogleTests that run the same checks against a broken comparison.

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Quicksort_SortAndSearch, "Quicksort: SortAndSearch");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_QuicksortStrings_SortAndSearch, "QuicksortStrings: SortAndSearch");

inline void Kelto_UnitTest_Quicksort_SortAndSearch::Run()
{
    const u32 uCount = 8;

    float afValues[uCount] = {4.0f, 9.0f, -5.0f, -2.0f, 4.0f, 8.0f, -3.0f, 0.0f};
    const float afAscending[uCount] = {-5.0f, -3.0f, -2.0f, 0.0f, 4.0f, 4.0f, 8.0f, 9.0f};
    const float afDescending[uCount] = {9.0f, 8.0f, 4.0f, 4.0f, 0.0f, -2.0f, -3.0f, -5.0f};
    Kelto_SortAndSearch::Quicksort(afValues, uCount, Kelto_SortAndSearch::CompareFloat_Ascending);
    for (u32 u = 0; u < uCount; ++u)
        KELTO_CHECK_EQUAL(afAscending[u], afValues[u]);
    Kelto_SortAndSearch::Quicksort(afValues, uCount, Kelto_SortAndSearch::CompareFloat_Descending);
    for (u32 u = 0; u < uCount; ++u)
        KELTO_CHECK_EQUAL(afDescending[u], afValues[u]);

    int aiValues[uCount] = {4, 9, -5, -2, 4, 8, -3, 0};
    const int aiAscending[uCount] = {-5, -3, -2, 0, 4, 4, 8, 9};
    const int aiDescending[uCount] = {9, 8, 4, 4, 0, -2, -3, -5};
    Kelto_SortAndSearch::Quicksort(aiValues, uCount, Kelto_SortAndSearch::CompareInt_Ascending);
    for (u32 u = 0; u < uCount; ++u)
        KELTO_CHECK_EQUAL(aiAscending[u], aiValues[u]);
    Kelto_SortAndSearch::Quicksort(aiValues, uCount, Kelto_SortAndSearch::CompareInt_Descending);
    for (u32 u = 0; u < uCount; ++u)
        KELTO_CHECK_EQUAL(aiDescending[u], aiValues[u]);

    // The top bit set orders above every value without it.
    unsigned int auValues[uCount] = {0x80000000u, 9u, 0xFFFFFFFFu, 0x7FFFFFFFu, 4u, 0x80000001u, 0u, 4u};
    const unsigned int auAscending[uCount] = {0u, 4u, 4u, 9u, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFFu};
    const unsigned int auDescending[uCount] = {0xFFFFFFFFu, 0x80000001u, 0x80000000u, 0x7FFFFFFFu, 9u, 4u, 4u, 0u};
    Kelto_SortAndSearch::Quicksort(auValues, uCount, Kelto_SortAndSearch::CompareUnsigned_Ascending);
    for (u32 u = 0; u < uCount; ++u)
        KELTO_CHECK_EQUAL(Kelto_UnitTestHex{auAscending[u]}, Kelto_UnitTestHex{auValues[u]});
    Kelto_SortAndSearch::Quicksort(auValues, uCount, Kelto_SortAndSearch::CompareUnsigned_Descending);
    for (u32 u = 0; u < uCount; ++u)
        KELTO_CHECK_EQUAL(Kelto_UnitTestHex{auDescending[u]}, Kelto_UnitTestHex{auValues[u]});

    Kelto_SortAndSearch::HashIDRecord axRecords[uCount];
    const Kelto_SortAndSearch::HashIDRecord* apxRecords[uCount];
    const u32 auHashIDs[uCount] = {0xB0000000u, 17u, 0x7FFFFFFFu, 3u, 0xFFFFFFFEu, 0x80000000u, 1u, 0x12345678u};
    const u32 auSortedHashIDs[uCount] = {1u, 3u, 17u, 0x12345678u, 0x7FFFFFFFu, 0x80000000u, 0xB0000000u, 0xFFFFFFFEu};
    for (u32 u = 0; u < uCount; ++u)
    {
        axRecords[u].SetHashID(auHashIDs[u]);
        apxRecords[u] = &axRecords[u];
    }
    Kelto_SortAndSearch::Quicksort(apxRecords, uCount, Kelto_SortAndSearch::CompareHashIDPointers);
    for (u32 u = 0; u < uCount; ++u)
        KELTO_CHECK_EQUAL(Kelto_UnitTestHex{auSortedHashIDs[u]}, Kelto_UnitTestHex{apxRecords[u]->GetHashID()});
    // The records themselves stay where they were.
    for (u32 u = 0; u < uCount; ++u)
        KELTO_CHECK_EQUAL(Kelto_UnitTestHex{auHashIDs[u]}, Kelto_UnitTestHex{axRecords[u].GetHashID()});
}

inline void Kelto_UnitTest_QuicksortStrings_SortAndSearch::Run()
{
    // Names of the same word in two cases compare equal below, so the order
    // that the case-insensitive sort leaves them in does not matter.
    const auto stricmp = [](const char* szA, const char* szB) { return strcasecmp(szA, szB); };
    const u32 uCount = 4;

    const char* aszStrings1[uCount] = {"banana", "Pear", "Banana", "apple"};
    const char* const aszSortedStrings1[uCount] = {"Banana", "Pear", "apple", "banana"};
    Kelto_SortAndSearch::Quicksort(aszStrings1, uCount, Kelto_SortAndSearch::CompareStrings);
    for (u32 u = 0; u < uCount; ++u)
        KELTO_CHECK(!stricmp(aszStrings1[u], aszSortedStrings1[u]));

    const char* aszStrings2[uCount] = {"Pear", "apple", "banana", "Banana"};
    const char* const aszSortedStrings2[uCount] = {"apple", "Banana", "banana", "Pear"};
    Kelto_SortAndSearch::Quicksort(aszStrings2, uCount, Kelto_SortAndSearch::CompareStrings_CaseInsensitive);
    for (u32 u = 0; u < uCount; ++u)
        KELTO_CHECK(!stricmp(aszStrings2[u], aszSortedStrings2[u]));
}
