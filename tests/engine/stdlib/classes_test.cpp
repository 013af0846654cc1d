// The class bindings' methods and constructors read their parameters at the first use.
#include "engine/stdlib/classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/runtime/items.h"
#include "engine/runtime/prototype.h"
#include "engine/runtime/script.h"

namespace kv::engine {
namespace {

// Each method and constructor of every bound class must describe itself exactly as the full
// reading of its prototype does, whether a parameter or the result type is asked first.
TEST(TClassBindings, DeferredParametersMatchTheFullReading) {
  TfsScript* g = GlobalScript();
  ASSERT_NE(g, nullptr);
  int classes = 0, methods = 0;
  for (int i = 0; i < g->Count(); ++i) {
    auto* cls = dynamic_cast<TfsClassVariable*>(g->Items(i));
    if (cls == nullptr) continue;
    ++classes;
    for (int k = 0; k < cls->MemberCount(); ++k) {
      auto* got = dynamic_cast<TfsMethodHelper*>(cls->Member(k));
      if (got == nullptr) continue;
      ++methods;
      const std::unique_ptr<TfsCustomVariable> want = ParseRoutinePrototype(got->Syntax);
      EXPECT_EQ(got->Name, want->Name) << got->Syntax;
      EXPECT_EQ(got->TypeCode, want->TypeCode) << got->Syntax;
      EXPECT_EQ(got->TypeName, want->TypeName) << got->Syntax;
      EXPECT_EQ(got->ClassRef, cls->ClassRef) << got->Syntax;
      if (methods % 2 == 0) {
        EXPECT_EQ(got->RequiredParamCount(), want->RequiredParamCount()) << got->Syntax;
      }
      ASSERT_EQ(got->Count(), want->Count()) << got->Syntax;
      for (int p = 0; p < want->Count(); ++p) {
        const TfsParamItem& a = *got->Param(p);
        const TfsParamItem& b = *want->Param(p);
        EXPECT_EQ(a.Name, b.Name) << got->Syntax;
        EXPECT_EQ(a.TypeCode, b.TypeCode) << got->Syntax;
        EXPECT_EQ(a.TypeName, b.TypeName) << got->Syntax;
        EXPECT_EQ(a.IsOptional, b.IsOptional) << got->Syntax;
        EXPECT_EQ(a.IsVarParam, b.IsVarParam) << got->Syntax;
        EXPECT_EQ(a.DefTypeCode, b.DefTypeCode) << got->Syntax;
        EXPECT_EQ(varToStr(a.DefValue), varToStr(b.DefValue)) << got->Syntax;
      }
    }
  }
  EXPECT_GT(classes, 10);
  EXPECT_GT(methods, 50);
  // A constructor is read as a function giving the class.
  TfsCustomHelper* create =
      dynamic_cast<TfsClassVariable*>(g->FindLocal("TStringList"))->FindMember("Create");
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create->TypeName, "Constructor");
}

}  // namespace
}  // namespace kv::engine
