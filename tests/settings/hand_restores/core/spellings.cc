// Planted faults for the settings check: each function saves a setting in
// its own spelling and writes it back by hand; the last ones use the
// scope or only read, and must not be named.
void typed() {
  int32_t was = fsm_settings.verbose;
  fsm_settings.verbose = 0;
  fsm_settings.verbose = was;
}
void braced() {
  int32_t braced_was{fsm_settings.minimal};
  fsm_settings.minimal = braced_was;
}
void constant() {
  const bool quiet_was = fsm_settings.quit_on_fail;
  fsm_settings.quit_on_fail = quiet_was;
}
void wide() {
  long long_was = fsm_settings.obey_flags;
  fsm_settings.obey_flags = long_was;
}
void second_declarator() {
  int first = 0, second = fsm_settings.show_flags;
  fsm_settings.show_flags = second;
}
void assigned() {
  int later;
  later = fsm_settings.print_space;
  set_setting(&fsm_settings.print_space, later, 0);
}
void vectorize() {
  auto vector_was = vectorize_n_setting();
  set_vectorize_n_setting(vector_was);
}
void scoped() {
  vantle::SettingsScope quiet;
  quiet.set(&FSM_SETTINGS::verbose, 0);
  const int32_t errors = fsm_settings.regex_error_count;
  if (errors != fsm_settings.regex_error_count) report();
}
