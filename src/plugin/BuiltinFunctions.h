// The plug-in's own calculation functions: RyxTavrel_Configure, RyxTavrel_Version and
// RyxTavrel_VersionAutoUpdate.
//
// Configure gets and sets preferences and the debug switches, or opens the configuration
// dialog; Version answers the plug-in's version text and passes a few options on to the other
// two; VersionAutoUpdate answers the version as eight digits ("02010000" for 2.1.0). The
// registration table (plugin/RegistrationTable.h) binds them like every other function; each
// runs in the frame of functionBegin and functionEnd, and answers every failure, exceptions
// included, as its text result while returning 0 to the host.
#pragma once

#include "fmx/FMWrapper.h"

// The host's callback form: function id (not read), environment, parameters, result.
fmx::errcode ConfigureFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                       const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode VersionFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                     const fmx::DataVect& parameters, fmx::Data& result);
fmx::errcode VersionAutoUpdateFunctionCallback(short functionId, const fmx::ExprEnv& environment,
                                               const fmx::DataVect& parameters, fmx::Data& result);
