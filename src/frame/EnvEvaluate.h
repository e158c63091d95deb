// EnvEvaluate: the host-version tests and the one road to the host's calculation engine.
//
// The tests decide which host interface a caller may use; they read the host facts afresh on
// every call (nothing is cached), so they answer false until the host has said who it is.
//
// envEvaluate hands a calculation to the host unchanged (not trimmed, no placeholders
// replaced) and gives back its result in one of three shapes: a typed variable, its text form,
// or that text split into trimmed lines. The result is emptied before the host is asked and
// stays empty on failure. Errors come back as text, never thrown; a fault of a host call
// (out of memory, host failure) is not caught here.
//
// Usage:
//   ucstring path;
//   ucstring error = envEvaluate(environment, u"Get(FilePath)"_uc, &path, false, nullptr);
//   if (!error.empty()) return StrCat(u"Error Getting Path: ") + error;
#pragma once

#include <cstdint>

#include "core/variables/RyxVariable.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"

// ---- Host-version tests ----

// Host 8.5 or later (version text above 8.4).
bool envIsFM_8_5_Plus();
// Host 11 or later (extension API version above 51).
bool envIsFM_11_0_Plus();
// Host 15 or later (extension API version above 55): the host has sessions.
bool envIsFM_15_0_Plus();
// Host 8.0v2 or 8.0v3.
bool envIsFM_8_0_2_Or_8_0_3();

// ---- Calculation evaluation ----
// `quiet` keeps the call out of the debug log. `fmError` (may be null) receives the host's
// error code, 0 on success; it is left alone when the call fails before reaching the host.

// The result typed as the host typed it (text: string, number: float, boolean: integer, date,
// time, timestamp; empty or invalid values: undefined), unnamed. "You must specify a
// Calculation." for an empty calculation, "Output Variable is NULL.", or "Error Evaluating;
// FileMaker Error: " + the host error's text; the result is cleared once both checks pass.
ucstring envEvaluate(const fmx::ExprEnv& environment, const ucstring& calculation,
                     RyxVariable* result, bool quiet, std::int16_t* fmError);
// The result's text form (numbers with 6 significant digits). "Output String is NULL." is
// tested before the calculation.
ucstring envEvaluate(const fmx::ExprEnv& environment, const ucstring& calculation,
                     ucstring* result, bool quiet, std::int16_t* fmError);
// The text form's lines (split at CR, LF and CR LF), each trimmed, empty ones kept: an empty
// result is one empty line. "Output List is NULL." is tested before the calculation.
ucstring envEvaluate(const fmx::ExprEnv& environment, const ucstring& calculation,
                     ucstringlist* result, bool quiet, std::int16_t* fmError);
