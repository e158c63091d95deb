// The path model of RyxFileRef: escaping item names, normalizing path texts of every syntax,
// decoding for each style, the item operations and the internal text form.
#include <gtest/gtest.h>

#include "core/files/RyxFileRef.h"
#include "fileref_fixture.h"

namespace {

// Shared by the tests that need just a text and its result; those that also depend on a style
// declare their own case type.
struct TextCase {
  const char* input;
  const char* expected;
};

// Only %25, %2F and %5C count as escapes, in either case of the hex digits, and they come out in
// capitals. Any other percent sign is a plain character: "%2G" becomes "%252G", and in "%%2F" the
// first sign is escaped while the "%2F" after it is kept. A colon passes unchanged here.
TEST(FileRefEscape, EscapesPercentBackslashAndSlashOnce) {
  const TextCase cases[] = {
      {"a/b", "a%2Fb"},       {"a%2Fb", "a%2Fb"},    {"a%2fb", "a%2Fb"},
      {"a%5cb", "a%5Cb"},     {"a\\b", "a%5Cb"},     {"50%", "50%25"},
      {"%", "%25"},           {"%2", "%252"},        {"%25", "%25"},
      {"%%2F", "%25%2F"},     {"%2G", "%252G"},      {"a:b", "a:b"},
      {"100%25x", "100%25x"}, {"//", "%2F%2F"},      {"", ""},
  };
  for (const TextCase& c : cases) {
    ucstring text = uc(c.input);
    RyxFileRef::encodeSlashes(&text);
    EXPECT_EQ(u8(text), c.expected) << c.input;
    // Escaping an escaped name changes nothing.
    RyxFileRef::encodeSlashes(&text);
    EXPECT_EQ(u8(text), c.expected) << c.input << " escaped twice";
  }
  // Null is accepted and ignored; the check is simply that the call returns.
  RyxFileRef::encodeSlashes(nullptr);
}

TEST(FileRefNormalize, TurnsEverySyntaxIntoEscapedItems) {
  // The first delimiter settles the syntax, and the other delimiters are then ordinary characters
  // to be escaped. In "\\dir/x" the backslash separates, so the slash turns into %2F; in "/x\\y"
  // it is the other way round. Colons in POSIX text differ by place: "/Users/a:b" keeps its colon
  // as %2F, whereas "/C:/Dir" and "a/b:c" lose theirs.
  const TextCase cases[] = {
      // Windows: the first delimiter is a backslash, or ':' before one.
      {"C:\\Dir", "C/Dir"},
      {"C:\\Dir\\f.txt", "C/Dir/f.txt"},
      {"\\\\server\\share", "//server/share"},
      {"\\dir/x", "/dir%2Fx"},
      {"C:\\a%b", "C/a%25b"},
      // POSIX: the first delimiter is '/', or ':' before one.
      {"/Users/a:b", "/Users/a%2Fb"},
      {"/C:/Dir", "/C/Dir"},
      {"a/b:c", "a/bc"},
      {"a:/b", "a/b"},
      {"/x\\y", "/x%5Cy"},
      {"/a%2fb", "/a%2Fb"},
      {"/x/%5c", "/x/%5C"},
      {"/50%/x", "/50%25/x"},
      // HFS: the first delimiter is any other ':'.
      {"HD:Users:a/b", "HD/Users/a%2Fb"},
      {"HD:a\\b", "HD/a%5Cb"},
      {"HD:", "HD/"},
      // Plain names.
      {"a%2Fb", "a%2Fb"},
      {"name%20x", "name%2520x"},
      {"50%", "50%25"},
      {"", ""},
  };
  for (const TextCase& c : cases) {
    ucstring text = uc(c.input);
    RyxFileRef::normalizePathDelimiters(&text);
    EXPECT_EQ(u8(text), c.expected) << c.input;
  }
  RyxFileRef::normalizePathDelimiters(nullptr);
}

// Decoding is a single pass, so the output of one escape is not read as the start of another:
// "%255C" gives "%5C" and not a backslash.
TEST(FileRefDecode, ShowsEachEscapeAsTheStyleWritesIt) {
  struct Case {
    const char* input;
    RyxFileRefPathStyle style;
    const char* expected;
  };
  // POSIX shows an escaped slash as a colon, as macOS does. The host style decodes only the
  // backslash and leaves %2F and %25 standing. Windows can hold neither delimiter in a name, so
  // both become "-". The internal style, like the unknown value 7, leaves the text as it is.
  const Case cases[] = {
      {"a%2Fb%25", RyxFileRefPathStylePOSIX, "a:b%"},
      {"a%5Cb", RyxFileRefPathStylePOSIX, "a\\b"},
      {"%255C", RyxFileRefPathStylePOSIX, "%5C"},
      {"%252F", RyxFileRefPathStylePOSIX, "%2F"},
      {"a%5Cb%2F", RyxFileRefPathStyleHost, "a\\b%2F"},
      {"50%25", RyxFileRefPathStyleHost, "50%25"},
      {"a%2Fb%5Cc%25", RyxFileRefPathStyleWindows, "a-b-c%"},
      {"a%2Fb%5Cc%25", RyxFileRefPathStyleInternal, "a%2Fb%5Cc%25"},
      {"a%2Fb%5Cc%25", static_cast<RyxFileRefPathStyle>(7), "a%2Fb%5Cc%25"},
      {"", RyxFileRefPathStylePOSIX, ""},
  };
  for (const Case& c : cases) {
    ucstring text = uc(c.input);
    RyxFileRef::decodeSlashes(&text, c.style);
    EXPECT_EQ(u8(text), c.expected) << c.input << " style " << c.style;
  }
  RyxFileRef::decodeSlashes(nullptr, RyxFileRefPathStylePOSIX);
}

TEST(FileRefDelimiter, AppendsTheStylesDelimiterOnce) {
  struct Case {
    const char* input;
    RyxFileRefPathStyle style;
    const char* expected;
  };
  // Only the style's own delimiter counts as already present: Windows adds a backslash even after
  // "a/". Empty text still gets one, and an unknown style adds nothing.
  const Case cases[] = {
      {"a/", RyxFileRefPathStylePOSIX, "a/"},
      {"a/", RyxFileRefPathStyleWindows, "a/\\"},
      {"a\\", RyxFileRefPathStyleWindows, "a\\"},
      {"a", RyxFileRefPathStyleHost, "a/"},
      {"", RyxFileRefPathStyleInternal, "/"},
      {"a", static_cast<RyxFileRefPathStyle>(4), "a"},
  };
  for (const Case& c : cases) {
    ucstring text = uc(c.input);
    RyxFileRef::addEndingPathDelimiter(&text, c.style);
    EXPECT_EQ(u8(text), c.expected) << c.input << " style " << c.style;
  }
  RyxFileRef::addEndingPathDelimiter(nullptr, RyxFileRefPathStylePOSIX);
}

TEST(FileRefExtract, GivesTheLastPieceEscaped) {
  // The text is normalized before it is cut, so the slash in the HFS name "a/b" belongs to the
  // name and comes back escaped. A trailing delimiter means that the last piece is empty.
  const TextCase cases[] = {
      {"HD:Users:a/b", "a%2Fb"}, {"/x/y.txt", "y.txt"}, {"C:\\d\\f.txt", "f.txt"},
      {"name", "name"},          {"/x/", ""},           {"", ""},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(u8(RyxFileRef::extractFileName(uc(c.input))), c.expected) << c.input;
}

using FileRefItems = FileRefMachine;

// The root is one item for "~" but two for Volumes and Network, since the volume or server name
// belongs to it. Callers that climb with removeLastItem therefore stop there.
TEST_F(FileRefItems, RootsAreNeverRemovedNorReturnedAsLastItem) {
  for (const std::vector<std::string>& root :
       {std::vector<std::string>{"~"}, {"Volumes", "HD"}, {"Network", "server"}}) {
    RyxFileRef ref = refOf(root);
    ref.removeLastItem();
    EXPECT_EQ(u8(ref.pathList()), root);
    EXPECT_EQ(u8(ref.getLastItem(RyxFileRefPathStyleInternal)), "") << root[0];
  }
}

TEST_F(FileRefItems, RemoveLastItemTakesOneItemBelowARecognisedRoot) {
  struct Case {
    std::vector<std::string> items;
    std::vector<std::string> after;
  };
  // The root word is matched without regard to case and keeps its spelling. A list that starts
  // with any other word has no known root, so nothing is removed from it.
  const Case cases[] = {
      {{"~", "a"}, {"~"}},
      {{"Volumes", "HD", "x"}, {"Volumes", "HD"}},
      {{"volumes", "HD", "x"}, {"volumes", "HD"}},
      {{"NETWORK", "server", "share"}, {"NETWORK", "server"}},
      {{"other", "x"}, {"other", "x"}},
  };
  for (const Case& c : cases) {
    RyxFileRef ref = refOf(c.items);
    ref.removeLastItem();
    EXPECT_EQ(u8(ref.pathList()), c.after);
  }
}

TEST_F(FileRefItems, GetLastItemDecodesForTheStyle) {
  RyxFileRef ref = refOf({"Volumes", "HD", "a%2Fb%25"});
  EXPECT_EQ(u8(ref.getLastItem(RyxFileRefPathStyleInternal)), "a%2Fb%25");
  EXPECT_EQ(u8(ref.getLastItem(RyxFileRefPathStylePOSIX)), "a:b%");
  // Without a known root the only item is still returned, although removeLastItem would refuse to
  // take it away.
  EXPECT_EQ(u8(refOf({"other"}).getLastItem(RyxFileRefPathStyleInternal)), "other");
}

TEST_F(FileRefItems, AnUndefinedReferenceIsLeftAlone) {
  RyxFileRef ref = refOf({"Volumes", "HD", "x"});
  // The items stay in the list while the flag is off, which shows that the methods obey the flag
  // and not the contents.
  ref.setDefined(false);
  ref.removeLastItem();
  EXPECT_EQ(ref.pathList().size(), 3u);
  EXPECT_EQ(u8(ref.getLastItem(RyxFileRefPathStyleInternal)), "");
  for (const RyxFileRefPathStyle style :
       {RyxFileRefPathStyleInternal, RyxFileRefPathStylePOSIX, RyxFileRefPathStyleWindows,
        RyxFileRefPathStyleHost})
    EXPECT_EQ(u8(ref.pathAsString(style, true)), "");
}

TEST_F(FileRefItems, AddItemEscapesAndDefines) {
  RyxFileRef ref;
  EXPECT_FALSE(ref.defined());
  // One call adds one item: the slash is escaped as part of the name and does not split it in two.
  // The first call also makes the reference defined.
  ref.addItem(uc("a/b"));
  ref.addItem(uc("50%"));
  EXPECT_TRUE(ref.defined());
  EXPECT_EQ(u8(ref.pathList()), (std::vector<std::string>{"a%2Fb", "50%25"}));
}

TEST_F(FileRefItems, InternalFormJoinsTheEscapedItems) {
  struct Case {
    std::vector<std::string> items;
    const char* withLast;
    const char* withoutLast;
  };
  // Lists that start with "~" get no leading slash, the others do. Leaving out the last item is
  // plain list work and does not protect roots as removeLastItem does, so {"Volumes"} shrinks to
  // "/". A lone "~" stays even then, because without it no path would remain.
  const Case cases[] = {
      {{"~"}, "~", "~"},
      {{"~", "Documents", "a.txt"}, "~/Documents/a.txt", "~/Documents"},
      {{"~", "a"}, "~/a", "~"},
      {{"Volumes", "HD", "Users", "user", "a%2Fb.txt"},
       "/Volumes/HD/Users/user/a%2Fb.txt",
       "/Volumes/HD/Users/user"},
      {{"Network", "server", "share", "a.txt"}, "/Network/server/share/a.txt",
       "/Network/server/share"},
      {{"Volumes"}, "/Volumes", "/"},
      {{}, "/", "/"},
  };
  for (const Case& c : cases) {
    const RyxFileRef ref = refOf(c.items);
    EXPECT_EQ(u8(ref.pathAsString(RyxFileRefPathStyleInternal, true)), c.withLast);
    EXPECT_EQ(u8(ref.pathAsString(RyxFileRefPathStyleInternal, false)), c.withoutLast);
  }
}

}  // namespace
