// FunctionFrame: the prologue and epilogue that every calculation function runs in.
//
// functionBegin finds the calling session's state, lets the preferences re-read their file
// when it changed, and turns the host's parameters into variables; the function computes one
// RyxVariable; functionEnd writes it into the host's result with the host type that fits it.
// So every function answers with the same frame texts and converts results the same way.
//
// Usage (every callback; exceptions of host calls pass through both and reach the
// callback's own catch-all):
//   PluginVariables* session = nullptr;
//   RyxVariableArray parameters;
//   RyxVariable answer;
//   ucstring error = functionBegin(&session, environment, dataVect, &parameters);
//   if (!error.empty()) answer = ... StrCat(u"ERROR: Configure: ") + error ...;
//   else ... compute answer from parameters ...;
//   functionEnd(answer, result, dataVect);   // on both paths
#pragma once

#include "core/variables/RyxVariable.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"
#include "frame/PluginVariables.h"

// Finds the caller's session state (stored through `session` when given), reloads the
// preferences when their file changed, and appends every host parameter, in order and
// unnamed, to `parameters` when given; a parameter that cannot be read is an undefined
// variable in its place. Empty text on success; else the session look-up's own text, "Could
// not get Plugin Config Lock: " + text, "Could not get PluginPrefs Config Var: " + text or
// "PluginPrefs Config Var is NULL.". The configuration lock is held only inside, and released
// on every way out.
ucstring functionBegin(PluginVariables** session, const fmx::ExprEnv& environment,
                       const fmx::DataVect& hostParameters, RyxVariableArray* parameters);

// Writes `answer` into the host's `result`, texts in the locale of parameter 0 (the system's
// without parameters):
//   integer          a number, exactly, also beyond 32 bits
//   float            a number
//   numeric string   a number read from the text ("" as 0)
//   list             its lines joined by carriage returns, as text
//   date, time,      the host's date, time or timestamp
//   timestamp
//   string, array    its text; an empty text leaves `result` as the host passed it in
//   undefined,       the text "ERROR: Plugin Function did not set a result.", also written
//   pointer          to the debug log
void functionEnd(const RyxVariable& answer, fmx::Data& result, const fmx::DataVect& hostParameters);

// Writes the text answer `text` as functionEnd writes a string variable that holds it.
void functionEndText(const ucstring& text, fmx::Data& result,
                     const fmx::DataVect& hostParameters);
