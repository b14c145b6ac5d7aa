// Lookup scripts, language scripts and lexicon files: where the lookup
// program's networks and strategies come from.
//
// A script's symbols, network file names and strategies pass through three
// temporary files that are unlinked as soon as they are made, so nothing is
// left on disk however the program ends. Script lines and paths are kept
// whole, however long.
#include <cstdlib>
#include <cstring>
#include <string>

#include "calculus/optimize.h"
#include "core/alph.h"
#include "core/context.h"
#include "core/memory.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "formats/include_path.h"
#include "formats/net_file.h"
#include "formats/net_file_header.h"
#include "formats/net_file_reader.h"
#include "formats/twol.h"
#include "lib/lookup/lookup_internal.h"
#include "lib/lookup/lookup_program.h"
#include "lib/lookup/narrow/lookup_narrow.h"
#include "lib/program/output_check.h"

// Turns a lookup script or a lexicon file into LEXNETS, the loaded networks, and STRATEGIES, the
// lists of them to be tried. A script is read once: its file section and strategy lines go to
// temporary files, with their counts in TEMP_DATA, and symbols become file indices through the
// SYMBOL hash table. The networks are loaded next, and the strategies are built last from the
// stored indices, since they point into LEXNETS. A lexicon file skips all this and gets its
// strategies by a fixed pattern. Nearly all state is global, so the steps must run in the order of
// read_lookup_script.
SCRIPT_TEMP_FILES TEMP_FILES;
SCRIPT_TEMP_DATA TEMP_DATA;
SCRIPT_SYMBOL_TABLE SYMBOL;

namespace {

// The network files of a script while get_networks runs.
struct SCRIPT_NET_FILES {
  int32_t count;
  // One stream per file name of the script, null until that file is opened.
  FILE **files;
};
// Kept outside get_networks so that close_script_temp_files can close the files when the reading
// stops halfway.
constinit SCRIPT_NET_FILES NET_FILES = {0, nullptr};
// The script being read and its path.
constinit FILE *script_file = nullptr;
constinit char *script_path = nullptr;

// The carriage return is not among the separators: read_line has already taken it off the end of
// the line.
constexpr const char *kSeparators = " \t\n";

// One row of the table of script locations. The environment variable, when set, replaces the
// default part.
struct Language {
  const char *name;
  const char *variable;
  const char *default_part;
};
// Row 0 is not a language but the base directory the other rows' parts are appended to. A new
// language goes after it, and its id is its position here.
constexpr Language kLanguages[] = {
    {"", "LOOKUP_SCRIPT_BASE", "/opt/Brellin/tagging/"},
    {"english", "LOOKUP_SCRIPT_ENGLISH", "english/gusk/lookup.script"},
    {"french", "LOOKUP_SCRIPT_FRENCH", "french/gusk/lookup.script"},
    {"german", "LOOKUP_SCRIPT_GERMAN", "german/gusk/lookup.script"},
    {"dutch", "LOOKUP_SCRIPT_DUTCH", "dutch/gusk/lookup.script"},
    {"spanish", "LOOKUP_SCRIPT_SPANISH", "spanish/gusk/lookup.script"},
    {"portuguese", "LOOKUP_SCRIPT_PORTUGUESE", "portuguese/gusk/lookup.script"},
    {"italian", "LOOKUP_SCRIPT_ITALIAN", "italian/gusk/lookup.script"},
};
constexpr int kLanguageCount = static_cast<int>(sizeof kLanguages / sizeof kLanguages[0]);

// One line of a stream, whole, without its line feed and then its carriage
// return; false at the end of the stream.
bool read_line(FILE *stream, std::string *line) {
  line->clear();
  int c = 0;
  bool any = false;
  while ((c = getc(stream)) != EOF) {
    any = true;
    if (c == '\n') break;
    line->push_back(static_cast<char>(c));
  }
  // Only a read that gets no byte at all is the end. An empty line gives true with an empty
  // string, and a last line without a line feed is still returned.
  if (!any) return false;
  // Runs after the line feed is dropped, so "ab\r\n" gives "ab". One carriage return goes at most,
  // and those inside the line stay.
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

// The line's tokens (the line's text is split in place).
int64_t line_tokens(std::string *line, char ***tokens) {
  // The tokens point into the line's own text, so they hold only until the string changes or the
  // next line is split.
  return tokenize_line(line->data(), kSeparators, tokens);
}

// The strategies point to the networks of LEXNETS, so only the lists are released here.
void free_strategies_made(void) {
  free_nvv_and_nvs_only(STRATEGIES);
  STRATEGIES = nullptr;
}

// The entries start as null and the caller fills each one. A count of 0 still gets an array of one
// slot, with len 0.
NVV *make_strategy_vector(int32_t count) {
  NVV *nvv = static_cast<NVV *>(vantle_calloc(1, sizeof(NVV), "MAKE_NV"));
  nvv->len = count;
  nvv->nvs = static_cast<NV **>(vantle_calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(NV *), "MAKE_NV"));
  return nvv;
}

// Unless flag v: the arc lists of optimized networks are shared. Only the
// networks the reader found in optimized shape count (their *ALTCHAIN* arcs
// last in their lists); in the others the search reads *ALTCHAIN* as
// EPSILON.
void share_unless_vectorizing(NV *nets) {
  if (nets == nullptr || (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_VECTORIZE)) return;
  for (int32_t i = 0; i < nets->len; i++) {
    NETWORK *net = nets->nets[i];
    // Networks whose lists are already shared are passed over, as are empty entries.
    if (net != nullptr && (net->flags & NET_OPTIMIZED) && !(net->flags & NET_SHARED_ARC_LISTS))
      SHARE_make_shared_arclists(net);
  }
}

// Changes a sigma only when it is in label form. A missing network or sigma is passed over, so
// callers need not test for it.
void binary_sigma(NETWORK *net) {
  if (net != nullptr && net->sigma != nullptr && net->sigma->type == ALPH_LABEL_FORM) label_to_binary(net->sigma);
}

}  // namespace

