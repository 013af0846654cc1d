/* A user library for the dynamic-library slots, written in C against kvoran_dll.h alone. It
 * does not link the interface's library: the names are found in the program at load. */
#include <stdio.h>
#include <string.h>

#include "kvoran_dll.h"

static int counted_calls = 0;

/* Procedure: adds 1 to an integer parameter value. */
void kv_inc(kv_value* params) {
  if (params->vt == KV_I4) kv_set_i4(params, params->u.i4 + 1);
}

/* Procedure: leaves an array of three values in its parameter. */
void kv_three(kv_value* params) {
  kv_set_array(params, 0, 3);
  kv_set_i4(kv_array_at(params, 0), 10);
  kv_set_str(kv_array_at(params, 1), "twenty", 6);
  kv_set_r8(kv_array_at(params, 2), 30.5);
}

/* Function: twice the integer parameter. */
void kv_twice(kv_value* params, kv_value* result) {
  kv_set_i4(result, params->u.i4 * 2);
}

/* Function: the value rebuilt from what the library read of it: numbers, Booleans and texts
 * through the interface's functions, arrays element by element. */
static void copy_value(kv_value* from, kv_value* to) {
  size_t len = 0;
  const char* bytes;
  int32_t low, high, i;
  if (kv_array_bounds(from, &low, &high)) {
    kv_set_array(to, low, high - low + 1);
    for (i = low; i <= high; ++i) copy_value(kv_array_at(from, i), kv_array_at(to, i));
    return;
  }
  switch (from->vt) {
    case KV_I4: kv_set_i4(to, from->u.i4); break;
    case KV_R8: kv_set_r8(to, from->u.r8); break;
    case KV_BOOL: kv_set_bool(to, from->u.boolean); break;
    case KV_STRING:
    case KV_OLESTR:
      bytes = kv_str(from, &len);
      kv_set_str(to, bytes, len);
      break;
    default: *to = *from;
  }
}

void kv_echo(kv_value* params, kv_value* result) {
  copy_value(params, result);
}

/* Function: what the library saw, as text: the kind and the value. */
void kv_describe(kv_value* params, kv_value* result) {
  char text[200];
  size_t len = 0;
  const char* bytes;
  switch (params->vt) {
    case KV_I4: snprintf(text, sizeof text, "i4 %d", (int)params->u.i4); break;
    case KV_R8: snprintf(text, sizeof text, "r8 %.17g", params->u.r8); break;
    case KV_BOOL: snprintf(text, sizeof text, "bool %d", params->u.boolean != 0); break;
    case KV_STRING:
      bytes = kv_str(params, &len);
      snprintf(text, sizeof text, "str %u:", (unsigned)len);
      if (len < sizeof text - strlen(text)) {
        size_t at = strlen(text);
        memcpy(text + at, bytes, len);
        kv_set_str(result, text, at + len);
        return;
      }
      break;
    default: snprintf(text, sizeof text, "vt %u", (unsigned)params->vt);
  }
  kv_set_str(result, text, strlen(text));
}

/* Procedure: changes its parameter, then raises. */
void kv_fail(kv_value* params) {
  kv_set_i4(params, 7);
  kv_raise("the library refused");
}

void kv_fail_null(kv_value* params) {
  (void)params;
  kv_raise(NULL);
}

void kv_fail_long(kv_value* params) {
  static char text[10000];
  (void)params;
  memset(text, 'x', sizeof text - 1);
  kv_raise(text);
}

/* Procedure: counts its calls; function: the count. */
void kv_counted(kv_value* params) {
  (void)params;
  ++counted_calls;
}

void kv_count(kv_value* params, kv_value* result) {
  (void)params;
  kv_set_i4(result, counted_calls);
}

/* Procedures that leave what the program must not follow. */
void kv_garbage_kind(kv_value* params) {
  params->vt = 0x7777;
}

void kv_forged_text(kv_value* params) {
  static char fake[16];
  params->vt = KV_STRING;
  params->u.handle = fake;
}

void kv_forged_array(kv_value* params) {
  static char fake[64];
  params->vt = KV_ARRAY | KV_VARIANT;
  params->u.handle = fake;
}

/* Procedure: an array holding itself, which must not be followed for ever. */
void kv_cycle(kv_value* params) {
  kv_set_array(params, 1, 2);
  kv_set_i4(kv_array_at(params, 1), 5);
  *kv_array_at(params, 2) = *params;
}

/* Function: the interface's answers to reads outside the bounds and outside arrays. */
void kv_bounds(kv_value* params, kv_value* result) {
  int ok = kv_array_at(params, -1) == NULL && kv_array_at(params, 3) == NULL &&
           kv_array_at(params, 0) != NULL && kv_str(params, NULL) == NULL &&
           kv_abi_version() == KV_ABI_VERSION && !kv_set_array(kv_array_at(params, 0), 0, -1);
  kv_set_bool(result, ok);
}

/* Data, not code: a call must never jump into it. */
int kv_counter = 7;
const char kv_text[] = "not code";
