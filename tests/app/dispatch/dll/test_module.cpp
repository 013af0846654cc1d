// A user library for the dynamic-library slots: entry points that read and change the script
// value they are given. Built as a loadable module; it takes the engine's value functions from
// the program that loads it.
#include "engine/runtime/variant.h"

using kv::engine::Variant;

extern "C" {

// Procedure: adds 1 to an integer parameter value.
void kv_inc(Variant* params) {
  if (params->type() == kv::engine::varInteger) *params = Variant(params->rawInt() + 1);
}

// Procedure: leaves an array of three values in its parameter.
void kv_three(Variant* params) {
  *params = Variant::arrayOf({Variant(10), Variant("twenty"), Variant(30.5)});
}

// Function: twice the integer parameter.
void kv_twice(Variant* params, Variant* result) {
  *result = Variant(params->rawInt() * 2);
}

// Data, not code: a call must never jump into it.
int kv_counter = 7;
const char kv_text[] = "not code";

}  // extern "C"