int get_language_id(const char *language) {
  // Starts at 1 so that the base directory's row, whose name is empty, is not found as a language.
  for (int id = 1; id < kLanguageCount; id++)
    if (strcmp(language, kLanguages[id].name) == 0) return id;
  return -1;
}

const char *get_script_name_from_environment(int id) {
  if (id < 0 || id >= kLanguageCount)
    error_message("unknown language ID %d\n(programming error in 'get_script_name_from_environment')", id);
  // Null when the variable is not set, which is the caller's sign to take the default. A variable
  // set to an empty text is not null and counts as given.
  return getenv(kLanguages[id].variable);
}

const char *get_script_name_from_default(int id) {
  if (id < 0 || id >= kLanguageCount)
    error_message("unknown language ID %d\n(programming error in 'get_script_name_from_default')", id);
  return kLanguages[id].default_part;
}

// Joins a base directory and a language part, each taken from the environment first and from the
// table otherwise. With LOOKUP_SCRIPT_BASE set to "/data/" and no variable for French, "french"
// gives "/data/french/gusk/lookup.script".
char *make_language_script_path(const char *language) {
  const int id = get_language_id(language);
  if (id < 0) error_message("unknown language '%s' in command line", language);
  const char *base = get_script_name_from_environment(0);
  if (base == nullptr) base = get_script_name_from_default(0);
  const char *part = get_script_name_from_environment(id);
  if (part == nullptr) part = get_script_name_from_default(id);
  const size_t base_length = strlen(base), part_length = strlen(part);
  // No slash is put between the two parts, so the base must end in one. The extra byte is for the
  // end of the string, which the second copy brings along.
  char *path = static_cast<char *>(vantle_malloc(base_length + part_length + 1, "SCRIPT_PATH"));
  memcpy(path, base, base_length);
  memcpy(path + base_length, part, part_length + 1);
  return path;
}

