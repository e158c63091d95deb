// The preferences: where the file lies, what it holds byte for byte, every form it is read in,
// the 60-second reload rule on an injected clock, the debug switches, the whole-file save,
// the names and values that must come back, the import from older version folders, and
// scrambled passwords.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/variables/PasswordScramble.h"
#include "core/text/StringList.h"
#include "frame/PluginPrefs.h"
#include "frame/frame_machine.h"
#include "frame/prefs_describe.h"

namespace {

// Drives PluginPrefs and PluginPrefsEx objects against files that a test plants with makeFile or
// write, then compares the bytes on disk, the set in memory as describe prints it, and the error
// text that the setters and save return. A typical path is plant, load, change, save, and then a
// second object that loads again, so that what it reports has come from the disk. The debug
// switches and the clock belong to the process and not to the object under test, so a load can
// change the switches and a save reads them. Cases that share one test body therefore set up
// folders, switches and clock again before they build a new object. This constant is the UTF-8
// byte order mark that save puts at the front of the file.
const std::string kMark = "\xEF\xBB\xBF";

// Adds two helpers to the shared fixture: one puts the disk back to a state with no Ryx folder
// between cases, the other reads the saved file independently of the object that saved it.
class PrefsTest : public FrameMachine {
 protected:
  // remove_all accepts a path that does not exist, so a case may call this before anything has
  // been made.
  void removeRyxFolder() const { std::filesystem::remove_all(host(kPrefsFolder + "/Ryx")); }

