/*
 * Registers the plug-in's calculation functions with the host from one table of rows and withdraws
 * them again. A row holds the bare texts; registration adds the common prefix, the search tags
 * and, when the "AddHelp" preference is on, a help comment, and picks the form that suits the
 * host's version. Registration makes a first pass over the table and a second over the refused
 * rows, and its final status decides whether the plug-in loads. Withdrawal works through the ids
 * of the old file functions and then the table's own, holding back the first exception until both
 * lists are done.
 */
#include "plugin/RegistrationTable.h"

#include <exception>
#include <list>
#include <vector>
#include <memory>

#include "core/log/DebugLog.h"
#include "core/variables/RyxVariable.h"
#include "core/text/StringConcatenator.h"
#include "frame/PluginConfig.h"
#include "frame/PluginPrefs.h"
#include "frame/EnvEvaluate.h"

// The rows, each defined in its function's own file.
extern const FunctionRegistration kAddFieldRegistration;
extern const FunctionRegistration kAddRecordRegistration;
extern const FunctionRegistration kAddTableRegistration;
extern const FunctionRegistration kEscapeQuotesRegistration;
extern const FunctionRegistration kExecuteSQLRegistration;
extern const FunctionRegistration kExecuteSQLExRegistration;
extern const FunctionRegistration kFieldExistsRegistration;
extern const FunctionRegistration kFindRecordsRegistration;
extern const FunctionRegistration kGetAsSQLDateRegistration;
extern const FunctionRegistration kGetAsSQLTimeRegistration;
extern const FunctionRegistration kGetAsSQLTimestampRegistration;
extern const FunctionRegistration kGetBaseTableNamesRegistration;
extern const FunctionRegistration kGetFieldIDsRegistration;
extern const FunctionRegistration kGetFieldNamesRegistration;
extern const FunctionRegistration kGetFieldTypesRegistration;
extern const FunctionRegistration kGetFieldValueByFindRegistration;
extern const FunctionRegistration kGetFieldValueByIDRegistration;
extern const FunctionRegistration kGetFMErrorTextRegistration;
extern const FunctionRegistration kGetLayoutFieldNamesRegistration;
extern const FunctionRegistration kGetLayoutIDsRegistration;
extern const FunctionRegistration kGetLayoutNamesRegistration;
extern const FunctionRegistration kGetRecordDataRegistration;
extern const FunctionRegistration kGetRecordDataColumnCountRegistration;
extern const FunctionRegistration kGetRecordDataRowCountRegistration;
extern const FunctionRegistration kGetTOIDsRegistration;
extern const FunctionRegistration kGetTONamesRegistration;
extern const FunctionRegistration kLayoutExistsRegistration;
extern const FunctionRegistration kRemoveFieldRegistration;
extern const FunctionRegistration kRemoveRecordByFindRegistration;
extern const FunctionRegistration kRemoveRecordByIDRegistration;
extern const FunctionRegistration kRemoveTableRegistration;
extern const FunctionRegistration kSetFieldValueByFindRegistration;
extern const FunctionRegistration kSetFieldValueByIDRegistration;
extern const FunctionRegistration kTOExistsRegistration;
extern const FunctionRegistration kUpdateRecordByFindRegistration;
extern const FunctionRegistration kUpdateRecordByIDRegistration;
extern const FunctionRegistration kConfigureRegistration;
extern const FunctionRegistration kVersionRegistration;
extern const FunctionRegistration kVersionAutoUpdateRegistration;

