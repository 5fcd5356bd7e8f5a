// The template-tree checks. Included at namespace scope after
// kelto_unittest.h and kelto_templatetree.h, by the program and by
// GoogleTests that run the same checks against a broken variant.

// The same order as the default comparison for the keys used here.
inline int TreeCompareFunction(u_int uFirst, u_int uSecond)
{
    return static_cast<int>(uFirst) - static_cast<int>(uSecond);
}

// Keys go in ascending order, the worst order for a tree that does not
// rebalance: clearing such a tree reports it as very unbalanced.
class Kelto_TemplateTreeUnitTest : public Kelto_UnitTest
{
public:
    Kelto_TemplateTreeUnitTest(const Kelto_String& xName, Kelto_UnitTestRegistry& xRegistry)
        : Kelto_UnitTest(xName, xRegistry)
    {
    }

protected:
    template <class TREE, class ITERATOR> void RunTreeSteps()
    {
        TREE xTree;
        KELTO_CHECK_EQUAL(0, xTree.GetNumberOfNodes());
        for (u_int i = 0; i < 10; ++i)
            xTree.Add(i);
        KELTO_CHECK_EQUAL(10, xTree.GetNumberOfNodes());

        ITERATOR xItr(&xTree);
        for (u_int j = 0; j < 10; ++j)
        {
            KELTO_CHECK_EQUAL(j, xItr.GetCurrentKey());
            KELTO_CHECK(!xItr.Done());
            xItr.Next();
        }
        KELTO_CHECK(xItr.Done());

        xTree.RemoveAll();
        KELTO_CHECK_EQUAL(0, xTree.GetNumberOfNodes());
    }
};

KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_TemplateTree_GeneralTests, Kelto_TemplateTreeUnitTest,
                            "TemplateTree: GeneralTests");
KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_TemplateTreeCompFunc_GeneralTests, Kelto_TemplateTreeUnitTest,
                            "TemplateTreeCompFunc: GeneralTests");

inline void Kelto_UnitTest_TemplateTree_GeneralTests::Run()
{
    RunTreeSteps<Kelto_TemplateTree<u_int, int>, Kelto_TemplateTree_It<u_int, int>>();
}

inline void Kelto_UnitTest_TemplateTreeCompFunc_GeneralTests::Run()
{
    RunTreeSteps<Kelto_TemplateTree<u_int, int, TreeCompareFunction>,
                 Kelto_TemplateTree_It<u_int, int, TreeCompareFunction>>();
}
