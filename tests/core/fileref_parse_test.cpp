// RyxFileRef::parsePath: every syntax of path text, relative host paths, the failures, and
// the round trips from the internal and host forms back to the same reference.
#include <gtest/gtest.h>

#include "core/files/RyxFileRef.h"
#include "core/threads/RyxLock.h"
#include "fileref_fixture.h"

namespace {

// What the frame would answer for the front database and the host application.
const char* frontDatabase = nullptr;
// Kept at namespace scope because the location callbacks are plain functions and cannot carry a
// fixture with them. A null here, as in frontDatabase, makes the matching callback report failure,
// which is how a test plays "no database open" or "no host found".
const char* hostApplication = nullptr;
// Counts queries to either callback, including the ones that fail, so zero means that the parser
// did not ask at all.
int locationCalls = 0;

// Answers by calling parsePath on another reference, so a relative host path runs one parse inside
// another. A location such as "file:db.fmp12" is relative too, and the inner parse must then end
// without asking for locations endlessly.
bool locate(const char* path, RyxFileRef* out) {
  ++locationCalls;
  if (!path) return false;
  return out->parsePath(uc(path));
}
bool frontDatabaseLocation(RyxFileRef* out) { return locate(frontDatabase, out); }
bool hostApplicationLocation(RyxFileRef* out) { return locate(hostApplication, out); }

// Gives each test a database in /HD/Sol and a host in /Applications. The callbacks are global to
// the program, so TearDown unregisters them and puts the threading flag back to false before the
// base fixture goes; otherwise a later test would inherit them.
class FileRefParse : public FileRefMachine {
 protected:
  void SetUp() override {
    FileRefMachine::SetUp();
    frontDatabase = "filemac:/HD/Sol/db.fmp12";
    hostApplication = "/Applications/Host.app";
    locationCalls = 0;
    setRyxFileRefHostLocations(frontDatabaseLocation, hostApplicationLocation);
  }
  void TearDown() override {
    setRyxFileRefHostLocations(nullptr, nullptr);
    setRyxMultiThreaded(false);
    FileRefMachine::TearDown();
  }
};

// The items are in stored form, with the volume spelled out and the escapes still in place.
struct ParseCase {
  const char* text;
  const char* protocol;
  std::vector<std::string> items;
};

// The fixture's volumes are HD, mounted at "/", and Data. An unknown first name is a folder on HD:
// "C:\\Dir\\f.txt" gives Volumes, HD, C, Dir, f.txt. Volume names match without regard to case and
// come back in the volume's own spelling, so "/data/x" yields Data. Below "/" a ".." takes the
// previous item away, and "/.." even takes HD, leaving no items; below "~" it stays as an item.
// "file:Sub/db.fmp12" starts from the database's folder, HD/Sol.
const ParseCase kParseCases[] = {
    {"/", "", {"Volumes", "HD"}},
    {"/Users/user/a.txt", "", {"Volumes", "HD", "Users", "user", "a.txt"}},
    {"/Volumes/Data/x", "", {"Volumes", "Data", "x"}},
    {"/Data/x", "", {"Volumes", "Data", "x"}},
    {"/data/x", "", {"Volumes", "Data", "x"}},
    {"/Volumes/Other/x", "", {"Volumes", "HD", "Other", "x"}},
    {"/Volumes", "", {}},
    {"/..", "", {}},
    {"/./a/./b/..", "", {"Volumes", "HD", "a"}},
    {"/a/.../b/", "", {"Volumes", "HD", "a", "...", "b"}},
    {"~", "", {"~"}},
    {"~/", "", {"~"}},
    {"~/Documents/../a", "", {"~", "Documents", "..", "a"}},
    {"~/..", "", {"~", ".."}},
    {"~x/y", "", {"Volumes", "HD", "~x", "y"}},
    {"//server/share/d", "", {"Network", "server", "share", "d"}},
    {"//server", "", {"Network", "server"}},
    {"/network/server/share", "", {"Network", "server", "share"}},
    {"/Network/server/../other/x", "", {"Network", "other", "x"}},
    {"/Network", "", {"Volumes", "HD", "Network"}},
    {"HD:Users:user:a.txt", "", {"Volumes", "HD", "Users", "user", "a.txt"}},
    {"C:\\Dir\\f.txt", "", {"Volumes", "HD", "C", "Dir", "f.txt"}},
    {"\\\\server\\share", "", {"Network", "server", "share"}},
    {"/Users/a:b", "", {"Volumes", "HD", "Users", "a%2Fb"}},
    {"a%2Fb", "", {"Volumes", "HD", "a%2Fb"}},
    {"name%20x", "", {"Volumes", "HD", "name%2520x"}},
    {"filemac:/HD/x.fmp12", "filemac", {"Volumes", "HD", "x.fmp12"}},
    {"FILE:/HD/x", "FILE", {"Volumes", "HD", "x"}},
    {"file:Sub/db.fmp12", "file", {"Volumes", "HD", "Sol", "Sub", "db.fmp12"}},
    {"image:../Pictures/p.png", "image", {"Volumes", "HD", "Pictures", "p.png"}},
    {"moviemac:/Data/m.mov", "moviemac", {"Volumes", "Data", "m.mov"}},
    {"filewin:/C:/x", "filewin", {"Volumes", "HD", "C", "x"}},
    {"filewin://server/share/x", "filewin", {"Network", "server", "share", "x"}},
    {"imagewin:/C:/a/b.png", "imagewin", {"Volumes", "HD", "C", "a", "b.png"}},
};

TEST_F(FileRefParse, EverySyntax) {
  for (const ParseCase& c : kParseCases) {
    RyxFileRef ref;
    // A leftover error shows that a successful parse clears the string instead of leaving it as it
    // was.
    ref.mutableErrorString() = uc("stale");
    EXPECT_TRUE(ref.parsePath(uc(c.text))) << c.text;
    EXPECT_TRUE(ref.defined()) << c.text;
    EXPECT_EQ(u8(ref.errorString()), "") << c.text;
    EXPECT_EQ(u8(ref.protocol()), c.protocol) << c.text;
    EXPECT_EQ(u8(ref.pathList()), c.items) << c.text;
  }
}

TEST_F(FileRefParse, TheConstructorParses) {
  // A constructor returns no result, so defined() is what tells a caller whether the text parsed.
  const RyxFileRef ref(uc("~/a"));
  EXPECT_TRUE(ref.defined());
  EXPECT_EQ(u8(ref.pathList()), (std::vector<std::string>{"~", "a"}));
}

TEST_F(FileRefParse, AVolumeIsFoundByTheNameOfItsMountFolder) {
  // The volume is called Data but is mounted in a folder called "Data 1". Either spelling must
  // lead to the item Data, so that one place has one item list.
  setVolumesForTesting({{"HD", "/", kFSVolFlagDefaultVolumeMask}, {"Data", "/Volumes/Data 1", 0}});
  for (const char* text : {"/Volumes/Data 1/x", "/Data 1/x", "/Data/x"}) {
    const RyxFileRef ref(uc(text));
    EXPECT_EQ(u8(ref.pathList()), (std::vector<std::string>{"Volumes", "Data", "x"})) << text;
  }
}

TEST_F(FileRefParse, RelativeHostPathsTryTheFrontDatabaseThenTheHostThenTheRoot) {
  struct Case {
    const char* front;
    const char* application;
    std::vector<std::string> items;
  };
  // Each base loses its last item before the relative text is added: /Applications/Host.app
  // becomes Volumes, HD, Applications and then gains Sub and db.fmp12. "/Volumes" parses
  // successfully but to an empty list, which gives no folder to start from, so the result falls
  // back to the root of HD.
  const Case cases[] = {
      {"filemac:/HD/Sol/db.fmp12", "/Applications/Host.app",
       {"Volumes", "HD", "Sol", "Sub", "db.fmp12"}},
      {nullptr, "/Applications/Host.app", {"Volumes", "HD", "Applications", "Sub", "db.fmp12"}},
      {nullptr, nullptr, {"Volumes", "HD", "Sub", "db.fmp12"}},
      {"file:~/db.fmp12", nullptr, {"~", "Sub", "db.fmp12"}},
      {"/Volumes", nullptr, {"Volumes", "HD", "Sub", "db.fmp12"}},
      // A location that is relative itself is resolved from the root, not from itself.
      {"file:db.fmp12", nullptr, {"Volumes", "HD", "Sub", "db.fmp12"}},
  };
  for (const Case& c : cases) {
    // These must be set before the constructor runs, as it is the constructor that calls the
    // callbacks.
    frontDatabase = c.front;
    hostApplication = c.application;
    const RyxFileRef ref(uc("file:Sub/db.fmp12"));
    EXPECT_TRUE(ref.defined());
    EXPECT_EQ(u8(ref.pathList()), c.items) << (c.front ? c.front : "(no front database)");
  }
  // Having no callbacks registered must end at the root just as callbacks that fail do.
  setRyxFileRefHostLocations(nullptr, nullptr);
  EXPECT_EQ(u8(RyxFileRef(uc("file:Sub/db.fmp12")).pathList()),
            (std::vector<std::string>{"Volumes", "HD", "Sub", "db.fmp12"}));
}

TEST_F(FileRefParse, OnlyHostPathsAreRelativeToTheDatabase) {
  const RyxFileRef ref(uc("Sub/db.fmp12"));
  EXPECT_EQ(u8(ref.pathList()), (std::vector<std::string>{"Volumes", "HD", "Sub", "db.fmp12"}));
  // The items alone would look the same if both callbacks had been asked and had failed; the count
  // rules that out.
  EXPECT_EQ(locationCalls, 0);
}

TEST_F(FileRefParse, Failures) {
  // The last two fields are what the reference still holds after the failure, which depends on how
  // far the parse got.
  struct Case {
    const char* text;
    bool noVolumes;
    const char* message;
    std::vector<std::string> items;
    const char* protocol;
  };
  // Empty text stops before anything is touched, so the old protocol survives. "file:" has stored
  // its protocol by the time the path proves empty. Without volumes the protocol is already
  // replaced, by nothing for "/x", while the old items remain. An incomplete server path is
  // noticed later still, when the items have been cleared.
  const Case cases[] = {
      {"", false, "No path or file name was specified.", {"~", "old"}, "old"},
      {"file:", false, "No path or file name was specified.", {"~", "old"}, "file"},
      {"/x", true, "Could not get Volume Names.", {"~", "old"}, ""},
      {"filemac:/x", true, "Could not get Volume Names.", {"~", "old"}, "filemac"},
      {"//", false,
       "UNC Path does not appear to be complete (missing server name and share name).",
       {},
       ""},
      {"filewin://", false,
       "UNC Path does not appear to be complete (missing server name and share name).",
       {},
       "filewin"},
  };
  for (const Case& c : cases) {
    // Before the worker's store exists no volume list can be had.
    setRyxMultiThreaded(c.noVolumes);
    // Old items and an old protocol make it visible which parts a failed parse leaves, replaces or
    // clears.
    RyxFileRef ref = refOf({"~", "old"});
    ref.mutableProtocol() = uc("old");
    EXPECT_FALSE(ref.parsePath(uc(c.text))) << c.text;
    // Old items may remain after a failure, so callers have to go by defined() and not by a list
    // that is not empty.
    EXPECT_FALSE(ref.defined()) << c.text;
    EXPECT_EQ(u8(ref.errorString()), c.message) << c.text;
    EXPECT_EQ(u8(ref.pathList()), c.items) << c.text;
    EXPECT_EQ(u8(ref.protocol()), c.protocol) << c.text;
  }
}

TEST_F(FileRefParse, TheInternalFormParsesBackToTheSameItems) {
  for (const ParseCase& c : kParseCases) {
    // An empty list is written as "/", which reads back as the root of HD, so these cases cannot
    // return to themselves.
    if (c.items.empty()) continue;
    const RyxFileRef ref = refOf(c.items);
    const ucstring internal = ref.pathAsString(RyxFileRefPathStyleInternal, true);
    const RyxFileRef back(internal);
    EXPECT_TRUE(back.defined()) << u8(internal);
    EXPECT_EQ(u8(back.pathList()), c.items) << u8(internal);
  }
  // Escapes have to survive the trip unchanged: "50%25" must not grow into "50%2525" on being read
  // again.
  const RyxFileRef escaped = refOf({"Volumes", "Data", "50%25", "a%5Cb", "c%2Fd"});
  EXPECT_EQ(u8(RyxFileRef(escaped.pathAsString(RyxFileRefPathStyleInternal, true)).pathList()),
            u8(escaped.pathList()));
}

TEST_F(FileRefParse, TheHostFormParsesBackToTheSameReference) {
  const std::vector<std::vector<std::string>> references = {
      {"Volumes", "HD", "Users", "user", "a%2Fb.txt"},
      {"Volumes", "HD"},
      {"Volumes", "Data", "x"},
      {"Volumes", "Data", "50%25", "a%5Cb"},
      {"~", "Documents", "..", "a"},
      {"~"},
  };
  for (const std::vector<std::string>& items : references) {
    RyxFileRef ref = refOf(items);
    // The protocol heads the text, as in "filemac:/Data/x", and it is what makes the parser treat
    // the result as a host path.
    ref.mutableProtocol() = uc("filemac");
    const ucstring hostForm = ref.pathAsString(RyxFileRefPathStyleHost, true);
    const RyxFileRef back(hostForm);
    EXPECT_TRUE(back.defined()) << u8(hostForm);
    EXPECT_EQ(u8(back.protocol()), "filemac") << u8(hostForm);
    // Comparing POSIX paths checks that both references name the same place, whatever their items
    // look like.
    EXPECT_EQ(u8(back.pathAsString(RyxFileRefPathStylePOSIX, true)),
              u8(ref.pathAsString(RyxFileRefPathStylePOSIX, true)))
        << u8(hostForm);
    // For references that start at "~" only the place is compared, so their item list may come
    // back in another spelling.
    if (items[0] == "Volumes") {
      EXPECT_EQ(u8(back.pathList()), items) << u8(hostForm);
    }
  }
}

}  // namespace
