// pellar's help texts, by command id, each printed piece by piece with the
// program's three printers on standard output: "%s " (the line goes on),
// "%s\n" (the line ends) and "%s.\n\n" (the text ends with a full stop and
// an empty line). utf8-mode's text is printed in one piece.
#include <cstdio>

#include "tools/twolevel/pellar.h"

namespace {

// How a piece is printed: the line goes on after a blank, the line ends,
// or the text ends with a full stop and an empty line.
enum Printer { kGoesOn, kLineEnds, kTextEnds };

struct Piece {
  const char *text;
  Printer printer;
};

constexpr int kMaxPieces = 6;
static_assert(PL_UTF8_MODE == PL_COMMAND_COUNT - 1, "utf8-mode's text follows the table");

// The pieces of each text by command id; utf8-mode's text is one piece of
// its own (below).
const Piece kTexts[PL_UTF8_MODE][kMaxPieces + 1] = {
    /*  0 banner */ {{"'banner' gives information about the version and", kGoesOn}, {"authors of", kLineEnds}, {"         the compiler", kTextEnds}},
    /*  1 closed-sigma */ {{"'closed-sigma' is an on/off switch.  When it is", kGoesOn}, {"ON, the compiler removes", kLineEnds}, {"               the OTHER symbol (?) from the rule alphabet", kGoesOn}, {"so that only", kLineEnds}, {"               symbols explicitly mentioned are recognized", kLineEnds}, {"               Default is OFF.", kTextEnds}},
    /*  2 compile */ {{"'compile' converts a rule file that has been parsed", kGoesOn}, {"by a 'read-grammar'", kLineEnds}, {"          command to finite-state transducers", kTextEnds}},
    /*  3 completion */ {{"'completion' enables (or disables) the automatic completion feature ", kLineEnds}, {"and activates (or deactivates) the history mechanism. DEFAULT is ON.", kTextEnds}},
    /*  4 help */ {{"'help <command>' explains what <command> does.", kLineEnds}, {"'help all' prints out all help messages.", kTextEnds}},
    /*  5 history */ {{"'history' displays the history list", kTextEnds}},
    /*  6 install-binary */ {{"'install-binary' restores transducers from a file", kGoesOn}, {"created by a", kLineEnds}, {"                 'save-binary' command", kTextEnds}},
    /*  7 install-lexicon */ {{"'install-lexicon' loads a lexicon for the purpose of", kGoesOn}, {"filtering out", kLineEnds}, {"                  spurious rule conflict warnings", kTextEnds}},
    /*  8 intersect */ {{"'intersect' combines the current set of transducers,", kGoesOn}, {"or some selection", kLineEnds}, {"            thereof, to a single automaton", kTextEnds}},
    /*  9 labels */ {{"'labels' displays the alphabet of feasible pairs", kGoesOn}, {"after compilation", kTextEnds}},
    /* 10 lex-test */ {{"'lex-test' tests the compiled rules; you enter", kGoesOn}, {"lexical strings,", kLineEnds}, {"           and the rules generate surface strings", kTextEnds}},
    /* 11 lex-test-file */ {{"'lex-test-file' tests the compiled rules; reads", kGoesOn}, {"lexical strings", kLineEnds}, {"                from the input file, generates surface", kGoesOn}, {"strings", kLineEnds}, {"                and writes them to the output file", kTextEnds}},
    /* 12 list-rules */ {{"'list-rules' prints the names of the current rules", kGoesOn}, {"and their sizes", kLineEnds}, {"             (# of states x # of equivalence classes)", kLineEnds}, {"             if the rules have been compiled", kTextEnds}},
    /* 13 pair-test */ {{"'pair-test' tests the compiled rules; you enter", kGoesOn}, {"a lexical string", kLineEnds}, {"            and a surface string for acceptance or rejection", kTextEnds}},
    /* 14 pair-test-file */ {{"'pair-test-file' tests the compiled rules; reads", kGoesOn}, {"pairs of lexical", kLineEnds}, {"                 strings and surface strings", kGoesOn}, {"from the input file", kLineEnds}, {"                 for acceptance or rejection;", kGoesOn}, {"results go to a file", kTextEnds}},
    /* 15 ? */ {{"'?' prints a list of available commands", kTextEnds}},
    /* 16 quit */ {{"'quit' exits from the rule compiler", kTextEnds}},
    /* 17 quit-on-fail */ {{"'quit-on-fail' makes the program quit on the", kGoesOn}, {"slightest error", kLineEnds}, {"               when it is reading commands from a file.", kLineEnds}, {"               Default is ON", kTextEnds}},
    /* 18 read-grammar */ {{"'read-grammar' parses a file of two-level rules", kGoesOn}, {"for the compiler", kTextEnds}},
    /* 19 redo */ {{"'redo' reads the most recently parsed rule file and", kGoesOn}, {"recompiles the rules", kLineEnds}, {"       if compilation was done or attempted on the previous round", kTextEnds}},
    /* 20 resolve */ {{"'resolve' is an on/off switch.  When it is", kGoesOn}, {"ON, the compiler looks for", kLineEnds}, {"          and resolves certain", kGoesOn}, {"certain types of conflicts between rules.", kLineEnds}, {"          Default is ON", kTextEnds}},
    /* 21 save-binary */ {{"'save-binary' stores compiled, intersected,", kGoesOn}, {"or installed transducers", kLineEnds}, {"              in a file in binary format", kTextEnds}},
    /* 22 save-tabular */ {{"'save-tabular' stores compiled, intersected,", kGoesOn}, {"or installed transducers", kLineEnds}, {"               in a file in tabular format", kTextEnds}},
    /* 23 show */ {{"'show <rule>' displays the transducer", kGoesOn}, {"of a compiled or installed <rule>", kLineEnds}, {"              in tabular format", kTextEnds}},
    /* 24 show-rules */ {{"'show-rules' displays all compiled", kGoesOn}, {"or installed rules in tabular format", kTextEnds}},
    /* 25 storage */ {{"'storage' tallies the memory used by the compiler", kTextEnds}},
    /* 26 switches */ {{"'switches' displays the status of 'closed-sigma',", kGoesOn}, {"'resolve', 'time', and", kLineEnds}, {"           'trace' switches", kTextEnds}},
    /* 27 time */ {{"'time' is an on/off switch that provides", kGoesOn}, {"timing information", kLineEnds}, {"       for some operations. Default is OFF.", kTextEnds}},
    /* 28 trace */ {{"'trace' is an on/off switch that provides", kGoesOn}, {"information about intermediate", kLineEnds}, {"        stages of rule parsing", kGoesOn}, {"and rule compilation. Default is OFF.", kTextEnds}},
    /* 29 uninstall-lexicon */ {{"'uninstall-lexicon' unloads the lexicon network installed by a", kGoesOn}, {"previous", kLineEnds}, {"                    'install-lexicon' command.", kGoesOn}, {"Stops the filtering of rule", kLineEnds}, {"                    conflict warnings", kTextEnds}},
};

// Printed in one piece, its lines ended by line feeds, no empty line after.
const char kUtf8ModeText[] =
    "'utf8-mode' is an ON/OFF or toggled switch that indicates the expected\n"
    "            character encoding format of text input. If utf8-mode is ON,\n"
    "            text input to dovric should consist of  UTF-8 encoded Unicode\n"
    "            characters If utf8-mode is OFF, the input should be in \n"
    "            ISO-8859-1 (= Latin 1) format. The default is ON.\n";

void print_piece(const Piece &piece) {
  switch (piece.printer) {
    case kGoesOn: printf("%s ", piece.text); break;
    case kLineEnds: printf("%s\n", piece.text); break;
    case kTextEnds: printf("%s.\n\n", piece.text); break;
  }
}

}  // namespace

void print_command_help(int id) {
  if (id < 0 || id >= PL_COMMAND_COUNT) {
    printf("Sorry.  No help on that.\n");
    return;
  }
  if (id == PL_UTF8_MODE) {
    fputs(kUtf8ModeText, stdout);
    return;
  }
  for (const Piece &piece : kTexts[id]) {
    if (piece.text == nullptr) break;
    print_piece(piece);
  }
  // The text of help goes on with the text of '?'.
  if (id == PL_HELP) print_command_help(PL_MENU);
}