  // A fresh object's view of the file.
  static std::string reread() {
    // The forced load ignores the 60-second rule, and a new object has no set of its own that
    // could hide a bad file. Loading also applies the file's debug switches to the whole process,
    // so call this after any check of those switches.
    PluginPrefsEx prefs;
    prefs.load(true);
    return describe(prefs.systemPrefs());
  }
};

std::string posix(const RyxFileRef& ref) {
  return u8(ref.pathAsString(RyxFileRefPathStylePOSIX, true));
}

// ---- Folders and file names -----------------------------------------------------------------

TEST_F(PrefsTest, FirstStartMakesTheFoldersAndWritesNoFile) {
  // A new object reports the year 2000 as its load time and zero as its last check. These are the
  // values to compare with after a load that finds nothing.
  PluginPrefsEx prefs;
  EXPECT_EQ(prefs.loadTime().dateTimeString(false), "01/01/2000 00:00:00");
  EXPECT_EQ(prefs.lastCheckTime(), 0u);

  // The result is false because there was neither a file to read nor an older version to import,
  // yet the same call has made the version folder.
  EXPECT_FALSE(prefs.load(true));
  EXPECT_TRUE(isFolder(kVersionFolder));
  EXPECT_FALSE(exists(kPrefsFile));
  EXPECT_EQ(u8(prefs.importedVersion()), "");
  // Nothing was loaded, so the times stay for the next look at the disk.
  EXPECT_EQ(prefs.loadTime().dateTimeString(false), "01/01/2000 00:00:00");
  EXPECT_EQ(prefs.lastCheckTime(), 0u);
}

// The folder spelled with a space wins when both exist, and the underscore spelling is used when
// it stands alone. With neither on disk, the save makes the one with a space.
TEST_F(PrefsTest, ProductFolderChoice) {
  struct Case {
    std::vector<std::string> existing;
    std::string used;
  };
  const Case cases[] = {
      {{}, "Ryx Tavrel"},
      {{"Ryx_Tavrel"}, "Ryx_Tavrel"},
      {{"Ryx_Tavrel", "Ryx Tavrel"}, "Ryx Tavrel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used + " of " + std::to_string(c.existing.size()));
    removeRyxFolder();
    for (const std::string& name : c.existing) makeFolder(kPrefsFolder + "/Ryx/" + name);
    const std::string product = kPrefsFolder + "/Ryx/" + c.used;

    PluginPrefs prefs;
    ASSERT_EQ(u8(prefs.setStringPref(uc("k"), uc("v"))), "");
    ASSERT_EQ(u8(prefs.save()), "");
    // The choice affects the folder alone: inside Ryx_Tavrel the file is still called "Ryx Tavrel
    // Prefs", below the version folder 2.1.
    EXPECT_EQ(read(product + "/2.1/Ryx Tavrel Prefs"), kMark + "k=\"v\"");

    RyxFileRef folder;
    // The second argument decides how deep the answer goes: false gives the product folder, true
    // adds the version folder. A null result pointer is answered with false.
    ASSERT_TRUE(prefs.getSystemPrefsPath(&folder, false));
    EXPECT_EQ(posix(folder), product);
    ASSERT_TRUE(prefs.getSystemPrefsPath(&folder, true));
    EXPECT_EQ(posix(folder), product + "/2.1");
    EXPECT_FALSE(prefs.getSystemPrefsPath(nullptr, true));

    EXPECT_EQ(reread(), "k=str\"v\"");
  }
}

TEST_F(PrefsTest, TheFolderFoundIsRememberedAndFoundAgain) {
  PluginPrefs prefs;
  // Passing true lets the search make the folders it needs, while false accepts what is already on
  // disk.
  ASSERT_TRUE(prefs.generateSystemPath(true));
  // The path is held twice, as text and as a reference, and both must name the same folder. The
  // text uses the internal path style, not the POSIX one that the other checks compare.
  EXPECT_EQ(u8(prefs.systemPath()),
            u8(prefs.systemPathRef().pathAsString(RyxFileRefPathStyleInternal, true)));
  EXPECT_EQ(posix(prefs.systemPathRef()), kVersionFolder);

  // A reference that no longer matches the remembered text is read from the text again.
  prefs.mutableSystemPathRef() = RyxFileRef();
  ASSERT_TRUE(prefs.generateSystemPath(false));
  EXPECT_EQ(posix(prefs.systemPathRef()), kVersionFolder);

  // A folder that has gone is searched for from the start.
  removeRyxFolder();
  // With the folder gone and no leave to make it, the call fails and also clears the remembered
  // text, so that a stale path is not handed out afterwards. The next call with true builds the
  // folders again.
  EXPECT_FALSE(prefs.generateSystemPath(false));
  EXPECT_EQ(u8(prefs.systemPath()), "");
  ASSERT_TRUE(prefs.generateSystemPath(true));
  EXPECT_EQ(posix(prefs.systemPathRef()), kVersionFolder);
}

TEST_F(PrefsTest, OlderFileNameIsReadUntilTheNewOneIsWritten) {
  // The name with an underscore is read because no file with the current name exists yet. After
  // the save both files are present, and the last check shows that the current name is then
  // preferred: the value is "new", not "old".
  write(kVersionFolder + "/Ryx_Tavrel Prefs", kMark + "a=\"old\"", kMachineNow - 500);
  PluginPrefs prefs;
  ASSERT_TRUE(prefs.load(true));
  EXPECT_EQ(describe(prefs.systemPrefs()), "a=str\"old\"");

  prefs.setStringPref(uc("a"), uc("new"));
  ASSERT_EQ(u8(prefs.save()), "");
  EXPECT_EQ(read(kPrefsFile), kMark + "a=\"new\"");
  EXPECT_TRUE(exists(kVersionFolder + "/Ryx_Tavrel Prefs"));
  EXPECT_EQ(reread(), "a=str\"new\"");
}

TEST_F(PrefsTest, SaveFailsWhenNoFolderCanBeMade) {
  // A plain file named Ryx blocks the creation of any folder below it, so neither the product nor
  // the version folder can come into being. Setting a value still works in memory; it is the save
  // that reports the error.
  makeFile(kPrefsFolder + "/Ryx", "a file where the folder belongs");
  PluginPrefs prefs;
  prefs.setStringPref(uc("a"), uc("1"));
  EXPECT_EQ(u8(prefs.save()),
            "Could not Save Prefs: Neither the System nor Local Prefs Paths are valid.");
  EXPECT_FALSE(prefs.load(true));
  RyxFileRef folder;
  EXPECT_FALSE(prefs.getSystemPrefsPath(&folder, false));
}

// ---- The file's bytes -----------------------------------------------------------------------

TEST_F(PrefsTest, SaveWritesTheExactBytes) {
  // The expected bytes show the rules of the format: a boolean is a bare number, text is quoted,
  // and a quote, semicolon or backslash inside it gets a backslash in front. A return in a list
  // becomes <CR>, entries are separated by CR, and nothing follows the last one. DebugMode comes
  // from the process's switch, not from a value set here, and is added at the end.
  PluginPrefs prefs;
  prefs.setBooleanPref(uc("AddHelp"), true);
  prefs.setStringPref(uc("Greeting"), uc("say \"hi\"; ok\\"));
  prefs.setListPref(uc("Lines"), uc("a\rb"));
  prefs.setStringPref(uc("ExtraDebugInfo"), uc("On"));  // off in the debug log: removed
  setDebugMode(DebugModeTypeOn, uc("Ryx Tavrel"), uc("2.1.0"), uc("5.4.4.1"));

  ASSERT_EQ(u8(prefs.save()), "");
  EXPECT_EQ(read(kPrefsFile), kMark +
                                  "AddHelp=1\r"
                                  "Greeting=\"say \\\"hi\\\"\\; ok\\\\\"\r"
                                  "Lines=\"a<CR>b\"\r"
                                  "DebugMode=\"On\"");
}

TEST_F(PrefsTest, LoadTakesEveryFormOfTheFile) {
  const std::string expected = "a=str\"x\", b=int:2, c=list[p][q], d=str\"\\u{E9}\"";
  const std::string utf8Body = "a=\"x\"\rb=2\rc=\"p<CR>q\"\rd=\"\xC3\xA9\"";
  // Widens each character to two bytes by adding a zero: 'a' becomes 00 61 with the high byte
  // first and 61 00 with the low byte first. This holds for code points up to FF, which is why the
  // body passed in must not be UTF-8.
  const auto utf16 = [](const std::string& ascii, bool bigEndian) {
    std::string out;
    for (char c : ascii) {
      const char unit[2] = {bigEndian ? '\0' : c, bigEndian ? c : '\0'};
      out.append(unit, 2);
    }
    return out;
  };
  // The last value is the single byte E9 here, because utf16 turns it into the unit 00E9. The
  // UTF-8 body needs the two bytes C3 A9 for the same letter, and both must load as U+00E9.
  const std::string utf16Body = "a=\"x\"\rb=2\rc=\"p<CR>q\"\rd=\"\xE9\"";
  struct Case {
    const char* form;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-8, mark, CR", kMark + utf8Body},
      {"UTF-8, no mark, CR", utf8Body},
      {"UTF-8, mark, LF", kMark + "a=\"x\"\nb=2\nc=\"p<CR>q\"\nd=\"\xC3\xA9\""},
      {"UTF-8, CR LF, one after the last line",
       "a=\"x\"\r\nb=2\r\nc=\"p<CR>q\"\r\nd=\"\xC3\xA9\"\r\n"},
      {"UTF-8, mixed endings", "a=\"x\"\nb=2\r\nc=\"p<CR>q\"\rd=\"\xC3\xA9\""},
      {"UTF-16 high byte first, mark", std::string("\xFE\xFF", 2) + utf16(utf16Body, true)},
      {"UTF-16 low byte first, mark", std::string("\xFF\xFE", 2) + utf16(utf16Body, false)},
      {"UTF-16 low byte first, no mark", utf16(utf16Body, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    makeFile(kPrefsFile, c.bytes);
    // A new object for each form keeps a set loaded from the previous form from passing as this
    // one's result.
    PluginPrefs prefs;
    ASSERT_TRUE(prefs.load(true));
    EXPECT_EQ(describe(prefs.systemPrefs()), expected);
  }
}

TEST_F(PrefsTest, AFileThatDoesNotParseKeepsWhatCameBeforeTheError) {
  // The second "a" is a duplicate name and stops the parse there, so b=3 is lost although its own
  // line is well formed. The load still returns true, and the first value of "a" stays.
  makeFile(kPrefsFile, kMark + "a=1\ra=2\rb=3");
  PluginPrefs prefs;
  EXPECT_TRUE(prefs.load(true));
  EXPECT_EQ(describe(prefs.systemPrefs()), "a=int:1");
}

TEST_F(PrefsTest, AnEmptyFileKeepsTheSetInMemory) {
  // An empty file and an absent file are different cases: this one leaves the set as it is and the
  // load returns true, whereas in the reload test a file that has gone empties the set.
  makeFile(kPrefsFile, "");
  PluginPrefs prefs;
  prefs.setStringPref(uc("kept"), uc("yes"));
  EXPECT_TRUE(prefs.load(true));
  EXPECT_EQ(describe(prefs.systemPrefs()), "kept=str\"yes\"");
}

TEST_F(PrefsTest, ABlankSetDeletesTheFile) {
  makeFile(kPrefsFile, kMark + "a=1");
  PluginPrefs prefs;
  ASSERT_TRUE(prefs.load(true));

  setDebugMode(DebugModeTypeOn, uc("Ryx Tavrel"), uc("2.1.0"), uc("5.4.4.1"));
  // Removing the one variable leaves no preferences, but debug mode is on, so the save still has a
  // line to write and the file stays. Once the switch is off too, there is nothing to write and
  // the file is deleted.
  prefs.mutableSystemPrefs().removeVariable(uc("a"));
  ASSERT_EQ(u8(prefs.save()), "");
  EXPECT_EQ(read(kPrefsFile), kMark + "DebugMode=\"On\"");

  debugOff();
  ASSERT_EQ(u8(prefs.save()), "");
  EXPECT_FALSE(exists(kPrefsFile));
  // Deleting the file puts the load time at zero seconds, which prints as 1970. That differs from
  // the year 2000 that a new object reports.
  EXPECT_EQ(prefs.loadTime().dateTimeString(false), "01/01/1970 00:00:00");
  EXPECT_EQ(u8(prefs.save()), "");  // nothing to delete
  EXPECT_EQ(names(kVersionFolder), std::set<std::string>{});
}

// ---- Reloading ------------------------------------------------------------------------------

TEST_F(PrefsTest, ReloadFollowsTheFileDateAndTheSixtySecondRule) {
  // Times are given relative to m, the date of the first file, because a load records the file's
  // date and not the clock as its last check. The clock stands at m + 30 during the first load,
  // yet lastCheckTime is m.
  const long long m = kMachineNow - 1000;
  write(kPrefsFile, kMark + "a=1\rDebugMode=\"On\"", m);
  setClock(m + 30);
  PluginPrefs prefs;
  ASSERT_TRUE(prefs.load(true));
  EXPECT_EQ(describe(prefs.systemPrefs()), "a=int:1, DebugMode=str\"On\"");
  EXPECT_EQ(prefs.lastCheckTime(), static_cast<std::uint32_t>(m));
  EXPECT_EQ(prefs.loadTime().seconds(), static_cast<std::uint32_t>(m));
  EXPECT_EQ(debugMode(), DebugModeTypeOn);

  struct Step {
    const char* what;
    long long clock;
    std::string content;  // empty: the file is deleted
    long long fileDate;
    std::string expected;
    std::uint32_t lastCheck;
  };
  const std::string on = "\rDebugMode=\"On\"";
  // The window is counted from the last check. At m + 59 the newer file is ignored; at m + 60 the
  // disk is looked at, and m + 40 is later than m, so the file is read and the last check moves to
  // m + 40. At m + 500 the disk is looked at again, but m + 20 is earlier than m + 40, so the
  // content stays. The third file has no DebugMode line, so reading it would also have turned
  // debug mode off.
  const Step steps[] = {
      {"within 60 s of the file's date: no look at the disk", m + 59, "a=2" + on, m + 40,
       "a=int:1, DebugMode=str\"On\"", static_cast<std::uint32_t>(m)},
      {"60 s after it: the newer file is read", m + 60, "a=2" + on, m + 40,
       "a=int:2, DebugMode=str\"On\"", static_cast<std::uint32_t>(m + 40)},
      {"a file older than the last load is not read", m + 500, "a=3", m + 20,
       "a=int:2, DebugMode=str\"On\"", static_cast<std::uint32_t>(m + 40)},
      {"a file that has gone empties the set", m + 600, "", 0, "",
       static_cast<std::uint32_t>(m + 40)},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.content.empty())
      std::filesystem::remove(host(kPrefsFile));
    else
      write(kPrefsFile, kMark + step.content, step.fileDate);
    setClock(step.clock);
    prefs.load(false);
    // The set and the last check are compared together, since a look at the disk that reads
    // nothing must leave the recorded time alone.
    EXPECT_EQ(describe(prefs.systemPrefs()), step.expected);
    EXPECT_EQ(prefs.lastCheckTime(), step.lastCheck);
  }
  // The debug switches change only when a file is read.
  EXPECT_EQ(debugMode(), DebugModeTypeOn);
  EXPECT_FALSE(prefs.foundSystemPrefsLastTime());
}

TEST_F(PrefsTest, ASaveDoesNotCauseAReload) {
  PluginPrefs prefs;
  prefs.setStringPref(uc("a"), uc("mine"));
  ASSERT_EQ(u8(prefs.save()), "");
  // The save takes over the date of the file it has just written as its last check, so the object
  // does not take its own file for a newer one.
  const long long saved = modified(kPrefsFile);
  EXPECT_EQ(prefs.lastCheckTime(), static_cast<std::uint32_t>(saved));

  // Another writer's file, dated 10 seconds after the save, goes unseen at 30 seconds because the
  // window is still open. At 61 seconds it has closed, and the later date makes the load replace
  // "mine" with "theirs". Both loads return true, so the return value does not tell whether the
  // file was read.
  write(kPrefsFile, kMark + "a=\"theirs\"", saved + 10);
  setClock(saved + 30);
  EXPECT_TRUE(prefs.load(false));
  EXPECT_EQ(describe(prefs.systemPrefs()), "a=str\"mine\"");

  setClock(saved + 61);
  EXPECT_TRUE(prefs.load(false));
  EXPECT_EQ(describe(prefs.systemPrefs()), "a=str\"theirs\"");
}

TEST_F(PrefsTest, NeedToLoadHandsOutTheReferenceDate) {
  const long long m = kMachineNow - 300;
  write(kPrefsFile, kMark + "a=1", m);
  PluginPrefs prefs;
  RyxDateTime reference;
  // A new object's last check is zero, far outside the window, so the disk is looked at and the
  // reference date is the file's own.
  EXPECT_TRUE(prefs.needToLoad(false, &reference));
  EXPECT_EQ(reference.seconds(), static_cast<std::uint32_t>(m));
  EXPECT_TRUE(prefs.foundSystemPrefsLastTime());
  // Asking again still gives true, because asking does not count as a load. The date may be left
  // out by passing null.
  EXPECT_TRUE(prefs.needToLoad(false, nullptr));

  // A last check 59 seconds ago keeps the window open. The disk is then not consulted, and the
  // reference date handed out is the current time instead of the file's.
  prefs.setLastCheckTime(static_cast<std::uint32_t>(kMachineNow - 59));
  EXPECT_FALSE(prefs.needToLoad(false, &reference));
  EXPECT_EQ(reference.seconds(), static_cast<std::uint32_t>(kMachineNow));
}

// ---- Debug switches -------------------------------------------------------------------------

TEST_F(PrefsTest, LoadAppliesTheDebugSwitches) {
  struct Case {
    std::string file;
    bool debug, extra, systemLog;
  };
  // On is accepted as text or as a number, and "yes" works as well. A switch that the file does
  // not name is turned off by the load, as the last case shows for all three.
  const Case cases[] = {
      {"DebugMode=\"On\"", true, false, false},
      {"DebugMode=1", true, false, false},
      {"DebugMode=\"yes\"", true, false, false},
      {"DebugMode=0", false, false, false},
      {"DebugMode=\"Off\"", false, false, false},
      {"ExtraDebugInfo=\"On\"\rUseSystemLog=1", false, true, true},
      {"other=1", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Every switch starts the other way round, so that each one is seen to be set.
    setDebugMode(c.debug ? DebugModeTypeOff : DebugModeTypeOn, uc("Ryx Tavrel"), uc("2.1.0"),
                 uc("5.4.4.1"));
    setExtraDebugInfo(!c.extra);
    setUseSystemLog(!c.systemLog);
    makeFile(kPrefsFile, kMark + c.file);
    PluginPrefs prefs;
    ASSERT_TRUE(prefs.load(true));
    EXPECT_EQ(debugMode() == DebugModeTypeOn, c.debug);
    EXPECT_EQ(extraDebugInfo(), c.extra);
    EXPECT_EQ(useSystemLog(), c.systemLog);
  }
}

TEST_F(PrefsTest, HandEditedDebugModeIsWrittenBackAsOn) {
  // The value 1 is loaded as a number, but the save writes the switch in its own spelling. The
  // line keeps its place ahead of x instead of moving to the end.
  makeFile(kPrefsFile, kMark + "DebugMode=1\rx=\"y\"");
  PluginPrefs prefs;
  ASSERT_TRUE(prefs.load(true));
  ASSERT_EQ(debugMode(), DebugModeTypeOn);
  ASSERT_EQ(u8(prefs.save()), "");
  EXPECT_EQ(read(kPrefsFile), kMark + "DebugMode=\"On\"\rx=\"y\"");
}

// ---- Getting and setting --------------------------------------------------------------------

TEST_F(PrefsTest, SetAndGet) {
  PluginPrefs prefs;
  // A new entry takes the value as the text syntax does (one pair of quotes dropped); an
  // existing one stores it unchanged.
  prefs.setStringPref(uc("Name"), uc("\"quoted\""));
  // Names match without regard to case, and the entry keeps the spelling and position of its first
  // use: "other" changes Other, and "LIST" later changes List. A setter may also change the kind
  // of an entry, as List goes from a list to the number 1.
  prefs.setStringPref(uc("Other"), uc("1"));
  prefs.setStringPref(uc("other"), uc("\"quoted\""));
  prefs.setListPref(uc("List"), uc("a\r\nb\nc"));
  prefs.setListPref(uc("Name"), uc("x\ry"));
  prefs.setBooleanPref(uc("AddHelp"), false);
  prefs.setBooleanPref(uc("LIST"), true);
  EXPECT_EQ(describe(prefs.systemPrefs()),
            "Name=list[x][y], Other=str\"\"quoted\"\", List=int:1, AddHelp=int:0");

  // Lookup ignores spaces around the name as well as its case.
  EXPECT_TRUE(prefs.prefExists(uc(" addhelp ")));
  EXPECT_FALSE(prefs.prefExists(uc("missing")));
  EXPECT_FALSE(prefs.booleanPref(uc("AddHelp"), true));
  EXPECT_TRUE(prefs.booleanPref(uc("missing"), true));
  RyxVariable fallback;
  fallback.setName(uc("d"));
  // The caller's variable comes back when the name is unknown, recognisable here by its own name
  // "d"; otherwise the stored one is returned.
  EXPECT_EQ(u8(prefs.pref(uc("other"), fallback).stringValue()), "\"quoted\"");
  EXPECT_EQ(u8(prefs.pref(uc("missing"), fallback).name()), "d");
}

// The names Configure passes on, the values it stores, and every character a value may hold
// come back from the file as they were in memory.
TEST_F(PrefsTest, NamesAndValuesComeBackFromTheFile) {
  // These values hold what the file's syntax gives a meaning to: separators, quotes, braces, and a
  // backslash just before the closing quote. "<CR" is the list marker without its end and must
  // stay text, outer spaces must survive, and U+0085 and U+2028 must not be taken for line ends.
  const ucstring values[] = {
      u"a;b"_uc,
      u"say \"hi\""_uc,
      u"it's"_uc,
      u"back\\slash"_uc,
      u"ends with a backslash\\"_uc,
      u"\\\""_uc,
      u"\\;"_uc,
      u"\\'"_uc,
      u"tab\there"_uc,
      u"  padded  "_uc,
      u"\u00E9 \u00FC \u00DF"_uc,
      u"\u4E2D\u6587"_uc,
      u"\U0001F600 emoji"_uc,
      u"{braces}"_uc,
      u"=equals="_uc,
      u"<CR"_uc,
      u""_uc,
      u"'single'"_uc,
      u"mixed ' \" \\ ; , = { }"_uc,
      u"\u00A0nbsp\u3000"_uc,
      u"\uFFFE\uFFFF"_uc,
      u"\u0085\u2028"_uc,
      ucstring(u"nul\0inside"_uc),
  };
  // A name is written without quotes, so what is harmless in a value has to be tried here
  // separately. "<CR>in name" must not turn into a line break, and "100" must stay a name although
  // it is all digits.
  const ucstring names[] = {
      u"Plain"_uc,
      u"with space"_uc,
      u"dots.and-dashes_"_uc,
      u"\u00DCn\u00EFc\u00F6d\u00E9"_uc,
      u"\u540D\u524D"_uc,
      u"\U0001F600name"_uc,
      u"back\\slash"_uc,
      u"<CR>in name"_uc,
      u"a,b"_uc,
      ucstring(u"n\0ul"_uc),
      u"\u2028x\u0085"_uc,
      u"tab\tinside"_uc,
      u"100"_uc,
      u"Value PASSWORD"_uc,
  };

  PluginPrefsEx prefs;
  int n = 0;
  for (const ucstring& value : values) {
    // There are more values than names, so the names are reused in turn and the running number
    // keeps them apart: value 0 goes under "Plain0" and value 14 under "Plain14". Without it,
    // later values would overwrite earlier ones and leave them untested.
    const ucstring name = names[n % std::size(names)] + uc(std::to_string(n));
    ASSERT_EQ(u8(prefs.setStringPref(name, value)), "") << n;
    ++n;
  }
  for (const ucstring& name : names) ASSERT_EQ(u8(prefs.setStringPref(name, u"v"_uc)), "");
  prefs.setListPref(uc("list1"), u"line1\rline2"_uc);
  prefs.setListPref(uc("list2"), u"a\r\nb\nc;\"q\"\\"_uc);
  // A return at the end and a lone return stand for empty lines at the edge of a list, which are
  // easily lost when the text is split and joined.
  prefs.setListPref(uc("list3"), u"x\r"_uc);
  prefs.setListPref(uc("list4"), u"\r"_uc);
  prefs.setBooleanPref(uc("AddHelp"), false);
  prefs.setPasswordPref(uc("Some Password"), u"p\u00E4ss \"w;rd\" \U0001F600"_uc);
  // The description is taken before the save, so it reflects what the setters stored and not
  // anything that saving might change.
  const std::string before = describe(prefs.systemPrefs());

  ASSERT_EQ(u8(prefs.save()), "");
  PluginPrefsEx again;
  ASSERT_TRUE(again.load(true));
  EXPECT_EQ(describe(again.systemPrefs()), before);
  EXPECT_EQ(again.passwordPref(uc("SOME PASSWORD"), ucstring()),
            u"p\u00E4ss \"w;rd\" \U0001F600"_uc);
}

// Line breaks inside a string come back as the lines of a list, which is how Configure stores
// any value that holds a return.
TEST_F(PrefsTest, LineBreaksInAStringComeBackAsLines) {
  PluginPrefs prefs;
  prefs.setStringPref(uc("cr"), u"a\rb"_uc);
  prefs.setStringPref(uc("lf"), u"a\nb;c"_uc);
  prefs.setStringPref(uc("crlf"), u"a\r\n\"b\""_uc);
  ASSERT_EQ(u8(prefs.save()), "");
  // CR, LF and CR LF each count as one break, so "crlf" gives two lines and not a third, empty one
  // between them.
  EXPECT_EQ(reread(), "cr=list[a][b], lf=list[a][b;c], crlf=list[a][\"b\"]");
}

TEST_F(PrefsTest, NamesTheFileCannotGiveBackAreRefused) {
  PluginPrefsEx prefs;
  prefs.setStringPref(uc("keep"), uc("1"));
  ASSERT_EQ(u8(prefs.save()), "");
  // The bytes are remembered so that the save after the refusals can be shown to write the same
  // file again.
  const std::string file = read(kPrefsFile);

  const ucstring refused[] = {
      u"a=b"_uc,  u"line\rbreak"_uc, u"line\nbreak"_uc, u"dollar$"_uc, u"semi;colon"_uc,
      u"it's"_uc, u"\"quoted\""_uc,  u"brace{"_uc,      u"brace}"_uc,
  };
  for (const ucstring& name : refused) {
    SCOPED_TRACE(showUnits(name));
    // The four setters must give the same message, with the name exactly as it was passed in.
    const std::string expected = "Invalid Preference Name: " + u8(name);
    EXPECT_EQ(u8(prefs.setStringPref(name, uc("x"))), expected);
    EXPECT_EQ(u8(prefs.setListPref(name, uc("x\ry"))), expected);
    EXPECT_EQ(u8(prefs.setBooleanPref(name, true)), expected);
    EXPECT_EQ(u8(prefs.setPasswordPref(name, uc("x"))), expected);
  }
  // A refused name leaves no trace in the set, not even an empty entry.
  EXPECT_EQ(describe(prefs.systemPrefs()), "keep=str\"1\"");
  ASSERT_EQ(u8(prefs.save()), "");
  EXPECT_EQ(read(kPrefsFile), file);
}

// ---- Saving the whole file or nothing -------------------------------------------------------

TEST_F(PrefsTest, AFailedSaveKeepsTheOldFile) {
  const std::string old = kMark + "a=\"old\"";
  // A set larger than the stream's buffer, so that a failure can strike in the middle.
  std::string big(40000, 'x');
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string errorStart;
  };
  // Each case breaks one step of replacing the file: create, write, flush to disk or rename.
  // ENOSPC during a write is reported as -34, while EIO and EXDEV both appear as -36. The create
  // errors are compared up to the dot that begins the temporary file's name, since the expected
  // text leaves the rest of that name open.
  const Case cases[] = {
      {"the temporary file cannot be made",
       [] { injectFileReplaceFailureForTesting(FileReplaceCall::Create, ENOSPC); },
       "Could not Save Prefs: Error Creating File /Users/user/Library/Preferences/Ryx/Ryx "
       "Tavrel/2.1/."},
      {"it cannot be opened",
       [] { injectFileReplaceFailureForTesting(FileReplaceCall::Create, EACCES); },
       "Could not Save Prefs: Error Creating File /Users/user/Library/Preferences/Ryx/Ryx "
       "Tavrel/2.1/."},
      {"the first write fails",
       [] { injectFileReplaceFailureForTesting(FileReplaceCall::Write, ENOSPC); },
       "Could not Save Prefs: Could not write to file; MacError: -34"},
      {"a write in the middle fails",
       [] { injectFileReplaceFailureForTesting(FileReplaceCall::Write, ENOSPC, 1, 100); },
       "Could not Save Prefs: Could not write to file; MacError: -34"},
      {"the bytes do not reach the disk",
       [] { injectFileReplaceFailureForTesting(FileReplaceCall::Sync, EIO); },
       "Could not Save Prefs: Could not Flush File to Disk: " + kPrefsFile + "; MacError: -36"},
      {"the rename fails",
       [] { injectFileReplaceFailureForTesting(FileReplaceCall::Rename, EXDEV); },
       "Could not Save Prefs: Could not Replace File: " + kPrefsFile + "; MacError: -36"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeFile(kPrefsFile, old);
    PluginPrefs prefs;
    prefs.setStringPref(uc("a"), uc(big));
    c.plant();
    const std::string error = u8(prefs.save());
    // Planted failures are lifted as soon as the error text is taken, so that they cannot disturb
    // the checks below or the second save.
    clearForkFailuresForTesting();
    clearFileSystemFailuresForTesting();
    clearFileReplaceFailuresForTesting();
    EXPECT_EQ(error.substr(0, c.errorStart.size()), c.errorStart) << error;
    EXPECT_GT(error.size(), std::string("Could not Save Prefs: ").size());
    EXPECT_EQ(read(kPrefsFile), old);
    // No temporary file may stay beside the preferences after a failure, whichever step it struck.
    EXPECT_EQ(names(kVersionFolder), std::set<std::string>{"Ryx Tavrel Prefs"});

    // The same object saves again without the value being set anew: a failed save keeps the change
    // pending.
    ASSERT_EQ(u8(prefs.save()), "");
    EXPECT_EQ(read(kPrefsFile), kMark + "a=\"" + big + "\"");
  }
}

TEST_F(PrefsTest, AFolderInTheFilesPlaceIsReported) {
  // A folder under the file's name is reported and left standing; the save does not replace it.
  makeFolder(kPrefsFile);
  PluginPrefs prefs;
  prefs.setStringPref(uc("a"), uc("1"));
  EXPECT_EQ(u8(prefs.save()), "Could not Save Prefs: Error Saving to " + kPrefsFile +
                                  "; The Path references a Folder instead of a File.");
  EXPECT_TRUE(isFolder(kPrefsFile));
}

// ---- Import from an older version folder -----------------------------------------------------

TEST_F(PrefsTest, ImportChoosesTheNewestOlderVersionFolder) {
  enum Kind { FolderWithFile, EmptyFolder, PlainFile, FolderWithOldFileName };
  struct Entry {
    std::string name;
    Kind kind;
  };
  struct Case {
    std::string product;
    std::vector<Entry> entries;
    std::string imported;  // empty: nothing
  };
  // Folder names are compared as decimal numbers with the current 2.1. So 2.05 lies between 2.0
  // and 2.1 and is chosen, and as it holds no file nothing is imported; there is no fallback to
  // 2.0. 2.10 equals 2.1 and 3.0 is newer, so neither counts as older. "-1.0", "2.0b" and "0" are
  // not taken as versions, and a plain file named 2.0 is passed over in favour of the folder 1.5.
  const Case cases[] = {
      {"Ryx Tavrel", {{"1.0", FolderWithFile}, {"2.0", FolderWithFile}}, "2.0"},
      {"Ryx Tavrel", {{"2.0", FolderWithFile}, {"2.05", EmptyFolder}}, ""},
      {"Ryx Tavrel", {{"2.10", FolderWithFile}, {"3.0", FolderWithFile}}, ""},
      {"Ryx Tavrel",
       {{"-1.0", FolderWithFile}, {"2.0b", FolderWithFile}, {"0", FolderWithFile}},
       ""},
      {"Ryx Tavrel", {{"2.0", PlainFile}, {"1.5", FolderWithFile}}, "1.5"},
      {"Ryx Tavrel", {{"1.0", FolderWithOldFileName}}, "1.0"},
      {"Ryx Tavrel", {}, ""},
      {"Ryx_Tavrel", {{"2.0", FolderWithFile}, {"1.9", FolderWithFile}}, "2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product + " importing " + c.imported);
    removeRyxFolder();
    const std::string product = kPrefsFolder + "/Ryx/" + c.product;
    makeFolder(product);
    for (const Entry& e : c.entries) {
      const std::string path = product + "/" + e.name;
      // The content names the folder it lies in, so the loaded value itself proves which version
      // was imported.
      const std::string content = kMark + "from=\"" + e.name + "\"";
      switch (e.kind) {
        case FolderWithFile:
          makeFile(path + "/Ryx Tavrel Prefs", content);
          break;
        case FolderWithOldFileName:
          makeFile(path + "/Ryx_Tavrel Prefs", content);
          break;
        case EmptyFolder:
          makeFolder(path);
          break;
        case PlainFile:
          makeFile(path, content);
          break;
      }
    }

    PluginPrefsEx prefs;
    EXPECT_EQ(prefs.load(true), !c.imported.empty());
    EXPECT_EQ(u8(prefs.importedVersion()), c.imported);
    const std::string current = product + "/2.1/Ryx Tavrel Prefs";
    if (c.imported.empty()) {
      EXPECT_EQ(describe(prefs.systemPrefs()), "");
      EXPECT_FALSE(exists(current));
    } else {
      EXPECT_EQ(describe(prefs.systemPrefs()), "from=str\"" + c.imported + "\"");
      // The import writes the set into the current version's folder during the load, without a
      // separate call to save.
      EXPECT_EQ(read(current), kMark + "from=\"" + c.imported + "\"");
      // The file now exists: the next load reads it and imports nothing.
      EXPECT_TRUE(prefs.load(true));
      // The later load leaves importedVersion as it was: it tells what this object has imported,
      // not what its last load did.
      EXPECT_EQ(u8(prefs.importedVersion()), c.imported);
    }
  }
}

TEST_F(PrefsTest, ImportKeepsTheDebugSwitchesInForce) {
  makeFile(kProductFolder + "/2.0/Ryx Tavrel Prefs", kMark + "DebugMode=\"On\"\rx=1");
  PluginPrefsEx prefs;
  ASSERT_TRUE(prefs.load(true));
  // The older file's DebugMode line neither turns debug mode on nor reaches the new file. The
  // switches in force at the time of the import decide.
  EXPECT_EQ(debugMode(), DebugModeTypeOff);
  EXPECT_EQ(read(kPrefsFile), kMark + "x=1");

  removeRyxFolder();
  makeFile(kProductFolder + "/2.0/Ryx Tavrel Prefs", kMark + "x=1");
  // The reverse case: the older file says nothing about the system log, but the process has it on,
  // so the imported file gains that line.
  setUseSystemLog(true);
  PluginPrefsEx second;
  ASSERT_TRUE(second.load(true));
  EXPECT_EQ(read(kPrefsFile), kMark + "x=1\rUseSystemLog=\"On\"");
  EXPECT_EQ(second.lastCheckTime(), static_cast<std::uint32_t>(modified(kPrefsFile)));
}

// Without a product folder the import has no folder of its own to look into.
TEST_F(PrefsTest, ImportNeverLooksOutsideTheProductFolder) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::string imported;
  };
  // The first two cases plant a folder 2.0 one or two levels too high, where a search starting
  // from an empty or shortened path would find it. In the third, the file lies where it belongs,
  // and the import must also make the version folder.
  const Case cases[] = {
      {"no Ryx folder", {kPrefsFolder + "/2.0/Ryx Tavrel Prefs"}, ""},
      {"no product folder",
       {kPrefsFolder + "/2.0/Ryx Tavrel Prefs", kPrefsFolder + "/Ryx/2.0/Ryx Tavrel Prefs"},
       ""},
      {"a product folder without its version folder",
       {kProductFolder + "/2.0/Ryx Tavrel Prefs"},
       "2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(host(kPrefsFolder));
    for (const std::string& file : c.files) makeFile(file, kMark + "from=\"elsewhere\"");

    PluginPrefsEx prefs;
    EXPECT_EQ(prefs.load(false), !c.imported.empty());
    EXPECT_EQ(u8(prefs.importedVersion()), c.imported);
    EXPECT_EQ(exists(kPrefsFile), !c.imported.empty());
    if (c.imported.empty()) {
      EXPECT_EQ(describe(prefs.systemPrefs()), "");
      // An unforced load that finds nothing does not make the product folder, unlike the forced
      // load in the first-start test.
      EXPECT_FALSE(exists(kProductFolder));
    }
  }
}

// ---- Passwords ------------------------------------------------------------------------------

TEST_F(PrefsTest, AsciiPasswordsAreStoredScrambledAndReadBackPlain) {
  const std::string passwords[] = {"",
                                   "a",
                                   "ab",
                                   "Secret1",
                                   "0123456789",
                                   "abcdefghijklmnopqrstuvwxyz",
                                   "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
  PluginPrefsEx prefs;
  for (const std::string& password : passwords) {
    SCOPED_TRACE(password);
    ASSERT_EQ(u8(prefs.setPasswordPref(uc("MyPassword"), uc(password))), "");
    RyxVariableList::const_iterator stored;
    ASSERT_TRUE(prefs.systemPrefs().variableWithName(uc("mypassword"), stored));
    // What is stored is the scrambled text itself, as an ordinary string under the given name.
    EXPECT_EQ(u8(stored->stringValue()), encryptPassword(password));
    // Two characters are stored for each one of the password, plus one more when its length is
    // odd: "" gives 0, "a" gives 3, "ab" gives 4 and "Secret1" gives 15.
    EXPECT_EQ(stored->stringValue().size(), 2 * password.size() + password.size() % 2);
    EXPECT_EQ(u8(prefs.passwordPref(uc("MYPASSWORD"), uc("default"))), password);
  }
  ASSERT_EQ(u8(prefs.save()), "");
  PluginPrefsEx again;
  ASSERT_TRUE(again.load(true));
  // Every round of the loop overwrote the same entry, so the file holds the last password of the
  // table.
  EXPECT_EQ(u8(again.passwordPref(uc("myPASSWORD"), ucstring())), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST_F(PrefsTest, PasswordEdgeCases) {
  PluginPrefsEx prefs;
  // The default is handed back as it is; it is not unscrambled.
  EXPECT_EQ(u8(prefs.passwordPref(uc("Password"), uc("default"))), "default");

  // Text beyond ASCII comes back as it was, in memory and through the file.
  const ucstring wide = u"p\u00E4\u00DFw\u00F6rd \u5BC6\u7801 \U0001F511"_uc;
  prefs.setPasswordPref(uc("Password"), wide);
  EXPECT_EQ(prefs.passwordPref(uc("password"), ucstring()), wide);

  // A plain value read as a password is unscrambled into something else.
  prefs.setStringPref(uc("PlainPassword"), uc("plain"));
  EXPECT_EQ(u8(prefs.passwordPref(uc("PlainPassword"), ucstring())), decryptPassword("plain"));

  // A password kept in the local set is found there first.
  prefs.mutableLocalPrefs().addStringVariable(uc("Password"), uc("x"), true);
  prefs.setPasswordPref(uc("Password"), uc("local"));
  EXPECT_EQ(u8(prefs.passwordPref(uc("Password"), ucstring())), "local");
  prefs.mutableLocalPrefs().removeVariable(uc("Password"));

  ASSERT_EQ(u8(prefs.save()), "");
  PluginPrefsEx again;
  ASSERT_TRUE(again.load(true));
  EXPECT_EQ(again.passwordPref(uc("PASSWORD"), ucstring()), wide);
}

}  // namespace