char *make_script_path(const char *option, const char *value) {
  if (strcmp(option, "-l") == 0) return make_language_script_path(value);
  if (strcmp(option, "-f") == 0) return vantle_strdup(value, "SCRIPT_PATH");
  // error_message does not return, so no value is needed after it.
  error_message("unknown option '%s' in command line", option);
}

void alloc_symbol_table(int32_t count, int64_t chars) {
  free_symbol_table();
  // About 1.4 buckets a symbol, rounded down: 3 symbols get 4 buckets. With no symbols the count
  // is 0, which hash_script_symbols and find_script_symbol test before they divide by it.
  const int32_t buckets = static_cast<int32_t>(count * 1.4);
  auto zeroed = [](int64_t n, size_t each) -> void * {
    // At least one element is requested, so that a null result can only mean that memory ran out.
    const size_t bytes = static_cast<size_t>(n > 0 ? n : 1) * each;
    void *block = calloc(1, bytes);
    if (block == nullptr) error_message("allocation of %lli bytes memory failed", static_cast<long long>(bytes));
    return block;
  };
  SYMBOL.count = count;
  SYMBOL.symbols = static_cast<char **>(zeroed(count, sizeof(char *)));
  SYMBOL.entries = static_cast<SCRIPT_HASH_ENTRY *>(zeroed(count, sizeof(SCRIPT_HASH_ENTRY)));
  SYMBOL.buffer_size = chars;
  SYMBOL.buffer = static_cast<char *>(zeroed(chars, 1));
  SYMBOL.bucket_count = buckets;
  SYMBOL.buckets = static_cast<SCRIPT_HASH_ENTRY **>(zeroed(buckets, sizeof(SCRIPT_HASH_ENTRY *)));
}

// The symbols and the hash entries point into the one buffer, so no string is freed on its own.
// The table is reset to zeros, which makes a second call harmless; alloc_symbol_table relies on
// this when it starts with a free.
void free_symbol_table(void) {
  free(SYMBOL.symbols);
  free(SYMBOL.entries);
  free(SYMBOL.buffer);
  free(SYMBOL.buckets);
  SYMBOL = SCRIPT_SYMBOL_TABLE{};
}

// The product of the bytes plus 17 times their sum, both wrapping at 32 bits. For "l" (byte 108)
// that is 108 + 17 * 108 = 1944. The order of the characters does not count, so "ab" and "ba"
// collide and are told apart by strcmp.
uint32_t script_symbol_hash(const char *symbol) {
  uint32_t product = 1, sum = 0;
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(symbol); *c != 0; c++) {
    product *= *c;
    sum += *c;
  }
  return product + 17u * sum;
}

namespace {

// The bucket of a symbol; the table must have buckets.
int32_t bucket_of(const char *symbol) {
  // The hash is taken as signed, so the remainder may be negative. Its absolute value is still
  // below the bucket count.
  const int32_t remainder = static_cast<int32_t>(script_symbol_hash(symbol)) % SYMBOL.bucket_count;
  return remainder < 0 ? -remainder : remainder;
}

}  // namespace

void hash_script_symbols(void) {
  if (SYMBOL.bucket_count <= 0) return;
  for (int32_t i = 0; i < SYMBOL.count; i++) {
    SCRIPT_HASH_ENTRY *entry = &SYMBOL.entries[i];
    entry->symbol = SYMBOL.symbols[i];
    const int32_t bucket = bucket_of(entry->symbol);
    // New entries go to the head of the chain, so when a symbol is defined twice the later file is
    // the one found. With the 4 buckets of "l", "n" and "g", the hashes 1944 and 1980 both fall in
    // bucket 0, where "n" then precedes "l".
    entry->next = SYMBOL.buckets[bucket];
    SYMBOL.buckets[bucket] = entry;
  }
}

