// Writing networks as prolog clauses.
#include <cstring>

#include "core/alph.h"
#include "core/char_print.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/internal/label_map_scope.h"
#include "core/internal/out_code.h"
#include "core/support.h"
#include "core/label_map.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/order.h"
#include "core/props.h"
#include "formats/prolog.h"

namespace {

using vantle::TextBuffer;

constexpr size_t kMaxNameBytes = 79;
constexpr const char *kTag = "NETWORK_TO_PROLOG";

bool hex_digit(FAT_CHAR code) {
  return (code >= '0' && code <= '9') || (code >= 'a' && code <= 'f') || (code >= 'A' && code <= 'F');
}

// Whether a character is written as itself in the output encoding: in
// UTF-8 any Unicode scalar value, in ISO-8859-1 a byte.
bool encodable_p(FAT_CHAR code) {
  if (fsm_context.out_encoding == CHAR_ENC_UTF_8) return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  return code <= 0xFF;
}

// A symbol inside double quotes: backslash escapes for the quote, the
// backslash, "%" and control characters (a hex escape followed by a hex
// digit escapes that digit too, since the reader takes every hex digit).
void put_quoted_symbol(TextBuffer &out, uint32_t id) {
  out.push_back('"');
  if (id == EPSILON) {
    out.append("0\"");
    return;
  }
  if (id == OTHER) {
    out.append("?\"");
    return;
  }
  const LABEL *label = id < LABEL_MAP->count ? LABEL_MAP->items[id] : nullptr;
  const FAT_CHAR *name = label != nullptr && label->arity == 1 ? label->name : nullptr;
  if (name == nullptr) {
    out.push_back('"');
    return;
  }
  if (name[0] != 0 && name[1] == 0 && (name[0] == '0' || name[0] == '?' || name[0] == '%')) {
    out.push_back('%');
    out.push_back(static_cast<char>(name[0]));
    out.push_back('"');
    return;
  }
  bool after_hex_escape = false;
  for (const FAT_CHAR *c = name; *c != 0; c++) {
    const FAT_CHAR code = *c;
    const char *letter = nullptr;
    switch (code) {
      case '\b': letter = "\\b"; break;
      case '\t': letter = "\\t"; break;
      case '\n': letter = "\\n"; break;
      case '\v': letter = "\\v"; break;
      case '\r': letter = "\\r"; break;
      case '"': letter = "\\\""; break;
      case '\\': letter = "\\\\"; break;
      case '%': letter = "\\%"; break;
      default: break;
    }
    if (letter != nullptr) {
      out.append(letter);
      after_hex_escape = false;
    } else if (code < 0x20 || code == 0x7f || (after_hex_escape && hex_digit(code))) {
      char hex[16];
      snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(code));
      out.append(hex);
      after_hex_escape = true;
    } else if (!encodable_p(code)) {
      // A surrogate or a code beyond Unicode has no UTF-8 form that the
      // reader takes back, and a character beyond Latin-1 no byte: a hex
      // escape keeps every bit (the "x" form takes codes beyond U+10FFFF
      // without the warning that "u" gives them).
      char hex[16];
      snprintf(hex, sizeof hex, code > 0x10FFFF ? "\\x%X" : "\\u%04X", static_cast<unsigned>(code));
      out.append(hex);
      after_hex_escape = true;
    } else {
      vantle::append_out_code(out, code);
      after_hex_escape = false;
    }
  }
  out.push_back('"');
}

void put_label(TextBuffer &out, uint32_t id) {
  const LABEL *label = id < LABEL_MAP->count ? LABEL_MAP->items[id] : nullptr;
  if (label != nullptr && label->arity == 2) {
    put_quoted_symbol(out, label->tuple->ids[0]);
    out.push_back(':');
    put_quoted_symbol(out, label->tuple->ids[1]);
    return;
  }
  put_quoted_symbol(out, id);
}

bool name_ender(unsigned char byte) {
  return byte < 0x20 || byte == 0x7f || strchr(" \t(),:.\"!%", byte) != nullptr;
}

