/*
 * Runs a text menu that changes one network's linked list of properties in place. Delete, modify
 * and print share one path: list the properties with numbers, read a number, check it against the
 * list, then walk to that property; add asks for a new name instead. A new value is read and
 * checked before the list is touched, so a cancelled or refused answer leaves the network as it
 * was. The numbers are positions counted from 1 and hold only until the list changes, which is why
 * these steps list it afresh.
 */
#include "tools/interactive/property_editor.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/errors.h"
#include "core/fat_string.h"
#include "core/memory.h"
#include "core/output_buffer.h"
#include "core/props.h"
#include "formats/text_input.h"
#include "lib/program/command_number.h"

namespace {

// One margin for the three layout calls in iy_print_prop, so that name, value and line end are set
// for the same width.
constexpr int32_t kMargin = 78;

// The answer to prompt, or null: an empty line (where the prompt takes it
// as its default) or the end of input.
const char *ask(const char *prompt) { return prompt_and_read_line(stdin, prompt, 0); }
// A value prompt asks again after an empty line; null only at the end of
// input.
const char *ask_value(const char *prompt) { return prompt_and_read_line(stdin, prompt, 1); }

void iy_print_prop_menu() {
  fputs("\nChoose one of the following:\n", stdout);
  fputs("    1. ADD prop\n", stdout);
  fputs("    2. DELETE prop\n", stdout);
  fputs("    3. MODIFY prop\n", stdout);
  fputs("    4. PRINT prop\n", stdout);
  fputs("    0. EXIT prop editor\n\n", stdout);
}

// Walks the list to its null end at each call, so the count follows every add and delete; an empty
// list gives 0.
int prop_count(const NETWORK *net) {
  int count = 0;
  for (const PROP *prop = net->props; prop != nullptr; prop = prop->next) count++;
  return count;
}

// The key as bytes in the current output encoding. The caller owns the text and releases it with
// vantle_free; both callers print an empty text in place of null.
char *key_text(const FAT_CHAR *key) {
  return fsm_context.out_encoding == CHAR_ENC_UTF_8 ? fat_to_utf8(key, nullptr) : fat_to_thin(key, nullptr);
}

void iy_list_props(const NETWORK *net) {
  if (net->props == nullptr) {
    fputs("(no props)\n", stdout);
    return;
  }
  // Counting starts at 1 and follows the list order, exactly as iy_nth_prop counts; the two must
  // agree or an answer would pick the wrong property.
  int number = 1;
  for (const PROP *prop = net->props; prop != nullptr; prop = prop->next, number++) {
    char *text = key_text(prop->key);
    fsm_printf("%d. %s\n", number, text != nullptr ? text : "");
    vantle_free(text);
  }
}

// With three properties, 1 to 3 pass, while 0 and 4 draw the warning with the range [1..3].
bool iy_prop_number_ok(const NETWORK *net, long number) {
  const int count = prop_count(net);
  if (number >= 1 && number <= count) return true;
  report_warning("Number out of range [1..%d].", count);
  return false;
}

// Names must be unique because iy_delete_prop hands remove_prop a key, not a position. Equal
// pointers settle the match without comparing the text.
bool iy_new_prop_name_p(const NETWORK *net, const FAT_CHAR *key) {
  for (const PROP *prop = net->props; prop != nullptr; prop = prop->next) {
    if (prop->key == key || fat_strcmp(prop->key, key) == 0) {
      report_warning("That name already exists. Choose another name or try MODIFY.");
      return false;
    }
  }
  return true;
}

// An optional '-' and at least one decimal digit, within the range of a
// stored integer.
bool iy_integer_text_p(const char *text, int32_t *value) {
  long long number = 0;
  // The limits apply to the wide number before it is narrowed, so the cast loses nothing:
  // 2147483647 passes and 2147483648 is refused. On refusal *value stays untouched.
  if (!read_command_number(text, INT32_MIN, INT32_MAX, &number)) return false;
  *value = static_cast<int32_t>(number);
  return true;
}

// Takes number - 1 steps from the head: for 3, i runs through 1 and 2. A number past the end gives
// null, so callers pass only numbers that ask_prop_number has accepted for the same list.
PROP *iy_nth_prop(const NETWORK *net, long number) {
  PROP *prop = net->props;
  for (long i = 1; prop != nullptr && i < number; i++) prop = prop->next;
  return prop;
}

// A number of the list read from the answer to prompt; 0 when the answer
// is empty, ends the input or is refused.
long ask_prop_number(const NETWORK *net, const char *prompt) {
  const char *answer = ask(prompt);
  // Cancelling returns before the range check and so draws no warning. 0 can stand for it because
  // the list starts at 1.
  if (answer == nullptr) return 0;
  // A word that is no number, or one past any count, is out of range.
  long long number = 0;
  // The widest limits let a number such as 99 through to the range check, and a word becomes 0, so
  // both kinds of wrong answer end in the same warning.
  if (!read_command_number(answer, LLONG_MIN, LLONG_MAX, &number)) number = 0;
  return iy_prop_number_ok(net, static_cast<long>(number)) ? static_cast<long>(number) : 0;
}

// The value type: '1' string, '2' integer, anything else refused; an
// empty answer is a string. 0 at the end of input.
int ask_value_type() {
  const char *answer = ask("Value type (1 = string, 2 = integer) [string]:");
  // Null takes the default shown in the brackets, at the end of input too; ask_value then returns
  // null and the step ends there.
  if (answer == nullptr) return '1';
  // Only the first character counts: "2nd" selects an integer, while "string" yields 's', which
  // ask_value_object refuses.
  return answer[0] != '\0' ? answer[0] : '1';
}

// A new value object of the type, asked with prompt; null when the value
// is refused or the input ends.
OBJECT *ask_value_object(int type, const char *string_prompt, const char *integer_prompt) {
  // The type is the character typed, not its numeric value, hence the quoted '1' and '2'.
  if (type == '1') {
    const char *answer = ask_value(string_prompt);
    if (answer == nullptr) return nullptr;
    OBJECT *object = make_object(OBJECT_STRING);
    object->value.string = thin_to_fat(answer);
    return object;
  }
  if (type == '2') {
    const char *answer = ask_value(integer_prompt);
    if (answer == nullptr) return nullptr;
    int32_t value = 0;
    // The text is checked before an object is made, so a refusal has nothing to release.
    if (!iy_integer_text_p(answer, &value)) {
      report_warning("Value is not an integer!");
      return nullptr;
    }
    OBJECT *object = make_object(OBJECT_INTEGER);
    object->value.integer = value;
    return object;
  }
  report_warning("Invalid type.");
  return nullptr;
}

void iy_add_prop(NETWORK *net) {
  const char *name = ask("Type name of new property [cancel]:");
  if (name == nullptr || name[0] == '\0') return;
  FAT_STRING key = thin_to_prop_name(name);
  // The name is checked before the value is asked for, so nobody types a value for a name that is
  // then refused. From here on, each early return has to free the key.
  if (!iy_new_prop_name_p(net, key)) {
    free_name_string(key);
    return;
  }
  // The inner call is evaluated first, so the type question comes before the value question.
  OBJECT *value = ask_value_object(ask_value_type(), "Type string value:", "Type integer value:");
  if (value == nullptr) {
    free_name_string(key);
    return;
  }
  PROP *prop = add_prop(key, net, value);
  // A property holding another pointer as its name does not use this key, which is then freed
  // here. If it holds this very key, freeing it would leave the property with a dangling name.
  if (prop != nullptr && prop->key != key) free_name_string(key);
  fputs("Done!\n", stdout);
}

void iy_delete_prop(NETWORK *net) {
  if (net->props == nullptr) {
    fputs("No props to delete!\n", stdout);
    return;
  }
  iy_list_props(net);
  const long number = ask_prop_number(net, "Number of property to delete [cancel]:");
  if (number == 0) return;
  // The lookup cannot give null: the number was checked against this list, which has not changed
  // since. What remove_prop returns goes straight to free_prop.
  free_prop(remove_prop(iy_nth_prop(net, number)->key, net));
  fputs("Done!\n", stdout);
}

void iy_modify_prop(NETWORK *net) {
  if (net->props == nullptr) {
    fputs("No props to modify!\n", stdout);
    return;
  }
  iy_list_props(net);
  const long number = ask_prop_number(net, "Number of property to modify [cancel]:");
  if (number == 0) return;
  OBJECT *value = ask_value_object(ask_value_type(), "string value:", "integer value:");
  if (value == nullptr) return;
  PROP *prop = iy_nth_prop(net, number);
  // The old value is freed only now that its replacement exists. The object is exchanged whole, so
  // an integer may become a string, while the property keeps its name and place in the list.
  free_typed_object(prop->value);
  prop->value = value;
  fputs("Done!\n", stdout);
}

void iy_print_prop(NETWORK *net) {
  if (net->props == nullptr) {
    fputs("No props to print!\n", stdout);
    return;
  }
  iy_list_props(net);
  const long number = ask_prop_number(net, "Number of property to print [cancel]:");
  if (number == 0) return;
  const PROP *prop = iy_nth_prop(net, number);
  char *text = key_text(prop->key);
  // Name and colon are both put out before the flush, so they are handed on together, ahead of the
  // value.
  string_out(text != nullptr ? text : "");
  vantle_free(text);
  char_out(':');
  flush_word_out(stdout, 0, kMargin);
  object_out(prop->value, kMargin, 0, stdout);
  end_line_out(kMargin, stdout);
}

}  // namespace

