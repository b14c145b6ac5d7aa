// The tokenize program's entry.
#ifndef VANTLE_TOOLS_TOKENIZE_TOKENIZE_H
#define VANTLE_TOOLS_TOKENIZE_TOKENIZE_H

// The program: the exit status.
int tokenize_main(int argc, char **argv);

#endif
