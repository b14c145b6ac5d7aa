// Start-up, command line and shutdown of kelvo.
//
// kelvo_main starts the core library and the shell, reads the options,
// prints the banner when verbose and interactive, runs the command loop,
// writes the dependency file of a -f script when a ".deps" entry exists
// and releases what the shell holds. The exit status is the context's
// status word.
#ifndef VANTLE_TOOLS_INTERACTIVE_SHELL_H
#define VANTLE_TOOLS_INTERACTIVE_SHELL_H

struct FSM_CONTEXT;

int kelvo_main(int argc, char **argv);
// Binds the variables, starts both scanners on standard input, prepares
// the history (50 lines).
void iy_init(void);
// Reads the command line (see the option table in shell.cc).
void iy_parse_options(int argc, char **argv, FSM_CONTEXT *context);
void iy_print_option_help(void);
// Releases the scanners and the history.
void iy_cleanup(void);
// The banner's two lines.
void iy_print_banner(void);
// ".deps/<base>.Plo" for a script path: the part after its last '/'
// without its last extension; a new text (vantle_free).
char *iy_dependency_file_name(const char *script);

#endif