int32_t find_script_symbol(const char *symbol) {
  // A section without files has no bucket: nothing is defined.
  if (SYMBOL.bucket_count <= 0) return -1;
  // Entry i belongs to symbol i and so to file i, which makes the entry's position in the array
  // the network index that strategies store.
  for (const SCRIPT_HASH_ENTRY *entry = SYMBOL.buckets[bucket_of(symbol)]; entry != nullptr; entry = entry->next)
    if (strcmp(entry->symbol, symbol) == 0) return static_cast<int32_t>(entry - SYMBOL.entries);
  return -1;
}

// Reads lines of "symbol file" or just "file" up to the first line without tokens, which is
// required: the end of the stream before it is fatal. Symbols and names go to separate temporary
// files in the same order, so that line i of both describes file i.
void read_script_file_section(FILE *script) {
  static const char *const kDefaultSymbols[] = {"l", "n", "g"};
  std::string line, copy;
  int32_t files = 0;
  int64_t chars = 0;
  while (true) {
    if (!read_line(script, &line)) error_message("unexpected end of file name section in script");
    CUR_LINE_NUM += 1;
    // The split writes into the line, so an untouched copy is kept for the error message.
    copy = line;
    char **token = nullptr;
    const int64_t count = line_tokens(&line, &token);
    if (count == 0) break;
    const char *symbol = nullptr;
    const char *file = nullptr;
    if (count == 1) {
      // The default symbol depends on the file's position among all files, not among those without
      // a symbol. If the first line names its symbol, a bare file name on the second still gets
      // "n". From the fourth file on a symbol must be written.
      if (files >= 3) error_message("you must assign a symbol to the file '%s'\nin line %d of the script", token[0], files + 1);
      symbol = kDefaultSymbols[files];
      file = token[0];
    } else if (count == 2) {
      symbol = token[0];
      file = token[1];
    } else {
      error_message("too many tokens in line %d of the script\n%s", files + 1, copy.c_str());
    }
    fprintf(TEMP_FILES.symbols, "%s\n", symbol);
    fprintf(TEMP_FILES.names, "%s\n", file);
    // Counts the byte that ends each string in the symbol buffer: "l", "n" and "g" need 6 in all.
    chars += static_cast<int64_t>(strlen(symbol)) + 1;
    files += 1;
  }
  TEMP_DATA.file_count = files;
  TEMP_DATA.symbol_chars = chars;
}

void read_script_symbols(void) {
  alloc_symbol_table(TEMP_DATA.file_count, TEMP_DATA.symbol_chars);
  // The file was just written through this same stream, so it must be repositioned before it can
  // be read.
  rewind(TEMP_FILES.symbols);
  std::string line;
  int64_t at = 0;
  for (int32_t i = 0; i < SYMBOL.count; i++) {
    if (!read_line(TEMP_FILES.symbols, &line)) line.clear();
    const int64_t length = static_cast<int64_t>(line.size()) + 1;
    // The buffer has exactly the size counted by read_script_file_section, so this fails only when
    // the counts in TEMP_DATA do not match the temporary file.
    if (at + length > SYMBOL.buffer_size) error_message("symbol buffer overflow (programming error)");
    memcpy(SYMBOL.buffer + at, line.c_str(), static_cast<size_t>(length));
    SYMBOL.symbols[i] = SYMBOL.buffer + at;
    at += length;
  }
  // Must come after the loop, because the hash entries take their pointers from the filled symbol
  // array.
  hash_script_symbols();
}

