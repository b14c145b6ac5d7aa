// The lexicon builder's current alphabet: the symbols that the entries of
// the compilation in progress have used. The builder (formats/) sets it
// while it runs and clears it when done; core printers and alphabet
// helpers read it here, so that core never includes the builder.
#ifndef VANTLE_CORE_INTERNAL_LEXICON_ALPHABET_H
#define VANTLE_CORE_INTERNAL_LEXICON_ALPHABET_H

struct ALPH;

namespace vantle {

// The alphabet, or null when no compilation runs. The builder owns it.
ALPH *lexicon_alphabet();
void set_lexicon_alphabet(ALPH *alph);

}  // namespace vantle

#endif