namespace {

// Registration order: the host lists the functions in it. A refused row does not stop the
// rows after it; it is tried once more at the end of the pass.
constexpr const FunctionRegistration* kPluginFunctionTable[] = {
    &kAddFieldRegistration,
    &kAddRecordRegistration,
    &kAddTableRegistration,
    &kEscapeQuotesRegistration,
    &kExecuteSQLRegistration,
    &kExecuteSQLExRegistration,
    &kFieldExistsRegistration,
    &kFindRecordsRegistration,
    &kGetAsSQLDateRegistration,
    &kGetAsSQLTimeRegistration,
    &kGetAsSQLTimestampRegistration,
    &kGetBaseTableNamesRegistration,
    &kGetFieldIDsRegistration,
    &kGetFieldNamesRegistration,
    &kGetFieldTypesRegistration,
    &kGetFieldValueByFindRegistration,
    &kGetFieldValueByIDRegistration,
    &kGetFMErrorTextRegistration,
    &kGetLayoutFieldNamesRegistration,
    &kGetLayoutIDsRegistration,
    &kGetLayoutNamesRegistration,
    &kGetRecordDataRegistration,
    &kGetRecordDataColumnCountRegistration,
    &kGetRecordDataRowCountRegistration,
    &kGetTOIDsRegistration,
    &kGetTONamesRegistration,
    &kLayoutExistsRegistration,
    &kRemoveFieldRegistration,
    &kRemoveRecordByFindRegistration,
    &kRemoveRecordByIDRegistration,
    &kRemoveTableRegistration,
    &kSetFieldValueByFindRegistration,
    &kSetFieldValueByIDRegistration,
    &kTOExistsRegistration,
    &kUpdateRecordByFindRegistration,
    &kUpdateRecordByIDRegistration,
    &kConfigureRegistration,
    &kVersionRegistration,
    &kVersionAutoUpdateRegistration,
};

// Ids of file functions that older plug-ins of this family registered; withdrawn at every
// unregistration so that a host that still lists one forgets it. The order is kept as is.
constexpr std::int16_t kFileFunctionIds[] = {2010, 2020, 2030, 2035, 2040, 2050, 2055,
                                             2065, 2060, 2070, 2075, 2080, 2085, 2090,
                                             2095, 2100, 2115, 2116, 2110, 2120, 2130};

// Put before the row's name and its prototype alike, so the two must not carry it themselves.
constexpr char16_t kNamePrefix[] = u"RyxTavrel_";
// Follows the row's own tag words, hence the leading space; the bar parts the tags from the
// description. The Version row gives "Version RyxTavrel Ryx Tavrel|Returns the version of the
// plug-in."
constexpr char16_t kTagSuffix[] = u" RyxTavrel Ryx Tavrel|";
// Opens a calculation comment on a new line after the prototype; kHelpCloser ends it. A
// description or help text must therefore not contain the closing mark itself.
constexpr char16_t kHelpOpener[] = u"\r/* ";
constexpr char16_t kHelpSeparator[] = u"\r";
constexpr char16_t kHelpCloser[] = u" */";

// These four characters are also the first four of kPluginOptions, the id the host is told in get
// string 131; the two must change together. Withdrawal has to use the same id as registration.
fmx::QuadCharAutoPtr newPluginId() { return fmx::QuadCharAutoPtr('R', 'y', 'x', 't'); }

// Copies nothing: the view points into the row's own text and is good only as long as that text.
ucstring_view view(std::u16string_view text) {
  return ucstring_view(reinterpret_cast<const unichar*>(text.data()), text.size());
}

// The length is passed along, so the text needs no closing 0 unit, and the same host text object
// can be filled again for the next row.
void assign(fmx::TextAutoPtr& text, const ucstring& units) {
  text->AssignUnicodeWithLength(units.data(), static_cast<fmx::uint32>(units.size()));
}

// The trace scope of a pass; none while debug mode is off or when it cannot be made.
std::unique_ptr<FunctionDebug> traceScope(const char* functionName) {
  std::unique_ptr<FunctionDebug> debug;
  if (debugMode()) {
    try {
      debug.reset(new FunctionDebug(__FILE__, __LINE__, functionName));
    } catch (...) {
      // Tracing is a convenience: the pass goes on without it.
    }
  }
  return debug;
}

void trace(const std::unique_ptr<FunctionDebug>& debug, unsigned line, const ucstring& text) {
  if (debug) debug->output(line, text);
}


// The "AddHelp" preference; on when the preferences cannot be reached.
bool addHelpPreference(const std::unique_ptr<FunctionDebug>& debug) {
  // Held until the function returns, because the iterator and the preferences object are read
  // under this lock.
  PluginConfigLockHold hold;
  const ucstring lockError = hold.take();
  if (!lockError.empty()) {
    trace(debug, __LINE__, StrCat(u"Error getting Plugin Config Lock: ") + lockError);
    return true;
  }
  std::list<RyxVariable>::const_iterator prefsVar;
  const ucstring error = getPluginConfigVar(u"PluginPrefs"_uc, &prefsVar);
  if (!error.empty()) {
    trace(debug, __LINE__, StrCat(u"Error getting Plugin Prefs Config Var: ") + error);
    return true;
  }
  // The address of the preferences object is kept in the variable's integer value, so it has to be
  // tested before use.
  const auto* prefs = reinterpret_cast<const PluginPrefs*>(prefsVar->integerValue());
  if (!prefs) {
    trace(debug, __LINE__, u"PluginPrefs Config Var is NULL."_uc);
    return true;
  }
  // The fallback given here is true, in line with the early returns above: help is left out only
  // when the preference says so.
  const bool addHelp = prefs->booleanPref(u"AddHelp"_uc, true);
  if (addHelp) trace(debug, __LINE__, u"Adding Help to Functions."_uc);
  return addHelp;
}

// Uses a row's Old texts only on hosts before 11 and only where the row has them; otherwise the
// current ones serve. With help on, VersionAutoUpdate gives "RyxTavrel_VersionAutoUpdate", a line
// break, and its description between comment marks.
ucstring prototypeText(const FunctionRegistration& row, bool fm11, bool addHelp) {
  const std::u16string_view prototype =
      (!fm11 && row.prototypeOld) ? *row.prototypeOld : row.prototype;
  const std::u16string_view help = (!fm11 && row.helpOld) ? *row.helpOld : row.help;
  const std::u16string_view description = row.description;
  // With neither description nor help there is nothing to wrap, so no empty comment is appended.
  if (!addHelp || (description.empty() && help.empty()))
    return StrCat(kNamePrefix) + view(prototype);
  return StrCat(kNamePrefix) + view(prototype) + kHelpOpener + view(description) +
         view(!description.empty() && !help.empty() ? kHelpSeparator : u"") + view(help) +
         kHelpCloser;
}

}  // namespace

