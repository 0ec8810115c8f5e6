#include "shell/TextTree.h"

#include <gtest/gtest.h>
#include <memory>

using namespace pulvex;

class TextTree : public ::testing::Test {
protected:
    void SetUp() override { InitTextTree(); }
    void TearDown() override { FinalizeTextTree(); }
};

TEST_F(TextTree, WritingThroughAMissingPathCreatesIt)
{
    TDataTreeNode root("root", "");
    root.AddChild(new TDataTreeNode("a", "1"));
    TDataTreeNode* n = root.FindNodePath("a\\b\\c");
    EXPECT_EQ(n, DataTreeNotFoundNode());
    EXPECT_FALSE(root.PathExists("a\\b"));
    root.FindNodePath("a\\b\\c")->SetAsString("deep");
    ASSERT_TRUE(root.PathExists("a\\b\\c"));
    EXPECT_EQ(root.FindNodePath("a\\b\\c")->AsString(), "deep");
    EXPECT_EQ(root.FindNodePath("a\\b")->AsString(), "");
    EXPECT_EQ(root.FindNodePath("a\\b\\c")->Level, 3);
    EXPECT_EQ(root.FindNodePath(""), &root);
    EXPECT_FALSE(root.PathExists("A")); // letter case counts
    EXPECT_EQ(DataTreeNotFoundNode()->AsString(), "");
}

TEST_F(TextTree, WriteToNotFoundAfterItsNodeIsGoneDoesNothing)
{
    auto tree = std::make_unique<TDataTreeNode>("r", "");
    TDataTreeNode* missing = tree->FindNodePath("x\\y");
    tree.reset();
    missing->SetAsString("v"); // must not touch freed memory
    EXPECT_EQ(missing->AsString(), "");
}

TEST_F(TextTree, TextRoundTrip)
{
    TDataTreeNode root("root", "r");
    auto* a = new TDataTreeNode("a", "1");
    root.AddChild(a);
    a->AddChild(new TDataTreeNode("b", "x=y"));
    root.AddChild(new TDataTreeNode("c", ""));
    const QString text = root.Text();
    EXPECT_EQ(text, "root=r\r\n\ta=1\r\n\t\tb=x=y\r\n\tc=\r\n");
    TDataTreeNode copy;
    copy.SetText(text);
    EXPECT_EQ(copy.Text(), text);
    EXPECT_EQ(copy.FindNodePath("a\\b")->AsString(), "x=y");
}

TEST_F(TextTree, DeeperLineIsOneLevelDownAndShallowerFindsItsAncestor)
{
    TDataTreeNode root;
    root.SetText("\troot=0\n\t\t\t\tchild=1\n\t\tsibling=2\r\r\n\t\t\tgrand=3");
    ASSERT_TRUE(root.PathExists("child"));
    EXPECT_EQ(root.FindNodePath("child")->Level, 1);
    EXPECT_EQ(root.FindNodePath("sibling")->AsString(), "2");
    EXPECT_EQ(root.FindNodePath("sibling")->Level, 1);
    EXPECT_EQ(root.Key, "root");
    EXPECT_EQ(root.FindNodePath("sibling\\grand")->AsString(), "3");
}

TEST_F(TextTree, SecondRootIsAnErrorAndKeepsWhatWasRead)
{
    TDataTreeNode root;
    EXPECT_THROW(root.SetText("r=1\n\tc=2\nr2=3\n\tlost=4"), PulvexError);
    EXPECT_TRUE(root.PathExists("c"));
    EXPECT_FALSE(root.PathExists("lost"));
    TDataTreeNode other;
    EXPECT_THROW(other.SetText("\tr=1\n\tc=2"), PulvexError);
    TDataTreeNode empty("k", "v");
    empty.SetText("");
    EXPECT_EQ(empty.Key, "");
    EXPECT_EQ(empty.Child, nullptr);
}

TEST_F(TextTree, TypedViews)
{
    TDataTreeNode n;
    n.SetAsBoolean(true);
    EXPECT_TRUE(n.AsBoolean());
    n.SetAsString("Yes");
    EXPECT_FALSE(n.AsBoolean());
    EXPECT_TRUE(n.AsBooleanDef(true));
    for (const char* t : {"1", "y", "TRUE", "True"}) {
        n.SetAsString(t);
        EXPECT_TRUE(n.AsBooleanDef(false)) << t;
    }
    for (const char* t : {"0", "N", "false"}) {
        n.SetAsString(t);
        EXPECT_FALSE(n.AsBooleanDef(true)) << t;
    }
    n.SetAsFloat(1.5);
    EXPECT_EQ(n.AsString(), "1,5");
    EXPECT_DOUBLE_EQ(n.AsFloat(), 1.5);
    n.SetAsString("1.5");
    EXPECT_THROW(n.AsFloat(), EConvertError);
    EXPECT_DOUBLE_EQ(n.AsFloatDef(7), 7);
    n.SetAsInteger(-42);
    EXPECT_EQ(n.AsString(), "-42");
    EXPECT_EQ(n.AsInteger(), -42);
    n.SetAsString("x");
    EXPECT_THROW(n.AsInteger(), EConvertError);
    EXPECT_EQ(n.AsIntegerDef(3), 3);
    n.SetAsString("");
    EXPECT_EQ(n.AsStringDef("d"), "d");
}
