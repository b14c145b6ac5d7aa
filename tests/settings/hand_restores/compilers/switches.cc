// Planted faults for the scanner's switches and mode.
void read_string() {
  const int saved_single = regex_single_expression;
  int saved_level(console_input_level);
  // The mode is read and written back through a pair of calls, while the two switches above are
  // plain variables.
  const int saved_mode = regex_mode();
  regex_single_expression = 0;
  console_input_level = 0;
  parse();
  regex_single_expression = saved_single;
  console_input_level = saved_level;
  regex_set_mode(saved_mode);
}
void lend_buffer() {
  char *buffer_was = regex_copy_buffer;
  regex_copy_buffer = nullptr;
  regex_copy_buffer = buffer_was;
}
void parse_line() {
  vantle::RegexSwitchScope switches;
  switches.set(&regex_command_line_mode, 1);
  // The level is only read and compared, never written back; the switch changed above goes through
  // the scope.
  const int level = console_input_level;
  check(level == console_input_level);
}
