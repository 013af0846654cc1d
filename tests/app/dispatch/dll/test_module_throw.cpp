// A user library written in C++ whose entry points let exceptions out.
#include <stdexcept>

#include "kvoran_dll.h"

extern "C" {

void kv_throw(kv_value*) {
  throw std::runtime_error("thrown by the library");
}

void kv_throw_int(kv_value*) {
  throw 42;
}

}  // extern "C"
