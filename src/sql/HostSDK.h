// The SQL access layer's one door to the host: the plug-in SDK's objects and calls.
//
// Every host object the layer uses (texts, values, value vectors, row vectors, fixed-point
// numbers, date-times, locales) is made through the SDK and held in its owning holder
// (fmx::TextAutoPtr, fmx::DataAutoPtr, fmx::DataVectAutoPtr, fmx::RowVectAutoPtr and the like),
// so it goes back to the host on every way out, exceptions included.
//
// Each SDK call carries an error record, separate from the host error number some calls return.
// A record reporting 1 is raised as std::bad_alloc, 2 as std::exception. The layer catches
// neither: they end the calling calculation function in its catch-all, or the host entry's.
// Host error numbers (FM_ExprEnv_Evaluate, FM_ExprEnv_ExecuteFileSQL,
// FM_ExprEnv_ExecuteFileSQLTextResult) are answers, not faults, and the layer reports them as
// texts.
#pragma once

#include "fmx/FMWrapper.h"