// The span refers to a constant array that lasts as long as the plug-in is loaded, so callers may
// keep it and free nothing.
std::span<const FunctionRegistration* const> pluginFunctionTable() { return kPluginFunctionTable; }

// Answers 0 when no row is still refused after the second pass. A row that fails first and
// succeeds on the retry leaves no mark on the result; an empty table also answers 0.
std::int16_t registerFunctionTable(std::span<const FunctionRegistration* const> table) {
  // The log shows this pass under the name of pluginRegisterFunctions, not of the function it runs
  // in.
  const std::unique_ptr<FunctionDebug> debug = traceScope("pluginRegisterFunctions");
  const fmx::QuadCharAutoPtr pluginId = newPluginId();
  // These three texts are made once and refilled for each row by registerRow, which captures them
  // by reference.
  fmx::TextAutoPtr name;
  fmx::TextAutoPtr prototype;
  fmx::TextAutoPtr description;

  // Read once before the rows, so that one pass gives the same help setting to the whole table and
  // takes the configuration lock a single time.
  const bool addHelp = addHelpPreference(debug);
  const bool fm11 = envIsFM_11_0_Plus();
  trace(debug, __LINE__, u"Adding Plugin Functions"_uc);

  const auto registerRow = [&](const FunctionRegistration& row) -> fmx::errcode {
    assign(name, StrCat(kNamePrefix) + view(row.name));
    assign(prototype, prototypeText(row, fm11, addHelp));
    assign(description, StrCat(view(row.tagWords)) + kTagSuffix + view(row.description));
    const std::uint32_t flags = (!fm11 && row.flagsOld) ? *row.flagsOld : row.flags;
    // Only the extended call takes the description with its search tags. Older hosts get neither
    // as a separate text; there the description shows only inside the prototype's help comment.
    if (envIsFM_15_0_Plus())
      return fmx::ExprEnv::RegisterExternalFunctionEx(*pluginId, row.functionId, *name, *prototype,
                                                      *description, row.minArgs, row.maxArgs,
                                                      flags, row.callback);
    return fmx::ExprEnv::RegisterExternalFunction(*pluginId, row.functionId, *name, *prototype,
                                                  row.minArgs, row.maxArgs, flags, row.callback);
  };

  // Every row is registered, also after one failed, so that one fault never costs the
  // plug-in the functions after it. A row that failed is tried once more at the end, after
  // its id was withdrawn: the host may still hold it from a shutdown that could not withdraw
  // it, and a passing fault has passed by then.
  std::vector<const FunctionRegistration*> failed;
  for (const FunctionRegistration* row : table) {
    trace(debug, __LINE__, StrCat(u"Adding ") + view(row->name) + u" Function");
    fmx::errcode status = 0;
    try {
      status = registerRow(*row);
    } catch (...) {
      // Any non-zero value would do here: it only sends the row to the second pass and is never
      // returned.
      status = -1;
    }
    if (status != 0) failed.push_back(row);
  }

  fmx::errcode result = 0;
  std::exception_ptr fault;
  for (const FunctionRegistration* row : failed) {
    trace(debug, __LINE__, StrCat(u"Adding ") + view(row->name) + u" Function again");
    try {
      // A throw here is ignored, since the host may not hold the id at all; the registration that
      // follows decides whether the row failed.
      fmx::ExprEnv::UnRegisterExternalFunction(*pluginId, row->functionId);
    } catch (...) {
    }
    try {
      const fmx::errcode status = registerRow(*row);
      // Keeps the first refusal of the second pass; later ones change nothing, but their rows are
      // still tried.
      if (status != 0 && result == 0) result = status;
    } catch (...) {
      if (!fault) fault = std::current_exception();
    }
  }
  // A status outweighs an exception: if one row is refused with a code and another throws, the
  // code is returned. During init both end as kInitRefused, one through glueInit and the other
  // through the catch in FMExternCallProc.
  if (result == 0 && fault) std::rethrow_exception(fault);
  return result;
}

