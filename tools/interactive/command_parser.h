// The command grammar of kelvo: interface_parse reads one command word
// through the command scanner and calls the handler its table row names
// (command_handlers.h), which reads the arguments and runs the command; a
// word no pattern takes is an alias call. The grammar is flat: a command
// word, its arguments, an end. The return codes are command_status.h's.
#ifndef VANTLE_TOOLS_INTERACTIVE_COMMAND_PARSER_H
#define VANTLE_TOOLS_INTERACTIVE_COMMAND_PARSER_H

#include "tools/interactive/command_status.h"

struct FSM_CONTEXT;

int interface_parse(FSM_CONTEXT *context);

#endif
