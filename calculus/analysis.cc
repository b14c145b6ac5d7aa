#include "calculus/analysis.h"

#include "calculus/conventions.h"
#include "core/internal/toolkit.h"
#include "core/net_vector.h"

NETWORK *compacted_nv_error(NV *nets, const char *operation) {
  if (nets != nullptr) {
    vantle::OpenSet<NETWORK *> freed("COMPACTED_NV_ERROR");
    for (int32_t i = 0; i < nets->len; ++i) {
      NETWORK *net = nets->nets[i];
      nets->nets[i] = nullptr;
      if (net != nullptr && freed.insert(net)) free_network(net);
    }
  }
  vantle::report_compacted(operation);
  return null_fsm();
}