namespace {

// Withdraws every id, whatever the host answers to one of them; the first fault is raised
// again once all were tried.
template <typename Ids>
void withdrawAll(const fmx::QuadChar& pluginId, const Ids& ids) {
  std::exception_ptr fault;
  for (const std::int16_t functionId : ids) {
    try {
      // The host's status is not looked at, so an id it does not know counts as done; only an
      // exception is remembered.
      fmx::ExprEnv::UnRegisterExternalFunction(pluginId, functionId);
    } catch (...) {
      if (!fault) fault = std::current_exception();
    }
  }
  if (fault) std::rethrow_exception(fault);
}

}  // namespace

// Works on a fixed list of ids and needs no rows, because this plug-in's table has no functions
// under them.
void fileUnregisterFunctions() {
  const std::unique_ptr<FunctionDebug> debug = traceScope("fileUnregisterFunctions");
  const fmx::QuadCharAutoPtr pluginId = newPluginId();
  withdrawAll(*pluginId, kFileFunctionIds);
}

// Takes the same kind of table as registerFunctionTable and should be given the one that was
// registered, since only the ids in it are withdrawn besides the file functions.
void unregisterFunctionTable(std::span<const FunctionRegistration* const> table) {
  const std::unique_ptr<FunctionDebug> debug = traceScope("pluginUnregisterFunctions");
  const fmx::QuadCharAutoPtr pluginId = newPluginId();
  trace(debug, __LINE__, u"Removing File Functions"_uc);
  std::exception_ptr fault;
  try {
    fileUnregisterFunctions();
  } catch (...) {
    // Kept instead of passed on at once, so that a fault among the file functions does not leave
    // the plug-in's own functions registered.
    fault = std::current_exception();
  }
  trace(debug, __LINE__, u"Removing Plugin Functions"_uc);
  // A function the host does not know is passed over: the whole list is always worked.
  std::vector<std::int16_t> ids;
  ids.reserve(table.size());
  // Gathers the bare ids so that withdrawAll can serve this list and the fixed array alike.
  for (const FunctionRegistration* row : table) ids.push_back(row->functionId);
  try {
    withdrawAll(*pluginId, ids);
  } catch (...) {
    // A fault from the file functions came first and is the one reported; this one counts only if
    // there was none.
    if (!fault) fault = std::current_exception();
  }
  // Reaches the caller only after both lists were worked. pluginShutdown and pluginAppPrefs catch
  // it, trace it and go on.
  if (fault) std::rethrow_exception(fault);
}

// The status goes through pluginInit to glueInit, where anything but 0 refuses the load.
std::int16_t pluginRegisterFunctions() { return registerFunctionTable(pluginFunctionTable()); }

// Uses the same table as registration, so a row added there is also withdrawn here without further
// change.
void pluginUnregisterFunctions() { unregisterFunctionTable(pluginFunctionTable()); }
