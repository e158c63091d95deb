// The error record of every FM_ call, as the fmx classes raise it: code 1 as std::bad_alloc,
// code 2 (and any other non-zero code) as std::exception; and the planned failures that make a
// call report it.
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "fmx/FMWrapper.h"
#include "host_test_support.h"

using namespace ryxhost;

namespace {

// Succeeds without doing anything. The registration calls need a callback that is not null,
// because a null one is refused as a host failure.
fmx::errcode dummyCallback(fmx::int16, const fmx::ExprEnv&, const fmx::DataVect&, fmx::Data&) {
  return 0;
}

// Host objects the calls work on, made through the control interface so that making them
// neither counts as an FM_ call nor trips a planned failure.
struct World {
  // Each case gets a World of its own, since many of the calls change these objects and a failed
  // call must not affect the next case.
  Owned<fmx::Data> text = newData(HostValue::fromText(u"abc"));
  Owned<fmx::Data> date = newData(HostValue::fromDate(2024, 3, 5));
  Owned<fmx::Data> result = newData();
  // The order matters to the AtAs... cases, which read each type at its own position: text at 0,
  // number at 1, date at 2 and container at 3.
  Owned<fmx::DataVect> vect =
      newDataVect({HostValue::fromText(u"abc"), HostValue::fromNumber(2),
                   HostValue::fromDate(2024, 3, 5), HostValue::fromContainer(u"a.png", {1, 2})});
  Owned<fmx::RowVect> rows = newRowVect({{HostValue::fromText(u"r")}});
  Owned<fmx::ExprEnv> env = newEnvironment(7);
  Owned<fmx::Text> hostText = newText(u"xyz");
  Owned<fmx::DateTime> dateTime = newDateTime({2024, 3, 5, 13, 5, 7, 250000});
  Owned<fmx::BinaryData> binary = newBinaryData({{"FILE", {1, 2, 3}}});
};

// One FM_ call and the code that reaches it. The name is also the filter for the planned failure,
// so it must match the host's name exactly: with a wrong name the plan would not trip and the case
// would fail for want of an exception.
struct CallCase {
  const char* call;
  std::function<void(World&)> run;
};

// The table that the three tests over all calls walk through. A case may make other FM_ calls on
// the way, such as the constructor of the object it needs, because a named plan passes over those.
// The cases ignore return values; only whether an exception is raised matters.
std::vector<CallCase> everyCall() {
  // The lambda below captures the array by value. This local is gone by the time the case runs, so
  // a reference would dangle.
  const fmx::unichar16 units[] = {u'a', u'b'};
  return {
      {"FM_Text_Constructor1", [](World&) { fmx::TextAutoPtr t; }},
      {"FM_Text_Delete",
       [](World&) {
         fmx::TextAutoPtr t;
         // The delete cases call reset() instead of leaving the scope, because a destructor keeps
         // the failure to itself and the case would see no exception.
         t.reset();
       }},
      {"FM_Text_AssignUnicodeWithLength",
       [units](World& w) { w.hostText->AssignUnicodeWithLength(units, 2); }},
      {"FM_Text_GetSize", [](World& w) { w.hostText->GetSize(); }},
      {"FM_Text_GetUnicode",
       [](World& w) {
         // Reads the three units of "xyz" from position 0, with one unit to spare in the buffer.
         fmx::unichar16 buffer[4];
         w.hostText->GetUnicode(buffer, 0, 3);
       }},
      {"FM_FixPt_Constructor1", [](World&) { fmx::FixPtAutoPtr n; }},
      {"FM_FixPt_Delete",
       [](World&) {
         fmx::FixPtAutoPtr n;
         n.reset();
       }},
      {"FM_FixPt_AssignInt",
       [](World&) {
         // Constructing the number is an FM_ call too, but the plan names the assignment and so
         // leaves the constructor alone.
         fmx::FixPtAutoPtr n;
         n->AssignInt(3);
       }},
      {"FM_FixPt_AssignDouble",
       [](World&) {
         fmx::FixPtAutoPtr n;
         n->AssignDouble(0.5);
       }},
      {"FM_FixPt_AsLong",
       [](World&) {
         fmx::FixPtAutoPtr n;
         n->AsLong();
       }},
      {"FM_FixPt_AsFloat",
       [](World&) {
         fmx::FixPtAutoPtr n;
         n->AsFloat();
       }},
      {"FM_DateTime_Constructor1", [](World&) { fmx::DateTimeAutoPtr d; }},
      {"FM_DateTime_Delete",
       [](World&) {
         fmx::DateTimeAutoPtr d;
         d.reset();
       }},
      {"FM_DateTime_GetYear", [](World& w) { w.dateTime->GetYear(); }},
      {"FM_DateTime_GetMonth", [](World& w) { w.dateTime->GetMonth(); }},
      {"FM_DateTime_GetDay", [](World& w) { w.dateTime->GetDay(); }},
      {"FM_DateTime_GetHour", [](World& w) { w.dateTime->GetHour(); }},
      {"FM_DateTime_GetMinute", [](World& w) { w.dateTime->GetMinute(); }},
      {"FM_DateTime_GetSec", [](World& w) { w.dateTime->GetSec(); }},
      {"FM_DateTime_GetUSec", [](World& w) { w.dateTime->GetUSec(); }},
      {"FM_DateTime_SetNormalizedDate1",
       [](World& w) { w.dateTime->SetNormalizedDate1(1, 2, 2000); }},
      {"FM_DateTime_SetNormalizedTime1",
       [](World& w) { w.dateTime->SetNormalizedTime1(1, 2, 3, 4); }},
      {"FM_Locale_Constructor1", [](World&) { fmx::LocaleAutoPtr l; }},
      {"FM_Locale_Delete",
       [](World&) {
         fmx::LocaleAutoPtr l;
         l.reset();
       }},
      {"FM_Locale_operatorAS",
       [](World& w) {
         // The source locale comes from a text value, so this case goes through FM_Data_GetLocale
         // as well before it reaches the assignment.
         fmx::LocaleAutoPtr l;
         *l = w.text->GetLocale();
       }},
      {"FM_QuadChar_Constructor1", [](World&) { fmx::QuadCharAutoPtr q('R', 'y', 'x', 't'); }},
      {"FM_QuadChar_Delete",
       [](World&) {
         fmx::QuadCharAutoPtr q('R', 'y', 'x', 't');
         q.reset();
       }},
      {"FM_BinaryData_Constructor1", [](World&) { fmx::BinaryDataAutoPtr b; }},
      {"FM_BinaryData_Delete",
       [](World&) {
         fmx::BinaryDataAutoPtr b;
         b.reset();
       }},
      {"FM_BinaryData_operatorAS",
       [](World& w) {
         // Copies between two separate objects: the target starts empty and the source is the
         // World's binary data with its one stream.
         fmx::BinaryDataAutoPtr b;
         *b = *w.binary;
       }},
      {"FM_BinaryData_GetCount", [](World& w) { w.binary->GetCount(); }},
      {"FM_BinaryData_GetTotalSize", [](World& w) { w.binary->GetTotalSize(); }},
      {"FM_Data_Constructor1", [](World&) { fmx::DataAutoPtr d; }},
      {"FM_Data_Delete",
       [](World&) {
         fmx::DataAutoPtr d;
         d.reset();
       }},
      {"FM_Data_IsValid", [](World& w) { w.text->IsValid(); }},
      {"FM_Data_IsEmpty", [](World& w) { w.text->IsEmpty(); }},
      {"FM_Data_GetNativeType", [](World& w) { w.text->GetNativeType(); }},
      {"FM_Data_GetAsText", [](World& w) { w.text->GetAsText(); }},
      {"FM_Data_GetLocale", [](World& w) { w.text->GetLocale(); }},
      {"FM_Data_GetAsNumber", [](World& w) { w.text->GetAsNumber(); }},
      {"FM_Data_GetAsDate", [](World& w) { w.date->GetAsDate(); }},
      {"FM_Data_GetAsTime", [](World& w) { w.date->GetAsTime(); }},
      {"FM_Data_GetAsTimeStamp", [](World& w) { w.date->GetAsTimeStamp(); }},
      {"FM_Data_GetBinaryData", [](World& w) { w.date->GetBinaryData(); }},
      {"FM_Data_Clear", [](World& w) { w.result->Clear(fmx::Data::kInvalid); }},
      {"FM_Data_SetAsText",
       [](World& w) { w.result->SetAsText(*w.hostText, w.text->GetLocale()); }},
      {"FM_Data_SetAsNumber", [](World& w) { w.result->SetAsNumber(w.text->GetAsNumber()); }},
      {"FM_Data_SetAsDate", [](World& w) { w.result->SetAsDate(*w.dateTime); }},
      {"FM_Data_SetAsTime", [](World& w) { w.result->SetAsTime(*w.dateTime); }},
      {"FM_Data_SetAsTimeStamp", [](World& w) { w.result->SetAsTimeStamp(*w.dateTime); }},
      {"FM_Data_SetBinaryData", [](World& w) { w.result->SetBinaryData(*w.binary, true); }},
      {"FM_Data_ConvertData", [](World& w) { w.text->ConvertData(fmx::Data::kNumber); }},
      {"FM_DataVect_Constructor1", [](World&) { fmx::DataVectAutoPtr v; }},
      {"FM_DataVect_Delete",
       [](World&) {
         fmx::DataVectAutoPtr v;
         v.reset();
       }},
      {"FM_DataVect_Size", [](World& w) { w.vect->Size(); }},
      {"FM_DataVect_IsEmpty", [](World& w) { w.vect->IsEmpty(); }},
      {"FM_DataVect_At", [](World& w) { w.vect->At(0); }},
      {"FM_DataVect_AtAsText", [](World& w) { w.vect->AtAsText(0); }},
      {"FM_DataVect_AtAsNumber", [](World& w) { w.vect->AtAsNumber(1); }},
      {"FM_DataVect_AtAsDate", [](World& w) { w.vect->AtAsDate(2); }},
      {"FM_DataVect_AtAsTime", [](World& w) { w.vect->AtAsTime(2); }},
      {"FM_DataVect_AtAsTimeStamp", [](World& w) { w.vect->AtAsTimeStamp(2); }},
      {"FM_DataVect_AtAsBinaryData", [](World& w) { w.vect->AtAsBinaryData(3); }},
      {"FM_DataVect_PushBack", [](World& w) { w.vect->PushBack(*w.text); }},
      {"FM_RowVect_Constructor1", [](World&) { fmx::RowVectAutoPtr r; }},
      {"FM_RowVect_Delete",
       [](World&) {
         fmx::RowVectAutoPtr r;
         r.reset();
       }},
      {"FM_RowVect_Size", [](World& w) { w.rows->Size(); }},
      {"FM_RowVect_IsEmpty", [](World& w) { w.rows->IsEmpty(); }},
      {"FM_RowVect_At", [](World& w) { w.rows->At(0); }},
      {"FM_ExprEnv_Constructor1", [](World&) { fmx::ExprEnvAutoPtr e; }},
      {"FM_ExprEnv_Delete",
       [](World&) {
         fmx::ExprEnvAutoPtr e;
         e.reset();
       }},
      {"FM_ExprEnv_SessionID", [](World& w) { w.env->SessionID(); }},
      {"FM_ExprEnv_Evaluate", [](World& w) { w.env->Evaluate(*w.hostText, *w.result); }},
      {"FM_ExprEnv_ExecuteFileSQL",
       [](World& w) {
         // One text serves as both statement and file name. Its content does not matter, since the
         // engine's answer is not looked at.
         fmx::RowVectAutoPtr rows;
         w.env->ExecuteFileSQL(*w.hostText, *w.hostText, *w.vect, *rows);
       }},
      {"FM_ExprEnv_ExecuteFileSQLTextResult",
       [](World& w) {
         w.env->ExecuteFileSQLTextResult(*w.hostText, *w.hostText, *w.vect, *w.result, ',', '\r');
       }},
      {"FM_ExprEnv_RegisterExternalFunction",
       [](World& w) {
         // The id is a host object as well, so this case also runs the FM_QuadChar constructor and
         // delete.
         fmx::QuadCharAutoPtr id('R', 'y', 'x', 't');
         fmx::ExprEnv::RegisterExternalFunction(*id, 1, *w.hostText, *w.hostText, 0, 1, 0,
                                                dummyCallback);
       }},
      {"FM_ExprEnv_RegisterExternalFunctionEx",
       [](World& w) {
         fmx::QuadCharAutoPtr id('R', 'y', 'x', 't');
         fmx::ExprEnv::RegisterExternalFunctionEx(*id, 1, *w.hostText, *w.hostText, *w.hostText, 0,
                                                  1, 0, dummyCallback);
       }},
      {"FM_ExprEnv_UnRegisterExternalFunction",
       [](World&) {
         fmx::QuadCharAutoPtr id('R', 'y', 'x', 't');
         // Nothing has been registered under this id in the case itself; the call still has to
         // return without raising.
         fmx::ExprEnv::UnRegisterExternalFunction(*id, 1);
       }},
  };
}

class ErrorRecordTest : public HostTest {};

// The control for the two tests below: with no plan set, no case raises, so an exception there
// comes from the planned failure.
TEST_F(ErrorRecordTest, EveryCallRunsCleanWithoutAPlannedFailure) {
  for (const CallCase& c : everyCall()) {
    SCOPED_TRACE(c.call);
    World world;
    EXPECT_NO_THROW(c.run(world));
  }
}

TEST_F(ErrorRecordTest, CodeOneIsRaisedAsBadAllocByEveryCall) {
  for (const CallCase& c : everyCall()) {
    SCOPED_TRACE(c.call);
    // Built before the plan is set and destroyed after the plans are cleared, so neither step can
    // meet the failure meant for the call under test.
    World world;
    failNextCall(fmx::kOutOfMemory, c.call);
    EXPECT_THROW(c.run(world), std::bad_alloc);
    // Drops a plan that did not trip, which would otherwise hit the same call in a later case and
    // report the wrong one.
    clearFailures();
  }
}

TEST_F(ErrorRecordTest, CodeTwoIsRaisedAsPlainExceptionByEveryCall) {
  for (const CallCase& c : everyCall()) {
    SCOPED_TRACE(c.call);
    World world;
    failNextCall(fmx::kHostFailure, c.call);
    // Written out instead of using EXPECT_THROW, which would also accept a class derived from
    // std::exception.
    try {
      c.run(world);
      ADD_FAILURE() << "no exception";
    } catch (const std::bad_alloc&) {
      ADD_FAILURE() << "raised as std::bad_alloc";
    } catch (const std::exception& e) {
      // Compares the exact dynamic type, so std::runtime_error, for example, would not pass.
      EXPECT_EQ(typeid(e), typeid(std::exception));
    }
    clearFailures();
  }
}

TEST_F(ErrorRecordTest, AnyOtherNonZeroCodeIsNotPassedOverAsSuccess) {
  World world;
  // A plan without a name applies to the next FM_ call of any kind, so nothing may come between it
  // and the call below.
  failNextCall(7);
  EXPECT_THROW(world.text->IsEmpty(), std::exception);
}

TEST_F(ErrorRecordTest, TheRecordStartsAsVersionOneCodeZeroAndRaisesOnlyFaults) {
  // Uses the record alone, without a host call: a new one must already count as a success, so that
  // check() raises only after a call has stored a code.
  fmx::ErrorRecord record;
  EXPECT_EQ(record.version, 1);
  EXPECT_EQ(record.code, 0);
  EXPECT_NO_THROW(record.check());
}

TEST_F(ErrorRecordTest, TheNthCallFromNowFailsAndTheOnesBeforeItDoNot) {
  World world;
  // Counts the calls from here: IsEmpty is the first, IsValid the second, and GetNativeType the
  // third, which fails. The plan is then used up, so the same call succeeds straight afterwards.
  failCall(3, fmx::kHostFailure);
  EXPECT_NO_THROW(world.text->IsEmpty());
  EXPECT_NO_THROW(world.text->IsValid());
  EXPECT_THROW(world.text->GetNativeType(), std::exception);
  EXPECT_NO_THROW(world.text->GetNativeType());
}

TEST_F(ErrorRecordTest, ANamedPlanCountsOnlyCallsOfThatName) {
  World world;
  // IsValid and GetAsText run in between but do not count, so the failure falls on the second
  // IsEmpty although that is the fourth call in all.
  failCall(2, fmx::kOutOfMemory, "FM_Data_IsEmpty");
  EXPECT_NO_THROW(world.text->IsEmpty());
  EXPECT_NO_THROW(world.text->IsValid());
  EXPECT_NO_THROW(world.text->GetAsText());
  EXPECT_THROW(world.text->IsEmpty(), std::bad_alloc);
}

TEST_F(ErrorRecordTest, CallsAreCountedSinceTheReset) {
  World world;
  // The World has made ten objects by now and the count is still zero, because the control
  // interface does not go through the FM_ calls.
  EXPECT_EQ(callCount(), 0u);
  world.text->IsEmpty();
  world.vect->Size();
  EXPECT_EQ(callCount(), 2u);
}

// A planned failure strikes before the call has any effect: no write to the result, no request to
// the engine, no object made.
TEST_F(ErrorRecordTest, AFailedCallChangesNothing) {
  World world;
  // The name is needed here because GetLocale runs first, as an argument, and would otherwise take
  // the failure.
  failNextCall(fmx::kHostFailure, "FM_Data_SetAsText");
  EXPECT_THROW(world.result->SetAsText(*world.hostText, world.text->GetLocale()), std::exception);
  EXPECT_EQ(writesOf(*world.result).writes, 0);

  failNextCall(fmx::kHostFailure, "FM_ExprEnv_Evaluate");
  EXPECT_THROW(world.env->Evaluate(*world.hostText, *world.result), std::exception);
  EXPECT_TRUE(recordingEngine().requests().empty());

  // Taken after the World is built, since its objects are alive and counted too.
  const long live = liveObjects();
  failNextCall(fmx::kOutOfMemory, "FM_Data_Constructor1");
  EXPECT_THROW(fmx::DataAutoPtr(), std::bad_alloc);
  EXPECT_EQ(liveObjects(), live);
}

TEST_F(ErrorRecordTest, AFailedDeleteStillFreesTheObjectAndResetRaisesIt) {
  const long live = liveObjects();
  {
    fmx::RowVectAutoPtr rows;
    EXPECT_EQ(liveObjects(), live + 1);
    failNextCall(fmx::kHostFailure, "FM_RowVect_Delete");
    // The object is freed and the holder emptied even though reset() raises. Otherwise the holder
    // would delete the same object again at the end of the block.
    EXPECT_THROW(rows.reset(), std::exception);
    EXPECT_FALSE(rows);
  }
  EXPECT_EQ(liveObjects(), live);

  // A holder going out of scope cannot raise; it still hands the object back.
  {
    fmx::TextAutoPtr text;
    // The delete happens in the destructor at the closing brace. An exception leaving a destructor
    // would end the program, so the failure is not raised, but the object must still be freed.
    failNextCall(fmx::kOutOfMemory, "FM_Text_Delete");
  }
  EXPECT_EQ(liveObjects(), live);
}

TEST_F(ErrorRecordTest, ArgumentsTheHostCannotUseAreHostFailures) {
  World world;
  // The vector has four values at positions 0 to 3, so 4 is the first one past the end; likewise 1
  // for the single row below.
  EXPECT_THROW(world.vect->At(4), std::exception);
  EXPECT_THROW(world.vect->AtAsText(99), std::exception);
  EXPECT_THROW(world.rows->At(1), std::exception);
  // A null pointer together with a length of 3 promises units that are not there.
  EXPECT_THROW(world.hostText->AssignUnicodeWithLength(nullptr, 3), std::exception);
  // Types can arrive as plain numbers, so one value above and one below the accepted range are
  // tried.
  EXPECT_THROW(world.result->Clear(static_cast<fmx::Data::NativeType>(8)), std::exception);
  EXPECT_THROW(world.result->ConvertData(static_cast<fmx::Data::NativeType>(-1)), std::exception);
  // Text can only be stored under a type that the host accepts for it, and a date is not one.
  EXPECT_THROW(world.result->SetAsText(*world.hostText, world.text->GetLocale(), fmx::Data::kDate),
               std::exception);
  // Calls the host function directly, without the fmx class that would turn the code into an
  // exception. This shows both halves of a failure: the return value 0 and the code in the record.
  FMX_ErrorRecord raw{1, 0};
  EXPECT_EQ(FM_Text_GetSize(nullptr, raw), 0u);
  EXPECT_EQ(raw.code, fmx::kHostFailure);
  fmx::QuadCharAutoPtr id('R', 'y', 'x', 't');
  EXPECT_THROW(fmx::ExprEnv::RegisterExternalFunction(*id, 1, *world.hostText, *world.hostText, 0,
                                                      1, 0, nullptr),
               std::exception);
  // The refused registration leaves no entry behind.
  EXPECT_TRUE(registeredFunctions().empty());
}

}  // namespace