// The NETWORKNAME in the reader's name form, or the default name: when
// there is none, when it is too long, when it has the default form itself
// (the reader would drop it) or when an earlier network of the same text
// has it (names are lower-cased, so two may meet). The names taken so far
// stand in `taken` one after another, each ended by a null byte.
void net_name(NETWORK *net, size_t position, TextBuffer *taken, TextBuffer &name) {
  name.clear();
  const OBJECT *value = get_prop_value(net, NETWORKNAME);
  if (value != nullptr && value->type == OBJECT_STRING && value->value.string != nullptr &&
      value->value.string[0] != 0) {
    TextBuffer bytes(kTag);
    for (const FAT_CHAR *c = value->value.string; *c != 0; c++) {
      FAT_CHAR code = *c;
      if (code == ' ' || code == '\t') code = '_';
      if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
      vantle::append_out_code(bytes, code);
    }
    bool usable = bytes.size() < kMaxNameBytes && !is_default_net_name(bytes.c_str()) &&
                  memchr(bytes.data(), 0, bytes.size()) == nullptr;
    for (size_t at = 0; usable && taken != nullptr && at < taken->size(); at += strlen(taken->c_str() + at) + 1)
      usable = !(bytes == taken->c_str() + at);
    if (usable) {
      if (taken != nullptr) taken->append(bytes.c_str(), bytes.size() + 1);
      static const char *const kKeywords[] = {"network", "start", "arc", "final", "symbol"};
      bool escape_first = bytes.c_str()[0] == '#' || (bytes.size() >= 4 && memcmp(bytes.data(), "END;", 4) == 0);
      for (const char *keyword : kKeywords) escape_first = escape_first || bytes == keyword;
      for (size_t i = 0; i < bytes.size(); i++) {
        if (name_ender(static_cast<unsigned char>(bytes[i])) || (i == 0 && escape_first)) name.push_back('%');
        name.push_back(bytes[i]);
      }
      return;
    }
  }
  char default_name[32];
  snprintf(default_name, sizeof default_name, "net_%zx", position);
  name.append(default_name);
}

// A state's number as text.
struct Number {
  explicit Number(intptr_t n) { snprintf(text, sizeof text, "%ld", static_cast<long>(n)); }
  char text[24];
};

// Numbers the states (start state 0) and sorts the list by number. States
// that the numbering does not reach get the numbers after the others.
void number_states(NETWORK *net, int sorted) {
  if (sorted) {
    reorder_arcs(net, arc_label_cmp);
    top_sort_net(net);
  } else {
    number_states_depth_first(net);
  }
  intptr_t next = 0;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (state->client_number >= next) next = state->client_number + 1;
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (state->client_number == 0 && state != net->start) state->client_number = next++;
  reorder_states(net, state_number_cmp);
}

void write_network(NETWORK *net, FILE *stream, int sorted, size_t position, TextBuffer *taken) {
  if (net == nullptr || stream == nullptr) return;
  if ((net->flags & (NET_COMPACTED | NET_HAS_ARC_VECTORS | NET_VIRTUAL)) != 0) {
    report_error("network_to_prolog: cannot write a compacted, vectorized or virtual network.");
    return;
  }
  TextBuffer name(kTag);
  net_name(net, position, taken, name);
  vantle::LabelMapScope scope(net);
  number_states(net, sorted);
  TextBuffer out(kTag);
  out += "network(";
  out += name;
  out += ").\n";

  // Symbols of the sigma that no arc label carries.
  vantle::StampedTable<uint8_t> on_arcs(kTag);
  auto mark = [&on_arcs](uint32_t id) { on_arcs.set(id, 1); };
  for (STATE *state = net->states; state != nullptr; state = state->next)
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      const uint32_t id = arc_label(arc);
      mark(id);
      mark(upper_id(id));
      mark(lower_id(id));
    }
  if (net->sigma != nullptr) {
    ALPH_ITERATOR iterator;
    start_alph_iterator(&iterator, net->sigma);
    for (uint32_t id; (id = next_alph_item(&iterator)) != NO_LABEL;) {
      if (on_arcs.contains(id)) continue;
      out += "symbol(";
      out += name;
      out += ", ";
      put_label(out, id);
      out += ").\n";
    }
  }
  for (STATE *state = net->states; state != nullptr; state = state->next) {
    const Number source(state->client_number);
    for (ARC *arc = state->arcs; arc != nullptr; arc = arc->next) {
      out += "arc(";
      out += name;
      out += ", ";
      out += source.text;
      out += ", ";
      out += Number(arc->destination->client_number).text;
      out += ", ";
      put_label(out, arc_label(arc));
      out += ").\n";
    }
  }
  for (STATE *state = net->states; state != nullptr; state = state->next)
    if (final_state_p(state)) {
      out += "final(";
      out += name;
      out += ", ";
      out += Number(state->client_number).text;
      out += ").\n";
    }
  fwrite(out.data(), 1, out.size(), stream);
}

}  // namespace

void networks_to_prolog(NV *nv, FILE *stream, int sorted) {
  if (nv == nullptr || stream == nullptr) return;
  if (!(stream == stdout && fsm_settings.interactive))
    fprintf(stream, "# -*- coding: %s -*-\n", fsm_context.out_encoding == CHAR_ENC_UTF_8 ? "utf-8" : "iso-8859-1");
  TextBuffer taken(kTag);
  for (int32_t i = 0; i < nv->len; i++) {
    if (i > 0) fputc('\n', stream);
    write_network(nv->nets[i], stream, sorted, static_cast<size_t>(i), &taken);
  }
}

void network_to_prolog(NETWORK *net, FILE *stream, int sorted) { write_network(net, stream, sorted, 0, nullptr); }

int is_default_net_name(const char *name) {
  if (name == nullptr || name[0] != 'n' || name[1] != 'e' || name[2] != 't' || name[3] != '_' || name[4] == 0)
    return 0;
  for (const char *c = name + 4; *c != 0; c++)
    if (!hex_digit(static_cast<unsigned char>(*c))) return 0;
  return 1;
}
