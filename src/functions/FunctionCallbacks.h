// The callbacks of the plug-in's data functions, one per registered function (the three
// built-in functions' callbacks are in plugin/BuiltinFunctions.h). Each has the host's callback
// form (fmx::ExternalFunction): the function id (not read), the evaluation environment, the
// parameters and the host value for the result. Each answers failures as a text result that
// begins with "ERROR: " and its name without the "RyxTavrel_" prefix, and returns 0.
//
// Each is defined in its function's file, next to its registration (Function_AddField.cpp
// holds AddFieldFunctionCallback).
#pragma once

#include "fmx/FMWrapper.h"

// A type word must be upper-cased before it goes to sqlTypeOfFieldTypeWord: "Global Number" finds
// nothing there, while "GLOBAL NUMBER" gives "numeric global". An empty optional means an unknown
// word and has to be tested before its text is used.
fmx::errcode AddFieldFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                      const fmx::DataVect& parameters, fmx::Data& result);
// The registration row states how many parameters the host may pass, so a change in how many are
// read needs minArgs and maxArgs changed with it.
fmx::errcode AddRecordFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                       const fmx::DataVect& parameters, fmx::Data& result);
// Type words come from the same table as for AddField, so a row added there adds the word for both
// functions.
fmx::errcode AddTableFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                      const fmx::DataVect& parameters, fmx::Data& result);
// The parameter list must stay that of fmx::ExternalFunction, or the registration row cannot hold
// the callback. A definition with other parameter types would be a separate overload, leaving this
// one undefined when linking.
fmx::errcode EscapeQuotesFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                          const fmx::DataVect& parameters, fmx::Data& result);
// A query that keeps its rows hands them to the session's PluginVariables record, which then owns
// them. Rows kept earlier have to go through clear() first, because setRecordData() does not free
// them.
fmx::errcode ExecuteSQLFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                        const fmx::DataVect& parameters, fmx::Data& result);
// "ERROR: ExecuteSQL" is also the beginning of "ERROR: ExecuteSQLEx", so a test for the shorter
// text matches failures of both functions.
fmx::errcode ExecuteSQLExFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                          const fmx::DataVect& parameters, fmx::Data& result);
// There are three outcomes to tell apart, not two: a check that could not be made gives a text
// beginning with "ERROR: FieldExists", which says nothing about the field.
fmx::errcode FieldExistsFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                         const fmx::DataVect& parameters, fmx::Data& result);
// Host text is read through the session's one reusable buffer, under the configuration lock, so
// what is needed from one parameter must be taken out before the next one is read into it.
fmx::errcode FindRecordsFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                         const fmx::DataVect& parameters, fmx::Data& result);
// A calculation that builds the result into a longer statement should test it for the error prefix
// first, since a failure arrives as ordinary text.
fmx::errcode GetAsSQLDateFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                          const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode GetAsSQLTimeFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                          const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode GetAsSQLTimestampFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                               const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode GetBaseTableNamesFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                               const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode GetFieldIDsFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                         const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode GetFieldNamesFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                           const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode GetFieldTypesFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                           const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode GetFieldValueByFindFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                                 const fmx::DataVect& parameters,
                                                 fmx::Data& result);
// The environment and the parameters are const; the value leaves through `result`, as the return
// value carries neither data nor failure.
fmx::errcode GetFieldValueByIDFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                               const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode GetFMErrorTextFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                            const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode GetLayoutFieldNamesFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                                 const fmx::DataVect& parameters,
                                                 fmx::Data& result);
fmx::errcode GetLayoutIDsFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                          const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode GetLayoutNamesFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                            const fmx::DataVect& parameters, fmx::Data& result);
// Kept rows are reached through recordData() of the caller's record, which is null until a query
// of that session has kept some, and null again after clear().
fmx::errcode GetRecordDataFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                           const fmx::DataVect& parameters, fmx::Data& result);
// The error prefix of GetRecordData also begins this function's, so a test meant for this one must
// include "ColumnCount".
fmx::errcode GetRecordDataColumnCountFunctionCallback(short functionId,
                                                      const fmx::ExprEnv& environment,
                                                      const fmx::DataVect& parameters,
                                                      fmx::Data& result);
// On hosts without sessions the record is keyed by the calling thread, so rows kept by a query on
// one thread are not found from another.
fmx::errcode GetRecordDataRowCountFunctionCallback(short functionId,
                                                   const fmx::ExprEnv& environment,
                                                   const fmx::DataVect& parameters,
                                                   fmx::Data& result);
fmx::errcode GetTOIDsFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                      const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode GetTONamesFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                        const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode LayoutExistsFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                          const fmx::DataVect& parameters, fmx::Data& result);
// The host sees 0 even when nothing was removed; a script that goes on to rely on the removal has
// to look at the result text.
fmx::errcode RemoveFieldFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                         const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode RemoveRecordByFindFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                                const fmx::DataVect& parameters, fmx::Data& result);
// As the function id is not read, one callback cannot serve two registration rows and tell them
// apart; each function needs its own.
fmx::errcode RemoveRecordByIDFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                              const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode RemoveTableFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                         const fmx::DataVect& parameters, fmx::Data& result);
// Getting the session record can fail in two ways: pluginVariablesForSession returns an error
// text, or raises a host failure with the lock already released. Both have to end as an error text
// in `result` to keep the rule that failures are answered as text.
fmx::errcode SetFieldValueByFindFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                                 const fmx::DataVect& parameters,
                                                 fmx::Data& result);
fmx::errcode SetFieldValueByIDFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                               const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode TOExistsFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                      const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode UpdateRecordByFindFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                                const fmx::DataVect& parameters, fmx::Data& result);
// The environment is a reference, so its address is never null: a record looked up with it belongs
// to the calling session, not to the default one used for calls without an environment.
fmx::errcode UpdateRecordByIDFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                              const fmx::DataVect& parameters, fmx::Data& result);