// Takes the rest of the script, one strategy a line, after read_script_symbols has built the
// table. Here lines without tokens are skipped and only the end of the stream stops the reading.
// With symbols l, n, g, the lines "l" and "n g" are stored as 0, -1, 1, 2, -1.
void read_script_strategies(FILE *script) {
  std::string line, copy;
  int32_t strategies = 0, longest = 0;
  while (read_line(script, &line)) {
    CUR_LINE_NUM += 1;
    copy = line;
    char **token = nullptr;
    const int64_t count = line_tokens(&line, &token);
    if (count == 0) continue;
    for (int64_t i = 0; i < count; i++) {
      const int32_t index = find_script_symbol(token[i]);
      if (index < 0) error_message("undefined symbol '%s' in strategy '%s'", token[i], copy.c_str());
      fwrite(&index, sizeof index, 1, TEMP_FILES.strategies);
    }
    const int32_t end = -1;
    fwrite(&end, sizeof end, 1, TEMP_FILES.strategies);
    strategies += 1;
    // get_strategies sizes its index buffer by this maximum.
    if (count > longest) longest = static_cast<int32_t>(count);
  }
  if (strategies == 0) error_message("no strategies given in lookup script");
  TEMP_DATA.strategy_count = strategies;
  TEMP_DATA.longest_strategy = longest;
}

namespace {

// Per network file of the script: whether every strategy that names it
// names it alone (read from the strategies' temporary file, which is left
// at its start).
void searched_alone_files(int32_t files, vantle::PodArray<uint8_t> *alone) {
  alone->resize(static_cast<size_t>(files > 0 ? files : 0));
  // Each file counts as alone until a longer strategy names it, so one that no strategy names
  // stays alone. Without a strategies file there is nothing to judge by and none counts as alone.
  alone->fill(TEMP_FILES.strategies != nullptr ? 1 : 0);
  if (TEMP_FILES.strategies == nullptr) return;
  rewind(TEMP_FILES.strategies);
  vantle::PodArray<int32_t> strategy("SCRIPT_ALONE");
  int32_t index = 0;
  while (fread(&index, sizeof index, 1, TEMP_FILES.strategies) == 1) {
    if (index != -1) {
      strategy.push(index);
      continue;
    }
    // Reached at each -1, with one whole strategy collected. For 0, -1, 1, 2, -1 file 0 stays
    // alone, while 1 and 2 do not. A strategy that names one file twice has size 2 and clears it
    // too.
    for (int32_t i : strategy)
      if (strategy.size() > 1 && i >= 0 && i < files) (*alone)[static_cast<size_t>(i)] = 0;
    strategy.clear();
  }
  rewind(TEMP_FILES.strategies);
}

}  // namespace

NETWORK *read_network_and_check_net(FILE *file, int32_t index, bool alone) {
  BINARY_INPUT in;
  init_binary_input(&in, file);
  const HEADER *header = get_header(&in, nullptr, 0);
  if (header == nullptr) return nullptr;
  uint32_t count = 1;
  // Without the flag only the first network is read, whatever the file holds. With it a second
  // one, if there is one, is the check net.
  if (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_CHECK_NETS_IN_FILE) count = header->net_count < 2 ? header->net_count : 2;
  NV *nets = make_nv(0);
  for (uint32_t i = 0; i < count; i++) {
    // A network searched alone, without a check net, may be read straight
    // into the packed form, as a lexicon file of one network is.
    NETWORK *net = alone && count == 1 ? lookup_network_from_input(&in) : network_from_stream(nullptr, &in);
    if (net == nullptr) break;
    nv_push_back(nets, net);
  }
  share_unless_vectorizing(nets);
  convert_twol_nets(nets);
  NETWORK *first = nets->len > 0 ? nets->nets[0] : nullptr;
  if (nets->len > 1) {
    // The list is made when the first check net turns up. It has one slot per network file, so
    // LEXNETS must already have its full length.
    if (LOOKUP_CHECK_NETS == nullptr) LOOKUP_CHECK_NETS = make_nv(LEXNETS->len);
    binary_sigma(nets->nets[1]);
    LOOKUP_CHECK_NETS->nets[index] = nets->nets[1];
  }
  // Only the list goes: the first network passes to the caller and the second is now held by
  // LOOKUP_CHECK_NETS.
  free_nv_only(nets);
  return first;
}