void iy_edit_properties(NETWORK *net) {
  if (net == nullptr) return;
  if (fsm_settings.verbose) {
    fputs("+-------------------------+\n", stdout);
    fputs("| NETWORK PROPERTY EDITOR |\n", stdout);
    fputs("+-------------------------+\n", stdout);
  }
  reset_prompt_reader();
  for (;;) {
    iy_print_prop_menu();
    const char *answer = ask("Prop-edit (0-4) [exit]:");
    // An empty answer and the end of input both count as '0'; without this, a closed input would
    // show the menu forever. Only the first character decides, so "12" means ADD.
    const char choice = answer != nullptr && answer[0] != '\0' ? answer[0] : '0';
    switch (choice) {
      case '0':
        return;
      case '1':
        iy_add_prop(net);
        break;
      case '2':
        iy_delete_prop(net);
        break;
      case '3':
        iy_modify_prop(net);
        break;
      case '4':
        iy_print_prop(net);
        break;
      default:
        fprintf(stderr, "%%%% input out of range (0-4)\n");
        break;
    }
    // Shows the result of the step before the next menu is printed.
    fflush(stdout);
  }
}

// The unnamed parameters are there for the driver's signature and have no effect; a null network
// comes back as null.
NETWORK *iy_edit_properties_op(NETWORK *net, int, int, FSM_CONTEXT *) {
  iy_edit_properties(net);
  return net;
}
