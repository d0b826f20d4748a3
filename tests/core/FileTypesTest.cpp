// The two file types of the open and save dialogs.
#include "core/FileTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// SpecialAny has an empty Extensions string, and ToString shows that as the catch-all "(*)"
// filter.
TEST(FileTypes, FieldsAndFilters)
{
    const ui::FileType& any = FileTypes::SpecialAny();
    EXPECT_EQ(any.Name, "special/any");
    EXPECT_EQ(any.MacType, "????");
    EXPECT_EQ(any.MacCreator, "????");
    EXPECT_EQ(any.Extensions, "");
    EXPECT_EQ(any.ToString(), "special/any (*)");

    const ui::FileType& text = FileTypes::Text();
    EXPECT_EQ(text.Name, "text/plain");
    EXPECT_EQ(text.MacType, "TEXT");
    EXPECT_EQ(text.MacCreator, "????");
    EXPECT_EQ(text.Extensions, ".asc;.ascii;.bas;.c;.class;.cp;.cpp;.h;.hp;.hpp;.i3;.java;.m2;.m3;.mak;.text;.txt");
    // ExtensionList splits Extensions at each ';' and drops the leading dot, keeping the order:
    // ".asc;.ascii" gives "asc", "ascii".
    const std::vector<std::string> extensions = {"asc", "ascii", "bas", "c", "class", "cp", "cpp", "h", "hp",
                                                 "hpp", "i3", "java", "m2", "m3", "mak", "text", "txt"};
    EXPECT_EQ(text.ExtensionList(), extensions);
}

} // namespace
