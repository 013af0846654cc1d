/* The interface between Kvoran and a user's dynamic library loaded by SYS_LoadDLL.
 *
 * An entry point receives values made for the call: a procedure gets the parameter value,
 * a function also the result value, which it fills. Numbers, dates and Booleans sit in the
 * value itself; texts and arrays are owned by the program and reached only through the
 * functions below. Nothing a library gets may be kept past the call: every text and array
 * handle ends when the entry point returns.
 *
 *   #include <kvoran_dll.h>
 *   void add_one(kv_value* params) {            // SYS_CallProcDLL(0, 'add_one', x)
 *     if (params->vt == KV_I4) kv_set_i4(params, params->u.i4 + 1);
 *   }
 *
 * Plain C99 (and C++): the library is built with any compiler of the platform's C ABI and
 * linked with -lkvoran_dll, or leaves these names to be found in the program at load. */
#ifndef KVORAN_DLL_H
#define KVORAN_DLL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KV_ABI_VERSION 1

/* Value kinds: the script engine's type codes. */
enum {
  KV_EMPTY = 0, /* unassigned */
  KV_NULL = 1,
  KV_I2 = 2,         /* u.i4, within -32768..32767 */
  KV_I4 = 3,         /* u.i4 */
  KV_R4 = 4,         /* u.r4 */
  KV_R8 = 5,         /* u.r8 */
  KV_CURRENCY = 6,   /* u.currency: the amount times 10000 */
  KV_DATE = 7,       /* u.date: days since 30 December 1899, the time as the fraction */
  KV_OLESTR = 8,     /* a text (handle), read with kv_str */
  KV_ERROR = 10,     /* u.i4: an error code */
  KV_BOOL = 11,      /* u.boolean: 0 false, anything else true */
  KV_VARIANT = 12,   /* the element kind of an array of any values */
  KV_I1 = 16,        /* u.i4 */
  KV_UI1 = 17,       /* u.u4 */
  KV_UI2 = 18,       /* u.u4 */
  KV_UI4 = 19,       /* u.u4 */
  KV_I8 = 20,        /* u.i8 */
  KV_STRING = 0x100, /* a text (handle), read with kv_str */
  KV_ARRAY = 0x2000  /* or'ed with the element kind; one dimension (handle) */
};

typedef struct kv_value {
  uint16_t vt;
  uint8_t reserved[6];
  union {
    int32_t i4;
    uint32_t u4;
    int64_t i8;
    float r4;
    double r8;
    int64_t currency;
    double date;
    int32_t boolean;
    void* handle; /* texts and arrays: opaque, owned by the program */
  } u;
} kv_value;

#ifdef __cplusplus
static_assert(sizeof(kv_value) == 16, "kv_value is 16 bytes");
#else
_Static_assert(sizeof(kv_value) == 16, "kv_value is 16 bytes");
#endif

/* Entry points: SYS_CallProcDLL calls a kv_proc, SYS_CallFuncDLL a kv_func. */
typedef void (*kv_proc)(kv_value* params);
typedef void (*kv_func)(kv_value* params, kv_value* result);

/* The version of this interface, KV_ABI_VERSION of the program. */
int kv_abi_version(void);

/* Makes the value unassigned. */
void kv_clear(kv_value* v);
void kv_set_i4(kv_value* v, int32_t i);
void kv_set_r8(kv_value* v, double d);
void kv_set_bool(kv_value* v, int b);
/* A text of len bytes (single-byte code page 1251; may hold NUL bytes). Returns 0 and leaves
 * the value unassigned when called outside an entry point. */
int kv_set_str(kv_value* v, const char* bytes, size_t len);
/* The bytes of a text value and their count in *len (len may be NULL); the bytes are followed
 * by a NUL. NULL for any other value. */
const char* kv_str(const kv_value* v, size_t* len);
/* An array of count unassigned elements indexed from low. Returns 0 and leaves the value
 * unassigned when count is negative or too large, or outside an entry point. */
int kv_set_array(kv_value* v, int32_t low, int32_t count);
/* The bounds of an array value (high = low - 1 when it has no elements); 0 for any other. */
int kv_array_bounds(const kv_value* v, int32_t* low, int32_t* high);
/* The element i of an array value, to read or change; NULL outside the bounds or for any
 * other value. */
kv_value* kv_array_at(kv_value* v, int32_t i);
/* Makes the current call end with a run-time error of the script with this message (copied)
 * once the entry point returns. */
void kv_raise(const char* message);

#ifdef __cplusplus
}
#endif

#endif /* KVORAN_DLL_H */
