/*
 * Tests WideString's two empty states, no text at all (default or from null) and empty text, how
 * each edit moves between them, and its conversion from an ANSI code page.
 */
#include "core/wide_string.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

std::u16string text(const WideString& s) { return s.c_str(); }

}  // namespace

TEST(WideStringStates, NoTextAndEmptyTextDiffer) {
  WideString none;
  WideString empty(u"");
  WideString fromNull(nullptr);
  EXPECT_FALSE(none.hasText());
  EXPECT_FALSE(fromNull.hasText());
  EXPECT_TRUE(empty.hasText());
  EXPECT_EQ(none.length(), 0u);
  EXPECT_EQ(empty.length(), 0u);
  // Readers accept both: c_str and charAt never hand out null.
  ASSERT_NE(none.c_str(), nullptr);
  EXPECT_EQ(*none.c_str(), 0);
  EXPECT_EQ(*none.charAt(0), 0);
  EXPECT_TRUE(none.equals(u""));
  // equals treats null and empty text as equal, whichever state the string is in.
  EXPECT_TRUE(empty.equals(nullptr));
}

TEST(WideStringStates, AppendAlwaysLeavesText) {
  WideString s;
  s.appendText(nullptr);
  EXPECT_TRUE(s.hasText());
  EXPECT_EQ(text(s), u"");
  WideString none;
  WideString t;
  t.append(none);
  EXPECT_TRUE(t.hasText());
}

TEST(WideStringStates, ClearAndSelfAssignment) {
  WideString s(u"abc");
  // Assigning a string its own contents or buffer must keep the text, not free it first.
  s.assign(s);
  s.assign(s.c_str());
  EXPECT_EQ(text(s), u"abc");
  s = s;
  EXPECT_EQ(text(s), u"abc");
  s.clear();
  EXPECT_FALSE(s.hasText());
  s.assign(nullptr);
  EXPECT_FALSE(s.hasText());
}

TEST(WideStringEdits, AppendsAndTrailingChar) {
  WideString s(u"C:");
  s.ensureTrailingChar(u'\\');
  s.ensureTrailingChar(u'\\');
  EXPECT_EQ(text(s), u"C:\\");
  s.appendText(u"dir");
  s.appendChar(u'/');
  // Appending a string to itself doubles it.
  s.append(s);
  EXPECT_EQ(text(s), u"C:\\dir/C:\\dir/");
  WideString empty(u"");
  empty.ensureTrailingChar(u'\\');
  EXPECT_EQ(text(empty), u"\\");
}

TEST(WideStringEdits, ResizeZeroedKeepsAPrefix) {
  WideString s(u"abcdef");
  // The size given counts the terminating zero: 4 keeps "abc", and growing to 10 zero-fills so
  // charAt(9) reads 0.
  s.resizeZeroed(4);
  EXPECT_EQ(text(s), u"abc");
  s.resizeZeroed(10);
  EXPECT_EQ(text(s), u"abc");
  EXPECT_EQ(*s.charAt(9), 0);
  WideString none;
  none.resizeZeroed(1);
  EXPECT_TRUE(none.hasText());
  EXPECT_EQ(none.length(), 0u);
}

TEST(WideStringEdits, ReplaceSeparators) {
  // The literal is split so the \xFFFF escape does not swallow the "d"; 0xFFFF is replaced like
  // both slashes.
  WideString s(u"a/b\\c\xFFFF" u"d");
  s.replaceSeparators(u'\\');
  EXPECT_EQ(text(s), u"a\\b\\c\\d");
  WideString none;
  none.replaceSeparators(u'/');
  EXPECT_FALSE(none.hasText());
}

TEST(WideStringAnsi, ShiftJisNamesConvert) {
  WideString s;
  // "ソフト表示.txt": the trail bytes of ソ (0x83 0x5C) and 表 (0x95 0x5C) are 0x5C.
  s.assignFromAnsi("\x83\x5C\x83\x74\x83\x67\x95\x5C\x8E\xA6.txt", 932);
  EXPECT_EQ(text(s), u"ソフト表示.txt");
  s.assignFromAnsi(nullptr, 932);
  EXPECT_FALSE(s.hasText());
  s.assignFromAnsi("", 932);
  EXPECT_TRUE(s.hasText());
  EXPECT_EQ(s.length(), 0u);
}

TEST(WideStringAnsi, UndefinedBytesBecomeReplacementCharacters) {
  WideString s;
  // 0xA0 and 0xFD are undefined in code page 932; a lead byte cut off by the end likewise.
  s.assignFromAnsi("a\xA0" "b\xFD" "c\x83", 932);
  EXPECT_EQ(text(s), u"a\uFFFDb\uFFFDc\uFFFD");
}

