/*
 * Greets a text parameter: it returns "Hello, " followed by the text, and raises when the text is
 * missing or too long.
 */
#include <kvoran_dll.h>
#include <string.h>

/* SYS_CallFuncDLL(0, 'greet', 'world') gives 'Hello, world'. */
void greet(kv_value* params, kv_value* result) {
  char text[256] = "Hello, ";
  size_t len = 0;
  const char* name = kv_str(params, &len);
  if (name == NULL || len > sizeof text - 8) {
    kv_raise("greet: a short text is wanted");
    return;
  }
  memcpy(text + 7, name, len);
  kv_set_str(result, text, 7 + len);
}
