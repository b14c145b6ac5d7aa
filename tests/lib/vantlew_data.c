/* Loads the shared core library with dlopen and checks the data that C
 * programs bind in it: the label ids EPSILON, OTHER and ALTCHAIN_SYMBOL,
 * and LOWER_MATCH and UPPER_MATCH, the current label map's match tables,
 * which must follow update_match_tables as the tables grow, the map made
 * current and the release of the maps.
 *
 *   vantlew_data LIBRARY
 *
 * Writes each difference on standard error; status 1 when there is one,
 * 2 when the library or a name cannot be had. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static void *library;
static int failures;

static void *bind(const char *name) {
  void *address = dlsym(library, name);
  if (address == NULL) {
    fprintf(stderr, "vantlew_data: %s: %s\n", name, dlerror());
    exit(2);
  }
  return address;
}

static void expect(int holds, const char *what) {
  if (!holds) {
    fprintf(stderr, "vantlew_data: %s\n", what);
    failures++;
  }
}

#define BIND(type, name) __typeof__(type) name = (__typeof__(type))bind(#name)

int main(int argc, char **argv) {
  if (argc != 2) {
    fputs("usage: vantlew_data LIBRARY\n", stderr);
    return 2;
  }
  library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "vantlew_data: %s\n", dlerror());
    return 2;
  }

  /* Each name is a data object of the library's own dynamic symbol
   * table, of the size of its type. */
  static const struct {
    const char *name;
    size_t size;
    int64_t value; /* -1: a pointer, null at load */
  } items[] = {{"EPSILON", sizeof(uint32_t), 0},
               {"OTHER", sizeof(uint32_t), 1},
               {"ALTCHAIN_SYMBOL", sizeof(uint32_t), 2},
               {"LOWER_MATCH", sizeof(uint32_t *), -1},
               {"UPPER_MATCH", sizeof(uint32_t *), -1}};
  Dl_info library_info;
  if (dladdr(bind("initialize_vantle"), &library_info) == 0) return 2;
  for (size_t i = 0; i < sizeof items / sizeof items[0]; i++) {
    void *address = bind(items[i].name);
    Dl_info info;
    const ElfW(Sym) *symbol = NULL;
    char what[160];
    snprintf(what, sizeof what, "%s is not a data object of %zu bytes defined by the library", items[i].name,
             items[i].size);
    expect(dladdr1(address, &info, (void **)&symbol, RTLD_DL_SYMENT) != 0 && symbol != NULL &&
               info.dli_saddr == address && info.dli_fbase == library_info.dli_fbase &&
               ELF64_ST_TYPE(symbol->st_info) == STT_OBJECT && symbol->st_size == items[i].size,
           what);
    snprintf(what, sizeof what, "%s has the wrong value at load", items[i].name);
    if (items[i].value >= 0)
      expect(*(const uint32_t *)address == (uint32_t)items[i].value, what);
    else
      expect(*(uint32_t **)address == NULL, what);
  }

  BIND(void *(*)(void), initialize_vantle);
  BIND(void (*)(void), free_library_memory);
  BIND(void (*)(void *), free_global_context);
  BIND(int (*)(uint32_t *, const char *), intern_thin_symbol);
  BIND(int (*)(uint32_t, uint32_t, uint32_t *), intern_label_pair);
  BIND(void (*)(void), update_match_tables);
  BIND(void *(*)(const char *, int), make_symbol_map);
  BIND(int (*)(void *), set_label_map);
  BIND(uint32_t **, LOWER_MATCH);
  BIND(uint32_t **, UPPER_MATCH);

  void *context = initialize_vantle();
  uint32_t a, b, ab;
  intern_thin_symbol(&a, "a");
  intern_thin_symbol(&b, "b");
  intern_label_pair(a, b, &ab);
  update_match_tables();
  expect(*LOWER_MATCH != NULL && *UPPER_MATCH != NULL, "no match tables after update_match_tables");
  if (failures != 0) return 1;
  expect((*LOWER_MATCH)[ab] == b && (*UPPER_MATCH)[ab] == a, "a:b does not match b below and a above");
  expect((*LOWER_MATCH)[a] == a && (*UPPER_MATCH)[b] == b, "a symbol does not match itself");

  /* Thousands of new pairs: the tables are reallocated as they grow. */
  for (int round = 0; round < 8; round++) {
    uint32_t upper = 0, lower = 0, pair = 0;
    for (int i = 0; i < 1000; i++) {
      char name[32];
      snprintf(name, sizeof name, "u%d.%d", round, i);
      intern_thin_symbol(&upper, name);
      snprintf(name, sizeof name, "l%d.%d", round, i);
      intern_thin_symbol(&lower, name);
      intern_label_pair(upper, lower, &pair);
    }
    update_match_tables();
    expect((*LOWER_MATCH)[pair] == lower && (*UPPER_MATCH)[pair] == upper, "the tables do not follow their growth");
  }

  /* Another map made current, then the Default map again. */
  void *other_map = make_symbol_map("Elsewhere", 16);
  set_label_map(other_map);
  expect(*LOWER_MATCH == NULL && *UPPER_MATCH == NULL, "a map without tables made current leaves the old ones");
  uint32_t c, d, cd;
  intern_thin_symbol(&c, "c");
  intern_thin_symbol(&d, "d");
  intern_label_pair(c, d, &cd);
  update_match_tables();
  expect(*LOWER_MATCH != NULL && (*LOWER_MATCH)[cd] == d && (*UPPER_MATCH)[cd] == c,
         "the tables do not follow the map made current");
  set_label_map(NULL);
  expect(*LOWER_MATCH != NULL && (*LOWER_MATCH)[ab] == b && (*UPPER_MATCH)[ab] == a,
         "the Default map made current again does not bring its tables back");

  free_library_memory();
  expect(*LOWER_MATCH == NULL && *UPPER_MATCH == NULL, "the tables outlive the maps");
  free_global_context(context);
  dlclose(library);
  return failures != 0;
}