void get_networks(void) {
  NET_FILES.count = TEMP_DATA.file_count;
  NET_FILES.files =
      static_cast<FILE **>(vantle_calloc(static_cast<size_t>(NET_FILES.count > 0 ? NET_FILES.count : 1), sizeof(FILE *),
                                         "NET_FILES"));
  rewind(TEMP_FILES.names);
  std::string name;
  // All files are opened before any network is read, so a wrong name is reported before time is
  // spent on loading.
  for (int32_t i = 0; i < NET_FILES.count; i++) {
    if (!read_line(TEMP_FILES.names, &name)) name.clear();
    NET_FILES.files[i] = fopen(name.c_str(), "rb");
    if (NET_FILES.files[i] == nullptr) error_message("network file '%s' could not be found or opened", name.c_str());
  }
  // Made before the reading loop because read_network_and_check_net takes the length of the check
  // net list from it.
  LEXNETS = make_nv(NET_FILES.count);
  vantle::PodArray<uint8_t> alone("SCRIPT_ALONE");
  searched_alone_files(NET_FILES.count, &alone);
  for (int32_t i = 0; i < NET_FILES.count; i++) {
    NETWORK *net = read_network_and_check_net(NET_FILES.files[i], i, alone[static_cast<size_t>(i)] != 0);
    if (net == nullptr) error_message("file %d does not contain any network", i);
    binary_sigma(net);
    LEXNETS->nets[i] = net;
  }
  for (int32_t i = 0; i < NET_FILES.count; i++) fclose(NET_FILES.files[i]);
  vantle_free(NET_FILES.files);
  // Cleared so that close_script_temp_files does not close these files again.
  NET_FILES = {0, nullptr};
}

// Needs LEXNETS filled and the strategies file complete. Each stored index is replaced by the
// network at that place, so strategies that name the same file share one network.
void get_strategies(void) {
  free_strategies_made();
  STRATEGIES = make_strategy_vector(TEMP_DATA.strategy_count);
  rewind(TEMP_FILES.strategies);
  int32_t *indices = static_cast<int32_t *>(
      vantle_malloc(static_cast<size_t>(TEMP_DATA.longest_strategy + 1) * sizeof(int32_t), "GET_STRATEGIES"));
  for (int32_t s = 0; s < TEMP_DATA.strategy_count; s++) {
    int32_t length = 0, index = 0;
    // The length test keeps the writes within the longest_strategy + 1 slots of the buffer even if
    // the file does not match TEMP_DATA.
    while (fread(&index, sizeof index, 1, TEMP_FILES.strategies) == 1 && index != -1 &&
           length <= TEMP_DATA.longest_strategy)
      indices[length++] = index;
    NV *strategy = make_nv(length);
    for (int32_t j = 0; j < length; j++) strategy->nets[j] = LEXNETS->nets[indices[j]];
    STRATEGIES->nvs[s] = strategy;
  }
  vantle_free(indices);
}

// Can be called at whatever point the script reading stopped: what is not open is skipped, and
// every pointer is cleared afterwards, so a repeated call finds nothing left to close.
void close_script_temp_files(void) {
  FILE **files[] = {&TEMP_FILES.symbols, &TEMP_FILES.names, &TEMP_FILES.strategies};
  for (FILE **file : files) {
    if (*file != nullptr) fclose(*file);
    *file = nullptr;
  }
  // The count is set before the array exists, and entries are null until opened, hence both tests.
  for (int32_t i = 0; i < NET_FILES.count && NET_FILES.files != nullptr; i++)
    if (NET_FILES.files[i] != nullptr) fclose(NET_FILES.files[i]);
  vantle_free(NET_FILES.files);
  NET_FILES = {0, nullptr};
  if (script_file != nullptr) fclose(script_file);
  script_file = nullptr;
  vantle_free(script_path);
  script_path = nullptr;
  free_symbol_table();
}

