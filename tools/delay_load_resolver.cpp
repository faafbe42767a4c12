// The other half of the program's delay-load stubs (tools/delay_load.py): the first call of a
// function of a library not yet loaded comes here, loads the library and fills in the jump
// slots of all its functions, so that every later call goes straight to the library.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

extern "C" {
extern void* kelvox_delay_table[];
extern const unsigned kelvox_delay_count;
extern const unsigned kelvox_delay_library_of[];
extern const char* const kelvox_delay_names[];
extern const char* const kelvox_delay_libraries[];

// The address of function `index`, its library loaded. A library or function that cannot be
// found ends the program, as it would have at start had the library been linked.
void* kelvox_delay_resolve(unsigned index) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const unsigned library = kelvox_delay_library_of[index];
  void* slot = __atomic_load_n(&kelvox_delay_table[index], __ATOMIC_ACQUIRE);
  static bool loaded[64];
  if (library < 64 && loaded[library]) return slot;
  void* handle = dlopen(kelvox_delay_libraries[library], RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "kelvox: cannot load %s: %s\n", kelvox_delay_libraries[library], dlerror());
    std::abort();
  }
  for (unsigned i = 0; i < kelvox_delay_count; ++i) {
    if (kelvox_delay_library_of[i] != library) continue;
    void* function = dlsym(handle, kelvox_delay_names[i]);
    if (!function) {
      std::fprintf(stderr, "kelvox: %s has no %s\n", kelvox_delay_libraries[library], kelvox_delay_names[i]);
      std::abort();
    }
    __atomic_store_n(&kelvox_delay_table[i], function, __ATOMIC_RELEASE);
  }
  if (library < 64) loaded[library] = true;
  return __atomic_load_n(&kelvox_delay_table[index], __ATOMIC_ACQUIRE);
}
}
