// User-defined functions of the regular-expression language.
//
// A user function is a named expression with parameters: a symbol whose
// name ends in "(", a list of parameter symbols and a body text. Functions
// are kept as text (definitions.h keeps the records); each call compiles
// the body again with every parameter temporarily defined as the network
// of its argument, and puts the parameters' own definitions back
// afterwards, in order. A body may call functions, each call nesting its
// own bindings; expansions and "@re" files share one nesting limit
// (regex_input.h), past which a call reports an error and yields the
// empty network.
//
// Messages are built in the message stream and delivered as one error.
// One thread.
#ifndef VANTLE_COMPILERS_USER_FUNCTIONS_H
#define VANTLE_COMPILERS_USER_FUNCTIONS_H

#include <cstdint>

#include "core/lab_vector.h"
#include "core/net_vector.h"
#include "core/network.h"
#include "core/vantle_api.h"
#include "formats/definitions.h"

VANTLE_BEGIN_DECLS

// Most parameters a function may have.
VANTLE_API extern const int max_function_parameters;

// Defines the function symbol with the parameters and the body; takes
// body (a vantle_malloc'd text) and parameters in every case. The body
// loses one trailing line feed, then one trailing carriage return, and
// its leading white space. Refused (1, an earlier definition left in
// place) for a system function, more than max_function_parameters
// parameters, a body that names no file operator and no implosion but does
// not compile, and a body that cannot be compiled now but holds another
// "define". A parameter that does not occur in the body, or occurs only
// inside Lit( ), draws a paragraph of one error, and the function is
// defined all the same (0). With verbose ON "defined f(x, y).".
VANTLE_API int define_function(char *body, uint32_t function, LAB_VECTOR *parameters);

// The call of function with the argument networks (the vector and its
// networks consumed): the expansion, or the empty language after an
// error (an undefined function, the wrong number of arguments, nesting too
// deep). Null when the body does not compile.
VANTLE_API NETWORK *call_user_function(NV *arguments, uint32_t function);

// Compiles the record's body with its parameters bound to the arguments
// (consumed), under the record's character encoding and with verbose
// off: the network, or null when the body does not compile.
VANTLE_API NETWORK *expand_function_call(NV *arguments, FUNCTION_RECORD *record);

// The marker function of a replacement applied to the network in the
// vector's one slot (the network consumed and its slot emptied, the vector
// the caller's): the call of the user function, or null when its body
// does not compile. An undefined function or one that takes another
// number of arguments is reported and gives the network as it was. The start-up installs it as the replacement compiler's caller
// of user functions.
VANTLE_API NETWORK *call_marker_user_function(NV *arguments, uint32_t function);

VANTLE_END_DECLS

#endif