#ifndef LOOKUP_LIBRARY_FORM
namespace {

// What the script reader wrote to a temporary file is read back: a lost
// write is fatal.
void check_temp_file(FILE *file) {
  // A positive result is an errno value and names the cause. A negative one means that text was
  // lost without a known cause.
  const int failure = output_failure(file);
  if (failure != 0)
    error_message("temporary files could not be written: %s", failure > 0 ? strerror(failure) : "text was lost");
}

}  // namespace

// The library has no script reader: its application fills TEMP_FILES.
void read_lookup_script(const char *option, const char *value) {
  // Path and stream are kept in the file's own variables, not in locals, so that
  // close_script_temp_files can release them if a later step fails.
  script_path = make_script_path(option, value);
  script_file = fopen(script_path, "rb");
  if (script_file == nullptr) error_message("lookup script '%s'\ncould not be found or opened", script_path);
  if (LOOKUP_FLAGS.flag_bits & LOOKUP_FLAG_COMMENTS) work_message("Reading script from \"%s\"\n", script_path);
  TEMP_FILES.symbols = nameless_temp_file("lookup_");
  TEMP_FILES.names = nameless_temp_file("lookup_");
  TEMP_FILES.strategies = nameless_temp_file("lookup_");
  if (TEMP_FILES.symbols == nullptr || TEMP_FILES.names == nullptr || TEMP_FILES.strategies == nullptr)
    error_message("temporary files could not be opened");
  TEMP_DATA = SCRIPT_TEMP_DATA{};
  read_script_file_section(script_file);
  // Checked before anything is read back, since a shortened symbols or names file would otherwise
  // give empty symbols or names.
  check_temp_file(TEMP_FILES.symbols);
  check_temp_file(TEMP_FILES.names);
  read_script_symbols();
  read_script_strategies(script_file);
  check_temp_file(TEMP_FILES.strategies);
  fclose(script_file);
  script_file = nullptr;
  // The strategies are stored as indices by now, so the symbols are no longer needed while the
  // networks load.
  free_symbol_table();
  get_networks();
  get_strategies();
  close_script_temp_files();
}
#endif

void read_lexicon_file(const char *path) {
  // Its head is read, then the whole from the start: a pipe is copied first.
  FILE *file = seekable_input(fopen(path, "rb"), path);
  if (file == nullptr) error_message("Lexicon file '%s' could not be found or opened\n", path);
  BINARY_INPUT probe;
  init_binary_input(&probe, file);
  if (get_header(&probe, nullptr, 1) == nullptr) {
    fclose(file);
    error_message("'%s' is not the right type of file\n", path);
  }
  // The probe has used up the head, and the real reader needs the file from its first byte.
  rewind(file);
  NV *nets = lookup_networks_from_stream(file);
  fclose(file);
  if (nets == nullptr || nets->len == 0) {
    free_nv_and_nets(nets);
    error_message("Lexicon file '%s' is empty!\n", path);
  }
  convert_twol_nets(nets);
  share_unless_vectorizing(nets);
  for (int32_t i = 0; i < nets->len; i++) binary_sigma(nets->nets[i]);
  // LEXNETS takes over the list as it was read, and the strategies below only point to its
  // networks.
  LEXNETS = nets;
  free_strategies_made();
  STRATEGIES = make_strategy_vector(nets->len);
  for (int32_t i = 0; i < nets->len; i++) {
    // The first network is a strategy alone, and each later one is followed by the first. Three
    // networks give the strategies 0, then 1 0, then 2 0.
    NV *strategy = make_nv(i == 0 ? 1 : 2);
    strategy->nets[0] = nets->nets[i];
    if (i > 0) strategy->nets[1] = nets->nets[0];
    STRATEGIES->nvs[i] = strategy;
  }
}
